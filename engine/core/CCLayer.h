// The node that receives input: touches through the touch dispatcher (all at once or one by one,
// at a priority), accelerometer samples and keypad keys, each registered only while the layer runs.
#pragma once

#include "CCAccelerometerDelegate.h"
#include "CCKeypadDelegate.h"
#include "CCNode.h"
#include "CCTouchDelegate.h"

namespace engine {

class CCScriptHandlerEntry;
class CCTouchScriptHandlerEntry;

// Touch modes of a layer.
enum {
    // Standard delegate: whole batches of touches, at priority 0.
    kCCTouchesAllAtOnce = 0,
    // Targeted delegate: one touch at a time, at the layer's priority, claimed touches swallowed.
    kCCTouchesOneByOne = 1,
};

class CCLayer : public CCNode, public CCTouchDelegate, public CCAccelerometerDelegate, public CCKeypadDelegate {
public:
    // Ignores its anchor point for its position; the anchor is the centre.
    CCLayer();
    ~CCLayer() override;

    // A new layer covering the window, autoreleased; null when init fails.
    static CCLayer* create();

    // Covers the window, with touch and accelerometer off; false only without a director.
    bool init() override;
    // Registers the enabled inputs (touches first, so a parent layer comes before its children),
    // then enters the children.
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    // Unregisters the enabled inputs, then exits the children.
    void onExit() override;

    // The order of the operations below is fixed. A one-by-one layer claims every touch offered.
    bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) override;
    void ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) override;
    void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) override;
    void ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent) override;
    void ccTouchesBegan(CCSet* pTouches, CCEvent* pEvent) override;
    void ccTouchesMoved(CCSet* pTouches, CCEvent* pEvent) override;
    void ccTouchesEnded(CCSet* pTouches, CCEvent* pEvent) override;
    void ccTouchesCancelled(CCSet* pTouches, CCEvent* pEvent) override;
    void didAccelerate(CCAcceleration* pAccelerationValue) override;

    // Registers with the director's touch dispatcher by the touch mode; subclasses register
    // otherwise by overriding it.
    virtual void registerWithTouchDispatcher();
    // Script bindings only: no script engine is installed, so nothing calls them.
    virtual void registerScriptTouchHandler(int nHandler, bool bIsMultiTouches = false, int nPriority = 0,
                                            bool bSwallowsTouches = false);
    virtual void unregisterScriptTouchHandler();

    virtual bool isTouchEnabled();
    // A running layer registers or unregisters at once; one that is not running only records it.
    virtual void setTouchEnabled(bool value);
    // A registered layer registers again with the new mode or priority.
    virtual void setTouchMode(int mode);
    virtual int getTouchMode();
    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority();

    virtual bool isAccelerometerEnabled();
    virtual void setAccelerometerEnabled(bool value);
    // Seconds; only while enabled and running.
    virtual void setAccelerometerInterval(double interval);

    virtual bool isKeypadEnabled();
    virtual void setKeypadEnabled(bool value);
    void keyBackClicked() override;
    void keyMenuClicked() override;

    CCTouchScriptHandlerEntry* getScriptTouchHandlerEntry() { return m_pScriptTouchHandlerEntry; }

protected:
    bool m_bTouchEnabled;
    bool m_bAccelerometerEnabled;
    bool m_bKeypadEnabled;
    CCTouchScriptHandlerEntry* m_pScriptTouchHandlerEntry;  // retained; never set without scripts
    CCScriptHandlerEntry* m_pScriptKeypadHandlerEntry;      // retained; likewise
    CCScriptHandlerEntry* m_pScriptAccelerateHandlerEntry;  // retained; likewise

private:
    int m_nTouchPriority;
    int m_eTouchMode;
};

}  // namespace engine
