// The system-font label: settings, the font definition at the content scale, and the texture
// rendered from them.
#include "CCLabelTTF.h"

#include "CCShaderCache.h"
#include "CCTexture2D.h"
#include "ccContentScale.h"
#include "ccMacros.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace engine {
namespace {

// The largest float below 2^31, and int's least: every float between them converts to int.
constexpr float kLargestBelowInt = 2147483520.f;
constexpr float kLeastInt = -2147483648.f;

// A font size within int, so that its whole pixels are always a number (not a number: 0); false in
// `kept` when the size had to change.
float fontSizeWithinInt(float size, bool* kept) {
    const float within = std::isnan(size) ? 0.f : std::clamp(size, kLeastInt, kLargestBelowInt);
    *kept = within == size;
    return within;
}

// Whole pixels of a scaled size (truncated), at int's most or least past them.
int wholePixels(float pixels) {
    if (std::isnan(pixels)) return 0;
    if (pixels >= 2147483648.f) return INT_MAX;
    if (pixels <= kLeastInt) return INT_MIN;
    return static_cast<int>(pixels);
}

}  // namespace

CCLabelTTF::CCLabelTTF()
    : m_tDimensions(CCSizeZero),
      m_hAlignment(kCCTextAlignmentCenter),
      m_vAlignment(kCCVerticalTextAlignmentTop),
      m_fFontSize(0.f),
      m_shadowEnabled(false),
      m_shadowOffset(CCSizeZero),
      m_shadowOpacity(0.f),
      m_shadowBlur(0.f),
      m_strokeEnabled(false),
      m_strokeColor{0, 0, 0},
      m_strokeSize(0.f),
      m_textFillColor{255, 255, 255} {}

CCLabelTTF::~CCLabelTTF() = default;

CCLabelTTF* CCLabelTTF::create() {
    auto* label = new CCLabelTTF();
    if (!label->init()) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

CCLabelTTF* CCLabelTTF::createWithString(const char* text, const char* fontName, float fontSize) {
    return createWithStringAndDimensions(text, fontName, fontSize, CCSizeZero, kCCTextAlignmentCenter,
                                         kCCVerticalTextAlignmentTop);
}

CCLabelTTF* CCLabelTTF::createWithStringAndDimensions(const char* text, const char* fontName, float fontSize,
                                                      const CCSize& dimensions, CCTextAlignment hAlignment,
                                                      CCVerticalTextAlignment vAlignment) {
    auto* label = new CCLabelTTF();
    if (!label->initWithString(text, fontName, fontSize, dimensions, hAlignment, vAlignment)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

bool CCLabelTTF::init() {
    return initWithString("", "Helvetica", 12, CCSizeZero, kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop);
}

bool CCLabelTTF::initWithString(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                                CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment) {
    if (!CCSprite::init()) return false;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    m_tDimensions = dimensions;
    m_hAlignment = hAlignment;
    m_vAlignment = vAlignment;
    m_pFontName = fontName ? fontName : "";
    bool kept = true;
    m_fFontSize = fontSizeWithinInt(fontSize, &kept);
    if (!kept) {
        CC_WARN("a font size of %g points is past what a label holds; it takes %g", static_cast<double>(fontSize),
                static_cast<double>(m_fFontSize));
    }
    setString(text ? text : "");
    return true;
}

void CCLabelTTF::setString(const char* text) {
    CC_FAIL_IF_VOID(text == nullptr, "no text given; pass \"\" to clear the label");
    if (m_string == text) return;
    m_string = text;
    updateTexture();
}

const char* CCLabelTTF::getString() {
    return m_string.c_str();
}

void CCLabelTTF::setHorizontalAlignment(CCTextAlignment alignment) {
    if (alignment == m_hAlignment) return;
    m_hAlignment = alignment;
    if (!m_string.empty()) updateTexture();
}

void CCLabelTTF::setVerticalAlignment(CCVerticalTextAlignment verticalAlignment) {
    if (verticalAlignment == m_vAlignment) return;
    m_vAlignment = verticalAlignment;
    if (!m_string.empty()) updateTexture();
}

void CCLabelTTF::setDimensions(const CCSize& dim) {
    // Exact comparison: any change of the box renders again.
    if (dim.width == m_tDimensions.width && dim.height == m_tDimensions.height) return;
    m_tDimensions = dim;
    if (!m_string.empty()) updateTexture();
}

void CCLabelTTF::setFontSize(float fontSize) {
    bool kept = true;
    const float size = fontSizeWithinInt(fontSize, &kept);
    if (!kept) {
        CC_WARN("a font size of %g points is past what a label holds; it takes %g", static_cast<double>(fontSize),
                static_cast<double>(size));
    }
    if (size == m_fFontSize) return;
    m_fFontSize = size;
    if (!m_string.empty()) updateTexture();
}

void CCLabelTTF::setFontName(const char* fontName) {
    const char* name = fontName ? fontName : "";
    if (m_pFontName == name) return;
    m_pFontName = name;
    if (!m_string.empty()) updateTexture();
}

ccFontDefinition CCLabelTTF::prepareFontDefinition(bool adjustForResolution) const {
    const float scale = adjustForResolution ? CC_CONTENT_SCALE_FACTOR() : 1.f;
    ccFontDefinition definition;
    definition.fontName = m_pFontName;
    // Whole pixels: 12.5 points at scale 2 render at 25. A size near int's limits may pass them once
    // scaled; it stays at the limit, a size no texture holds.
    definition.fontSize = wholePixels(m_fFontSize * scale);
    definition.alignment = m_hAlignment;
    definition.vertAlignment = m_vAlignment;
    definition.dimensions = CCSize(m_tDimensions.width * scale, m_tDimensions.height * scale);
    if (m_strokeEnabled) {
        definition.stroke.m_strokeEnabled = true;
        definition.stroke.m_strokeColor = m_strokeColor;
        definition.stroke.m_strokeSize = m_strokeSize * scale;
    }
    if (m_shadowEnabled) {
        definition.shadow.m_shadowEnabled = true;
        definition.shadow.m_shadowOffset = CCSize(m_shadowOffset.width * scale, m_shadowOffset.height * scale);
        definition.shadow.m_shadowBlur = m_shadowBlur;
        definition.shadow.m_shadowOpacity = m_shadowOpacity;
    }
    definition.fontFillColor = m_textFillColor;
    return definition;
}

void CCLabelTTF::updateTexture() {
    auto* texture = new CCTexture2D();
    // A text that cannot be drawn (an empty one) leaves an empty texture: the label shows nothing
    // and has no size, which is what such a text means.
    texture->initWithString(m_string.c_str(), prepareFontDefinition(true));
    setTexture(texture);
    texture->release();
    CCRect rect = CCRectZero;
    rect.size = texture->getContentSize();
    setTextureRect(rect);
}

}  // namespace engine
