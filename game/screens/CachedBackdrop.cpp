// The board screen's still bottom, drawn from a texture while it holds still.
#include "CachedBackdrop.h"

#include "CCArray.h"
#include "CCGLProgram.h"
#include "CCGLStateCache.h"
#include "CCGridBase.h"
#include "CCLayer.h"
#include "CCMatrixStack.h"
#include "CCShaderCache.h"
#include "CCSprite.h"
#include "CCSpriteBatchNode.h"
#include "CCTMXLayer.h"
#include "CCTMXTiledMap.h"
#include "CCTexture2D.h"
#include "CCTextureAtlas.h"
#include "GameLog.h"
#include "ccDrawCallCount.h"

#include <typeinfo>

using namespace engine;

namespace {

bool g_caching = true;

template <class T>
void put(std::vector<unsigned char>& out, const T& value) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

void putBytes(std::vector<unsigned char>& out, const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

// The node classes whose whole picture the description covers; the number goes into it, so a
// node replaced by one of another class changes it.
int kindOf(CCNode* node) {
    const std::type_info& type = typeid(*node);
    if (type == typeid(CCNode)) return 1;
    if (type == typeid(CCLayer)) return 2;
    if (type == typeid(CCSprite)) return 3;
    if (type == typeid(CCSpriteBatchNode)) return 4;
    if (type == typeid(CCTMXTiledMap)) return 5;
    if (type == typeid(CCTMXLayer)) return 6;
    return 0;
}

}  // namespace

CachedBackdrop* CachedBackdrop::create() {
    auto* node = new CachedBackdrop();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

CachedBackdrop::~CachedBackdrop() {
    dropTexture();
}

void CachedBackdrop::setCaching(bool on) {
    g_caching = on;
}

void CachedBackdrop::dropTexture() {
    if (m_framebuffer != 0) {
        CC_GL(glDeleteFramebuffers(1, &m_framebuffer));
        m_framebuffer = 0;
    }
    for (GLuint* texture : {&m_texture, &m_canvas}) {
        if (*texture != 0) ccGLDeleteTexture(*texture);
        *texture = 0;
    }
    m_textureWidth = m_textureHeight = 0;
    m_cached.clear();
}

void CachedBackdrop::visit() {
    if (!m_bVisible) return;
    if (!g_caching && m_texture != 0) dropTexture();
    if (!g_caching || m_failed || !describeFrame()) {
        // Drawn as usual; the next frame that can be cached starts from a changed description.
        m_previous.clear();
        m_lastVisit = Visit::Drawn;
        CCNode::visit();
        return;
    }
    // While the description changes the nodes are drawn as usual; once it holds still for a
    // frame they are drawn into the texture, which is copied until it changes again.
    Visit visit = Visit::Drawn;
    if (m_texture != 0 && m_now == m_cached) {
        visit = Visit::Copied;
    } else if (m_now == m_previous && fill()) {
        m_cached = m_now;
        ++m_fills;
        visit = Visit::Filled;
    }
    if (visit == Visit::Drawn) {
        CCNode::visit();
    } else {
        copy();
    }
    m_lastVisit = visit;
    m_previous.swap(m_now);
}

bool CachedBackdrop::programIsStill(CCGLProgram* program) const {
    return program != nullptr && (program == m_stillPrograms[0] || program == m_stillPrograms[1]);
}

bool CachedBackdrop::describeFrame() {
    // Drawn into a frame buffer of its own, the subtree would meet no stencil, scissor or depth
    // buffer: under any of those tests it is drawn as usual.
    if (glIsEnabled(GL_STENCIL_TEST) || glIsEnabled(GL_SCISSOR_TEST) || glIsEnabled(GL_DEPTH_TEST)) return false;
    CC_GL(glGetIntegerv(GL_VIEWPORT, m_viewport));
    if (m_viewport[0] < 0 || m_viewport[1] < 0 || m_viewport[2] <= 0 || m_viewport[3] <= 0) return false;
    // Looked up every frame: the shader cache may replace its programs.
    CCShaderCache* shaders = CCShaderCache::sharedShaderCache();
    m_stillPrograms[0] = shaders->programForKey(kCCShader_PositionTextureColor);
    m_stillPrograms[1] = shaders->programForKey(kCCShader_PositionTexture);

    m_now.clear();
    putBytes(m_now, m_viewport, sizeof m_viewport);
    GLfloat clear[4];
    CC_GL(glGetFloatv(GL_COLOR_CLEAR_VALUE, clear));
    putBytes(m_now, clear, sizeof clear);
    Matrix4 projection;
    Matrix4 modelview;
    matrixGet(GL_PROJECTION, &projection);
    matrixGet(GL_MODELVIEW, &modelview);
    put(m_now, projection);
    put(m_now, modelview);
    return describe(this);
}

void CachedBackdrop::putDrawing(CCTexture2D* texture, const ccBlendFunc& blend, CCGLProgram* program) {
    put(m_now, texture);
    put(m_now, texture != nullptr ? texture->getName() : 0u);
    put(m_now, blend);
    put(m_now, program);
}

bool CachedBackdrop::describe(CCNode* node) {
    const int kind = node == this ? 1 : kindOf(node);
    if (kind == 0) return false;
    put(m_now, kind);
    put(m_now, node->isVisible());
    if (!node->isVisible()) return true;
    if (CCGridBase* grid = node->getGrid(); grid != nullptr && grid->isActive()) return false;
    put(m_now, node->nodeToParentTransform());
    put(m_now, node->getVertexZ());
    put(m_now, node->getZOrder());

    if (kind == 4 || kind == 6) {
        // A batch draws its sprites from its atlas; the sprites' quads are brought up to date
        // first, as the batch's own draw does before it draws.
        auto* batch = static_cast<CCSpriteBatchNode*>(node);
        if (!programIsStill(batch->getShaderProgram())) return false;
        batch->sortAllChildren();
        if (CCArray* children = batch->getChildren()) {
            for (unsigned int i = 0; i < children->count(); ++i) {
                static_cast<CCNode*>(children->objectAtIndex(i))->updateTransform();
            }
        }
        putDrawing(batch->getTexture(), batch->getBlendFunc(), batch->getShaderProgram());
        CCTextureAtlas* atlas = batch->getTextureAtlas();
        const unsigned int quads = atlas != nullptr ? atlas->getTotalQuads() : 0;
        put(m_now, quads);
        if (quads > 0) putBytes(m_now, atlas->getQuads(), quads * sizeof(ccV3F_C4B_T2F_Quad));
        return true;
    }
    if (kind == 3) {
        auto* sprite = static_cast<CCSprite*>(node);
        if (!programIsStill(sprite->getShaderProgram())) return false;
        putDrawing(sprite->getTexture(), sprite->getBlendFunc(), sprite->getShaderProgram());
        put(m_now, sprite->getQuad());
    }
    CCArray* children = node->getChildren();
    const unsigned int count = children != nullptr ? children->count() : 0;
    put(m_now, count);
    if (count == 0) return true;
    node->sortAllChildren();
    for (unsigned int i = 0; i < count; ++i) {
        if (!describe(static_cast<CCNode*>(children->objectAtIndex(i)))) return false;
    }
    return true;
}

bool CachedBackdrop::fill() {
    const GLsizei width = m_viewport[0] + m_viewport[2];
    const GLsizei height = m_viewport[1] + m_viewport[3];
    GLint previous = 0;
    CC_GL(glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous));
    if (m_texture == 0 || m_textureWidth != width || m_textureHeight != height) {
        dropTexture();
        // Drawn into one texture and copied into another, which the frames sample: the software
        // rasteriser takes about four times the processor time to set up a draw that samples a
        // texture that has been drawn into (0.18 against 0.04 ms a frame for this copy).
        for (GLuint* texture : {&m_canvas, &m_texture}) {
            CC_GL(glGenTextures(1, texture));
            ccGLBindTexture2D(*texture);
            // Each pixel samples exactly one texel, its own.
            CC_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
            CC_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
            CC_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
            CC_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
            CC_GL(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr));
        }
        m_textureWidth = width;
        m_textureHeight = height;
        CC_GL(glGenFramebuffers(1, &m_framebuffer));
        CC_GL(glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer));
        CC_GL(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_canvas, 0));
        const GLenum status = CC_GL(glCheckFramebufferStatus(GL_FRAMEBUFFER));
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            CC_GL(glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous)));
            gameLog("CachedBackdrop: no %dx%d frame buffer (0x%x); the board's bottom is drawn every frame", width,
                    height, status);
            dropTexture();
            m_failed = true;
            return false;
        }
    } else {
        CC_GL(glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer));
    }
    // Over the frame's own clear colour, as the nodes find the frame when they are drawn directly.
    CC_GL(glClear(GL_COLOR_BUFFER_BIT));
    // Drawn upside down: the window's own buffers keep their rows top first and the rasteriser
    // draws into them flipped; drawn the same way here, every triangle is rasterised over the
    // same coordinates and rounds alike (drawn the right way up, a few pixels of a frame came out
    // one step apart). The projection's y row is negated; the copy turns the rows back.
    Matrix4 flipped;
    matrixGet(GL_PROJECTION, &flipped);
    for (int i : {1, 5, 9, 13}) flipped.mat[i] = -flipped.mat[i];
    matrixMode(GL_PROJECTION);
    matrixPush();
    matrixLoadIdentity();
    matrixMultiply(&flipped);
    matrixMode(GL_MODELVIEW);
    CCNode::visit();
    matrixMode(GL_PROJECTION);
    matrixPop();
    matrixMode(GL_MODELVIEW);
    ccGLBindTexture2D(m_texture);
    CC_GL(glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height));
    CC_GL(glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous)));
    return true;
}

