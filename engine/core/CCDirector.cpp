// The director: its services, the scene stack, the projection, one frame, the statistics and the
// purge that tears the engine down.
#include "CCDirector.h"

#include "CCAccelerometer.h"
#include "CCActionManager.h"
#include "CCAnimationCache.h"
#include "CCApplication.h"
#include "CCArray.h"
#include "CCBMFontConfiguration.h"
#include "CCConfiguration.h"
#include "CCDisplayLinkDirector.h"
#include "CCDrawingPrimitives.h"
#include "CCEGLViewProtocol.h"
#include "CCFileUtils.h"
#include "CCGL.h"
#include "CCGLProgram.h"
#include "CCGLStateCache.h"
#include "CCImage.h"
#include "CCKeypadDispatcher.h"
#include "CCLabelAtlas.h"
#include "CCMatrixStack.h"
#include "CCNotificationCenter.h"
#include "CCParticleSystem.h"
#include "CCPoolManager.h"
#include "CCScene.h"
#include "CCScheduler.h"
#include "CCShaderCache.h"
#include "CCSpriteFrameCache.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "CCTouchDispatcher.h"
#include "CCUserDefault.h"
#include "ccContentScale.h"
#include "ccDrawCallCount.h"
#include "ccMacros.h"
#include "detail/ccFPSImages.h"

#include <cstdio>
#include <cstring>

