// The solid-colour layer: its corners, colours and drawing.
#include "CCLayerColor.h"

#include "CCDirector.h"
#include "CCGLProgram.h"
#include "CCGLStateCache.h"
#include "CCShaderCache.h"
#include "ccDrawCallCount.h"

namespace engine {

// The blend pair set here lasts only until initWithColorAndSize, which replaces it with
// GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA. The corner vertex and colour arrays start zeroed.
CCLayerColor::CCLayerColor() : m_pSquareVertices{}, m_pSquareColors{}, m_tBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA} {}

CCLayerColor::~CCLayerColor() = default;

// init covers the window with transparent black. If init fails, the layer is deleted here, so the
// caller gets null rather than a half-built object.
CCLayerColor* CCLayerColor::create() {
    auto* layer = new CCLayerColor();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

CCLayerColor* CCLayerColor::createWithColor(const ccColor4B& color) {
    auto* layer = new CCLayerColor();
    // The window size is read once, at creation. A later window resize leaves this layer's size
    // unchanged.
    const CCSize size = CCDirector::sharedDirector()->getWinSize();
    // The init cannot fail.
    layer->initWithColorAndSize(color, size.width, size.height);
    layer->autorelease();
    return layer;
}

CCLayerColor* CCLayerColor::createWithColorAndSize(const ccColor4B& color, float width, float height) {
    auto* layer = new CCLayerColor();
    if (layer->initWithColorAndSize(color, width, height)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

// Transparent black (alpha 0), sized to the window as it is at this call.
bool CCLayerColor::init() {
    const CCSize size = CCDirector::sharedDirector()->getWinSize();
    return initWithColorAndSize(ccc4(0, 0, 0, 0), size.width, size.height);
}

// Real and displayed colour get the same values here, so no parent tint is applied until a cascade
// updates the displayed values.
bool CCLayerColor::initWithColorAndSize(const ccColor4B& color, float width, float height) {
    if (CCLayer::init()) {
        m_tBlendFunc.src = GL_SRC_ALPHA;
        m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
        m_tDisplayedColor.r = m_tRealColor.r = color.r;
        m_tDisplayedColor.g = m_tRealColor.g = color.g;
        m_tDisplayedColor.b = m_tRealColor.b = color.b;
        m_cDisplayedOpacity = m_cRealOpacity = color.a;
        // Zeroing all four corners keeps corner 0 at the origin. setContentSize below writes only
        // the far coordinates: the x of corner 1, the y of corner 2 and both of corner 3.
        for (ccVertex2F& vertex : m_pSquareVertices) {
            vertex.x = 0.0f;
            vertex.y = 0.0f;
        }
        // updateColor is virtual, so a subclass such as CCLayerGradient computes its corners here
        // from fields it stored before calling this init.
        updateColor();
        setContentSize(CCSize(width, height));
        // The position-colour program reads exactly the two attribute arrays that draw supplies.
        setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor));
    }
    return true;
}

bool CCLayerColor::initWithColor(const ccColor4B& color) {
    const CCSize size = CCDirector::sharedDirector()->getWinSize();
    initWithColorAndSize(color, size.width, size.height);
    return true;
}

// Example: a 480x320 size gives corners (0,0), (480,0), (0,320), (480,320), the triangle-strip
// order draw relies on.
void CCLayerColor::setContentSize(const CCSize& size) {
    m_pSquareVertices[1].x = size.width;
    m_pSquareVertices[2].y = size.height;
    m_pSquareVertices[3].x = size.width;
    m_pSquareVertices[3].y = size.height;
    CCLayerRGBA::setContentSize(size);
}

// Each 0..255 channel maps to 0..1. For example, opacity 128 gives alpha 128/255, about 0.502.
// Displayed values are used, so a cascaded parent tint shows in the corners.
void CCLayerColor::updateColor() {
    for (ccColor4F& corner : m_pSquareColors) {
        corner.r = m_tDisplayedColor.r / 255.0f;
        corner.g = m_tDisplayedColor.g / 255.0f;
        corner.b = m_tDisplayedColor.b / 255.0f;
        corner.a = m_cDisplayedOpacity / 255.0f;
    }
}

void CCLayerColor::draw() {
    ccGLEnable(m_eGLServerState);
    CCGLProgram* program = getShaderProgram();
    // The program is put in use before its built-in uniforms are set, because the uniforms go to
    // the program in use.
    program->use();
    program->setUniformsForBuiltins();

    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color);
    // Stride 0 means tightly packed client-side arrays. The pointers refer to the member arrays,
    // which stay valid until glDrawArrays has read them.
    CC_GL(glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, m_pSquareVertices));
    CC_GL(glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, m_pSquareColors));

    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    // Four strip vertices make two triangles that cover the content rectangle.
    CC_GL(glDrawArrays(GL_TRIANGLE_STRIP, 0, 4));
    ++ccDrawCallCount;
    // Adds the bytes of both arrays: 4×2 floats plus 4×4 floats, which is 96 bytes with 4-byte
    // floats.
    detail::g_clientVertexBytes += sizeof(m_pSquareVertices) + sizeof(m_pSquareColors);
}

void CCLayerColor::setColor(const ccColor3B& color) {
    // The base setter updates the real and displayed colour, cascading if enabled. The corners are
    // then rebuilt from the resulting displayed colour.
    CCLayerRGBA::setColor(color);
    updateColor();
}

void CCLayerColor::setOpacity(GLubyte opacity) {
    CCLayerRGBA::setOpacity(opacity);
    updateColor();
}

// The request is ignored, and isOpacityModifyRGB always answers false.
void CCLayerColor::setOpacityModifyRGB(bool) {}

bool CCLayerColor::isOpacityModifyRGB() {
    return false;
}

ccBlendFunc CCLayerColor::getBlendFunc() {
    return m_tBlendFunc;
}

void CCLayerColor::setBlendFunc(ccBlendFunc blendFunc) {
    // The pair takes effect at the next draw. An init called afterwards overwrites it.
    m_tBlendFunc = blendFunc;
}

}  // namespace engine
