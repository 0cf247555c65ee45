// The scroll view: the drag threshold in inches, two fingers at most, the glide and the spring
// back, offsets and relocation, zoom about the gesture's centre, and clipping to the view (also
// inside another clipping view) read back on the real driver.
#include "CCScrollView.h"

#include "CCArray.h"
#include "CCDevice.h"
#include "CCLayer.h"
#include "CCLayerColor.h"
#include "ControlsWorld.h"
#include "GLTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace engine::extension {
namespace {

using Pixel = std::array<uint8_t, 4>;

class ScrollViewTest : public test::ControlsWorld {
protected:
    void SetUp() override {
        ControlsWorld::SetUp();
        // 320 dots per inch at 2 pixels per point: 160 points to the inch, so the 7/160 inch
        // threshold is exactly 7 points.
        DeviceProfile profile;
        profile.idiom = DeviceIdiom::Other;
        profile.scale = 2.0f;
        CCDevice::setProfile(profile);
        ASSERT_EQ(CCDevice::getDPI(), 320);
    }
    void TearDown() override {
        CCDevice::setProfile(DeviceProfile());
        ControlsWorld::TearDown();
    }

    // A view of 200 x 200 points at (50, 50) of the scene, over content of the given size.
    CCScrollView* makeView(const CCSize& content, CCScrollViewDirection direction = CCScrollViewDirection::Both) {
        CCScrollView* view = CCScrollView::createWithViewSize(CCSize(200, 200));
        view->setPosition(CCPoint(50, 50));
        view->setContentSize(content);
        view->setDirection(direction);
        scene->addChild(view);
        return view;
    }

    // Starts a drag at (150, 150), moves the content by dx points, and lifts the finger.
    static void fling(CCScrollView* view, float dx) {
        CCTouch* touch = touchAt(150, 150);
        ASSERT_TRUE(view->ccTouchBegan(touch, nullptr));
        moveTouch(touch, 160, 150);
        view->ccTouchMoved(touch, nullptr);
        moveTouch(touch, 160 + dx, 150);
        view->ccTouchMoved(touch, nullptr);
        view->ccTouchEnded(touch, nullptr);
    }

    static void expectPoint(const CCPoint& actual, const CCPoint& expected, const char* what, float tolerance = 1e-3f) {
        EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
        EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    }
};

TEST_F(ScrollViewTest, ANewViewWaitsForTouchesOverItsContainer) {
    CCScrollView* view = CCScrollView::create();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->getViewSize().equals(CCSize(200, 200)));
    EXPECT_TRUE(view->CCNode::getContentSize().equals(CCSize(200, 200)));
    EXPECT_TRUE(view->isTouchEnabled());
    EXPECT_TRUE(view->isBounceable());
    EXPECT_TRUE(view->isClippingToBounds());
    EXPECT_EQ(view->getDirection(), CCScrollViewDirection::Both);
    CCNode* container = view->getContainer();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->getParent(), view);
    EXPECT_FALSE(container->isIgnoreAnchorPointForPosition());
    EXPECT_TRUE(container->getAnchorPoint().equals(CCPointZero));

    // Any other child goes into the container, anchored at its lower-left corner.
    CCLayer* child = CCLayer::create();
    view->addChildWithZOrderAndTag(child, 3, 42);
    EXPECT_EQ(child->getParent(), container);
    EXPECT_EQ(child->getZOrder(), 3);
    EXPECT_EQ(child->getTag(), 42);
    EXPECT_FALSE(child->isIgnoreAnchorPointForPosition());
    EXPECT_TRUE(child->getAnchorPoint().equals(CCPointZero));

    // The content size is the container's; setting it moves the bounce limits to 20 % of the
    // view past either end.
    view->setContentSize(CCSize(500, 300));
    EXPECT_TRUE(container->getContentSize().equals(CCSize(500, 300)));
    EXPECT_TRUE(view->getContentSize().equals(CCSize(500, 300)));
    expectPoint(view->getMaxInset(), CCPoint(40, 40), "max inset");
    expectPoint(view->getMinInset(), CCPoint(-340, -140), "min inset");

    // A new container replaces every child.
    CCLayer* other = CCLayer::create();
    view->setContainer(other);
    EXPECT_EQ(view->getContainer(), other);
    EXPECT_EQ(container->getParent(), nullptr);
    EXPECT_EQ(view->getChildren()->count(), 1u);
}

