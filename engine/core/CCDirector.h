// The singleton that owns the per-frame services: the scheduler, the action manager, the touch and
// keypad dispatchers, and the GL view with the window size in points.
#pragma once

#include "CCGeometry.h"
#include "CCMatrix4.h"
#include "CCObject.h"

namespace engine {

class CCActionManager;
class CCEGLViewProtocol;
class CCKeypadDispatcher;
class CCScheduler;
class CCTouchDispatcher;

class CCDirector : public CCObject {
public:
    // Made and initialised on first use.
    static CCDirector* sharedDirector();

    CCDirector();
    ~CCDirector() override;

    // Creates the services, schedules the action manager before every other update and pushes the
    // first autorelease pool. Always true.
    virtual bool init();

    // Unschedules everything, removes every touch delegate, purges the singletons, ends the GL
    // view and releases the director; the next sharedDirector starts afresh.
    void purgeDirector();

    // The setters retain the new service (when not null) and release the old one.
    virtual CCScheduler* getScheduler() { return m_pScheduler; }
    virtual void setScheduler(CCScheduler* pScheduler);
    virtual CCActionManager* getActionManager() { return m_pActionManager; }
    virtual void setActionManager(CCActionManager* pActionManager);
    virtual CCTouchDispatcher* getTouchDispatcher() { return m_pTouchDispatcher; }
    virtual void setTouchDispatcher(CCTouchDispatcher* pTouchDispatcher);
    virtual CCKeypadDispatcher* getKeypadDispatcher() { return m_pKeypadDispatcher; }
    virtual void setKeypadDispatcher(CCKeypadDispatcher* pKeypadDispatcher);

    CCEGLViewProtocol* getOpenGLView() { return m_pobOpenGLView; }
    // Takes ownership of the view (a previous one is deleted), adopts its design resolution as the
    // window size and makes the touch dispatcher the view's touch delegate.
    void setOpenGLView(CCEGLViewProtocol* pobOpenGLView);

    // In points.
    CCSize getWinSize() const { return m_obWinSizeInPoints; }
    CCSize getWinSizeInPixels() const;
    // The GL view's visible area, or zero without a view.
    CCSize getVisibleSize() const;
    CCPoint getVisibleOrigin() const;
    float getContentScaleFactor() const { return m_fContentScaleFactor; }

    // A point of the GL view (points, origin top left) in GL coordinates (origin bottom left),
    // through the current projection and model-view matrices. Needs a GL view.
    CCPoint convertToGL(const CCPoint& uiPoint);
    // The projection matrix times the model-view matrix.
    Matrix4 getClipTransform();

private:
    // The view adopts a new design resolution as the window size.
    friend class CCEGLViewProtocol;

    CCScheduler* m_pScheduler;                // retained
    CCActionManager* m_pActionManager;        // retained
    CCTouchDispatcher* m_pTouchDispatcher;    // retained
    CCKeypadDispatcher* m_pKeypadDispatcher;  // retained
    CCEGLViewProtocol* m_pobOpenGLView;       // owned: deleted when replaced
    CCSize m_obWinSizeInPoints;
    float m_fContentScaleFactor;  // pixels per point
};

}  // namespace engine
