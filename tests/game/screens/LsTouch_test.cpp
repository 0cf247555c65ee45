// Touchable nodes and the finding of the topmost one under a touch: the hit rectangle, hidden and detached nodes, and
// the drawing order that decides between overlapping nodes.
#include "screens/LsTouch.h"

#include "CCArray.h"
#include "CCLayer.h"
#include "CCScene.h"
#include "CCSprite.h"
#include "CCTouch.h"
#include "EngineWorld.h"
#include "screens/LsTouchEvent.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using namespace engine;

// A screen that records what it is told.
class Recorder : public CCLayer, public LsTouchEvent {
public:
    void touchEventAction(LsTouch* hit, int type) override { events.emplace_back(hit ? hit->getEventId() : -1, type); }
    std::vector<std::pair<int, int>> events;
};

class LsTouchTest : public test::EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        scene = CCScene::create();
        screen = new Recorder();
        screen->init();
        scene->addChild(screen);
        screen->release();
        director->runWithScene(scene);
        runFrames(1);
    }

    // A node showing a 64 x 40 point face, centred at (x, y) in its parent.
    LsTouch* node(CCNode* parent, float x, float y, int z = 0) {
        LsTouch* t = LsTouch::create();
        CCSprite* face = CCSprite::create();
        face->setContentSize(CCSize(64, 40));
        t->setDisplay(face);
        t->setPosition(CCPoint(x, y));
        parent->addChildWithZOrder(t, z);
        return t;
    }

    // A touch at the design point (x, y), origin at the bottom left; a touch holds its point in
    // view space, counted from the top.
    CCTouch* touchAt(float x, float y) {
        auto* touch = new CCTouch();
        touch->autorelease();
        touch->setTouchInfo(0, x, 480 - y);
        return touch;
    }

    CCScene* scene = nullptr;
    Recorder* screen = nullptr;
};

TEST_F(LsTouchTest, TheHitRectangleIsTheFace) {
    LsTouch* t = node(screen, 100, 100);
    const struct {
        float x, y;
        bool inside;
    } cases[] = {{100, 100, true},  {131.5f, 119.5f, true}, {68.5f, 80.5f, true}, {133, 100, false},
                 {100, 121, false}, {67, 100, false},       {100, 79, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(t->containsTouchLocation(touchAt(c.x, c.y)), c.inside) << c.x << ", " << c.y;
    }
    // A new face replaces the old one under the same tag.
    CCSprite* wide = CCSprite::create();
    wide->setContentSize(CCSize(200, 40));
    t->setDisplay(wide);
    EXPECT_EQ(t->getChildren()->count(), 1u);
    EXPECT_TRUE(t->containsTouchLocation(touchAt(190, 100)));
}

TEST_F(LsTouchTest, HiddenDetachedOrFacelessNodesAreNotTouched) {
    LsTouch* shown = node(screen, 100, 100);
    EXPECT_TRUE(shown->isTouchInside(touchAt(100, 100)));
    shown->setVisible(false);
    EXPECT_FALSE(shown->isTouchInside(touchAt(100, 100)));
    LsTouch* detached = LsTouch::create();
    CCSprite* face = CCSprite::create();
    face->setContentSize(CCSize(64, 40));
    detached->setDisplay(face);
    detached->setPosition(CCPoint(100, 100));
    EXPECT_FALSE(detached->isTouchInside(touchAt(100, 100)));
    EXPECT_FALSE(LsTouch::create()->containsTouchLocation(touchAt(0, 0)));
}

TEST_F(LsTouchTest, TheTopmostRegisteredNodeIsReportedOrNoneAtAll) {
    CCNode* container = CCNode::create();
    screen->addChild(container);
    LsTouch* below = node(container, 100, 100, 2);
    LsTouch* above = node(container, 110, 100, 2);   // added later at the same z: drawn on top
    LsTouch* raised = node(container, 300, 100, 3);  // greater z, added before its rival
    LsTouch* later = node(container, 290, 100, 2);
    CCNode* deepBranch = CCNode::create();
    container->addChildWithZOrder(deepBranch, 5);
    LsTouch* deep = node(deepBranch, 200, 300, 0);
    LsTouch* shallow = node(container, 200, 300, 4);
    screen->addLsTouch(above, 2);
    screen->addLsTouch(below, 1);
    screen->addLsTouch(raised, 3);
    screen->addLsTouch(later, 4);
    screen->addLsTouch(deep, 5);
    screen->addLsTouch(shallow, 6);

    screen->sendTouchMessage(touchAt(105, 100), LS_TOUCH_BEGAN);
    screen->sendTouchMessage(touchAt(295, 100), LS_TOUCH_CLICK);
    screen->sendTouchMessage(touchAt(200, 300), LS_TOUCH_END);
    screen->sendTouchMessage(touchAt(10, 450), LS_TOUCH_END);
    EXPECT_EQ(screen->events, (std::vector<std::pair<int, int>>{
                                  {2, LS_TOUCH_BEGAN}, {3, LS_TOUCH_CLICK}, {5, LS_TOUCH_END}, {-1, LS_TOUCH_END}}));
    EXPECT_EQ(screen->getPriorTouch(below, above), above);
    EXPECT_EQ(screen->getPriorTouch(above, below), above);
    EXPECT_EQ(screen->getPriorTouch(raised, later), raised);
    EXPECT_EQ(screen->getPriorTouch(shallow, deep), deep);
}

}  // namespace