TEST_F(ScrollViewTest, ADragStartsPastSevenPointsAlongTheViewsDirection) {
    struct Case {
        CCScrollViewDirection direction;
        CCPoint step;   // the first move, in points
        bool starts;    // whether it starts the drag
        CCPoint moved;  // what the next move of (5, 5) does to the offset
    } cases[] = {
        {CCScrollViewDirection::Horizontal, {6, 0}, false, {0, 0}},
        {CCScrollViewDirection::Horizontal, {7, 0}, true, {5, 0}},
        {CCScrollViewDirection::Horizontal, {-7, 0}, true, {5, 0}},
        {CCScrollViewDirection::Horizontal, {0, 30}, false, {0, 0}},  // vertical movement is ignored
        {CCScrollViewDirection::Vertical, {0, -6}, false, {0, 0}},
        {CCScrollViewDirection::Vertical, {0, -7}, true, {0, 5}},
        {CCScrollViewDirection::Both, {5, 5}, true, {5, 5}},  // 7.07 points along the diagonal
        {CCScrollViewDirection::Both, {4, 4}, false, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << static_cast<int>(c.direction) << ", step " << c.step.x
                                        << ", " << c.step.y);
        CCScrollView* view = makeView(CCSize(1000, 1000), c.direction);
        view->setContentOffset(CCPoint(-300, -300));
        CCTouch* touch = touchAt(150, 150);
        ASSERT_TRUE(view->ccTouchBegan(touch, nullptr));
        EXPECT_TRUE(view->isDragging());

        moveTouch(touch, 150 + c.step.x, 150 + c.step.y);
        view->ccTouchMoved(touch, nullptr);
        EXPECT_EQ(view->isTouchMoved(), c.starts);
        expectPoint(view->getContentOffset(), CCPoint(-300, -300), "the first step never moves the content");

        moveTouch(touch, 155 + c.step.x, 155 + c.step.y);
        view->ccTouchMoved(touch, nullptr);
        expectPoint(view->getContentOffset(), CCPoint(-300 + c.moved.x, -300 + c.moved.y), "the next step");
        view->ccTouchCancelled(touch, nullptr);
        EXPECT_FALSE(view->isDragging());
        view->removeFromParent();
    }
}

TEST_F(ScrollViewTest, AThirdFingerIsRefused) {
    CCScrollView* view = makeView(CCSize(400, 400));
    CCTouch* first = touchAt(100, 100, 0);
    CCTouch* second = touchAt(200, 100, 1);
    CCTouch* third = touchAt(150, 200, 2);
    EXPECT_TRUE(view->ccTouchBegan(first, nullptr));
    EXPECT_TRUE(view->isDragging());
    EXPECT_TRUE(view->ccTouchBegan(second, nullptr));
    EXPECT_FALSE(view->isDragging()) << "two fingers zoom";
    EXPECT_FALSE(view->ccTouchBegan(third, nullptr));
    // The third finger is not tracked: its moves and its end change nothing.
    moveTouch(third, 150, 150);
    view->ccTouchMoved(third, nullptr);
    view->ccTouchEnded(third, nullptr);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 1.0f);
    // Lifting one finger leaves one tracked; a new one may come again.
    view->ccTouchEnded(second, nullptr);
    EXPECT_TRUE(view->ccTouchBegan(third, nullptr));

    // Touches outside the view, or on an invisible view, are refused.
    view->ccTouchEnded(first, nullptr);
    view->ccTouchEnded(third, nullptr);
    EXPECT_FALSE(view->ccTouchBegan(touchAt(260, 100), nullptr));
    view->setVisible(false);
    EXPECT_FALSE(view->ccTouchBegan(touchAt(100, 100), nullptr));
}

