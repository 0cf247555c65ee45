// The base node loader through whole files: the properties every node has, names no handler
// knows, custom properties and to whom they are offered, platform bytes, member assignment,
// callback resolution and the loaded notification.
#include "CCNodeLoader.h"

#include "CCArray.h"
#include "CCDictionary.h"
#include "CCLayer.h"
#include "CCLayerLoader.h"
#include "ReaderFixture.h"

#include <gtest/gtest.h>

namespace engine::extension::test {
namespace {

using Type = CCBPropertyType;

// Children are fetched in the order the file writes them, so index 0 is the first node that
// follows children(n).
CCNode* childAt(CCNode* node, unsigned int index) {
    return static_cast<CCNode*>(node->getChildren()->objectAtIndex(index));
}

// Records what the callback handlers receive.
class CallbackLoader : public CCNodeLoader {
public:
    // The loader is autoreleased, which is why the tests hand it to the reader and never release
    // it themselves.
    static CallbackLoader* create() {
        auto* loader = new CallbackLoader();
        loader->autorelease();
        return loader;
    }
    // Holds one record per handler call: bound says whether a binding object came in, and target
    // and events stay null and 0 when none did.
    struct Call {
        std::string name;
        bool bound;
        CCObject* target;
        unsigned int events;
    };
    std::vector<Call> calls;

protected:
    void handleMenuCallbackProperty(CCNode*, CCNode*, const char* name, CCBMenuCallbackBinding* binding,
                                    CCBReader*) override {
        // Menu callbacks can arrive with no binding, so the target is read only when one exists.
        calls.push_back({name, binding != nullptr, binding != nullptr ? binding->target : nullptr, 0});
    }
    void handleControlCallbackProperty(CCNode*, CCNode*, const char* name, CCBControlCallbackBinding* binding,
                                       CCBReader*) override {
        // The events value is the mask that follows the target byte in the file, for example 32
        // for "button".
        calls.push_back({name, binding != nullptr, binding->target, binding->controlEvents});
    }
};

class CCNodeLoaderTest : public ReaderTest {};

TEST_F(CCNodeLoaderTest, PropertiesEveryNodeHas) {
    SceneFileBuilder file;
    // props(n) must match the number of prop() calls that follow, ten here, or the reader falls
    // out of step with the bytes.
    file.noSequences().node("CCNode").noTimelines().props(10);
    file.prop(Type::Size, "contentSize").f(40).f(30).u(0);
    file.prop(Type::Point, "anchorPoint").f(0.5f).f(0.25f);
    file.prop(Type::Scale, "scale").f(2).f(3).u(1);
    file.prop(Type::Degrees, "rotation").f(45);
    file.prop(Type::Degrees, "rotationY").f(10);
    file.prop(Type::Integer, "tag").i(7);
    file.prop(Type::FloatXY, "skew").f(5).f(-6);
    file.prop(Type::Bool, "visible").b(false);
    file.prop(Type::Bool, "ignoreAnchorPointForPosition").b(true);
    file.prop(Type::Position, "position").f(12).f(34).u(0);
    file.children(0);

    // read() comes from ReaderTest, and an empty log at the end shows that every one of the ten
    // names was recognised.
    CCNode* node = read(file);
    ASSERT_NE(node, nullptr);
    EXPECT_FLOAT_EQ(node->getContentSize().width, 40);
    EXPECT_FLOAT_EQ(node->getAnchorPoint().y, 0.25f);
    EXPECT_FLOAT_EQ(node->getScaleX(), 2);
    EXPECT_FLOAT_EQ(node->getScaleY(), 3);
    EXPECT_FLOAT_EQ(node->getRotation(), 45);
    EXPECT_FLOAT_EQ(node->getRotationY(), 10);
    EXPECT_EQ(node->getTag(), 7);
    EXPECT_FLOAT_EQ(node->getSkewX(), 5);
    EXPECT_FLOAT_EQ(node->getSkewY(), -6);
    EXPECT_FALSE(node->isVisible());
    EXPECT_TRUE(node->isIgnoreAnchorPointForPosition());
    EXPECT_FLOAT_EQ(node->getPosition().y, 34);
    EXPECT_TRUE(log.messages().empty()) << log.joined();
}

// Each unknown name is logged, but position and scale values are still decoded so that later
// properties line up; "tag" afterwards still lands.
TEST_F(CCNodeLoaderTest, UnknownNamesAreLoggedAndDroppedButPositionAndScaleStillApply) {
    SceneFileBuilder file;
    file.noSequences().node("CCNode").noTimelines().props(4);
    file.prop(Type::Position, "where").f(10).f(20).u(1);
    file.prop(Type::Scale, "size").f(4).f(5).u(0);
    file.prop(Type::Color3, "tint").byte(1).byte(2).byte(3);
    file.prop(Type::Integer, "tag").i(2);
    file.children(0);
    CCNode* node = read(file);
    ASSERT_NE(node, nullptr);
    // 460 is 480 minus the stored 20, so position type 1 counts y down from the top of the
    // 480-high container.
    EXPECT_FLOAT_EQ(node->getPosition().y, 460);
    EXPECT_FLOAT_EQ(node->getScaleY(), 5);
    EXPECT_EQ(node->getTag(), 2);
    // All three unknown names, whatever their type, produce the same message pattern.
    for (const char* name : {"where", "size", "tint"}) {
        EXPECT_TRUE(log.contains(std::string("Unexpected property: '") + name + "'!")) << name << log.joined();
    }
}

// The third prop() argument is the platform byte: 0 and 1 apply here, while 2 and 3 are read past
// without being applied and without logging.
TEST_F(CCNodeLoaderTest, PropertyOfAnotherPlatformIsReadAndNotApplied) {
    SceneFileBuilder file;
    file.noSequences().node("CCNode").noTimelines().props(4);
    file.prop(Type::Integer, "tag", 2).i(99);
    // All eight floats must still be consumed even though the property is skipped, otherwise
    // "visible" and "rotation" would be decoded from the wrong bytes.
    file.prop(Type::Color4Variance, "anything", 3).f(1).f(1).f(1).f(1).f(0.5f).f(0.5f).f(0.5f).f(0.5f);
    file.prop(Type::Bool, "visible", 1).b(false);
    file.prop(Type::Degrees, "rotation", 0).f(12);
    file.children(0);
    CCNode* node = read(file);
    ASSERT_NE(node, nullptr);
    // The 99 written under platform 2 is discarded, so the tag keeps its default.
    EXPECT_EQ(node->getTag(), kCCNodeTagInvalid);
    EXPECT_FALSE(node->isVisible());
    EXPECT_FLOAT_EQ(node->getRotation(), 12);
    EXPECT_TRUE(log.messages().empty()) << log.joined();
}

// Names the base loader does not handle are passed as custom properties to the node being built,
// in file order.
TEST_F(CCNodeLoaderTest, CustomPropertiesReachTheNodeThatCarriesThem) {
    SceneFileBuilder file;
    file.noSequences().node("CCNode").noTimelines().props(0).children(2);
    file.node("Recording").noTimelines().props(5);
    file.prop(Type::Integer, "tag").i(4);  // a known name, not a custom property
    file.prop(Type::Integer, "lives").i(7);
    file.prop(Type::Float, "speed").f(1.5f);
    file.prop(Type::Bool, "isTouchEnabled").b(true);  // not a layer: a custom property
    file.prop(Type::String, "title").s("Level 1");
    file.children(0);
    file.node("Recording").noTimelines().props(1).prop(Type::Integer, "coins").i(3).children(0);

    // Only "Recording" gets an extra loader, and the owner is null.
    CCNode* root = read(file, nullptr, {{"Recording", RecordingNodeLoader::create()}});
    ASSERT_NE(root, nullptr);
    auto* first = static_cast<RecordingNode*>(childAt(root, 0));
    auto* second = static_cast<RecordingNode*>(childAt(root, 1));
    using Props = std::vector<std::pair<std::string, std::string>>;
    // Numbers come through as strings with six decimals, and a true bool becomes "1.000000"; "tag"
    // is missing because the base loader consumes it.
    EXPECT_EQ(
        first->customProperties,
        (Props{{"lives", "7.000000"}, {"speed", "1.500000"}, {"isTouchEnabled", "1.000000"}, {"title", "Level 1"}}));
    // The second node of the class is offered its own property only.
    EXPECT_EQ(second->customProperties, (Props{{"coins", "3.000000"}}));
}

// A property that loads another file sits between two custom properties on the same node.
TEST_F(CCNodeLoaderTest, NestedFileDoesNotDisturbTheCustomPropertiesOfItsPlaceholder) {
    SceneFileBuilder inner;
    inner.noSequences().node("Recording").noTimelines().props(1).prop(Type::Integer, "inner").i(1).children(0);
    const std::string innerPath = writeFile("Inner.ccbi", inner.bytes());

    SceneFileBuilder outer;
    outer.noSequences().node("Recording").noTimelines().props(3);
    outer.prop(Type::Integer, "before").i(2);
    // The path string is read to keep the stream aligned, and the inner file's own "inner"
    // property must not end up on this node.
    outer.prop(Type::SceneFile, "ccbFile").s(innerPath);  // unknown here: logged, but read
    outer.prop(Type::Integer, "after").i(3);
    outer.children(0);

    auto* root = static_cast<RecordingNode*>(read(outer, nullptr, {{"Recording", RecordingNodeLoader::create()}}));
    ASSERT_NE(root, nullptr);
    using Props = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(root->customProperties, (Props{{"before", "2.000000"}, {"after", "3.000000"}}));
}

// A node's target type and name decide whether it is assigned to the owner or to the document
// root.
TEST_F(CCNodeLoaderTest, MembersGoToTheOwnerOrTheDocumentRoot) {
    SceneFileBuilder file;
    file.noSequences().node("Recording").noTimelines().props(0).children(3);
    file.node("CCSprite", CCBTargetType::Owner, "hero").noTimelines().props(0).children(0);
    file.node("CCNode", CCBTargetType::DocumentRoot, "panel").noTimelines().props(0).children(0);
    // TestOwner turns this name down, so the request moves on to the assigner given to the reader.
    file.node("CCNode", CCBTargetType::Owner, "unknownMember").noTimelines().props(0).children(0);

    // The reader's own assigner hears what the owner turned down.
    struct Fallback : CCBMemberVariableAssigner {
        // Records every name that reaches the fallback, which shows that only refused names get
        // this far.
        std::vector<std::string> names;
        bool assignMemberVariable(CCObject*, const char* name, CCNode*) override {
            names.push_back(name);
            return true;
        }
    } fallback;

    TestOwner* owner = new TestOwner();
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::createWithDefaultLoaders();
    library->registerNodeLoader("Recording", RecordingNodeLoader::create());
    CCBReader* reader = new CCBReader(library, &fallback);
    const std::vector<unsigned char> bytes = file.bytes();
    CCData* data = new CCData(bytes.data(), bytes.size());
    // The owner is passed explicitly here, because members with the owner target type are
    // delivered to it.
    auto* root = static_cast<RecordingNode*>(reader->readNodeGraphFromData(data, owner, CCSize(320, 480)));
    data->release();
    reader->release();

    ASSERT_NE(root, nullptr);
    EXPECT_EQ(owner->members["hero"], childAt(root, 0));
    // Only "panel" carries the document-root target type, so the root records exactly one member.
    ASSERT_EQ(root->members.size(), 1u);
    EXPECT_EQ(root->members[0].first, "panel");
    EXPECT_EQ(root->members[0].second, childAt(root, 1));
    // "hero" was accepted by the owner and never reaches the fallback.
    EXPECT_EQ(fallback.names, std::vector<std::string>{"unknownMember"});
    owner->release();
}

TEST_F(CCNodeLoaderTest, CallbacksResolveThroughTheirTarget) {
    SceneFileBuilder file;
    file.noSequences().node("Callbacks").noTimelines().props(6);
    // The byte after the selector names the target: 2 is the owner, 1 the document root, 0 none.
    file.prop(Type::MenuCallback, "play").s("onPlay").u(2);
    file.prop(Type::MenuCallback, "unknown").s("onNothing").u(2);
    file.prop(Type::MenuCallback, "none").s("onPlay").u(0);
    // Control callbacks carry an extra value after the target byte, the event mask, which is 32
    // here.
    file.prop(Type::ControlCallback, "button").s("onButton").u(2).u(32);
    // An empty selector is read but never reaches the handler.
    file.prop(Type::ControlCallback, "empty").s("").u(2).u(1);
    file.prop(Type::ControlCallback, "root").s("onButton").u(1).u(1);  // the root resolves nothing
    file.children(0);

    CallbackLoader* loader = CallbackLoader::create();
    TestOwner* owner = new TestOwner();
    ASSERT_NE(read(file, owner, {{"Callbacks", loader}}), nullptr);
    using Call = CallbackLoader::Call;
    // Of the six properties, "empty" and "root" never reach a handler, which leaves four calls in
    // file order.
    ASSERT_EQ(loader->calls.size(), 4u);
    // Menu callbacks reach their handler even when unresolved; control callbacks only resolved.
    const Call expected[] = {{"play", true, owner, 0},
                             {"unknown", false, nullptr, 0},
                             {"none", false, nullptr, 0},
                             {"button", true, owner, 32}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(loader->calls[i].name, expected[i].name);
        EXPECT_EQ(loader->calls[i].bound, expected[i].bound) << expected[i].name;
        EXPECT_EQ(loader->calls[i].target, expected[i].target) << expected[i].name;
        EXPECT_EQ(loader->calls[i].events, expected[i].events) << expected[i].name;
    }
    owner->release();

    // Without an owner the owner's callbacks have no target.
    CallbackLoader* ownerless = CallbackLoader::create();
    ASSERT_NE(read(file, nullptr, {{"Callbacks", ownerless}}), nullptr);
    ASSERT_EQ(ownerless->calls.size(), 3u);
    EXPECT_FALSE(ownerless->calls[0].bound);
}

// The root is told it has finished loading only after both of its children have been attached.
TEST_F(CCNodeLoaderTest, LoadedNotificationComesAfterTheChildren) {
    SceneFileBuilder file;
    file.noSequences().node("Recording").noTimelines().props(0).children(2);
    file.node("CCNode").noTimelines().props(0).children(0);
    file.node("Recording").noTimelines().props(0).children(0);
    auto* root = static_cast<RecordingNode*>(read(file, nullptr, {{"Recording", RecordingNodeLoader::create()}}));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->loadedCalls, 1);
    // Both children are already present when the root's notification fires.
    EXPECT_EQ(root->childrenWhenLoaded, 2);
    // The nested "Recording" child gets its own single notification.
    EXPECT_EQ(static_cast<RecordingNode*>(childAt(root, 1))->loadedCalls, 1);
}

// The layer loader consumes its input switches itself and leaves any other bool as a custom
// property.
TEST_F(CCNodeLoaderTest, LayerSwitchesItsInputAndKeepsOtherBoolsAsCustomProperties) {
    SceneFileBuilder file;
    file.noSequences().node("CCLayer").noTimelines().props(4);
    file.prop(Type::Bool, "isTouchEnabled").b(true);
    file.prop(Type::Bool, "isAccelerometerEnabled").b(true);
    file.prop(Type::Bool, "isMouseEnabled").b(true);
    file.prop(Type::Bool, "sparkles").b(true);
    file.children(0);
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::createWithDefaultLoaders();
    // The library is retained because it is queried after the reader has been released.
    library->retain();
    CCBReader* reader = new CCBReader(library);
    const std::vector<unsigned char> bytes = file.bytes();
    CCData* data = new CCData(bytes.data(), bytes.size());
    // dynamic_cast confirms that the default "CCLayer" loader actually built a CCLayer.
    auto* layer = dynamic_cast<CCLayer*>(reader->readNodeGraphFromData(data, nullptr, CCSize(320, 480)));
    data->release();
    reader->release();
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->isTouchEnabled());
    EXPECT_TRUE(layer->isAccelerometerEnabled());
    // The layer's custom properties are kept on its loader rather than on the node, so they are
    // looked up through the library.
    CCDictionary* custom = library->getNodeLoader("CCLayer")->getCustomProperties();
    // A count of 1 shows that all three switches, "isMouseEnabled" included, were consumed by the
    // loader and only "sparkles" was left over.
    EXPECT_EQ(custom->count(), 1u);
    EXPECT_NE(custom->objectForKey("sparkles"), nullptr);
    library->release();
    // An empty log shows that none of the four bools was treated as unknown.
    EXPECT_TRUE(log.messages().empty()) << log.joined();
}

}  // namespace
}  // namespace engine::extension::test
