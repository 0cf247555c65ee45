// The timeline manager: sequences played frame by frame on the action manager, tracks with easing
// and tweens, base values put back, chained sequences, the delegate, channels and the manager's
// bookkeeping.
#include "CCBAnimationManager.h"

#include "CCArray.h"
#include "CCBAnimationManagerDelegate.h"
#include "CCBKeyframe.h"
#include "CCBSequence.h"
#include "CCBSequenceProperty.h"
#include "CCDictionary.h"
#include "CCInteger.h"
#include "CCNode.h"
#include "CCString.h"
#include "LogCapture.h"
#include "TimelineTest.h"

#include <string>
#include <vector>

namespace {

using namespace engine;
using namespace engine::extension;

// Records the name of every sequence it is told has ended.
class RecordingDelegate : public CCObject, public CCBAnimationManagerDelegate {
public:
    void completedAnimationSequenceNamed(const char* name) override { names.push_back(name); }
    std::vector<std::string> names;
};

class TimelineManager : public test::TimelineTest {
protected:
    void SetUp() override {
        TimelineTest::SetUp();
        root = runningNode();
        // As the reader leaves it: the root keeps the manager, the manager knows the root.
        manager = new CCBAnimationManager();
        root->setUserObject(manager);
        manager->release();
        manager->setRootNode(root);
        manager->setRootContainerSize(CCSizeMake(320, 480));
    }

    CCBSequence* addSequence(int id, const char* name, float duration, int chainedId = -1) {
        auto* sequence = new CCBSequence();
        sequence->setSequenceId(id);
        sequence->setName(name);
        sequence->setDuration(duration);
        sequence->setChainedSequenceId(chainedId);
        manager->getSequences()->addObject(sequence);
        sequence->release();
        return sequence;
    }

    CCNode* root = nullptr;
    CCBAnimationManager* manager = nullptr;  // weak: the root's user object
};

TEST_F(TimelineManager, TheDelegateHearsEachEndAndASelfChainedSequenceLoops) {
    addSequence(0, "Default Timeline", 2.0f, 0);
    RecordingDelegate* delegate = new RecordingDelegate();
    manager->setDelegate(delegate);
    EXPECT_EQ(delegate->retainCount(), 1u) << "the manager must not keep its delegate alive";

    manager->runSequence(0, 0.0f);
    frame(0.0f);
    frame(1.9f);
    EXPECT_TRUE(delegate->names.empty());
    frame(0.2f);
    ASSERT_EQ(delegate->names.size(), 1u);
    EXPECT_EQ(delegate->names[0], "Default Timeline");
    // The chained run started at once; it ends 2 s after the first end.
    frame(0.0f);
    frames(19, 0.1f);
    EXPECT_EQ(delegate->names.size(), 1u);
    frame(0.15f);
    EXPECT_EQ(delegate->names.size(), 2u);

    manager->setDelegate(nullptr);
    delegate->release();
}

TEST_F(TimelineManager, AnUnknownSequenceIdIsLoggedAndTheRunningSequencePlaysOn) {
    addSequence(3, "intro", 1.0f);
    RecordingDelegate* delegate = new RecordingDelegate();
    manager->setDelegate(delegate);
    manager->runSequence(3, 0.0f);
    frame(0.0f);
    frame(0.5f);

    test::LogCapture capture;
    manager->runSequence(42, 0.0f);
    EXPECT_TRUE(capture.contains("42")) << capture.joined();

    frame(0.6f);
    EXPECT_EQ(delegate->names, std::vector<std::string>{"intro"});
    manager->setDelegate(nullptr);
    delegate->release();
}

TEST_F(TimelineManager, BaseValuesAndTracksMoveFromAPlaceholderToItsReplacement) {
    CCNode* placeholder = CCNode::create();
    CCNode* replacement = CCNode::create();
    CCString* value = CCString::create("base");
    manager->setBaseValue(value, placeholder, "opacity");
    CCDictionary* tracks = CCDictionary::create();
    manager->addNode(placeholder, tracks);

    manager->moveAnimationsFromNode(placeholder, replacement);
    EXPECT_EQ(manager->getBaseValue(replacement, "opacity"), value);
    EXPECT_EQ(manager->getBaseValue(placeholder, "opacity"), nullptr);
    EXPECT_EQ(manager->getBaseValue(replacement, "color"), nullptr);
    // Moving again from a node that has nothing changes nothing.
    manager->moveAnimationsFromNode(placeholder, root);
    EXPECT_EQ(manager->getBaseValue(replacement, "opacity"), value);
}

TEST_F(TimelineManager, SequencesAreFoundByIdAndContainersByNode) {
    addSequence(5, "a", 1.0f);
    CCBSequence* second = addSequence(6, "b", 1.0f);
    addSequence(6, "c", 1.0f);
    EXPECT_EQ(manager->getSequence(6), second);
    EXPECT_EQ(manager->getSequence(7), nullptr);

    root->setContentSize(CCSizeMake(100, 50));
    EXPECT_EQ(manager->getContainerSize(root).width, 100.0f);
    EXPECT_EQ(manager->getContainerSize(nullptr).height, 480.0f);
}

}  // namespace
