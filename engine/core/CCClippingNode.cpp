// The clipping node's stencil passes: clear this level's bit, let the stencil mark it, then draw
// the content through an equality test on this bit and every enclosing level's bit.
#include "CCClippingNode.h"

#include "CCArray.h"
#include "CCGLProgram.h"
#include "CCGLStateCache.h"
#include "CCMatrixStack.h"
#include "CCShaderCache.h"
#include "ccMacros.h"

namespace engine {
namespace {

int s_stencilBits = -1;
int s_stencilLayer = -1;

// The GL state a visit changes, saved before and put back after it.
struct SavedStencilState {
    GLboolean stencilTest = GL_FALSE;
    GLint writeMask = ~0;
    GLint func = GL_ALWAYS;
    GLint ref = 0;
    GLint valueMask = ~0;
    GLint fail = GL_KEEP;
    GLint passDepthFail = GL_KEEP;
    GLint passDepthPass = GL_KEEP;
    GLboolean depthWriteMask = GL_TRUE;
    GLint clearValue = 0;

    void save() {
        stencilTest = CC_GL(glIsEnabled(GL_STENCIL_TEST));
        CC_GL(glGetIntegerv(GL_STENCIL_WRITEMASK, &writeMask));
        CC_GL(glGetIntegerv(GL_STENCIL_FUNC, &func));
        CC_GL(glGetIntegerv(GL_STENCIL_REF, &ref));
        CC_GL(glGetIntegerv(GL_STENCIL_VALUE_MASK, &valueMask));
        CC_GL(glGetIntegerv(GL_STENCIL_FAIL, &fail));
        CC_GL(glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &passDepthFail));
        CC_GL(glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &passDepthPass));
        CC_GL(glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWriteMask));
        CC_GL(glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &clearValue));
    }
};

}  // namespace

CCClippingNode::CCClippingNode() : m_pStencil(nullptr), m_fAlphaThreshold(0.0f), m_bInverted(false) {}

CCClippingNode::~CCClippingNode() {
    CC_SAFE_RELEASE(m_pStencil);
}

CCClippingNode* CCClippingNode::create(CCNode* stencil) {
    auto* node = new CCClippingNode();
    if (!node->initWithStencil(stencil)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool CCClippingNode::init() {
    return initWithStencil(nullptr);
}

bool CCClippingNode::initWithStencil(CCNode* pStencil) {
    setStencil(pStencil);
    m_fAlphaThreshold = 1.0f;
    m_bInverted = false;
    if (s_stencilBits == -1) {
        GLint bits = 0;
        CC_GL(glGetIntegerv(GL_STENCIL_BITS, &bits));
        s_stencilBits = bits;
        if (bits < 1) {
            CCLog(
                "CCClippingNode::initWithStencil: the GL surface has no stencil buffer; clipping nodes draw unclipped. "
                "Create the GL view with stencil bits");
        }
    }
    return true;
}

void CCClippingNode::setStencil(CCNode* pStencil) {
    CC_SAFE_RETAIN(pStencil);
    CC_SAFE_RELEASE(m_pStencil);
    m_pStencil = pStencil;
}

void CCClippingNode::onEnter() {
    CCNode::onEnter();
    if (m_pStencil != nullptr) m_pStencil->onEnter();
}

void CCClippingNode::onEnterTransitionDidFinish() {
    CCNode::onEnterTransitionDidFinish();
    if (m_pStencil != nullptr) m_pStencil->onEnterTransitionDidFinish();
}

void CCClippingNode::onExitTransitionDidStart() {
    if (m_pStencil != nullptr) m_pStencil->onExitTransitionDidStart();
    CCNode::onExitTransitionDidStart();
}

void CCClippingNode::onExit() {
    if (m_pStencil != nullptr) m_pStencil->onExit();
    CCNode::onExit();
}

void CCClippingNode::setProgramRecursively(CCNode* node, CCGLProgram* program) {
    if (node == nullptr) return;
    node->setShaderProgram(program);
    CCArray* children = node->getChildren();
    if (children == nullptr) return;
    for (unsigned int i = 0; i < children->count(); ++i) {
        setProgramRecursively(static_cast<CCNode*>(children->objectAtIndex(i)), program);
    }
}

int CCClippingNode::getStencilBits() {
    return s_stencilBits;
}

int CCClippingNode::getStencilLayer() {
    return s_stencilLayer;
}

void CCClippingNode::visit() {
    if (s_stencilBits < 1) {
        CCNode::visit();
        return;
    }
    if (m_pStencil == nullptr || !m_pStencil->isVisible()) {
        // Everything lies outside an empty stencil.
        if (m_bInverted) CCNode::visit();
        return;
    }
    if (s_stencilLayer + 1 == s_stencilBits) {
        // Every bit is taken by enclosing clipping nodes.
        static bool told = false;
        if (!told) {
            CCLog("CCClippingNode::visit: all %d stencil bits are in use by nested clipping nodes; drawing unclipped",
                  s_stencilBits);
            told = true;
        }
        CCNode::visit();
        return;
    }
    if (!m_bVisible) return;

    s_stencilLayer += 1;
    const GLint maskLayer = 1 << s_stencilLayer;
    const GLint maskLayerLE = maskLayer | (maskLayer - 1);

    SavedStencilState saved;
    saved.save();

    CC_GL(glEnable(GL_STENCIL_TEST));
    CC_GL(glStencilMask(static_cast<GLuint>(maskLayer)));
    CC_GL(glDepthMask(GL_FALSE));

    // Clear this level's bit over the whole surface: 0 everywhere, or 1 everywhere when inverted.
    // A stencil-only clear does not depend on the current transform or projection, which a
    // rectangle drawn in window coordinates would.
    CC_GL(glClearStencil(m_bInverted ? maskLayer : 0));
    CC_GL(glClear(GL_STENCIL_BUFFER_BIT));
    CC_GL(glClearStencil(saved.clearValue));

    // Every pixel the stencil would draw sets (inverted: clears) the bit; no colour is written.
    CC_GL(glStencilFunc(GL_NEVER, maskLayer, static_cast<GLuint>(maskLayer)));
    CC_GL(glStencilOp(m_bInverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP));

    if (m_fAlphaThreshold < 1.0f) {
        // Only pixels whose alpha passes the test mark the stencil; the stencil keeps this program.
        CCGLProgram* program =
            CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColorAlphaTest);
        if (program != nullptr) {
            const GLint location = CC_GL(glGetUniformLocation(program->getProgram(), kCCUniformAlphaTestValue));
            program->use();
            program->setUniformLocationWith1f(location, m_fAlphaThreshold);
            setProgramRecursively(m_pStencil, program);
        }
    }

    matrixPush();
    transform();
    m_pStencil->visit();
    matrixPop();

    CC_GL(glDepthMask(saved.depthWriteMask));
    // Only pixels whose bits for this level and every enclosing level are all set pass.
    CC_GL(glStencilFunc(GL_EQUAL, maskLayerLE, static_cast<GLuint>(maskLayerLE)));
    CC_GL(glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP));

    CCNode::visit();

    CC_GL(glStencilFunc(static_cast<GLenum>(saved.func), saved.ref, static_cast<GLuint>(saved.valueMask)));
    CC_GL(glStencilOp(static_cast<GLenum>(saved.fail), static_cast<GLenum>(saved.passDepthFail),
                      static_cast<GLenum>(saved.passDepthPass)));
    CC_GL(glStencilMask(static_cast<GLuint>(saved.writeMask)));
    if (!saved.stencilTest) CC_GL(glDisable(GL_STENCIL_TEST));
    s_stencilLayer -= 1;
}

}  // namespace engine
