// The mix-in of a screen whose touchable nodes (LsTouch) it finds itself: it keeps the registered
// nodes, finds the topmost one under a touch and reports the touch phase to the screen.
#pragma once

namespace engine {
class CCArray;
class CCTouch;
}  // namespace engine

class LsTouch;

enum LsTouchEventType {
    LS_TOUCH_BEGAN = 0,  // a touch began
    LS_TOUCH_CLICK = 1,  // a touch ended close to where it began: a tap
    LS_TOUCH_END = 2,    // sent after every touch end
};

class LsTouchEvent {
public:
    LsTouchEvent();
    virtual ~LsTouchEvent();
    LsTouchEvent(const LsTouchEvent&) = delete;
    LsTouchEvent& operator=(const LsTouchEvent&) = delete;

    // What the screen does with a touch phase; hit is the topmost registered node under the touch,
    // or null.
    virtual void touchEventAction(LsTouch* hit, int type) = 0;

    // Gives the node its identifier and registers it (retained).
    void addLsTouch(LsTouch* touch, int id);
    // Finds the topmost registered node hit by the touch and reports it with the type.
    void sendTouchMessage(engine::CCTouch* touch, int type);
    // Of two hit nodes, the one drawn on top: below their nearest common ancestor, the branch with
    // the greater z order, or on equal z the one added later. Nodes with no common ancestor: b.
    LsTouch* getPriorTouch(LsTouch* a, LsTouch* b);

    // The registered nodes, in registration order (retained).
    engine::CCArray* getLsTouches() const { return m_pLsTouches; }

protected:
    engine::CCArray* m_pLsTouches;  // retained
};
