// The bitmap-font label: glyph sprites placed with the font's offsets, advances and kerning, line
// breaking at a width limit, alignment, and colour and opacity handed to every glyph.
#include "CCLabelBMFont.h"

#include "CCArray.h"
#include "CCSprite.h"
#include "CCTexture2D.h"
#include "CCTextureAtlas.h"
#include "CCTextureCache.h"
#include "ccContentScale.h"
#include "ccMacros.h"
#include "ccUTF8.h"
#include "detail/RGBACascade.h"

#include <algorithm>
#include <cstring>

namespace engine {
namespace {

// The units with a terminating 0, as the UTF-16 operations take them.
std::vector<unsigned short> terminated(const std::vector<unsigned short>& units) {
    std::vector<unsigned short> copy(units);
    copy.push_back(0);
    return copy;
}

// A glyph sprite's edges in the label's space, as line breaking measures them.
float leftEdge(CCSprite* sprite, float scaleX) {
    // Example with anchor x 0.5 and scaleX 2: a sprite at x 20 that is 10 wide has its left edge
    // at 40 - 10 = 30 and its right edge at 50.
    return sprite->getPosition().x * scaleX - sprite->getContentSize().width * scaleX * sprite->getAnchorPoint().x;
}

float rightEdge(CCSprite* sprite, float scaleX) {
    return sprite->getPosition().x * scaleX + sprite->getContentSize().width * scaleX * sprite->getAnchorPoint().x;
}

}  // namespace

// Centre alignment and a width of -1 (no line breaking) until an init sets the real values.
CCLabelBMFont::CCLabelBMFont()
    : m_pAlignment(kCCTextAlignmentCenter),
      m_fWidth(-1.0f),
      m_pConfiguration(nullptr),
      m_bLineBreakWithoutSpaces(false),
      m_tImageOffset(CCPointZero),
      m_pReusedChar(nullptr),
      m_cDisplayedOpacity(255),
      m_cRealOpacity(255),
      m_tDisplayedColor(ccWHITE),
      m_tRealColor(ccWHITE),
      m_bCascadeColorEnabled(true),
      m_bCascadeOpacityEnabled(true),
      m_bIsOpacityModifyRGB(false) {}

// Both pointers may be null when init never ran, which the null-tolerant release handles.
CCLabelBMFont::~CCLabelBMFont() {
    CC_SAFE_RELEASE(m_pReusedChar);
    CC_SAFE_RELEASE(m_pConfiguration);
}

// Clears the shared configuration cache. Labels that already exist keep the configurations they
// retained.
void CCLabelBMFont::purgeCachedData() {
    FNTConfigRemoveCache();
}

CCLabelBMFont* CCLabelBMFont::create() {
    auto* label = new CCLabelBMFont();
    if (!label->init()) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

CCLabelBMFont* CCLabelBMFont::createWithStringWidthAlignment(const char* str, const char* fntFile, float width,
                                                             CCTextAlignment alignment, const CCPoint& imageOffset) {
    auto* label = new CCLabelBMFont();
    if (!label->initWithString(str, fntFile, width, alignment, imageOffset)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

CCLabelBMFont* CCLabelBMFont::createWithString(const char* str, const char* fntFile) {
    return createWithStringWidthAlignment(str, fntFile, -1.0f, kCCTextAlignmentLeft, CCPointZero);
}

bool CCLabelBMFont::init() {
    return initWithString(nullptr, nullptr, -1.0f, kCCTextAlignmentLeft, CCPointZero);
}

// All font checks come before any member is touched, so a failure returns false and leaves the
// previous configuration and file name in place.
bool CCLabelBMFont::initWithString(const char* str, const char* fntFile, float width, CCTextAlignment alignment,
                                   const CCPoint& imageOffset) {
    CCTexture2D* texture = nullptr;
    if (fntFile != nullptr) {
        CCBMFontConfiguration* configuration = ccLoadBMFontConfiguration(fntFile);
        CC_FAIL_IF(configuration == nullptr, false, "cannot use the bitmap font '%s': check the file", fntFile);
        // A page image that does not load would leave every glyph without pixels.
        texture = CCTextureCache::sharedTextureCache()->addImage(configuration->getAtlasName());
        CC_FAIL_IF(texture == nullptr, false, "cannot load the page image '%s' of the bitmap font '%s'",
                   configuration->getAtlasName(), fntFile);
        // Retaining the new configuration before releasing the old one keeps it alive when the
        // loader returns the same object the label already holds.
        configuration->retain();
        CC_SAFE_RELEASE(m_pConfiguration);
        m_pConfiguration = configuration;
        m_sFntFile = fntFile;
    } else {
        // Without a font, the batch node gets a fresh empty texture; autorelease leaves it owned
        // by whatever the batch node keeps.
        texture = new CCTexture2D();
        texture->autorelease();
    }

    const char* text = str != nullptr ? str : "";
    // Capacity is the UTF-8 byte count, which is never less than the number of UTF-16 units the
    // text turns into.
    if (!CCSpriteBatchNode::initWithTexture(texture, static_cast<unsigned int>(std::strlen(text)))) return false;

    m_fWidth = width;
    m_pAlignment = alignment;
    m_cDisplayedOpacity = m_cRealOpacity = 255;
    m_tDisplayedColor = m_tRealColor = ccWHITE;
    m_bCascadeOpacityEnabled = m_bCascadeColorEnabled = true;
    setContentSize(CCSizeZero);
    // The glyphs darken their colour by opacity exactly when the page image has premultiplied
    // alpha.
    m_bIsOpacityModifyRGB = m_pobTextureAtlas->getTexture()->hasPremultipliedAlpha();
    // Calls the base node directly because the label's own setAnchorPoint would run updateLabel
    // before any text is set.
    CCNode::setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_tImageOffset = imageOffset;

    // The spare sprite is rebuilt on every init over the current texture and joined to this batch
    // node.
    CC_SAFE_RELEASE_NULL(m_pReusedChar);
    m_pReusedChar = new CCSprite();
    m_pReusedChar->initWithTextureRectRotated(m_pobTextureAtlas->getTexture(), CCRectZero, false);
    m_pReusedChar->setBatchNode(this);

    setStringUpdate(text, true);
    return true;
}

void CCLabelBMFont::setString(const char* newString) {
    setStringUpdate(newString, true);
}

// Only a call with needUpdateLabel stores the UTF-8 text, so getString returns the last text set
// through setString, not a line-broken form. The UTF-16 buffer from the conversion is owned here
// and freed after use.
void CCLabelBMFont::setStringUpdate(const char* newString, bool needUpdateLabel) {
    const char* text = newString != nullptr ? newString : "";
    if (needUpdateLabel) m_sInitialStringUTF8 = text;
    unsigned short* utf16 = ccUTF8ToUTF16(text, -1, nullptr);
    setString16(utf16, needUpdateLabel);
    delete[] utf16;
}

const char* CCLabelBMFont::getString() {
    return m_sInitialStringUTF8.c_str();
}

void CCLabelBMFont::setCString(const char* label) {
    setString(label);
}

// With needUpdateLabel, the text goes to m_sInitialString and updateLabel lays it out through a
// nested call without the flag. Without the flag, it replaces m_sString directly. Hiding every
// child first keeps sprites left over from a longer text out of view. Only those reused by
// createFontChars are shown again.
void CCLabelBMFont::setString16(const unsigned short* newString, bool needUpdateLabel) {
    if (needUpdateLabel) {
        m_sInitialString = ccUTF16ToVector(newString);
    } else {
        m_sString = ccUTF16ToVector(newString);
    }
    CCObject* child = nullptr;
    CCARRAY_FOREACH(m_pChildren, child) {
        static_cast<CCNode*>(child)->setVisible(false);
    }
    createFontChars();
    if (needUpdateLabel) updateLabel();
}

// Sprites are tagged with their unit index, and hidden sprites count as absent, so leftovers from
// an earlier, longer layout are never measured.
CCSprite* CCLabelBMFont::glyphAt(unsigned int index) {
    auto* sprite = dynamic_cast<CCSprite*>(getChildByTag(static_cast<int>(index)));
    return sprite != nullptr && sprite->isVisible() ? sprite : nullptr;
}

// An empty text or a label without a font returns early. The children stay hidden and the content
// size keeps its previous value.
void CCLabelBMFont::createFontChars() {
    if (m_sString.empty() || m_pConfiguration == nullptr) return;
    const float h = static_cast<float>(m_pConfiguration->m_nCommonHeight);
    const float s = CC_CONTENT_SCALE_FACTOR();
    const std::set<unsigned int>* characterSet = m_pConfiguration->getCharacterSet();

    // A break as the very last unit opens no line.
    const size_t length = m_sString.size();
    // Example: "ab\ncd\n" counts the break in its first five units only, giving 2 lines. The
    // empty-text return above keeps end() - 1 valid.
    const long lines = 1 + std::count(m_sString.begin(), m_sString.end() - 1, static_cast<unsigned short>('\n'));
    const float totalHeight = h * static_cast<float>(lines);
    float nextX = 0.0f;
    // The pen starts on the top line. With 2 lines of height 32, the first line is at y 32 and the
    // second at 0.
    float nextY = h * static_cast<float>(lines - 1);
    // 0xFFFF stands for no previous character, so the first glyph of the text is kerned against
    // it.
    unsigned short prev = 0xFFFF;
    float longestLine = 0.0f;
    const ccBMFontCharDef* lastDef = nullptr;

    for (size_t i = 0; i < length; ++i) {
        const unsigned short c = m_sString[i];
        if (c == '\n') {
            nextX = 0.0f;
            nextY -= h;
            continue;
        }
        // Units the font lacks get no sprite and do not move the pen, and they leave the previous
        // character in place for kerning.
        if (characterSet == nullptr || characterSet->count(c) == 0) continue;
        const ccBMFontCharDef* def = m_pConfiguration->charDef(c);
        if (def == nullptr) continue;

        const int kerning = kerningAmountForFirst(prev, c);
        // The glyph rectangle is given in pixels of the page image; dividing by the content scale
        // turns it into points.
        CCRect rect(def->rect.origin.x / s, def->rect.origin.y / s, def->rect.size.width / s,
                    def->rect.size.height / s);
        rect.origin.x += m_tImageOffset.x;
        rect.origin.y += m_tImageOffset.y;

        const int tag = static_cast<int>(i);
        // A sprite already tagged with this index is reused and shown again. A new one is added
        // with the index as both z-order and tag, and after release the batch node holds the only
        // reference.
        auto* fontChar = dynamic_cast<CCSprite*>(getChildByTag(tag));
        if (fontChar != nullptr) {
            fontChar->setVisible(true);
        } else {
            fontChar = new CCSprite();
            fontChar->initWithTextureRect(m_pobTextureAtlas->getTexture(), rect);
            addChildWithZOrderAndTag(fontChar, tag, tag);
            fontChar->release();
            if (fontChar->getParent() != this) continue;  // the atlas could not take it; logged there
            // Only new sprites pick up the label's current colour, opacity and RGB mode here;
            // reused ones keep what the cascades last set.
            fontChar->setOpacityModifyRGB(m_bIsOpacityModifyRGB);
            fontChar->updateDisplayedColor(m_tDisplayedColor);
            fontChar->updateDisplayedOpacity(m_cDisplayedOpacity);
        }
        fontChar->setTextureRectRotated(rect, false, rect.size);

        // Pixels of the page image until the final division by the scale.
        const float yOffset = h - static_cast<float>(def->yOffset);
        // Example with scale 1 and line height 32: pen x 10, xOffset 2, width 12 and kerning -1
        // give x = -1 + 10 + 2 + 6 = 17. On line y 0, a yOffset of 4 and a height of 20 give y =
        // 28 - 10 = 18.
        const CCPoint position(
            (static_cast<float>(kerning) + (nextX + static_cast<float>(def->xOffset) + def->rect.size.width * 0.5f)) /
                s,
            (nextY + yOffset - rect.size.height * 0.5f * s) / s);
        fontChar->setPosition(position);

        // Kerning also moves the pen, so it shifts every later glyph on the line, not only this
        // one.
        nextX += static_cast<float>(def->xAdvance + kerning);
        prev = c;
        longestLine = std::max(longestLine, nextX);
        lastDef = def;
    }

    CCSize size(longestLine, totalHeight);
    // A last glyph wider than its advance sticks out past the pen.
    if (lastDef != nullptr && lastDef->xAdvance < lastDef->rect.size.width) {
        size.width = longestLine + lastDef->rect.size.width - static_cast<float>(lastDef->xAdvance);
    }
    // With no glyph drawn, the width is 0 while the height still counts every line.
    if (lastDef == nullptr) size.width = 0.0f;
    setContentSize(CCSize(size.width / s, size.height / s));
}

// Kerning pairs come from the loaded configuration; without one, no pair shifts anything.
int CCLabelBMFont::kerningAmountForFirst(unsigned short first, unsigned short second) {
    return m_pConfiguration != nullptr ? m_pConfiguration->kerningAmount(first, second) : 0;
}

// The text as set is laid out again from scratch. Breaking then reads those sprite positions and
// lays out its result, and alignment reads the positions and content size of that final layout.
// Breaking runs only for a positive width, and alignment only for centre or right.
void CCLabelBMFont::updateLabel() {
    const std::vector<unsigned short> initial = terminated(m_sInitialString);
    setString16(initial.data(), false);
    if (m_fWidth > 0.0f) breakLines();
    if (m_pAlignment != kCCTextAlignmentLeft) alignLines();
}

void CCLabelBMFont::breakLines() {
    // The walk goes unit by unit through the laid-out text. A line is measured from its first
    // glyph's left edge; a word that passes the width moves to a new line, or, when breaking
    // inside words, the line ends before the glyph that does not fit.
    const std::vector<unsigned short> text = m_sString;
    // Edges are measured with the label's x scale, while the width limit is compared unscaled, so
    // scaling changes where lines break.
    const float scaleX = getScaleX();
    std::vector<unsigned short> result;
    std::vector<unsigned short> word;
    bool wordStarted = false;
    bool lineStarted = false;
    float startOfWord = -1.0f;
    // -1 marks a word or line start that has not been measured yet.
    float startOfLine = -1.0f;
    // Set by an explicit break: the next glyph is measured as if its line started at -1, so the
    // first glyph after a break always fits.
    bool afterBreak = false;

    size_t i = 0;
    // Every branch advances i except the break inside a word. That branch repeats the same glyph
    // on an empty line, where firstOnLine lets it through, so the loop ends.
    while (i < text.size()) {
        const unsigned short c = text[i];
        if (c == '\n') {
            // Each break is kept, so empty lines stay.
            ccUTF16TrimTrailingSpaces(word);
            word.push_back('\n');
            result.insert(result.end(), word.begin(), word.end());
            word.clear();
            afterBreak = true;
            ++i;
            continue;
        }

        CCSprite* sprite = glyphAt(static_cast<unsigned int>(i));
        float currentLineStart = -1.0f;
        bool started = false;
        // Right after an explicit break, the line start stays at -1 and nothing is marked as
        // started.
        if (afterBreak) {
            startOfWord = -1.0f;
        } else {
            if (!wordStarted && sprite != nullptr) startOfWord = leftEdge(sprite, scaleX);
            currentLineStart = lineStarted ? startOfLine : startOfWord;
            started = true;
        }

        // A space closes the current word: the word and the space are committed, and the line
        // start measured so far is kept.
        if (ccIsUnicodeSpace(c)) {
            word.push_back(c);
            result.insert(result.end(), word.begin(), word.end());
            word.clear();
            wordStarted = false;
            startOfWord = -1.0f;
            startOfLine = currentLineStart;
            lineStarted = started;
            afterBreak = false;
            ++i;
            continue;
        }

        if (sprite == nullptr) {
            // A character the font lacks has no width: it goes along with its word.
            word.push_back(c);
            afterBreak = false;
            ++i;
            continue;
        }

        // Nothing on this line yet: the glyph stays even when it alone is wider than the limit,
        // so the walk always moves on.
        const bool firstOnLine = word.empty() && (result.empty() || result.back() == '\n');
        // Example with a width of 100: a line starting at 10 fits a glyph whose right edge is 105
        // (95 <= 100) but not one at 115 (105).
        if (rightEdge(sprite, scaleX) - currentLineStart <= m_fWidth || (m_bLineBreakWithoutSpaces && firstOnLine)) {
            word.push_back(c);
            startOfLine = currentLineStart;
            wordStarted = lineStarted = started;
            afterBreak = false;
            ++i;
        } else if (!m_bLineBreakWithoutSpaces) {
            // The word moves to the next line, unless it is the first thing on the line.
            word.push_back(c);
            // When the result holds something other than spaces, its trailing spaces are trimmed
            // and a break is added before the growing word. Otherwise the result held only spaces
            // and is dropped. The word itself is committed later.
            if (ccUTF16LastIndexNotChar(result, ' ') != -1) {
                ccUTF16TrimTrailingSpaces(result);
                if (!result.empty()) result.push_back('\n');
            } else {
                result.clear();
            }
            lineStarted = false;
            startOfLine = -1.0f;
            wordStarted = started;
            afterBreak = false;
            ++i;
        } else {
            // The line ends before this glyph, which is handled again on the new line.
            ccUTF16TrimTrailingSpaces(word);
            word.push_back('\n');
            result.insert(result.end(), word.begin(), word.end());
            word.clear();
            wordStarted = lineStarted = false;
            startOfWord = startOfLine = -1.0f;
            afterBreak = false;
        }
    }
    // The unfinished word is committed, and the terminating 0 lets setString16 read the units. The
    // new layout then contains the inserted breaks.
    result.insert(result.end(), word.begin(), word.end());
    result.push_back(0);
    setString16(result.data(), false);
}

// Lines are the spans between breaks. end == length closes the last line, which has no break of
// its own.
void CCLabelBMFont::alignLines() {
    const float contentWidth = getContentSize().width;
    const size_t length = m_sString.size();
    size_t lineBegin = 0;
    for (size_t end = 0; end <= length; ++end) {
        if (end < length && m_sString[end] != '\n') continue;
        // The line's width is where its last glyph ends; units the font lacks are passed over.
        CCSprite* last = nullptr;
        for (size_t t = end; t > lineBegin && last == nullptr; --t) {
            last = glyphAt(static_cast<unsigned int>(t - 1));
        }
        if (last != nullptr) {
            // The sprite's x plus half its width is taken as where the line ends.
            const float lineWidth = last->getPosition().x + last->getContentSize().width / 2.0f;
            const float shift = m_pAlignment == kCCTextAlignmentCenter ? contentWidth / 2.0f - lineWidth / 2.0f
                                                                       : contentWidth - lineWidth;
            if (shift != 0.0f) {
                for (size_t u = lineBegin; u < end; ++u) {
                    CCSprite* glyph = glyphAt(static_cast<unsigned int>(u));
                    if (glyph != nullptr) {
                        glyph->setPosition(CCPoint(glyph->getPosition().x + shift, glyph->getPosition().y));
                    }
                }
            }
        }
        // The next line starts after the break, and past length on the final pass.
        lineBegin = end + 1;
    }
}

// Alignment, width, line-break mode and scale all affect the layout, so each of these setters lays
// the text out again.
void CCLabelBMFont::setAlignment(CCTextAlignment alignment) {
    m_pAlignment = alignment;
    updateLabel();
}

void CCLabelBMFont::setWidth(float width) {
    m_fWidth = width;
    updateLabel();
}

void CCLabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    m_bLineBreakWithoutSpaces = breakWithoutSpace;
    updateLabel();
}

// The new scale changes how breakLines measures glyph edges.
void CCLabelBMFont::setScaleX(float scaleX) {
    CCSpriteBatchNode::setScaleX(scaleX);
    updateLabel();
}

void CCLabelBMFont::setScaleY(float scaleY) {
    CCSpriteBatchNode::setScaleY(scaleY);
    updateLabel();
}

void CCLabelBMFont::setScale(float scale) {
    CCSpriteBatchNode::setScale(scale);
    updateLabel();
}

void CCLabelBMFont::setAnchorPoint(const CCPoint& point) {
    // Avoids a full relayout when the anchor point does not change.
    if (point.equals(m_obAnchorPoint)) return;
    CCSpriteBatchNode::setAnchorPoint(point);
    updateLabel();
}

// The same two checks as initWithString run before any state changes, so a refused font leaves the
// file name, configuration and texture untouched.
void CCLabelBMFont::setFntFile(const char* fntFile) {
    if (fntFile == nullptr || m_sFntFile == fntFile) return;
    CCBMFontConfiguration* configuration = ccLoadBMFontConfiguration(fntFile);
    CC_FAIL_IF_VOID(configuration == nullptr, "cannot use the bitmap font '%s'; the label keeps '%s'", fntFile,
                    m_sFntFile.c_str());
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(configuration->getAtlasName());
    CC_FAIL_IF_VOID(texture == nullptr, "cannot load the page image '%s' of '%s'; the label keeps '%s'",
                    configuration->getAtlasName(), fntFile, m_sFntFile.c_str());
    m_sFntFile = fntFile;
    configuration->retain();
    CC_SAFE_RELEASE(m_pConfiguration);
    m_pConfiguration = configuration;
    setTexture(texture);
    createFontChars();
}

// --- Colour and opacity ------------------------------------------------------------------------

bool CCLabelBMFont::isOpacityModifyRGB() {
    return m_bIsOpacityModifyRGB;
}

// Every child that implements CCRGBAProtocol takes the new mode at once.
void CCLabelBMFont::setOpacityModifyRGB(bool isOpacityModifyRGB) {
    m_bIsOpacityModifyRGB = isOpacityModifyRGB;
    CCObject* child = nullptr;
    CCARRAY_FOREACH(m_pChildren, child) {
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(child)) rgba->setOpacityModifyRGB(isOpacityModifyRGB);
    }
}

GLubyte CCLabelBMFont::getOpacity() {
    return m_cRealOpacity;
}

GLubyte CCLabelBMFont::getDisplayedOpacity() {
    return m_cDisplayedOpacity;
}

void CCLabelBMFont::setOpacity(GLubyte opacity) {
    m_cDisplayedOpacity = m_cRealOpacity = opacity;
    // Without cascading the parent does not count, but the glyphs still take the label's own
    // opacity: they are what the label draws.
    updateDisplayedOpacity(m_bCascadeOpacityEnabled ? detail::parentDisplayedOpacity(m_pParent) : 255);
}

// The displayed opacity combines the label's own opacity with the parent's, and the result is
// handed to every glyph.
void CCLabelBMFont::updateDisplayedOpacity(GLubyte parentOpacity) {
    m_cDisplayedOpacity = detail::cascadeChannel(m_cRealOpacity, parentOpacity);
    detail::cascadeOpacityToChildren(m_pChildren, m_cDisplayedOpacity);
}

bool CCLabelBMFont::isCascadeOpacityEnabled() {
    return m_bCascadeOpacityEnabled;
}

// Only the flag is stored; it takes effect at the next setOpacity or opacity cascade from the
// parent.
void CCLabelBMFont::setCascadeOpacityEnabled(bool cascadeOpacityEnabled) {
    m_bCascadeOpacityEnabled = cascadeOpacityEnabled;
}

const ccColor3B& CCLabelBMFont::getColor() {
    return m_tRealColor;
}

const ccColor3B& CCLabelBMFont::getDisplayedColor() {
    return m_tDisplayedColor;
}

void CCLabelBMFont::setColor(const ccColor3B& color) {
    m_tDisplayedColor = m_tRealColor = color;
    // As with the opacity: the label's own colour always reaches its glyphs.
    updateDisplayedColor(m_bCascadeColorEnabled ? detail::parentDisplayedColor(m_pParent) : ccWHITE);
}

// Each channel is combined separately, and the resulting colour is handed to every glyph.
void CCLabelBMFont::updateDisplayedColor(const ccColor3B& parentColor) {
    m_tDisplayedColor.r = detail::cascadeChannel(m_tRealColor.r, parentColor.r);
    m_tDisplayedColor.g = detail::cascadeChannel(m_tRealColor.g, parentColor.g);
    m_tDisplayedColor.b = detail::cascadeChannel(m_tRealColor.b, parentColor.b);
    detail::cascadeColorToChildren(m_pChildren, m_tDisplayedColor);
}

bool CCLabelBMFont::isCascadeColorEnabled() {
    return m_bCascadeColorEnabled;
}

// As with opacity, only the flag is stored until the next colour change.
void CCLabelBMFont::setCascadeColorEnabled(bool cascadeColorEnabled) {
    m_bCascadeColorEnabled = cascadeColorEnabled;
}

}  // namespace engine
