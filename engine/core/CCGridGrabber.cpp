// The grid grabber's frame buffer.
#include "CCGridGrabber.h"

#include "CCCommon.h"
#include "CCTexture2D.h"

namespace engine {

// No frame buffer exists until grab makes one, and the saved binding and clear colour hold nothing
// until beforeRender fills them.
CCGridGrabber::CCGridGrabber() : m_uFBO(0), m_nOldFBO(0), m_oldClearColor{0, 0, 0, 0} {}

CCGridGrabber::~CCGridGrabber() {
    // Only a frame buffer that grab generated is deleted; a grabber that never grabbed makes no GL
    // call here.
    if (m_uFBO != 0) {
        CC_GL(glDeleteFramebuffers(1, &m_uFBO));
    }
}

bool CCGridGrabber::grab(CCTexture2D* texture) {
    if (texture == nullptr) {
        CCLog("CCGridGrabber::grab: no texture; give the grid a texture to draw into");
        return false;
    }
    // The binding current before the check is read here and bound again after it, so grab can run
    // while another frame buffer is bound without changing where later drawing goes.
    GLint previous = 0;
    CC_GL(glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous));
    // The frame buffer is generated once and reused; grabbing a second texture only replaces its
    // colour attachment.
    if (m_uFBO == 0) CC_GL(glGenFramebuffers(1, &m_uFBO));
    CC_GL(glBindFramebuffer(GL_FRAMEBUFFER, m_uFBO));
    CC_GL(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(), 0));
    const GLenum status = CC_GL(glCheckFramebufferStatus(GL_FRAMEBUFFER));
    CC_GL(glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous)));
    // The status is tested after the old binding is back, so the caller's frame buffer is in place
    // whether grab succeeds or fails.
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        CCLog("CCGridGrabber::grab: frame buffer incomplete (status 0x%x); use an RGBA8888 texture", status);
        return false;
    }
    return true;
}

void CCGridGrabber::beforeRender(CCTexture2D*) {
    // Calls must pair with afterRender: a second beforeRender before it would save this grabber's
    // own frame buffer as the one to restore.
    CC_GL(glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_nOldFBO));
    CC_GL(glBindFramebuffer(GL_FRAMEBUFFER, m_uFBO));
    CC_GL(glGetFloatv(GL_COLOR_CLEAR_VALUE, m_oldClearColor));
    CC_GL(glClearColor(0, 0, 0, 0));
    // Areas the subtree does not draw stay transparent in the texture.
    CC_GL(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
}

void CCGridGrabber::afterRender(CCTexture2D*) {
    // Binds exactly what beforeRender saved; the current state is not read again.
    CC_GL(glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_nOldFBO)));
    CC_GL(glClearColor(m_oldClearColor[0], m_oldClearColor[1], m_oldClearColor[2], m_oldClearColor[3]));
}

}  // namespace engine
