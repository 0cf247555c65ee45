// The singleton that owns the frame loop and the services that run in it: the scheduler, the action
// manager, the touch and keypad dispatchers and the accelerometer; the running scene and the scene
// stack; the projection; the statistics; and the purge that tears the engine down.
#pragma once

#include "CCGeometry.h"
#include "CCMatrix4.h"
#include "CCObject.h"
#include "CCTime.h"
#include "TypeInfo.h"

namespace engine {

class CCAccelerometer;
class CCActionManager;
class CCArray;
class CCEGLViewProtocol;
class CCKeypadDispatcher;
class CCLabelAtlas;
class CCNode;
class CCScene;
class CCScheduler;
class CCTouchDispatcher;

enum ccDirectorProjection {
    kCCDirectorProjection2D = 0,
    kCCDirectorProjection3D = 1,
    kCCDirectorProjectionCustom = 2,
    kCCDirectorProjectionDefault = kCCDirectorProjection3D,
};

// Sets up the projection when the director's projection is custom.
class CCDirectorDelegate {
public:
    virtual ~CCDirectorDelegate() = default;
    virtual void updateProjection() = 0;
};

class CCDirector : public CCObject, public TypeInfo {
public:
    // Made (as a display-link director) and initialised on first use.
    static CCDirector* sharedDirector();

    CCDirector();
    ~CCDirector() override;

    // The order of the virtual operations below is fixed.
    virtual bool init();
    long getClassTypeInfo() override;

    // Seconds between frames of the display link.
    virtual void setAnimationInterval(double dValue) = 0;
    virtual void stopAnimation() = 0;
    virtual void startAnimation() = 0;
    // One frame, called by the frame driver.
    virtual void mainLoop() = 0;

    // The setters retain the new service (when not null) and release the old one.
    virtual CCScheduler* getScheduler() { return m_pScheduler; }
    virtual void setScheduler(CCScheduler* pScheduler);
    virtual CCActionManager* getActionManager() { return m_pActionManager; }
    virtual void setActionManager(CCActionManager* pActionManager);
    virtual CCTouchDispatcher* getTouchDispatcher() { return m_pTouchDispatcher; }
    virtual void setTouchDispatcher(CCTouchDispatcher* pTouchDispatcher);
    virtual CCKeypadDispatcher* getKeypadDispatcher() { return m_pKeypadDispatcher; }
    virtual void setKeypadDispatcher(CCKeypadDispatcher* pKeypadDispatcher);
    virtual CCAccelerometer* getAccelerometer() { return m_pAccelerometer; }
    // Deletes the previous accelerometer.
    virtual void setAccelerometer(CCAccelerometer* pAccelerometer);
    // Seconds between the last two frames.
    virtual float getDeltaTime() { return m_fDeltaTime; }

    CCScene* getRunningScene() { return m_pRunningScene; }
    double getAnimationInterval() const { return m_dAnimationInterval; }
    bool isDisplayStats() const { return m_bDisplayStats; }
    void setDisplayStats(bool bDisplayStats) { m_bDisplayStats = bDisplayStats; }
    float getSecondsPerFrame() const { return m_fSecondsPerFrame; }
    // The statistics labels (weak), for inspection; null until a GL view is set.
    CCLabelAtlas* getFPSLabel() const { return m_pFPSLabel; }
    CCLabelAtlas* getSPFLabel() const { return m_pSPFLabel; }
    CCLabelAtlas* getDrawsLabel() const { return m_pDrawsLabel; }
    bool isPaused() const { return m_bPaused; }
    unsigned int getTotalFrames() const { return m_uTotalFrames; }
    bool isSendCleanupToScene() const { return m_bSendCleanupToScene; }
    // The node visited after the running scene, on top of every scene; retained.
    CCNode* getNotificationNode() { return m_pNotificationNode; }
    void setNotificationNode(CCNode* node);
    CCDirectorDelegate* getDelegate() const { return m_pProjectionDelegate; }
    // Not owned.
    void setDelegate(CCDirectorDelegate* pDelegate) { m_pProjectionDelegate = pDelegate; }

    CCEGLViewProtocol* getOpenGLView() { return m_pobOpenGLView; }
    // Takes ownership of the view (a previous one is deleted), gathers the GPU's values, adopts the
    // view's design resolution as the window size, makes the statistics labels, sets the GL
    // defaults and makes the touch dispatcher the view's touch delegate.
    void setOpenGLView(CCEGLViewProtocol* pobOpenGLView);