namespace engine {
namespace {

// The one director that sharedDirector creates on first use. The destructor clears it only when
// that instance dies, and shaderTime reads it every time it is called.
CCDirector* s_pSharedDirector = nullptr;

// The texture-cache key of the statistics digits.
const char* const kFPSImagesKey = "cc_fps_images";

// Bytes of the statistics labels' formatting buffer.
constexpr size_t kStatsTextSize = 10;

// Frame time for the shaders' time uniforms: frames drawn times the frame period.
double shaderTime() {
    // Before any director exists, shader time is 0. Otherwise it is frames drawn times the current
    // interval: 120 frames at 1/60 s give 2.0.
    if (s_pSharedDirector == nullptr) return 0.0;
    return s_pSharedDirector->getTotalFrames() * s_pSharedDirector->getAnimationInterval();
}

}  // namespace

// The first call builds a display-link director and runs init. Later calls return that same
// object. Once the destructor has cleared the pointer, the next call builds a fresh one.
CCDirector* CCDirector::sharedDirector() {
    if (s_pSharedDirector == nullptr) {
        s_pSharedDirector = new CCDisplayLinkDirector();
        s_pSharedDirector->init();
    }
    return s_pSharedDirector;
}

// The constructor only zeroes members. init allocates the services, buffers and scene stack and
// reads the configuration.
CCDirector::CCDirector()
    : m_pScheduler(nullptr),
      m_pActionManager(nullptr),
      m_pTouchDispatcher(nullptr),
      m_pKeypadDispatcher(nullptr),
      m_pAccelerometer(nullptr),
      m_fDeltaTime(0.0f),
      m_bPurgeDirectorInNextLoop(false),
      m_pobOpenGLView(nullptr),
      m_dAnimationInterval(0.0),
      m_dOldAnimationInterval(0.0),
      m_bDisplayStats(false),
      m_fAccumDt(0.0f),
      m_fFrameRate(0.0f),
      m_pFPSLabel(nullptr),
      m_pSPFLabel(nullptr),
      m_pDrawsLabel(nullptr),
      m_bPaused(false),
      m_uTotalFrames(0),
      m_uFrames(0),
      m_fSecondsPerFrame(0.0f),
      m_pRunningScene(nullptr),
      m_pNextScene(nullptr),
      m_bSendCleanupToScene(false),
      m_pobScenesStack(nullptr),
      m_pLastUpdate(nullptr),
      m_eProjection(kCCDirectorProjectionDefault),
      m_obWinSizeInPoints(CCSizeZero),
      m_fContentScaleFactor(1.0f),
      m_pszFPS(nullptr),
      m_pNotificationNode(nullptr),
      m_pProjectionDelegate(nullptr) {}

bool CCDirector::init() {
    // Runs first so the animation interval, statistics flag and projection come from the
    // configuration before anything else uses them.
    setDefaultValues();

    m_pRunningScene = nullptr;
    m_pNextScene = nullptr;
    m_pNotificationNode = nullptr;
    m_pProjectionDelegate = nullptr;
    // Capacity 1 suffices: runWithScene adds the only entry and replaceScene swaps the top one.
    m_pobScenesStack = new CCArray();
    m_pobScenesStack->initWithCapacity(1);

    m_fAccumDt = 0.0f;
    m_fFrameRate = 0.0f;
    m_pFPSLabel = m_pSPFLabel = m_pDrawsLabel = nullptr;
    m_uTotalFrames = m_uFrames = 0;
    m_fSecondsPerFrame = 0.0f;
    // Zeroed so the labels' shared text buffer holds an empty string until showStats first formats
    // into it.
    m_pszFPS = new char[kStatsTextSize];
    std::memset(m_pszFPS, 0, kStatsTextSize);
    m_pLastUpdate = new cc_timeval();
    m_pLastUpdate->tv_sec = 0;
    m_pLastUpdate->tv_usec = 0;

    m_bPaused = false;
    m_bPurgeDirectorInNextLoop = false;
    m_obWinSizeInPoints = CCSizeZero;
    m_pobOpenGLView = nullptr;
    m_fContentScaleFactor = 1.0f;
    // Publishes the scale and the shader-time callback to module-level state that other code reads
    // without going through the director.
    detail::setContentScaleFactor(m_fContentScaleFactor);
    detail::setShaderTimeSource(&shaderTime);

    // The scheduler must exist before the action manager can be scheduled on it at system
    // priority.
    m_pScheduler = new CCScheduler();
    m_pActionManager = new CCActionManager();
    // Actions advance before every other per-frame update.
    m_pScheduler->scheduleUpdateForTarget(m_pActionManager, kCCPrioritySystem, false);

    m_pTouchDispatcher = new CCTouchDispatcher();
    m_pTouchDispatcher->init();
    m_pKeypadDispatcher = new CCKeypadDispatcher();
    m_pAccelerometer = new CCAccelerometer();

    // Pushes an autorelease pool for the director's lifetime. The destructor pops it.
    CCPoolManager::sharedPoolManager()->push();
    return true;
}

// Releases the reference-counted members and deletes the accelerometer, which the director owns
// outright. The pool is popped only after all of that.
CCDirector::~CCDirector() {
    CC_SAFE_RELEASE(m_pFPSLabel);
    CC_SAFE_RELEASE(m_pSPFLabel);
    CC_SAFE_RELEASE(m_pDrawsLabel);
    CC_SAFE_RELEASE(m_pRunningScene);
    CC_SAFE_RELEASE(m_pNotificationNode);
    CC_SAFE_RELEASE(m_pobScenesStack);
    CC_SAFE_RELEASE(m_pScheduler);
    CC_SAFE_RELEASE(m_pActionManager);
    CC_SAFE_RELEASE(m_pTouchDispatcher);
    CC_SAFE_RELEASE(m_pKeypadDispatcher);
    CC_SAFE_DELETE(m_pAccelerometer);

    // Objects autoreleased up to now die with the pools.
    CCPoolManager::sharedPoolManager()->pop();
    // After the pop, the pool manager itself is torn down.
    CCPoolManager::purgePoolManager();

    delete m_pLastUpdate;
    delete[] m_pszFPS;

    // Only the shared instance resets the global and the shader-time source, so destroying any
    // other director leaves them intact.
    if (s_pSharedDirector == this) {
        s_pSharedDirector = nullptr;
        detail::setShaderTimeSource(nullptr);
    }
}

// Hashes a fixed string once, on the first call, and returns the cached value after that.
long CCDirector::getClassTypeInfo() {
    static const long id = detail::typeNameHash("N6engine10CCDirectorE");
    return id;
}

void CCDirector::setDefaultValues() {
    CCConfiguration* conf = CCConfiguration::sharedConfiguration();

    // With the default of 60, both intervals become 1/60 ≈ 0.0167 s; a configured 30 gives 0.0333
    // s. Setting both means resume restores the same interval even without an earlier pause.
    const double fps = conf->getNumber("engine.fps", 60);
    m_dOldAnimationInterval = m_dAnimationInterval = 1.0 / fps;

    m_bDisplayStats = conf->getBool("engine.display_fps", false);

    // Any string other than the three known names leaves m_eProjection as it was, which is 3D from
    // the constructor.
    const char* projection = conf->getCString("engine.gl.projection", "3d");
    if (std::strcmp(projection, "3d") == 0) {
        m_eProjection = kCCDirectorProjection3D;
    } else if (std::strcmp(projection, "2d") == 0) {
        m_eProjection = kCCDirectorProjection2D;
    } else if (std::strcmp(projection, "custom") == 0) {
        m_eProjection = kCCDirectorProjectionCustom;
    }

    // An unknown name leaves the textures' default pixel format unchanged.
    const char* pixelFormat = conf->getCString("engine.texture.pixel_format_for_png", "rgba8888");
    if (std::strcmp(pixelFormat, "rgba8888") == 0) {
        CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);
    } else if (std::strcmp(pixelFormat, "rgba4444") == 0) {
        CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA4444);
    } else if (std::strcmp(pixelFormat, "rgba5551") == 0) {
        CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGB5A1);
    }

    CCTexture2D::setPVRImagesHavePremultipliedAlpha(
        conf->getBool("engine.texture.pvrv2_has_alpha_premultiplied", false));
}

