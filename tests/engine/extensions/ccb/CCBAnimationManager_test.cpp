// The timeline manager: sequences played frame by frame on the action manager, tracks with easing
// and tweens, base values put back, chained sequences, the delegate, channels and the manager's
// bookkeeping.
#include "CCBAnimationManager.h"

#include "CCArray.h"
#include "CCBAnimationManagerDelegate.h"
#include "CCBKeyframe.h"
#include "CCBPropertyTypes.h"
#include "CCBSelectorResolver.h"
#include "CCBSequence.h"
#include "CCBSequenceProperty.h"
#include "CCBValue.h"
#include "CCCallFunc.h"
#include "CCDictionary.h"
#include "CCInteger.h"
#include "CCNode.h"
#include "CCString.h"
#include "GeometryMatchers.h"
#include "LogCapture.h"
#include "TimelineTest.h"
#include "ccColor3BWapper.h"

#include <initializer_list>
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

    // Adds a track to the node's timelines for one sequence, registering the node on first use.
    CCBSequenceProperty* addTrack(CCNode* node, int sequenceId, const char* name, int type,
                                  std::initializer_list<CCBKeyframe*> keyframes) {
        auto* track = new CCBSequenceProperty();
        track->autorelease();
        track->setName(name);
        track->setType(type);
        for (CCBKeyframe* keyframe : keyframes) track->getKeyframes()->addObject(keyframe);

        CCDictionary* sequences = nullptr;
        for (auto& entry : timelines) {
            if (entry.first == node) sequences = entry.second;
        }
        if (sequences == nullptr) {
            sequences = CCDictionary::create();
            manager->addNode(node, sequences);
            timelines.emplace_back(node, sequences);
        }
        auto* tracks =
            dynamic_cast<CCDictionary*>(sequences->count() > 0 ? sequences->objectForKey(sequenceId) : nullptr);
        if (tracks == nullptr) {
            tracks = CCDictionary::create();
            sequences->setObject(tracks, sequenceId);
        }
        tracks->setObject(track, name);
        return track;
    }

    static CCBKeyframe* keyframe(float time, CCObject* value, int easing = 1, float option = 0.0f) {
        auto* k = new CCBKeyframe();
        k->autorelease();
        k->setTime(time);
        k->setValue(value);
        k->setEasingType(easing);
        k->setEasingOpt(option);
        return k;
    }
    static CCBValue* number(float value) { return CCBValue::create(value); }
    static CCArray* pair(float x, float y) { return CCArray::create(number(x), number(y), nullptr); }
    // A position or scale as the file records it for the base value: x, y and the type.
    static CCArray* typed(float x, float y, int type) {
        return CCArray::create(number(x), number(y), CCBValue::create(type), nullptr);
    }

    static constexpr int kPosition = static_cast<int>(CCBPropertyType::Position);
    static constexpr int kDegrees = static_cast<int>(CCBPropertyType::Degrees);
    static constexpr int kByte = static_cast<int>(CCBPropertyType::Byte);
    static constexpr int kBool = static_cast<int>(CCBPropertyType::Bool);
    static constexpr int kColor3 = static_cast<int>(CCBPropertyType::Color3);

    CCNode* root = nullptr;
    CCBAnimationManager* manager = nullptr;                    // weak: the root's user object
    std::vector<std::pair<CCNode*, CCDictionary*>> timelines;  // weak: kept by the manager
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

// A child of the root in a 320 x 480 container, as a screen's nodes are.
class TimelinePlayback : public TimelineManager {
protected:
    void SetUp() override {
        TimelineManager::SetUp();
        root->setContentSize(CCSizeMake(320, 480));
        node = CCNodeRGBA::create();
        root->addChild(node);
    }
    CCNodeRGBA* node = nullptr;  // weak: a child of the root
};