    ccDirectorProjection getProjection() const { return m_eProjection; }
    void setProjection(ccDirectorProjection kProjection);
    // Blending for premultiplied colours, no depth test, the current projection, a black clear.
    void setGLDefaultValues();
    // Turns depth testing (with a less-or-equal test) on or off.
    void setDepthTest(bool bOn);

    // In points.
    CCSize getWinSize() const { return m_obWinSizeInPoints; }
    CCSize getWinSizeInPixels() const;
    // The GL view's visible area, or zero without a view.
    CCSize getVisibleSize() const;
    CCPoint getVisibleOrigin() const;
    float getContentScaleFactor() const { return m_fContentScaleFactor; }
    // Rebuilds the statistics labels when the factor changes.
    void setContentScaleFactor(float scaleFactor);

    // A point of the GL view (points, origin top left) in GL coordinates (origin bottom left),
    // through the current projection and model-view matrices. Needs a GL view.
    CCPoint convertToGL(const CCPoint& uiPoint);
    // The projection matrix times the model-view matrix.
    Matrix4 getClipTransform();

    // Runs the first scene: it enters at the next frame, and the frame loop starts.
    void runWithScene(CCScene* pScene);
    // The outgoing scene gets exit and cleanup at the next frame. Needs a running scene.
    void replaceScene(CCScene* pScene);

    // The next frame purges everything instead of drawing.
    void end();
    // Frames at four a second without updates, until resume.
    void pause();
    // Back to the interval from before the first pause; the next delta counts from now.
    void resume();

    // One frame: updates, the pending scene switch, the drawing walk, statistics, the swap.
    void drawScene();
    // Drops the bitmap-font configurations, the textures only the cache holds and the file caches.
    void purgeCachedData();
    // (Re)makes the statistics digit texture and labels.
    void createStatsLabel();

    // Unschedules everything, removes every touch delegate, purges the caches and singletons in
    // their fixed order, ends the GL view and releases the director; the next sharedDirector
    // starts afresh.
    void purgeDirector();

protected:
    // Applies the engine's configuration: frame rate, statistics, projection, texture formats.
    void setDefaultValues();
    void setNextScene();
    void showStats();
    void calculateDeltaTime();
    // Seconds from the last update to now, 0 when the clock went back.
    float secondsSinceLastUpdate() const;

    // The view adopts a new design resolution as the window size.
    friend class CCEGLViewProtocol;

    CCScheduler* m_pScheduler;                // retained
    CCActionManager* m_pActionManager;        // retained
    CCTouchDispatcher* m_pTouchDispatcher;    // retained
    CCKeypadDispatcher* m_pKeypadDispatcher;  // retained
    CCAccelerometer* m_pAccelerometer;        // owned: deleted, not released
    float m_fDeltaTime;                       // seconds
    bool m_bPurgeDirectorInNextLoop;
    CCEGLViewProtocol* m_pobOpenGLView;  // owned: deleted when replaced
    double m_dAnimationInterval;         // seconds
    double m_dOldAnimationInterval;      // seconds, saved by pause
    bool m_bDisplayStats;
    float m_fAccumDt;  // seconds in the current statistics window
    float m_fFrameRate;
    CCLabelAtlas* m_pFPSLabel;    // retained; null when the digit image did not decode
    CCLabelAtlas* m_pSPFLabel;    // retained; likewise
    CCLabelAtlas* m_pDrawsLabel;  // retained; likewise
    bool m_bPaused;
    unsigned int m_uTotalFrames;
    unsigned int m_uFrames;
    float m_fSecondsPerFrame;
    CCScene* m_pRunningScene;  // retained
    CCScene* m_pNextScene;     // weak: held by the scene stack until it runs
    bool m_bSendCleanupToScene;
    CCArray* m_pobScenesStack;  // retained; the array retains the scenes
    cc_timeval* m_pLastUpdate;  // owned
    ccDirectorProjection m_eProjection;
    CCSize m_obWinSizeInPoints;
    float m_fContentScaleFactor;                // pixels per point
    char* m_pszFPS;                             // owned: 10 bytes for the labels' text
    CCNode* m_pNotificationNode;                // retained
    CCDirectorDelegate* m_pProjectionDelegate;  // weak
};

}  // namespace engine