// Equal pointers do nothing. Otherwise the new scheduler is retained before the old one is
// released; null is accepted and simply clears the slot.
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

// The same-pointer check stops the object being deleted and then kept. Passing null deletes the
// current one and leaves none; the destructor's delete copes with that.
void CCDirector::setAccelerometer(CCAccelerometer* pAccelerometer) {
    if (m_pAccelerometer != pAccelerometer) {
        delete m_pAccelerometer;
        m_pAccelerometer = pAccelerometer;
    }
}

// Retaining first makes setting the current node again harmless. Null drops it, so drawScene then
// skips it.
void CCDirector::setNotificationNode(CCNode* node) {
    CC_SAFE_RETAIN(node);
    CC_SAFE_RELEASE(m_pNotificationNode);
    m_pNotificationNode = node;
}

// Setting the current view returns before anything else. Any other value, null included, gathers
// GPU information and deletes the previous view.
void CCDirector::setOpenGLView(CCEGLViewProtocol* pobOpenGLView) {
    if (m_pobOpenGLView == pobOpenGLView) {
        return;
    }
    // Textures consult the GPU's limits and capabilities as they load.
    CCConfiguration::sharedConfiguration()->gatherGPUInfo();

    delete m_pobOpenGLView;
    m_pobOpenGLView = pobOpenGLView;
    // With no view the window size, labels and GL state are left untouched.
    if (m_pobOpenGLView == nullptr) {
        return;
    }
    // The window size must be set first: createStatsLabel and setProjection (through
    // setGLDefaultValues) both read it.
    m_obWinSizeInPoints = m_pobOpenGLView->getDesignResolutionSize();
    createStatsLabel();
    setGLDefaultValues();

    // Touch events reach the dispatcher only through a view, so dispatching is switched on here.
    m_pobOpenGLView->setTouchDelegate(m_pTouchDispatcher);
    m_pTouchDispatcher->setDispatchEvents(true);
}

void CCDirector::setGLDefaultValues() {
    // Source colour taken whole plus the destination scaled by one minus source alpha, which suits
    // premultiplied colours.
    ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    setDepthTest(false);
    setProjection(m_eProjection);
    CC_GL(glClearColor(0.0f, 0.0f, 0.0f, 1.0f));
}

void CCDirector::setDepthTest(bool bOn) {
    if (bOn) {
        // Clearing depth to 1 puts every cleared pixel at the far plane. The less-or-equal test
        // lets later draws at equal depth still pass.
        CC_GL(glClearDepthf(1.0f));
        CC_GL(glEnable(GL_DEPTH_TEST));
        CC_GL(glDepthFunc(GL_LEQUAL));
    } else {
        CC_GL(glDisable(GL_DEPTH_TEST));
    }
}