TEST_F(TimelinePlayback, ATweenReachesTheFirstKeyframeThenTheTrackWaitsForItsTime) {
    // Top-left positions: (10, 20) is (10, 460) in the container, (110, 120) is (110, 360).
    manager->setBaseValue(typed(10, 20, static_cast<int>(CCBPositionType::TopLeft)), node, "position");
    addTrack(node, 0, "position", kPosition, {keyframe(0.5f, pair(10, 20)), keyframe(1.5f, pair(110, 120))});
    addSequence(0, "slide", 2.0f);
    node->setPosition(CCPointZero);

    manager->runSequence(0, 0.25f);
    frame(0.0f);
    frame(0.125f);
    EXPECT_THAT(node->getPosition(), test::PointNear(CCPoint(5, 230), 1e-3f)) << "halfway through the tween";
    frame(0.125f);
    EXPECT_THAT(node->getPosition(), test::PointNear(CCPoint(10, 460), 1e-3f));
    frame(0.45f);
    EXPECT_THAT(node->getPosition(), test::PointNear(CCPoint(10, 460), 1e-3f)) << "waits until 0.75 s";
    frame(0.55f);
    EXPECT_THAT(node->getPosition(), test::PointNear(CCPoint(60, 410), 1e-3f)) << "halfway through the step";
    frame(0.5f);
    EXPECT_THAT(node->getPosition(), test::PointNear(CCPoint(110, 360), 1e-3f));
}

TEST_F(TimelinePlayback, EachEasingTypeShapesItsStep) {
    struct Case {
        int easing;
        float option;
        float rotationAtQuarter;  // of a step from 0 to 100 over 1 s
        bool logged;
    };
    const Case cases[] = {
        {0, 0.0f, 100.0f, false},     // instant: the end value from the first frame
        {1, 0.0f, 25.0f, false},      // linear
        {2, 2.0f, 6.25f, false},      // ease in, rate 2: t^2
        {3, 2.0f, 50.0f, false},      // ease out, rate 2: t^(1/2)
        {4, 2.0f, 12.5f, false},      // ease in-out, rate 2: (2t)^2 / 2 in the first half
        {5, 0.3f, -0.5524f, false},   // elastic in, period 0.3
        {6, 0.3f, 91.1612f, false},   // elastic out
        {7, 0.3f, -0.7813f, false},   // elastic in-out
        {8, 0.0f, 2.7344f, false},    // bounce in
        {9, 0.0f, 47.2656f, false},   // bounce out
        {10, 0.0f, 11.7188f, false},  // bounce in-out
        {11, 0.0f, -6.413f, false},   // back in: overshoots backwards first
        {12, 0.0f, 81.741f, false},   // back out
        {13, 0.0f, -9.9682f, false},  // back in-out
        {20, 0.0f, 25.0f, true},      // unknown: logged, linear
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("easing " + std::to_string(c.easing));
        const int id = static_cast<int>(i);
        node->setRotation(0.0f);
        addTrack(node, id, "rotation", kDegrees,
                 {keyframe(0.0f, number(0), c.easing, c.option), keyframe(1.0f, number(100))});
        addSequence(id, "ease", 1.0f);

        test::LogCapture capture;
        manager->runSequence(id, 0.0f);
        frame(0.0f);
        frame(0.25f);
        EXPECT_NEAR(node->getRotation(), c.rotationAtQuarter, 1e-2f);
        EXPECT_EQ(capture.contains("CCBReader: Unkown easing type 20"), c.logged) << capture.joined();
    }
}

TEST_F(TimelinePlayback, EasingLeavesTheSwitchStepsOfVisibilityAlone) {
    // An instant easing would show the step's end at once; the switch still waits for its time.
    addTrack(node, 0, "visible", kBool,
             {keyframe(0.0f, CCBValue::create(true), 0), keyframe(1.0f, CCBValue::create(false))});
    addSequence(0, "blink", 1.0f);
    node->setVisible(false);

    manager->runSequence(0, 0.0f);
    EXPECT_TRUE(node->isVisible()) << "the first frame is set at once";
    frame(0.0f);
    frame(0.9f);
    EXPECT_TRUE(node->isVisible());
    frame(0.1f);
    EXPECT_FALSE(node->isVisible());
}