TEST_F(ScrollViewTest, TouchesReachTheViewThroughTheDispatcherWithoutBeingSwallowed) {
    CCScrollView* view = makeView(CCSize(1000, 200), CCScrollViewDirection::Horizontal);
    view->setContentOffset(CCPoint(-400, 0));
    // A one-by-one layer behind the view still hears the touches.
    struct Behind : CCLayer {
        int began = 0;
        bool ccTouchBegan(CCTouch*, CCEvent*) override {
            ++began;
            return true;
        }
    };
    auto* behind = new Behind();
    behind->init();
    behind->autorelease();
    behind->setTouchMode(kCCTouchesOneByOne);
    behind->setTouchPriority(10);
    behind->setTouchEnabled(true);
    scene->addChild(behind);

    windowTouch(host::HostEvent::Type::TouchBegan, 150, 150);
    windowTouch(host::HostEvent::Type::TouchMoved, 140, 150);
    windowTouch(host::HostEvent::Type::TouchMoved, 120, 150);
    expectPoint(view->getContentOffset(), CCPoint(-420, 0), "dragged left by 20", 0.01f);
    windowTouch(host::HostEvent::Type::TouchEnded, 120, 150);
    EXPECT_EQ(behind->began, 1);

    // Switching touch off ends the drag and forgets the finger.
    windowTouch(host::HostEvent::Type::TouchBegan, 150, 150);
    EXPECT_TRUE(view->isDragging());
    view->setTouchEnabled(false);
    EXPECT_FALSE(view->isDragging());
    windowTouch(host::HostEvent::Type::TouchEnded, 150, 150);
}

TEST_F(ScrollViewTest, AFlingGlidesLosingFivePercentAFrameUntilBelowOnePoint) {
    CCScrollView* view = makeView(CCSize(4000, 200), CCScrollViewDirection::Horizontal);
    view->setContentOffset(CCPoint(-2000, 0));
    fling(view, 20);
    expectPoint(view->getContentOffset(), CCPoint(-1980, 0), "the drag itself");

    std::vector<float> steps;
    float last = view->getContentOffset().x;
    for (int frame = 0; frame < 100; ++frame) {
        runFrames(1);
        const float x = view->getContentOffset().x;
        if (x != last) steps.push_back(x - last);
        last = x;
    }
    // 20, 19, 18.05, ... while the speed left after a step is above 1 point per frame.
    float speed = 20.0f;
    std::vector<float> expected;
    for (;;) {
        expected.push_back(speed);
        speed *= 0.95f;
        if (std::fabs(speed) <= 1.0f) break;
    }
    ASSERT_EQ(steps.size(), expected.size());
    EXPECT_EQ(steps.size(), 59u);
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_NEAR(steps[i], expected[i], 1e-3) << "frame " << i;
    }
    EXPECT_FALSE(view->isDragging());
}

TEST_F(ScrollViewTest, PastTheEndTheGlideStopsAtTheBounceLimitAndSpringsBack) {
    CCScrollView* view = makeView(CCSize(400, 200), CCScrollViewDirection::Horizontal);
    // Dragging past the start moves freely.
    fling(view, 30);
    expectPoint(view->getContentOffset(), CCPoint(30, 0), "past the end");
    // The first glide step reaches 60, beyond the limit of 40: the glide stops and the container
    // moves back over 0.15 s.
    runFrames(2);
    expectPoint(view->getContentOffset(), CCPoint(60, 0), "the glide stops at its first step past the limit of 40");

    // Then the container moves back at an even speed for 0.15 s: nine frames at 60 a second.
    std::vector<float> xs;
    for (int frame = 0; frame < 15; ++frame) {
        runFrames(1);
        xs.push_back(view->getContentOffset().x);
    }
    int moving = 0;
    float previous = 60.0f;
    for (float x : xs) {
        if (x > 0.01f && x < 59.99f) {
            ++moving;
            EXPECT_NEAR(previous - x, 60.0f / 9.0f, 0.01f) << x;
        }
        previous = x;
    }
    EXPECT_NEAR(moving, 9, 1);
    EXPECT_NEAR(xs.back(), 0.0f, 1e-3);
}

// Counts what a delegate hears.
struct RecordingDelegate : CCScrollViewDelegate {
    int scrolled = 0;
    int zoomed = 0;
    void scrollViewDidScroll(CCScrollView*) override { ++scrolled; }
    void scrollViewDidZoom(CCScrollView*) override { ++zoomed; }
};