void CCDirector::setProjection(ccDirectorProjection kProjection) {
    const CCSize size = m_obWinSizeInPoints;
    if (m_pobOpenGLView != nullptr) {
        // The viewport covers the whole window in points. Without a view only the matrices are
        // set.
        m_pobOpenGLView->setViewPortInPoints(0, 0, size.width, size.height);
    }

    switch (kProjection) {
        case kCCDirectorProjection2D: {
            matrixMode(GL_PROJECTION);
            matrixLoadIdentity();
            Matrix4 ortho;
            // Maps x from 0 to the window width and y from 0 to its height onto the screen, with z
            // kept from -1024 to 1024. In a 480x320 window, point (480, 320) lands at the top
            // right.
            matrix4OrthographicProjection(&ortho, 0, size.width, 0, size.height, -1024, 1024);
            matrixMultiply(&ortho);
            matrixMode(GL_MODELVIEW);
            matrixLoadIdentity();
            break;
        }
        case kCCDirectorProjection3D: {
            // The eye distance at which one point of the z = 0 plane is one point on screen with a
            // 60 degree field of view.
            const float zeye = size.height / 1.1566f;
            matrixMode(GL_PROJECTION);
            matrixLoadIdentity();
            Matrix4 perspective;
            // Aspect is width over height. The far plane at twice the eye distance keeps content
            // behind z = 0, down to -zeye, visible.
            matrix4PerspectiveProjection(&perspective, 60, size.width / size.height, 0.1f, zeye * 2);
            matrixMultiply(&perspective);

            matrixMode(GL_MODELVIEW);
            matrixLoadIdentity();
            Vector3 eye, center, up;
            // The eye sits above the window centre and looks straight down at it, with +y up, so
            // the z = 0 plane fills the window.
            vector3Fill(&eye, size.width / 2, size.height / 2, zeye);
            vector3Fill(&center, size.width / 2, size.height / 2, 0.0f);
            vector3Fill(&up, 0.0f, 1.0f, 0.0f);
            Matrix4 lookAt;
            matrix4LookAt(&lookAt, &eye, &center, &up);
            matrixMultiply(&lookAt);
            break;
        }
        case kCCDirectorProjectionCustom:
            // Without a delegate the custom case sets no matrices at all and leaves the stacks as
            // they were.
            if (m_pProjectionDelegate != nullptr) {
                m_pProjectionDelegate->updateProjection();
            }
            break;
    }

    // Recorded after the matrices are built, then the projection is marked dirty so the new matrix
    // is picked up.
    m_eProjection = kProjection;
    ccSetProjectionMatrixDirty();
}

// 480x320 points at scale 2 gives 960x640 pixels.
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

// Only a real change republishes the factor and rebuilds the statistics labels.
void CCDirector::setContentScaleFactor(float scaleFactor) {
    if (scaleFactor != m_fContentScaleFactor) {
        m_fContentScaleFactor = scaleFactor;
        detail::setContentScaleFactor(scaleFactor);
        createStatsLabel();
    }
}

Matrix4 CCDirector::getClipTransform() {
    Matrix4 projection;
    Matrix4 modelView;
    // Reads whatever the stacks hold at call time, so calling this during a visit includes the
    // pushed node transforms.
    matrixGet(GL_PROJECTION, &projection);
    matrixGet(GL_MODELVIEW, &modelView);
    Matrix4 clip;
    matrix4Multiply(&clip, &projection, &modelView);
    return clip;
}

CCPoint CCDirector::convertToGL(const CCPoint& uiPoint) {
    // Without a view, and again when the matrix cannot be inverted, the input point comes back
    // unchanged.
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
    // Window points become normalised coordinates, with y flipped: in a 480x320 design, (240, 160)
    // becomes (0, 0) and top-left (0, 0) becomes (-1, 1). Under the 2D projection with an identity
    // model-view, that corner maps back to GL (0, 320).
    Vector3 clipCoord = {2.0f * uiPoint.x / glSize.width - 1.0f, 1.0f - 2.0f * uiPoint.y / glSize.height, zClip};
    Vector3 glCoord;
    vector3TransformCoord(&glCoord, &clipCoord, &inverse);
    return CCPoint(glCoord.x, glCoord.y);
}

