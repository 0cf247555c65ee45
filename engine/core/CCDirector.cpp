// The director's services and their life cycle.
#include "CCDirector.h"

#include "CCActionManager.h"
#include "CCEGLViewProtocol.h"
#include "CCKeypadDispatcher.h"
#include "CCMatrixStack.h"
#include "CCNotificationCenter.h"
#include "CCPoolManager.h"
#include "CCScheduler.h"
#include "CCTouchDispatcher.h"
#include "ccMacros.h"

namespace engine {
namespace {
CCDirector* s_pSharedDirector = nullptr;
}

CCDirector* CCDirector::sharedDirector() {
    if (s_pSharedDirector == nullptr) {
        s_pSharedDirector = new CCDirector();
        s_pSharedDirector->init();
    }
    return s_pSharedDirector;
}

CCDirector::CCDirector()
    : m_pScheduler(nullptr),
      m_pActionManager(nullptr),
      m_pTouchDispatcher(nullptr),
      m_pKeypadDispatcher(nullptr),
      m_pobOpenGLView(nullptr),
      m_obWinSizeInPoints(CCSizeZero),
      m_fContentScaleFactor(1.0f) {}

bool CCDirector::init() {
    m_obWinSizeInPoints = CCSizeZero;
    m_pobOpenGLView = nullptr;
    m_fContentScaleFactor = 1.0f;

    m_pScheduler = new CCScheduler();
    m_pActionManager = new CCActionManager();
    // Actions advance before every other per-frame update.
    m_pScheduler->scheduleUpdateForTarget(m_pActionManager, kCCPrioritySystem, false);

    m_pTouchDispatcher = new CCTouchDispatcher();
    m_pTouchDispatcher->init();
    m_pKeypadDispatcher = new CCKeypadDispatcher();

    CCPoolManager::sharedPoolManager()->push();
    return true;
}

CCDirector::~CCDirector() {
    CC_SAFE_RELEASE(m_pScheduler);
    CC_SAFE_RELEASE(m_pActionManager);
    CC_SAFE_RELEASE(m_pTouchDispatcher);
    CC_SAFE_RELEASE(m_pKeypadDispatcher);

    // Objects autoreleased up to now die with the pools.
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::purgePoolManager();

    if (s_pSharedDirector == this) {
        s_pSharedDirector = nullptr;
    }
}

void CCDirector::purgeDirector() {
    m_pScheduler->unscheduleAll();
    m_pTouchDispatcher->removeAllDelegates();

    CCNotificationCenter::purgeNotificationCenter();

    if (m_pobOpenGLView != nullptr) {
        m_pobOpenGLView->end();
        m_pobOpenGLView = nullptr;
    }

    release();
}

void CCDirector::setScheduler(CCScheduler* pScheduler) {
    if (m_pScheduler != pScheduler) {
        CC_SAFE_RETAIN(pScheduler);
        CC_SAFE_RELEASE(m_pScheduler);
        m_pScheduler = pScheduler;
    }
}

void CCDirector::setActionManager(CCActionManager* pActionManager) {
    if (m_pActionManager != pActionManager) {
        CC_SAFE_RETAIN(pActionManager);
        CC_SAFE_RELEASE(m_pActionManager);
        m_pActionManager = pActionManager;
    }
}

void CCDirector::setTouchDispatcher(CCTouchDispatcher* pTouchDispatcher) {
    if (m_pTouchDispatcher != pTouchDispatcher) {
        CC_SAFE_RETAIN(pTouchDispatcher);
        CC_SAFE_RELEASE(m_pTouchDispatcher);
        m_pTouchDispatcher = pTouchDispatcher;
    }
}

void CCDirector::setKeypadDispatcher(CCKeypadDispatcher* pKeypadDispatcher) {
    // Retain before release, so setting the current dispatcher again is harmless.
    CC_SAFE_RETAIN(pKeypadDispatcher);
    CC_SAFE_RELEASE(m_pKeypadDispatcher);
    m_pKeypadDispatcher = pKeypadDispatcher;
}

void CCDirector::setOpenGLView(CCEGLViewProtocol* pobOpenGLView) {
    if (m_pobOpenGLView == pobOpenGLView) {
        return;
    }
    delete m_pobOpenGLView;
    m_pobOpenGLView = pobOpenGLView;
    if (m_pobOpenGLView == nullptr) {
        return;
    }
    m_obWinSizeInPoints = m_pobOpenGLView->getDesignResolutionSize();
    m_pobOpenGLView->setTouchDelegate(m_pTouchDispatcher);
    m_pTouchDispatcher->setDispatchEvents(true);
}

CCSize CCDirector::getWinSizeInPixels() const {
    return CCSize(m_obWinSizeInPoints.width * m_fContentScaleFactor,
                  m_obWinSizeInPoints.height * m_fContentScaleFactor);
}

CCSize CCDirector::getVisibleSize() const {
    return m_pobOpenGLView != nullptr ? m_pobOpenGLView->getVisibleSize() : CCSizeZero;
}

CCPoint CCDirector::getVisibleOrigin() const {
    return m_pobOpenGLView != nullptr ? m_pobOpenGLView->getVisibleOrigin() : CCPointZero;
}

Matrix4 CCDirector::getClipTransform() {
    Matrix4 projection;
    Matrix4 modelView;
    matrixGet(GL_PROJECTION, &projection);
    matrixGet(GL_MODELVIEW, &modelView);
    Matrix4 clip;
    matrix4Multiply(&clip, &projection, &modelView);
    return clip;
}

CCPoint CCDirector::convertToGL(const CCPoint& uiPoint) {
    CC_FAIL_IF(m_pobOpenGLView == nullptr, uiPoint,
               "cannot convert (%g, %g) without a GL view; set one with setOpenGLView first", uiPoint.x, uiPoint.y);
    Matrix4 transform = getClipTransform();
    Matrix4 inverse;
    CC_FAIL_IF(matrix4Inverse(&inverse, &transform) == nullptr, uiPoint,
               "cannot convert (%g, %g): the projection times the model-view matrix has no inverse", uiPoint.x,
               uiPoint.y);

    // The depth at which the model-view origin lands in clip space: converted points lie on z = 0.
    float zClip = transform.mat[14] / transform.mat[15];
    const CCSize& glSize = m_pobOpenGLView->getDesignResolutionSize();
    Vector3 clipCoord = {2.0f * uiPoint.x / glSize.width - 1.0f, 1.0f - 2.0f * uiPoint.y / glSize.height, zClip};
    Vector3 glCoord;
    vector3TransformCoord(&glCoord, &clipCoord, &inverse);
    return CCPoint(glCoord.x, glCoord.y);
}

}  // namespace engine
