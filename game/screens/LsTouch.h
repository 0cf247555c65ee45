// A touchable node of the level map: it shows one display child and knows whether a touch lands on
// it. The screen that implements LsTouchEvent registers each one and decides what a touch means.
#pragma once

#include "CCNode.h"

namespace engine {
class CCTouch;
}

class LsTouch : public engine::CCNode {
public:
    LsTouch();
    ~LsTouch() override;

    // A new node after init, autoreleased; null when init fails.
    static LsTouch* create();
    bool init() override;

    // Replaces the display child (tag 100; the old one goes with cleanup) by the node, at z 0.
    void setDisplay(engine::CCNode* display);
    // The display child, or null before setDisplay.
    engine::CCNode* getDisplay();

    int getEventId() const { return m_nEventId; }
    void setEventId(int id) { m_nEventId = id; }

    // The touch lands on the display child and the node is running and visible.
    bool isTouchInside(engine::CCTouch* touch);
    // The touch, in the display child's space around its anchor, lies within the child's content
    // rectangle, edges included. False without a display child.
    bool containsTouchLocation(engine::CCTouch* touch);

    static constexpr int kDisplayTag = 100;

private:
    int m_nEventId = 0;
};