// Refuses null, and refuses a second start while a scene runs or the stack is not empty. The
// stack's retain keeps the scene alive until setNextScene takes its own reference at the next
// frame. The first scene gets no cleanup call.
void CCDirector::runWithScene(CCScene* pScene) {
    CC_FAIL_IF_VOID(pScene == nullptr, "cannot run a null scene; pass a scene made with CCScene::create");
    CC_FAIL_IF_VOID(m_pRunningScene != nullptr || m_pobScenesStack->count() > 0,
                    "a scene already runs; use replaceScene to change it");
    m_bSendCleanupToScene = false;
    m_pobScenesStack->addObject(pScene);
    m_pNextScene = pScene;
    startAnimation();
}

// Checks the stack, not the running scene, so it also works between runWithScene and the first
// frame. Calling it twice before a frame means only the last scene ever enters. The old scene
// survives the stack swap through m_pRunningScene's reference until setNextScene.
void CCDirector::replaceScene(CCScene* pScene) {
    CC_FAIL_IF_VOID(pScene == nullptr, "cannot replace the running scene with a null scene");
    const unsigned int count = m_pobScenesStack->count();
    CC_FAIL_IF_VOID(count == 0, "no scene to replace; start the first one with runWithScene");
    m_bSendCleanupToScene = true;
    m_pobScenesStack->replaceObjectAtIndex(count - 1, pScene);
    m_pNextScene = pScene;
}

// Only sets a flag. Acting on it is left to mainLoop.
void CCDirector::end() {
    m_bPurgeDirectorInNextLoop = true;
}

void CCDirector::pause() {
    // The early return stops a second pause from overwriting the saved interval with 0.25.
    if (m_bPaused) {
        return;
    }
    m_dOldAnimationInterval = m_dAnimationInterval;
    // Four frames a second keep the screen alive while nothing advances.
    setAnimationInterval(1 / 4.0);
    m_bPaused = true;
}

void CCDirector::resume() {
    if (!m_bPaused) {
        return;
    }
    setAnimationInterval(m_dOldAnimationInterval);
    // Restarting the timestamp makes the first delta after resume count from now, not from the
    // last slow paused frame.
    ccGetTimeOfDay(m_pLastUpdate);
    m_bPaused = false;
    m_fDeltaTime = 0.0f;
}

float CCDirector::secondsSinceLastUpdate() const {
    cc_timeval now;
    ccGetTimeOfDay(&now);
    const float dt =
        static_cast<float>((now.tv_sec - m_pLastUpdate->tv_sec) + (now.tv_usec - m_pLastUpdate->tv_usec) / 1000000.0f);
    return dt < 0.0f ? 0.0f : dt;
}

void CCDirector::calculateDeltaTime() {
    // The delta must be read before the timestamp is reset; reversing the order would make every
    // delta about 0.
    m_fDeltaTime = secondsSinceLastUpdate();
    ccGetTimeOfDay(m_pLastUpdate);
}

void CCDirector::drawScene() {
    calculateDeltaTime();

    if (!m_bPaused) {
        // While paused nothing advances, but the frame is still cleared, drawn and swapped.
        m_pScheduler->update(m_fDeltaTime);
    }

    // The stencil is cleared with the colour and depth although no frame reads what the last one
    // left in it (each clipping node clears its own bit first): depth and stencil share one packed
    // buffer, and clearing all of it is a plain fill, where clearing the depth alone has to keep
    // every pixel's stencil byte (0.3 to 1 ms a frame at 640x960 with the software rasteriser).
    CC_GL(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));

    // The switch happens after this frame's updates, so the new scene enters before its first
    // visit.
    if (m_pNextScene != nullptr) {
        setNextScene();
    }

    // The push and pop around the drawing walk keep what visits leave on the current matrix stack
    // from carrying into the next frame.
    matrixPush();

    if (m_pRunningScene != nullptr) {
        m_pRunningScene->visit();
    }
    if (m_pNotificationNode != nullptr) {
        m_pNotificationNode->visit();
    }
    // Drawn after the scene and the notification node, so the statistics appear on top.
    if (m_bDisplayStats) {
        showStats();
    }

    matrixPop();

    // This count feeds shaderTime.
    ++m_uTotalFrames;

    if (m_pobOpenGLView != nullptr) {
        m_pobOpenGLView->swapBuffers();
    }

    if (m_bDisplayStats) {
        // Measured from calculateDeltaTime's timestamp, so it covers update, drawing and swap.
        // Labels refresh before this runs, so they show the previous frame's value.
        m_fSecondsPerFrame = secondsSinceLastUpdate();
    }
}

