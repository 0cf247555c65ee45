// Input registration of layers.
#include "CCLayer.h"

#include "CCAccelerometer.h"
#include "CCDirector.h"
#include "CCKeypadDispatcher.h"
#include "CCScriptHandlerEntry.h"
#include "CCTouchDispatcher.h"
#include "CCTouchScriptHandlerEntry.h"
#include "ccMacros.h"

namespace engine {

// Every input starts off, touches default to whole batches at priority 0, and no script entry is
// set.
CCLayer::CCLayer()
    : m_bTouchEnabled(false),
      m_bAccelerometerEnabled(false),
      m_bKeypadEnabled(false),
      m_pScriptTouchHandlerEntry(nullptr),
      m_pScriptKeypadHandlerEntry(nullptr),
      m_pScriptAccelerateHandlerEntry(nullptr),
      m_nTouchPriority(0),
      m_eTouchMode(kCCTouchesAllAtOnce) {
    m_bIgnoreAnchorPointForPosition = true;
    // The content size is still zero, so the anchor in points stays (0, 0) until it is set.
    CCNode::setAnchorPoint(CCPoint(0.5f, 0.5f));
}

// Only the script entries are released here; input registrations are removed in onExit.
CCLayer::~CCLayer() {
    CC_SAFE_RELEASE(m_pScriptTouchHandlerEntry);
    CC_SAFE_RELEASE(m_pScriptKeypadHandlerEntry);
    CC_SAFE_RELEASE(m_pScriptAccelerateHandlerEntry);
}

CCLayer* CCLayer::create() {
    auto* layer = new CCLayer();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    // The layer has not been autoreleased yet, so a failed init deletes it directly.
    delete layer;
    return nullptr;
}

bool CCLayer::init() {
    CCDirector* director = CCDirector::sharedDirector();
    if (director == nullptr) {
        return false;
    }
    // The window size is read once here; the layer is not resized when the window changes later.
    setContentSize(director->getWinSize());
    // Only touch and accelerometer are reset; the keypad flag keeps the value the constructor gave
    // it.
    m_bTouchEnabled = false;
    m_bAccelerometerEnabled = false;
    return true;
}

void CCLayer::registerWithTouchDispatcher() {
    CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
    // A script touch entry, when present, decides the registration instead of the layer's mode and
    // priority: multi-touch entries register as a standard delegate at 0, others as targeted with
    // the entry's priority and swallowing.
    if (m_pScriptTouchHandlerEntry != nullptr) {
        if (m_pScriptTouchHandlerEntry->isMultiTouches()) {
            dispatcher->addStandardDelegate(this, 0);
        } else {
            dispatcher->addTargetedDelegate(this, m_pScriptTouchHandlerEntry->getPriority(),
                                            m_pScriptTouchHandlerEntry->getSwallowsTouches());
        }
    } else if (m_eTouchMode == kCCTouchesOneByOne) {
        dispatcher->addTargetedDelegate(this, m_nTouchPriority, true);
    } else {
        // The priority plays no part for whole batches.
        dispatcher->addStandardDelegate(this, 0);
    }
}

void CCLayer::registerScriptTouchHandler(int nHandler, bool bIsMultiTouches, int nPriority, bool bSwallowsTouches) {
    // Any earlier entry is released first, so registering twice leaves only the newest entry,
    // retained once.
    unregisterScriptTouchHandler();
    m_pScriptTouchHandlerEntry =
        CCTouchScriptHandlerEntry::create(nHandler, bIsMultiTouches, nPriority, bSwallowsTouches);
    // create returns the entry autoreleased; this retain makes the layer hold it until unregister
    // or destruction.
    m_pScriptTouchHandlerEntry->retain();
}

void CCLayer::unregisterScriptTouchHandler() {
    // The pointer is set to null after the release, so a second call does nothing.
    CC_SAFE_RELEASE_NULL(m_pScriptTouchHandlerEntry);
}

bool CCLayer::isTouchEnabled() {
    return m_bTouchEnabled;
}

void CCLayer::setTouchEnabled(bool enabled) {
    // Without this early return, enabling a running layer twice would register it with the
    // dispatcher twice.
    if (m_bTouchEnabled == enabled) {
        return;
    }
    m_bTouchEnabled = enabled;
    // A layer that is not running only records the flag, and onEnter registers it later from that
    // flag.
    if (m_bRunning) {
        if (enabled) {
            registerWithTouchDispatcher();
        } else {
            CCDirector::sharedDirector()->getTouchDispatcher()->removeDelegate(this);
        }
    }
}

void CCLayer::setTouchMode(int mode) {
    // The change reaches the dispatcher by switching touch off and on; when the layer is not
    // running, the switch only flips the flag, and onEnter registers with the new mode.
    if (m_eTouchMode != mode) {
        m_eTouchMode = mode;
        if (m_bTouchEnabled) {
            setTouchEnabled(false);
            setTouchEnabled(true);
        }
    }
}

int CCLayer::getTouchMode() {
    return m_eTouchMode;
}

void CCLayer::setTouchPriority(int priority) {
    // Example: a running one-by-one layer at priority 0 set to 5 is removed from the dispatcher
    // and added again as a targeted delegate at 5.
    if (m_nTouchPriority != priority) {
        m_nTouchPriority = priority;
        if (m_bTouchEnabled) {
            setTouchEnabled(false);
            setTouchEnabled(true);
        }
    }
}

int CCLayer::getTouchPriority() {
    return m_nTouchPriority;
}

bool CCLayer::isAccelerometerEnabled() {
    return m_bAccelerometerEnabled;
}

void CCLayer::setAccelerometerEnabled(bool enabled) {
    if (enabled != m_bAccelerometerEnabled) {
        m_bAccelerometerEnabled = enabled;
        // Only a running layer reaches the accelerometer; otherwise the flag is recorded and
        // onEnter applies it.
        if (m_bRunning) {
            CCDirector::sharedDirector()->getAccelerometer()->setDelegate(enabled ? this : nullptr);
        }
    }
}

void CCLayer::setAccelerometerInterval(double interval) {
    // Ignored unless the layer is enabled and running; the interval is not stored, so it does not
    // carry over to a later onEnter.
    if (m_bAccelerometerEnabled && m_bRunning) {
        CCDirector::sharedDirector()->getAccelerometer()->setAccelerometerInterval(static_cast<float>(interval));
    }
}

void CCLayer::didAccelerate(CCAcceleration*) {}

bool CCLayer::isKeypadEnabled() {
    return m_bKeypadEnabled;
}

void CCLayer::setKeypadEnabled(bool enabled) {
    if (enabled != m_bKeypadEnabled) {
        m_bKeypadEnabled = enabled;
        // The keypad dispatcher queues the add or remove when this runs during a key dispatch, for
        // example from keyBackClicked, and applies it after the walk.
        if (m_bRunning) {
            CCKeypadDispatcher* dispatcher = CCDirector::sharedDirector()->getKeypadDispatcher();
            if (enabled) {
                dispatcher->addDelegate(this);
            } else {
                dispatcher->removeDelegate(this);
            }
        }
    }
}

// With these empty defaults, a keypad-enabled layer still counts as registered, so
// dispatchKeypadMSG reports a delegate for it.
void CCLayer::keyBackClicked() {}

void CCLayer::keyMenuClicked() {}

void CCLayer::onEnter() {
    CCDirector* director = CCDirector::sharedDirector();
    if (m_bTouchEnabled) {
        registerWithTouchDispatcher();
    }
    CCNode::onEnter();
    // Accelerometer and keypad are registered after the children have entered, so a keypad-enabled
    // child layer is listed before this layer and hears keys first.
    if (m_bAccelerometerEnabled) {
        director->getAccelerometer()->setDelegate(this);
    }
    if (m_bKeypadEnabled) {
        director->getKeypadDispatcher()->addDelegate(this);
    }
}

void CCLayer::onEnterTransitionDidFinish() {
    // The delegate is set again once a transition finishes, before CCNode's version passes the
    // call on.
    if (m_bAccelerometerEnabled) {
        CCDirector::sharedDirector()->getAccelerometer()->setDelegate(this);
    }
    CCNode::onEnterTransitionDidFinish();
}

void CCLayer::onExit() {
    CCDirector* director = CCDirector::sharedDirector();
    // Each input is removed only when its flag is set, as in onEnter; the flags are kept, so the
    // next onEnter registers the same inputs again.
    if (m_bTouchEnabled) {
        director->getTouchDispatcher()->removeDelegate(this);
    }
    if (m_bAccelerometerEnabled) {
        director->getAccelerometer()->setDelegate(nullptr);
    }
    if (m_bKeypadEnabled) {
        director->getKeypadDispatcher()->removeDelegate(this);
    }
    // The children exit only after this layer has unregistered its inputs.
    CCNode::onExit();
}

bool CCLayer::ccTouchBegan(CCTouch*, CCEvent*) {
    // Claiming by default means a one-by-one layer that does not override this takes every touch
    // offered to it.
    return true;
}

// The remaining touch handlers do nothing; a subclass overrides the ones its touch mode uses.
void CCLayer::ccTouchMoved(CCTouch*, CCEvent*) {}
void CCLayer::ccTouchEnded(CCTouch*, CCEvent*) {}
void CCLayer::ccTouchCancelled(CCTouch*, CCEvent*) {}
void CCLayer::ccTouchesBegan(CCSet*, CCEvent*) {}
void CCLayer::ccTouchesMoved(CCSet*, CCEvent*) {}
void CCLayer::ccTouchesEnded(CCSet*, CCEvent*) {}
void CCLayer::ccTouchesCancelled(CCSet*, CCEvent*) {}

}  // namespace engine
