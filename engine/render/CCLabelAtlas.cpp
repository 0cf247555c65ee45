// The character-atlas label: one quad per byte, cut from the character map.
#include "CCLabelAtlas.h"

#include "CCTexture2D.h"
#include "CCTextureAtlas.h"
#include "CCTextureCache.h"
#include "ccContentScale.h"
#include "ccMacros.h"

#include <cstring>

namespace engine {

CCLabelAtlas::CCLabelAtlas() : m_uMapStartChar(0) {}

CCLabelAtlas::~CCLabelAtlas() = default;

// Allocates, initialises and autoreleases the label. When initialisation fails, the object is
// deleted at once and null is returned, so the caller never holds a half-made label.
CCLabelAtlas* CCLabelAtlas::create(const char* string, const char* charMapFile, unsigned int itemWidth,
                                   unsigned int itemHeight, unsigned int startCharMap) {
    auto* label = new CCLabelAtlas();
    if (!label->initWithString(string, charMapFile, itemWidth, itemHeight, startCharMap)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

// Resolves the file through the shared texture cache and passes the texture to the other overload.
// A null file name or an image that does not load returns false with a log line.
bool CCLabelAtlas::initWithString(const char* string, const char* charMapFile, unsigned int itemWidth,
                                  unsigned int itemHeight, unsigned int startCharMap) {
    CC_FAIL_IF(!charMapFile, false, "no character map given");
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(charMapFile);
    CC_FAIL_IF(!texture, false, "cannot load the character map '%s': check the file name", charMapFile);
    return initWithString(string, texture, itemWidth, itemHeight, startCharMap);
}

bool CCLabelAtlas::initWithString(const char* string, CCTexture2D* texture, unsigned int itemWidth,
                                  unsigned int itemHeight, unsigned int startCharMap) {
    const char* text = string ? string : "";
    // The atlas starts with room for one quad per byte of the text, so the setString call below
    // normally needs no growth.
    if (!CCAtlasNode::initWithTexture(texture, itemWidth, itemHeight, static_cast<unsigned int>(std::strlen(text)))) {
        return false;
    }
    // The first character must be stored before setString runs, because updateAtlasValues
    // subtracts it from every byte to find that byte's cell.
    m_uMapStartChar = startCharMap;
    setString(text);
    return true;
}

void CCLabelAtlas::updateAtlasValues() {
    CCTexture2D* texture = m_pTextureAtlas ? m_pTextureAtlas->getTexture() : nullptr;
    if (!texture) return;
    // Never more quads than the atlas holds, even when it could not grow for a long text.
    unsigned int n = static_cast<unsigned int>(m_sString.size());
    if (n > m_pTextureAtlas->getCapacity()) n = m_pTextureAtlas->getCapacity();
    if (n == 0) return;
    const float textureWide = static_cast<float>(texture->getPixelsWide());
    const float textureHigh = static_cast<float>(texture->getPixelsHigh());
    // Cell sizes are kept in points, but texture coordinates need pixels of the image, so they are
    // multiplied by the content scale unless it is ignored.
    const float scale = m_bIgnoreContentScaleFactor ? 1.0f : CC_CONTENT_SCALE_FACTOR();
    const float itemWidthInPixels = static_cast<float>(m_uItemWidth) * scale;
    const float itemHeightInPixels = static_cast<float>(m_uItemHeight) * scale;
    // A character map narrower than one cell has no whole column; its cells are then taken one
    // per row, so no division by zero.
    const unsigned int perRow = m_uItemsPerRow > 0 ? m_uItemsPerRow : 1;

    ccV3F_C4B_T2F_Quad* quads = m_pTextureAtlas->getQuads();
    const ccColor4B color{m_tDisplayedColor.r, m_tDisplayedColor.g, m_tDisplayedColor.b, m_cDisplayedOpacity};
    const float w = static_cast<float>(m_uItemWidth);
    const float h = static_cast<float>(m_uItemHeight);
    for (unsigned int i = 0; i < n; ++i) {
        // Codes below the first character wrap through the 8-bit cut.
        const unsigned char a = static_cast<unsigned char>(static_cast<unsigned char>(m_sString[i]) - m_uMapStartChar);
        const float row = static_cast<float>(a / perRow);
        const float col = static_cast<float>(a % perRow);
        // Example: a 256-pixel-wide image with 16-pixel cells puts column 5 between 80/256 =
        // 0.3125 and 96/256 = 0.375.
        const float left = col * itemWidthInPixels / textureWide;
        const float right = left + itemWidthInPixels / textureWide;
        const float top = row * itemHeightInPixels / textureHigh;
        const float bottom = top + itemHeightInPixels / textureHigh;

        ccV3F_C4B_T2F_Quad& q = quads[i];
        q.tl.texCoords = {left, top};
        q.tr.texCoords = {right, top};
        q.bl.texCoords = {left, bottom};
        q.br.texCoords = {right, bottom};
        // Vertices stay in points. Byte i spans from x = i * itemWidth to one item width further,
        // and from y 0 up to the item height.
        const float x = static_cast<float>(i * m_uItemWidth);
        q.bl.vertices = {x, 0.0f, 0.0f};
        q.br.vertices = {x + w, 0.0f, 0.0f};
        q.tl.vertices = {x, h, 0.0f};
        q.tr.vertices = {x + w, h, 0.0f};
        q.tl.colors = color;
        q.tr.colors = color;
        q.bl.colors = color;
        q.br.colors = color;
    }
    // Marks the quads as changed so the atlas sends them again before the next draw.
    m_pTextureAtlas->setDirty(true);
    const unsigned int total = m_pTextureAtlas->getTotalQuads();
    // The quad count only grows here. A shorter text leaves older quads counted, and
    // m_uQuadsToDraw, set by setString, limits what is drawn.
    if (total < n) m_pTextureAtlas->increaseTotalQuadsWith(n - total);
}

void CCLabelAtlas::setString(const char* label) {
    const char* text = label ? label : "";
    const unsigned int n = static_cast<unsigned int>(std::strlen(text));
    // Growth is requested only when the text has more bytes than the atlas has quads. If it fails,
    // the text is still stored whole and updateAtlasValues fills only up to the capacity.
    if (m_pTextureAtlas && n > m_pTextureAtlas->getTotalQuads() && !m_pTextureAtlas->resizeCapacity(n)) {
        CC_WARN("cannot grow the atlas to %u characters; only the first %u are shown", n,
                m_pTextureAtlas->getCapacity());
    }
    m_sString = text;
    updateAtlasValues();
    // The content size counts every byte, including those past a capacity that could not grow.
    setContentSize(CCSize(static_cast<float>(n * m_uItemWidth), static_cast<float>(m_uItemHeight)));
    // Only what the atlas holds is drawn.
    m_uQuadsToDraw = m_pTextureAtlas && n > m_pTextureAtlas->getCapacity() ? m_pTextureAtlas->getCapacity() : n;
}

// The pointer stays valid until the next setString replaces the stored text.
const char* CCLabelAtlas::getString() {
    return m_sString.c_str();
}

}  // namespace engine
