// The grid-effect hooks of the drawing walk: grab the subtree into the grid's texture, then draw
// the texture back through the effect's mesh. The system ships no concrete effect; blit is empty
// here.
#include "CCGridBase.h"

#include "CCCamera.h"
#include "CCDirector.h"
#include "CCGLStateCache.h"
#include "CCGridGrabber.h"
#include "CCMatrixStack.h"
#include "CCNode.h"
#include "CCTexture2D.h"
#include "ccMacros.h"

namespace engine {

CCGridBase::CCGridBase() : m_bActive(false), m_pTexture(nullptr), m_pGrabber(nullptr) {}

CCGridBase::~CCGridBase() {
    CC_SAFE_RELEASE(m_pTexture);
    CC_SAFE_RELEASE(m_pGrabber);
}

void CCGridBase::setActive(bool bActive) {
    m_bActive = bActive;
}

void CCGridBase::setTexture(CCTexture2D* texture) {
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pTexture);
    m_pTexture = texture;
}

void CCGridBase::setGrabber(CCGridGrabber* grabber) {
    CC_SAFE_RETAIN(grabber);
    CC_SAFE_RELEASE(m_pGrabber);
    m_pGrabber = grabber;
}

void CCGridBase::set2DProjection() {
    const CCSize size = CCDirector::sharedDirector()->getWinSizeInPixels();
    CC_GL(glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height)));
    matrixMode(GL_PROJECTION);
    matrixLoadIdentity();
    Matrix4 ortho;
    matrix4OrthographicProjection(&ortho, 0, size.width, 0, size.height, -1, 1);
    matrixMultiply(&ortho);
    matrixMode(GL_MODELVIEW);
    matrixLoadIdentity();
    ccSetProjectionMatrixDirty();
}

void CCGridBase::beforeDraw() {
    // The director's projection is kept on the projection stack and its model-view on the
    // model-view stack, and put back in afterDraw, so the rest of the frame draws as before.
    matrixMode(GL_PROJECTION);
    matrixPush();
    matrixMode(GL_MODELVIEW);
    matrixPush();
    set2DProjection();
    if (m_pGrabber != nullptr) m_pGrabber->beforeRender(m_pTexture);
}

void CCGridBase::afterDraw(CCNode* pTarget) {
    if (m_pGrabber != nullptr) m_pGrabber->afterRender(m_pTexture);
    matrixMode(GL_PROJECTION);
    matrixPop();
    matrixMode(GL_MODELVIEW);
    matrixPop();
    ccSetProjectionMatrixDirty();

    if (pTarget != nullptr) {
        CCCamera* camera = pTarget->getCamera();
        if (camera != nullptr && camera->isDirty()) {
            const CCPoint& anchor = pTarget->getAnchorPointInPoints();
            matrixTranslate(anchor.x, anchor.y, 0);
            camera->locate();
            matrixTranslate(-anchor.x, -anchor.y, 0);
        }
    }
    if (m_pTexture != nullptr) ccGLBindTexture2D(m_pTexture->getName());
    blit();
}

void CCGridBase::blit() {}

}  // namespace engine