void CCDirector::setNextScene() {
    // Transition scenes take over the enter and exit calls; none exist yet, so no scene is one.
    const bool runningIsTransition = false;
    const bool newIsTransition = false;

    if (!newIsTransition && m_pRunningScene != nullptr) {
        m_pRunningScene->onExitTransitionDidStart();
        m_pRunningScene->onExit();
        // True only after replaceScene; runWithScene clears it.
        if (m_bSendCleanupToScene) {
            m_pRunningScene->cleanup();
        }
    }

    // Null on the first switch, which the safe release skips. The director then takes its own
    // reference on top of the stack's.
    CC_SAFE_RELEASE(m_pRunningScene);
    m_pRunningScene = m_pNextScene;
    m_pNextScene->retain();
    m_pNextScene = nullptr;

    if (!runningIsTransition && m_pRunningScene != nullptr) {
        m_pRunningScene->onEnter();
        m_pRunningScene->onEnterTransitionDidFinish();
    }
}

void CCDirector::showStats() {
    // Example: 31 frames in a window that closes at 0.51 s give 31 / 0.51 ≈ 60.8 fps.
    ++m_uFrames;
    m_fAccumDt += m_fDeltaTime;

    if (m_pFPSLabel != nullptr && m_pSPFLabel != nullptr && m_pDrawsLabel != nullptr) {
        // The labels change only when a window of more than half a second closes; the draw count
        // they show is that frame's alone.
        if (m_fAccumDt > 0.5f) {
            // One 10-byte buffer serves all three labels, so each string is set before the buffer
            // is reused. Longer text is cut at 9 characters.
            std::snprintf(m_pszFPS, kStatsTextSize, "%.3f", m_fSecondsPerFrame);
            m_pSPFLabel->setString(m_pszFPS);
            m_fFrameRate = m_uFrames / m_fAccumDt;
            m_uFrames = 0;
            m_fAccumDt = 0.0f;
            std::snprintf(m_pszFPS, kStatsTextSize, "%.1f", m_fFrameRate);
            m_pFPSLabel->setString(m_pszFPS);
            // Pads to four columns, so 12 draws show as "  12".
            std::snprintf(m_pszFPS, kStatsTextSize, "%4lu", static_cast<unsigned long>(ccDrawCallCount));
            m_pDrawsLabel->setString(m_pszFPS);
        }
        m_pDrawsLabel->visit();
        m_pFPSLabel->visit();
        m_pSPFLabel->visit();
    }

    // Reset every frame, with or without labels. Any draws the labels make fall after the count
    // was read and before this reset, so they never show.
    ccDrawCallCount = 0;
}