TEST_F(ScrollViewTest, AnAnimatedOffsetMovesOverItsDurationTellingTheDelegateEachFrame) {
    CCScrollView* view = makeView(CCSize(2000, 200), CCScrollViewDirection::Horizontal);
    RecordingDelegate delegate;
    view->setDelegate(&delegate);
    view->setContentOffset(CCPoint(-100, 0));
    EXPECT_EQ(delegate.scrolled, 1);

    // A page turn as the level map makes it: 0.3 s to the next page.
    delegate.scrolled = 0;
    view->setContentOffsetInDuration(CCPoint(-300, 0), 0.3f);
    runFrames(10);
    EXPECT_GT(view->getContentOffset().x, -300.0f);
    EXPECT_LT(view->getContentOffset().x, -100.0f);
    EXPECT_GE(delegate.scrolled, 9);
    runFrames(15);
    expectPoint(view->getContentOffset(), CCPoint(-300, 0), "at the next page");
    // The step stops with the move: nothing more is heard.
    const int heard = delegate.scrolled;
    runFrames(5);
    EXPECT_EQ(delegate.scrolled, heard);

    // A zoom tells the delegate too.
    view->setMaxScale(2.0f);
    view->setZoomScale(1.5f);
    EXPECT_EQ(delegate.zoomed, 1);
    view->setDelegate(nullptr);
}

TEST_F(ScrollViewTest, AFingerOutsideTheViewMovesNothing) {
    CCScrollView* view = makeView(CCSize(1000, 1000));
    view->setContentOffset(CCPoint(-300, -300));
    CCTouch* touch = touchAt(240, 150);
    ASSERT_TRUE(view->ccTouchBegan(touch, nullptr));
    moveTouch(touch, 248, 150);  // 8 points: the drag starts
    view->ccTouchMoved(touch, nullptr);
    EXPECT_TRUE(view->isTouchMoved());
    // The view ends at x = 250: a step to 270 is outside and moves nothing.
    moveTouch(touch, 270, 150);
    view->ccTouchMoved(touch, nullptr);
    expectPoint(view->getContentOffset(), CCPoint(-300, -300), "outside the view");
    // Back inside, the content follows from where the finger was last seen.
    moveTouch(touch, 240, 150);
    view->ccTouchMoved(touch, nullptr);
    expectPoint(view->getContentOffset(), CCPoint(-330, -300), "inside again");
    view->ccTouchEnded(touch, nullptr);
}

TEST_F(ScrollViewTest, OffsetsClampOnlyWhenNotBounceableAndRelocationFollowsTheDirection) {
    struct OffsetCase {
        bool bounceable;
        CCPoint asked;
        CCPoint result;
    } offsets[] = {
        {false, {30, -150}, {0, -100}},
        {false, {-300, 10}, {-200, 0}},
        {false, {-50, -50}, {-50, -50}},
        {true, {30, -150}, {30, -150}},
    };
    // 400 x 300 content in a 200 x 200 view: offsets from (-200, -100) to (0, 0).
    CCScrollView* view = makeView(CCSize(400, 300));
    for (const OffsetCase& c : offsets) {
        view->setBounceable(c.bounceable);
        view->setContentOffset(c.asked);
        expectPoint(view->getContentOffset(), c.result, c.bounceable ? "bounceable" : "clamped");
    }

    struct RelocateCase {
        CCSize content;
        CCScrollViewDirection direction;
        CCPoint from;
        CCPoint to;
        const char* what;
    } relocations[] = {
        {{100, 300}, CCScrollViewDirection::Both, {50, 50}, {0, 0}, "narrower than the view: at the left edge"},
        {{300, 100}, CCScrollViewDirection::Both, {0, 0}, {0, 100}, "lower than the view: top edges meet"},
        {{400, 400}, CCScrollViewDirection::Horizontal, {30, 30}, {0, 30}, "horizontal: only x"},
        {{400, 400}, CCScrollViewDirection::Vertical, {-300, -300}, {-300, -200}, "vertical: only y"},
    };
    view->setBounceable(true);
    for (const RelocateCase& c : relocations) {
        view->setContentSize(c.content);
        view->setDirection(c.direction);
        view->setContentOffset(c.from);
        view->relocateContainer(false);
        expectPoint(view->getContentOffset(), c.to, c.what);
    }
}