TEST_F(TimelinePlayback, AnEasedSequenceChainsIntoTheNextAndTheDelegateHearsBothEnds) {
    RecordingDelegate* delegate = new RecordingDelegate();
    manager->setDelegate(delegate);
    manager->setBaseValue(typed(0, 0, 0), node, "position");
    // "intro" eases the node out to the right, then hands over to "idle", which turns it.
    addTrack(
        node, 0, "position", kPosition,
        {keyframe(0.0f, pair(0, 0), static_cast<int>(CCBEasingType::EaseOut), 2.0f), keyframe(1.0f, pair(100, 0))});
    addTrack(node, 1, "rotation", kDegrees, {keyframe(0.0f, number(0)), keyframe(0.5f, number(90))});
    addSequence(0, "intro", 1.0f, 1);
    addSequence(1, "idle", 0.5f);

    manager->runSequence(0, 0.0f);
    frame(0.0f);
    frame(0.25f);
    EXPECT_NEAR(node->getPositionX(), 50.0f, 1e-3f) << "ease out of rate 2 at a quarter is halfway";
    EXPECT_TRUE(delegate->names.empty());
    frame(0.75f);
    EXPECT_EQ(delegate->names, std::vector<std::string>{"intro"});
    // "idle" does not animate the position, so it went back to the file's value.
    EXPECT_NEAR(node->getPositionX(), 0.0f, 1e-3f);

    frame(0.0f);
    frame(0.25f);
    EXPECT_NEAR(node->getRotation(), 45.0f, 1e-3f);
    frame(0.25f);
    EXPECT_NEAR(node->getRotation(), 90.0f, 1e-3f);
    EXPECT_EQ(delegate->names, (std::vector<std::string>{"intro", "idle"}));
    frames(10, 0.2f);
    EXPECT_EQ(delegate->names.size(), 2u) << "nothing is chained after idle";

    manager->setDelegate(nullptr);
    delegate->release();
}

TEST_F(TimelinePlayback, ScaleAndSkewTracksMoveEachAxisToItsOwnValue) {
    manager->setBaseValue(typed(1, 1, static_cast<int>(CCBScaleType::Absolute)), node, "scale");
    addTrack(node, 0, "scale", static_cast<int>(CCBPropertyType::Scale),
             {keyframe(0.0f, pair(1, 1)), keyframe(1.0f, pair(2, 3))});
    addTrack(node, 0, "skew", static_cast<int>(CCBPropertyType::FloatXY),
             {keyframe(0.0f, pair(0, 0)), keyframe(1.0f, pair(10, 20))});
    addSequence(0, "stretch", 1.0f);
    addSequence(1, "rest", 1.0f);

    manager->runSequence(0, 0.0f);
    frame(0.0f);
    frame(0.5f);
    EXPECT_NEAR(node->getScaleX(), 1.5f, 1e-4f);
    EXPECT_NEAR(node->getScaleY(), 2.0f, 1e-4f);
    EXPECT_NEAR(node->getSkewX(), 5.0f, 1e-4f);
    EXPECT_NEAR(node->getSkewY(), 10.0f, 1e-4f);

    // The scale has a base value to go back to; the skew has none and stays where it was.
    manager->runSequence(1, 0.0f);
    EXPECT_EQ(node->getScaleX(), 1.0f);
    EXPECT_EQ(node->getScaleY(), 1.0f);
    EXPECT_NEAR(node->getSkewX(), 5.0f, 1e-4f);
}

TEST_F(TimelinePlayback, PropertiesASequenceLeavesAloneGoBackToTheirBaseValuesOverTheTween) {
    manager->setBaseValue(CCBValue::create(static_cast<unsigned char>(255)), node, "opacity");
    manager->setBaseValue(ccColor3BWapper::create(ccc3(255, 255, 255)), node, "color");
    addTrack(node, 0, "opacity", kByte,
             {keyframe(0.0f, CCBValue::create(static_cast<unsigned char>(255))),
              keyframe(1.0f, CCBValue::create(static_cast<unsigned char>(0)))});
    addTrack(node, 0, "color", kColor3,
             {keyframe(0.0f, ccColor3BWapper::create(ccc3(255, 255, 255))),
              keyframe(1.0f, ccColor3BWapper::create(ccc3(255, 0, 0)))});
    addTrack(node, 1, "rotation", kDegrees, {keyframe(0.0f, number(30))});
    addSequence(0, "fade", 1.0f);
    addSequence(1, "still", 1.0f);

    manager->runSequence(0, 0.0f);
    frame(0.0f);
    frame(1.0f);
    EXPECT_EQ(node->getOpacity(), 0);
    EXPECT_TRUE(ccc3BEqual(node->getColor(), ccc3(255, 0, 0)));

    manager->runSequence(1, 0.5f);
    frame(0.0f);
    frame(0.25f);
    EXPECT_NEAR(node->getOpacity(), 127, 1);
    EXPECT_NEAR(node->getColor().g, 127, 1);
    frame(0.25f);
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_TRUE(ccc3BEqual(node->getColor(), ccc3(255, 255, 255)));
    EXPECT_NEAR(node->getRotation(), 30.0f, 1e-3f) << "a one-keyframe track is reached over the tween";
}

