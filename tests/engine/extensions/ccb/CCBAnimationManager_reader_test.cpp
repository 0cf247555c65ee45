// Timelines from a scene file, end to end: the reader fills the manager and starts the auto-play
// sequence, and frames stepped by hand play it eased, call the owner's keyframe callback, chain
// into a looping sequence and tell the delegate each end. Tracks of properties the node does not
// set, empty tracks and an auto-play id the file does not define are read and played without harm.
#include "CCBAnimationManager.h"
#include "CCBAnimationManagerDelegate.h"
#include "CCScheduler.h"
#include "GeometryMatchers.h"
#include "ReaderFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::extension::test {
namespace {

using Type = CCBPropertyType;

// The screen's owner: resolves the file's keyframe callback and watches the timelines.
class BoardOwner : public CCObject, public CCBSelectorResolver, public CCBAnimationManagerDelegate {
public:
    MenuHandler resolveMenuItemSelector(CCObject*, const char*) override { return nullptr; }
    ControlEventHandler resolveControlSelector(CCObject*, const char*) override { return nullptr; }
    CallFuncNHandler resolveCallFuncSelector(CCObject*, const char* name) override {
        return std::string(name) == "onIntroDone" ? callfuncN_selector(BoardOwner::onIntroDone) : nullptr;
    }
    void completedAnimationSequenceNamed(const char* name) override { events.push_back(std::string("end ") + name); }
    void onIntroDone(CCNode*) { events.push_back("onIntroDone"); }

    std::vector<std::string> events;
};

class TimelineFromFile : public ReaderTest {
protected:
    void TearDown() override {
        if (owner != nullptr) owner->release();
        ReaderTest::TearDown();
    }
    void step(float dt) { director->getScheduler()->update(dt); }

    BoardOwner* owner = nullptr;  // retained
};

TEST_F(TimelineFromFile, AnAutoPlayedEasedSequenceChainsIntoALoopAndTheOwnerHearsEachEnd) {
    SceneFileBuilder file;
    file.u(2);
    // "Intro" (id 0, 1 s) calls the owner at its end and chains into "Idle" (id 1, 0.5 s), which
    // chains into itself.
    file.f(1).s("Intro").u(0).i(1).u(1).f(1).s("onIntroDone").u(2).u(0);
    file.f(0.5f).s("Idle").u(1).i(1).u(0).u(0);
    file.i(0);

    file.node("CCNode").noTimelines().props(1).prop(Type::Size, "contentSize").f(320).f(480).u(0).children(1);
    file.node("CCNode");
    file.u(2);
    file.u(0).u(4);
    // Top-left positions (10, 20) -> (110, 20), eased out with rate 2.
    file.s("position").u(static_cast<uint32_t>(Type::Position)).u(2);
    file.f(0).u(static_cast<uint32_t>(CCBEasingType::EaseOut)).f(2).f(10).f(20);
    file.f(1).u(1).f(110).f(20);
    // No "scale" property on the node, so no base value: the keyframes are used as written.
    file.s("scale").u(static_cast<uint32_t>(Type::Scale)).u(2);
    file.f(0).u(1).f(1).f(1);
    file.f(1).u(1).f(2).f(2);
    // A track without keyframes, and none of its property either.
    file.s("opacity").u(static_cast<uint32_t>(Type::Byte)).u(0);
    // One keyframe only: set at the start, no step.
    file.s("skew").u(static_cast<uint32_t>(Type::FloatXY)).u(1).f(0).u(1).f(30).f(0);
    file.u(1).u(1);
    file.s("rotation").u(static_cast<uint32_t>(Type::Degrees)).u(2);
    file.f(0).u(1).f(0);
    file.f(0.5f).u(1).f(90);
    file.props(2).prop(Type::Position, "position").f(10).f(20).u(1).prop(Type::Degrees, "rotation").f(0);
    file.children(0);

    owner = new BoardOwner();
    CCBAnimationManager* manager = nullptr;
    CCNode* root = read(file, owner, {}, CCSize(320, 480), &manager);
    ASSERT_NE(root, nullptr) << log.joined();
    ASSERT_EQ(root->getUserObject(), manager);
    manager->setDelegate(owner);
    CCNode* board = static_cast<CCNode*>(root->getChildren()->objectAtIndex(0));
    EXPECT_THAT(board->getPosition(), engine::test::PointNear(CCPoint(10, 460)))
        << "the first frame is set by the read";
    EXPECT_FLOAT_EQ(board->getSkewX(), 30.0f);

    // Actions wait for the screen to run; the scene enters after that frame's updates, so the
    // next frame is every step's first tick.
    show(root);
    step(0.0f);
    step(0.25f);
    EXPECT_THAT(board->getPosition(), engine::test::PointNear(CCPoint(60, 460), 1e-3f));
    EXPECT_NEAR(board->getScaleX(), 1.25f, 1e-4f);
    EXPECT_TRUE(owner->events.empty());

    step(0.75f);
    EXPECT_EQ(owner->events, (std::vector<std::string>{"onIntroDone", "end Intro"}));
    // "Idle" leaves the position alone: back to the file's value.
    EXPECT_THAT(board->getPosition(), engine::test::PointNear(CCPoint(10, 460), 1e-3f));

    step(0.0f);
    step(0.25f);
    EXPECT_NEAR(board->getRotation(), 45.0f, 1e-3f);
    step(0.25f);
    step(0.0f);
    step(0.5f);
    EXPECT_EQ(owner->events, (std::vector<std::string>{"onIntroDone", "end Intro", "end Idle", "end Idle"}));

    manager->setDelegate(nullptr);
}

TEST_F(TimelineFromFile, AnAutoPlayIdWithoutASequenceIsLoggedAndTheFileStillReads) {
    SceneFileBuilder file;
    file.u(1).f(1).s("Only").u(0).i(-1).u(0).u(0);
    file.i(7);
    file.node("CCNode").noTimelines().props(1).prop(Type::Integer, "tag").i(3).children(0);

    CCNode* root = read(file);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getTag(), 3);
    EXPECT_TRUE(log.contains("no sequence has id 7")) << log.joined();
}

}  // namespace
}  // namespace engine::extension::test