TEST_F(ScrollViewTest, TwoFingersZoomAboutTheirMidpointWithinTheLimits) {
    CCScrollView* view = makeView(CCSize(400, 400));
    view->setMaxScale(2.0f);
    CCTouch* left = touchAt(100, 150, 0);
    CCTouch* right = touchAt(200, 150, 1);
    ASSERT_TRUE(view->ccTouchBegan(left, nullptr));
    ASSERT_TRUE(view->ccTouchBegan(right, nullptr));
    // The content point under the fingers' midpoint, (150, 150) in the world.
    const CCPoint under = view->getContainer()->convertToNodeSpace(CCPoint(150, 150));

    moveTouch(right, 250, 150);  // 150 apart instead of 100
    view->ccTouchMoved(right, nullptr);
    EXPECT_NEAR(view->getZoomScale(), 1.5f, 1e-4);
    expectPoint(view->getContainer()->convertToWorldSpace(under), CCPoint(150, 150), "still under the midpoint");

    moveTouch(right, 400, 150);  // would be 3 times
    view->ccTouchMoved(right, nullptr);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 2.0f);
    expectPoint(view->getContainer()->convertToWorldSpace(under), CCPoint(150, 150), "at the limit too");
    view->ccTouchEnded(left, nullptr);
    view->ccTouchEnded(right, nullptr);

    // Without a gesture the view's centre stays put.
    const CCPoint centre = view->getContainer()->convertToNodeSpace(CCPoint(150, 150));
    view->setZoomScale(1.0f);
    expectPoint(view->getContainer()->convertToWorldSpace(centre), CCPoint(150, 150), "about the view's centre");
}

// Pixels: the scene is drawn at 2 pixels per point.
bool pixelIs(int xPoints, int yPoints, const Pixel& expected) {
    const Pixel actual = test::readPixel(xPoints * 2, yPoints * 2);
    const bool near = test::pixelNear(actual, expected);
    EXPECT_TRUE(near) << "at (" << xPoints << ", " << yPoints << ") points: " << int(actual[0]) << "," << int(actual[1])
                      << "," << int(actual[2]) << "," << int(actual[3]);
    return near;
}

constexpr Pixel kRed = {255, 0, 0, 255};
constexpr Pixel kGreen = {0, 255, 0, 255};
constexpr Pixel kBlack = {0, 0, 0, 255};

TEST_F(ScrollViewTest, ContentIsClippedToTheViewAndWhatFollowsIsNot) {
    // A 100 x 100 view at (50, 50) over red content reaching from (-50, -50) to (250, 250).
    CCScrollView* view = CCScrollView::createWithViewSize(CCSize(100, 100));
    view->setPosition(CCPoint(50, 50));
    view->addChild(CCLayerColor::createWithColorAndSize(ccc4(255, 0, 0, 255), 300, 300));
    view->setContentOffset(CCPoint(-100, -100));
    scene->addChild(view);
    // Drawn after the view, outside it: must not be clipped away.
    CCLayerColor* after = CCLayerColor::createWithColorAndSize(ccc4(0, 255, 0, 255), 50, 50);
    after->setPosition(CCPoint(200, 0));
    scene->addChildWithZOrder(after, 1);
    runFrames(1);

    pixelIs(100, 100, kRed);
    pixelIs(51, 51, kRed);
    pixelIs(149, 149, kRed);
    pixelIs(45, 100, kBlack);
    pixelIs(155, 100, kBlack);
    pixelIs(100, 155, kBlack);
    pixelIs(100, 45, kBlack);
    pixelIs(225, 25, kGreen);
    test::saveScreenshot("scroll_view_clipping");

    // Without clipping the whole content shows.
    view->setClippingToBounds(false);
    runFrames(1);
    pixelIs(20, 200, kRed);
}

TEST_F(ScrollViewTest, AViewInsideAnotherShowsOnlyWhereBothBoxesMeet) {
    // An outer view at (0, 200), 100 x 100; an inner view in it whose content is red everywhere
    // from 50 points left of the inner view to far right and up.
    CCScrollView* outer = CCScrollView::createWithViewSize(CCSize(100, 100));
    outer->setPosition(CCPoint(0, 200));
    scene->addChild(outer);
    CCScrollView* inner = CCScrollView::createWithViewSize(CCSize(100, 100));
    inner->addChild(CCLayerColor::createWithColorAndSize(ccc4(255, 0, 0, 255), 300, 300));
    inner->setContentOffset(CCPoint(-200, 0));
    outer->addChild(inner);

    // Entirely right of the outer box: nothing of it may show, not even inside the outer box.
    inner->setPosition(CCPoint(150, 0));
    runFrames(1);
    pixelIs(50, 250, kBlack);
    pixelIs(95, 250, kBlack);
    pixelIs(200, 250, kBlack);

    // Overlapping it by half: only the shared half shows.
    inner->setPosition(CCPoint(50, 0));
    runFrames(1);
    pixelIs(75, 250, kRed);
    pixelIs(25, 250, kBlack);
    pixelIs(125, 250, kBlack);
    test::saveScreenshot("scroll_view_nested");
}

}  // namespace
}  // namespace engine::extension