TEST_F(TimelinePlayback, MissingBaseValuesEmptyTracksAndUnknownNamesDoNotStopPlayback) {
    // No base value for the position: the keyframes are taken as bottom-left points.
    addTrack(node, 0, "position", kPosition, {keyframe(0.0f, pair(10, 20)), keyframe(1.0f, pair(30, 40))});
    // No keyframes and no base value: nothing to set.
    addTrack(node, 0, "scale", static_cast<int>(CCBPropertyType::Scale), {});
    // No keyframes: held at the base value.
    manager->setBaseValue(CCBValue::create(static_cast<unsigned char>(100)), node, "opacity");
    addTrack(node, 0, "opacity", kByte, {});
    // Keyframes without values (a frame that did not load): skipped.
    addTrack(node, 0, "rotation", kDegrees, {keyframe(0.0f, nullptr), keyframe(1.0f, nullptr)});
    // A property no step can animate.
    addTrack(node, 0, "anchorPoint", static_cast<int>(CCBPropertyType::Point),
             {keyframe(0.0f, pair(0, 0)), keyframe(1.0f, pair(1, 1))});
    addSequence(0, "rough", 1.0f);
    RecordingDelegate* delegate = new RecordingDelegate();
    manager->setDelegate(delegate);

    test::LogCapture capture;
    manager->runSequence(0, 0.0f);
    frame(0.0f);
    frame(0.5f);
    EXPECT_THAT(node->getPosition(), test::PointNear(CCPoint(20, 30), 1e-3f));
    EXPECT_EQ(node->getScaleX(), 1.0f);
    EXPECT_EQ(node->getOpacity(), 100);
    EXPECT_EQ(node->getRotation(), 0.0f);
    EXPECT_TRUE(capture.contains("CCBReader: Failed to create animation for property: anchorPoint"))
        << capture.joined();
    EXPECT_TRUE(capture.contains("unsupported property name is anchorPoint")) << capture.joined();
    frame(0.5f);
    EXPECT_EQ(delegate->names, std::vector<std::string>{"rough"});

    manager->setDelegate(nullptr);
    delegate->release();
}

// An owner that resolves one callback name, as a screen layer does.
class StompOwner : public CCObject, public CCBSelectorResolver {
public:
    MenuHandler resolveMenuItemSelector(CCObject*, const char*) override { return nullptr; }
    ControlEventHandler resolveControlSelector(CCObject*, const char*) override { return nullptr; }
    CallFuncNHandler resolveCallFuncSelector(CCObject* target, const char* name) override {
        EXPECT_EQ(target, this);
        return std::string(name) == "onStomp" ? callfuncN_selector(StompOwner::onStomp) : nullptr;
    }
    void onStomp(CCNode* sender) { senders.push_back(sender); }
    std::vector<CCNode*> senders;
};

CCBKeyframe* channelKeyframe(float time, std::initializer_list<const char*> texts) {
    auto* array = CCArray::create();
    for (const char* text : texts) array->addObject(CCString::create(text));
    auto* k = new CCBKeyframe();
    k->autorelease();
    k->setTime(time);
    k->setValue(array);
    return k;
}

TEST_F(TimelineManager, CallbackKeyframesCallTheOwnerAtTheirTimes) {
    StompOwner* owner = new StompOwner();
    manager->setOwner(owner);
    auto* channel = new CCBSequenceProperty();
    channel->autorelease();
    for (CCBKeyframe* k : {channelKeyframe(0.5f, {"onStomp", "2"}), channelKeyframe(0.5f, {"onStomp", "2"}),
                           channelKeyframe(1.0f, {"onUnknown", "2"}), channelKeyframe(1.0f, {"onStomp", "1"}),
                           channelKeyframe(1.5f, {"onStomp", "2"})}) {
        channel->getKeyframes()->addObject(k);
    }
    addSequence(0, "stomps", 2.0f)->setCallbackChannel(channel);

    manager->runSequence(0, 0.0f);
    frame(0.0f);
    frame(0.45f);
    EXPECT_TRUE(owner->senders.empty());
    frame(0.1f);
    // Both keyframes at 0.5 s; the unknown name and the root (which resolves nothing) are skipped.
    EXPECT_EQ(owner->senders, (std::vector<CCNode*>{root, root}));
    frame(1.0f);
    EXPECT_EQ(owner->senders.size(), 3u);

    manager->setOwner(nullptr);
    owner->release();
}

