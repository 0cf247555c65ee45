// The gradient layer's corner colours.
#include "CCLayerGradient.h"

#include "CCDirector.h"
#include "CCPointExtension.h"

#include <cmath>

namespace engine {

// The end colour starts black and both opacities start at 0. The vector is zero, so updateColor
// keeps the flat colour until an init sets a direction.
CCLayerGradient::CCLayerGradient()
    : m_endColor(ccBLACK),
      m_cStartOpacity(0),
      m_cEndOpacity(0),
      m_AlongVector(CCPointZero),
      m_bCompressedInterpolation(false) {}

CCLayerGradient::~CCLayerGradient() = default;

CCLayerGradient* CCLayerGradient::create() {
    auto* layer = new CCLayerGradient();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

CCLayerGradient* CCLayerGradient::create(const ccColor4B& start, const ccColor4B& end) {
    auto* layer = new CCLayerGradient();
    if (layer->initWithColors(start, end)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

CCLayerGradient* CCLayerGradient::create(const ccColor4B& start, const ccColor4B& end, const CCPoint& v) {
    auto* layer = new CCLayerGradient();
    if (layer->initWithColorsAndVector(start, end, v)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool CCLayerGradient::init() {
    // Opaque black to opaque black along (0, -1).
    return initWithColors(ccc4(0, 0, 0, 255), ccc4(0, 0, 0, 255));
}

bool CCLayerGradient::initWithColors(const ccColor4B& start, const ccColor4B& end) {
    return initWithColorsAndVector(start, end, CCPoint(0, -1));
}

bool CCLayerGradient::initWithColorsAndVector(const ccColor4B& start, const ccColor4B& end, const CCPoint& v) {
    // The gradient fields are stored before the base init runs, because that init calls the
    // virtual updateColor, which reads them.
    m_endColor.r = end.r;
    m_endColor.g = end.g;
    m_endColor.b = end.b;
    m_cEndOpacity = end.a;
    m_cStartOpacity = start.a;
    m_AlongVector = v;
    m_bCompressedInterpolation = true;

    const CCSize size = CCDirector::sharedDirector()->getWinSize();
    // The size is the window size at this call.
    return CCLayerColor::initWithColorAndSize(ccc4(start.r, start.g, start.b, 255), size.width, size.height);
}

void CCLayerGradient::updateColor() {
    // The base call writes flat corners first. That result is kept when the vector has zero
    // length.
    CCLayerColor::updateColor();

    const float h = ccPointLength(m_AlongVector);
    if (h == 0.0f) {
        return;
    }

    // All in single precision: the corners must come out the same on every machine.
    const float c = 1.4142135f;
    // u is the unit direction; for example, (0, -3) becomes (0, -1).
    CCPoint u(m_AlongVector.x / h, m_AlongVector.y / h);

    // Compressed interpolation stretches the vector so the far corners reach the full colours.
    if (m_bCompressedInterpolation) {
        // Example: u = (0, -1) gives factor 1.4142/1 = 1.4142, so u becomes (0, -1.4142). A
        // diagonal u = (0.7071, 0.7071) gives factor 1, so it is left unchanged.
        const float factor = c / (std::fabs(u.x) + std::fabs(u.y));
        u = CCPoint(u.x * factor, u.y * factor);
    }

    // The layer's displayed opacity scales both gradient opacities. For example, start opacity 255
    // with displayed opacity 128 gives a start alpha of 128/255.
    const float opacityf = m_cDisplayedOpacity / 255.0f;
    const ccColor4F S = {m_tDisplayedColor.r / 255.0f, m_tDisplayedColor.g / 255.0f, m_tDisplayedColor.b / 255.0f,
                         m_cStartOpacity * opacityf / 255.0f};
    const ccColor4F E = {m_endColor.r / 255.0f, m_endColor.g / 255.0f, m_endColor.b / 255.0f,
                         m_cEndOpacity * opacityf / 255.0f};

    const float c2 = 2.0f * c;
    // t[i] is the weight of the start colour at corner i, from 1 (start) to 0 (end). Example with
    // u = (0, -1.4142): t = {0, 0, 1, 1}, so corners 2 and 3 (y = h) get the start colour. Without
    // compression, u = (0, -1) gives t about {0.146, 0.146, 0.854, 0.854}.
    const float t[4] = {(c + u.x + u.y) / c2, (c - u.x + u.y) / c2, (c + u.x - u.y) / c2, (c - u.x - u.y) / c2};
    for (int i = 0; i < 4; ++i) {
        m_pSquareColors[i].r = E.r + (S.r - E.r) * t[i];
        m_pSquareColors[i].g = E.g + (S.g - E.g) * t[i];
        m_pSquareColors[i].b = E.b + (S.b - E.b) * t[i];
        m_pSquareColors[i].a = E.a + (S.a - E.a) * t[i];
    }
}

const ccColor3B& CCLayerGradient::getStartColor() {
    return m_tRealColor;
}

void CCLayerGradient::setStartColor(const ccColor3B& color) {
    // Routed through setColor, so the start colour follows the real/displayed rules and cascade.
    // CCLayerColor::setColor then calls updateColor.
    setColor(color);
}

const ccColor3B& CCLayerGradient::getEndColor() {
    return m_endColor;
}

void CCLayerGradient::setEndColor(const ccColor3B& color) {
    // The end colour is stored as given and takes no parent tint.
    m_endColor = color;
    updateColor();
}

GLubyte CCLayerGradient::getStartOpacity() {
    return m_cStartOpacity;
}

void CCLayerGradient::setStartOpacity(GLubyte o) {
    m_cStartOpacity = o;
    updateColor();
}

GLubyte CCLayerGradient::getEndOpacity() {
    return m_cEndOpacity;
}

void CCLayerGradient::setEndOpacity(GLubyte o) {
    m_cEndOpacity = o;
    updateColor();
}

const CCPoint& CCLayerGradient::getVector() {
    return m_AlongVector;
}

void CCLayerGradient::setVector(const CCPoint& var) {
    // A zero vector makes updateColor fall back to the flat start colour.
    m_AlongVector = var;
    updateColor();
}

void CCLayerGradient::setCompressedInterpolation(bool compress) {
    m_bCompressedInterpolation = compress;
    updateColor();
}

bool CCLayerGradient::isCompressedInterpolation() {
    return m_bCompressedInterpolation;
}

}  // namespace engine