void CCDirector::createStatsLabel() {
    // Old labels are dropped and the cached digit texture is removed, so the new texture is
    // decoded afresh under the current settings.
    if (m_pFPSLabel != nullptr && m_pSPFLabel != nullptr) {
        CC_SAFE_RELEASE_NULL(m_pFPSLabel);
        CC_SAFE_RELEASE_NULL(m_pSPFLabel);
        CC_SAFE_RELEASE_NULL(m_pDrawsLabel);
        CCTextureCache::sharedTextureCache()->removeTextureForKey(kFPSImagesKey);
        CCFileUtils::sharedFileUtils()->purgeCachedEntries();
    }

    // The digits are small and flat: half the memory of RGBA8888 loses nothing.
    const CCTexture2DPixelFormat currentFormat = CCTexture2D::getDefaultAlphaPixelFormat();
    // The caller's default format is restored on every path below, the failure paths included.
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA4444);

    auto* image = new CCImage();
    if (!image->initWithImageData(detail::kFPSImagesPNG, static_cast<int>(detail::kFPSImagesPNGLength),
                                  kCCImageFormatPNG)) {
        image->release();
        CCTexture2D::setDefaultAlphaPixelFormat(currentFormat);
        CC_FAIL_RETURN_VOID("the built-in statistics digits do not decode as a PNG; no statistics labels");
    }
    // The texture cache now holds the texture, so the decoded image can be released.
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addUIImage(image, kFPSImagesKey);
    image->release();

    // Cells of 12 x 32 pixels from '.', so '.', '/' and the digits lie side by side; the labels
    // keep the image's pixel size whatever the content scale, and grow with the design height.
    auto makeLabel = [texture](const char* text) {
        auto* label = new CCLabelAtlas();
        label->setIgnoreContentScaleFactor(true);
        // A label that fails to initialise is released and comes back null, which the check below
        // catches.
        if (!label->initWithString(text, texture, 12, 32, '.')) CC_SAFE_RELEASE_NULL(label);
        return label;
    };
    m_pFPSLabel = makeLabel("00.0");
    m_pSPFLabel = makeLabel("0.000");
    m_pDrawsLabel = makeLabel("000");

    CCTexture2D::setDefaultAlphaPixelFormat(currentFormat);

    // Either all three labels exist or none do; showStats draws only when all three are set.
    if (m_pFPSLabel == nullptr || m_pSPFLabel == nullptr || m_pDrawsLabel == nullptr) {
        CC_SAFE_RELEASE_NULL(m_pFPSLabel);
        CC_SAFE_RELEASE_NULL(m_pSPFLabel);
        CC_SAFE_RELEASE_NULL(m_pDrawsLabel);
        CC_FAIL_RETURN_VOID("the statistics labels cannot be made over the digit texture; no statistics shown");
    }
    // A 640-point design height gives factor 2. The labels then sit at the visible origin, 34 and
    // 68 points up.
    const float factor = m_pobOpenGLView != nullptr ? m_pobOpenGLView->getDesignResolutionSize().height / 320.0f : 1.0f;
    m_pFPSLabel->setScale(factor);
    m_pSPFLabel->setScale(factor);
    m_pDrawsLabel->setScale(factor);
    const CCPoint origin = getVisibleOrigin();
    m_pDrawsLabel->setPosition(CCPoint(origin.x, origin.y + 34 * factor));
    m_pSPFLabel->setPosition(CCPoint(origin.x, origin.y + 17 * factor));
    m_pFPSLabel->setPosition(origin);
}

void CCDirector::purgeCachedData() {
    FNTConfigRemoveCache();
    CCParticleSystem::purgeCachedData();
    // Unused textures are dropped only when a GL view is set.
    if (m_pobOpenGLView != nullptr) {
        CCTextureCache::sharedTextureCache()->removeUnusedTextures();
    }
    CCFileUtils::sharedFileUtils()->purgeCachedEntries();
}

void CCDirector::purgeDirector() {
    // Unscheduling and removing touch delegates first keeps callbacks from reaching scenes being
    // torn down.
    m_pScheduler->unscheduleAll();
    m_pTouchDispatcher->removeAllDelegates();

    // The running scene gets the full exit and cleanup sequence before its reference is dropped.
    // m_pNextScene is only cleared because the director holds no reference to it.
    if (m_pRunningScene != nullptr) {
        m_pRunningScene->onExitTransitionDidStart();
        m_pRunningScene->onExit();
        m_pRunningScene->cleanup();
        m_pRunningScene->release();
    }
    m_pRunningScene = nullptr;
    m_pNextScene = nullptr;
    m_pobScenesStack->removeAllObjects();

    stopAnimation();

    CC_SAFE_RELEASE_NULL(m_pFPSLabel);
    CC_SAFE_RELEASE_NULL(m_pSPFLabel);
    CC_SAFE_RELEASE_NULL(m_pDrawsLabel);

    // Caches first, since they hold textures and programs; then the services they may call.
    FNTConfigRemoveCache();
    CCParticleSystem::purgeCachedData();
    ccDrawFree();
    CCAnimationCache::purgeSharedAnimationCache();
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    CCTextureCache::purgeSharedTextureCache();
    CCShaderCache::purgeSharedShaderCache();
    CCFileUtils::purgeFileUtils();
    CCConfiguration::purgeConfiguration();
    CCUserDefault::purgeSharedUserDefault();
    CCNotificationCenter::purgeNotificationCenter();
    ccGLInvalidateStateCache();

    // The view is ended and the pointer cleared without deleting it.
    if (m_pobOpenGLView != nullptr) {
        m_pobOpenGLView->end();
        m_pobOpenGLView = nullptr;
    }

    // Must come last: if this drops the last reference, the destructor runs, clears the shared
    // pointer and pops the pool, so no member may be touched after it.
    release();
}

}  // namespace engine