// A scripting layer's call-function: the manager copies it in place of resolving a selector.
class ScriptCallee : public CCObject {
public:
    void onScripted() { ++calls; }
    int calls = 0;
};

TEST_F(TimelineManager, ScriptControlledCallbacksRunCopiesOfTheStoredCallFunctions) {
    ScriptCallee* callee = new ScriptCallee();
    manager->setScriptControlled(true);
    manager->getKeyframeCallFuncs()->setObject(CCCallFunc::create(callee, callfunc_selector(ScriptCallee::onScripted)),
                                               "2:onScripted");
    auto* channel = new CCBSequenceProperty();
    channel->autorelease();
    for (CCBKeyframe* k : {channelKeyframe(0.25f, {"onScripted", "2"}), channelKeyframe(0.5f, {"onScripted", "1"}),
                           channelKeyframe(0.75f, {"onScripted", "2"})}) {
        channel->getKeyframes()->addObject(k);
    }
    addSequence(0, "scripted", 1.0f)->setCallbackChannel(channel);

    manager->runSequence(0, 0.0f);
    frame(0.0f);
    frame(0.3f);
    EXPECT_EQ(callee->calls, 1);
    frame(0.7f);
    // The keyframe bound to the document root has no stored function under "1:onScripted".
    EXPECT_EQ(callee->calls, 2);

    manager->getKeyframeCallFuncs()->removeAllObjects();
    callee->release();
}

// A screen layer that watches its own timelines, as the board does.
class WatchingLayer : public CCNodeRGBA, public CCBAnimationManagerDelegate {
public:
    explicit WatchingLayer(bool* destroyed) : m_destroyed(destroyed) {}
    ~WatchingLayer() override { *m_destroyed = true; }
    void completedAnimationSequenceNamed(const char* name) override { ended.push_back(name); }
    std::vector<std::string> ended;

private:
    bool* m_destroyed;
};

TEST_F(TimelineManager, AScreenThatIsItsOwnDelegateIsFreedWithItsTree) {
    bool destroyed = false;
    auto* layer = new WatchingLayer(&destroyed);
    layer->onEnter();
    auto* own = new CCBAnimationManager();
    layer->setUserObject(own);
    own->release();
    own->setRootNode(layer);
    own->setDelegate(layer);
    auto* sequence = new CCBSequence();
    sequence->setName("appear");
    sequence->setDuration(0.5f);
    sequence->setChainedSequenceId(-1);
    own->getSequences()->addObject(sequence);
    sequence->release();

    own->runSequence(0, 0.0f);
    frame(0.0f);
    frame(0.5f);
    EXPECT_EQ(layer->ended, std::vector<std::string>{"appear"});

    layer->onExit();
    layer->cleanup();
    layer->release();
    EXPECT_TRUE(destroyed);
}

// Takes the screen away when told that a sequence has ended, as a dialog's owner does.
class ClosingDelegate : public CCObject, public CCBAnimationManagerDelegate {
public:
    void completedAnimationSequenceNamed(const char* name) override {
        names.push_back(name);
        screen->removeFromParentAndCleanup(true);
    }
    CCNode* screen = nullptr;  // weak
    std::vector<std::string> names;
};

TEST_F(TimelineManager, ADelegateMayTakeTheScreenAwayWhenASequenceEnds) {
    bool destroyed = false;
    auto* screen = new WatchingLayer(&destroyed);
    root->addChild(screen);
    screen->release();  // kept by the root only
    auto* own = new CCBAnimationManager();
    screen->setUserObject(own);
    own->release();
    own->setRootNode(screen);
    auto* sequence = new CCBSequence();
    sequence->setName("close");
    sequence->setDuration(0.5f);
    sequence->setChainedSequenceId(0);  // would loop for ever on a screen that stayed
    own->getSequences()->addObject(sequence);
    sequence->release();
    ClosingDelegate* delegate = new ClosingDelegate();
    delegate->screen = screen;
    own->setDelegate(delegate);

    own->runSequence(0, 0.0f);
    frame(0.0f);
    frame(0.5f);
    EXPECT_EQ(delegate->names, std::vector<std::string>{"close"});
    EXPECT_TRUE(destroyed) << "nothing keeps a screen that was taken away";
    frames(3, 0.5f);
    EXPECT_EQ(delegate->names.size(), 1u);
    delegate->release();
}

}  // namespace