void CachedBackdrop::copy() {
    const auto width = static_cast<float>(m_textureWidth);
    const auto height = static_cast<float>(m_textureHeight);
    const float left = static_cast<float>(m_viewport[0]) / width;
    const float bottom = static_cast<float>(m_viewport[1]) / height;
    const float top = static_cast<float>(m_viewport[1] + m_viewport[3]) / height;
    // The viewport's corners in clip space, and the same pixels of the texture, which holds the
    // frame upside down (see fill).
    const GLfloat corners[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
    const GLfloat texels[] = {left, top, 1, top, left, bottom, 1, bottom};

    matrixMode(GL_PROJECTION);
    matrixPush();
    matrixLoadIdentity();
    matrixMode(GL_MODELVIEW);
    matrixPush();
    matrixLoadIdentity();

    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture);
    program->use();
    program->setUniformsForBuiltins();
    ccGLBlendFunc(GL_ONE, GL_ZERO);
    ccGLBindTexture2D(m_texture);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    CC_GL(glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, 0, corners));
    CC_GL(glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, texels));
    CC_GL(glDrawArrays(GL_TRIANGLE_STRIP, 0, 4));
    ++ccDrawCallCount;

    matrixMode(GL_PROJECTION);
    matrixPop();
    matrixMode(GL_MODELVIEW);
    matrixPop();
}
