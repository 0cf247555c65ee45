// Files the tool writes, read by the engine's own scene-file reader: the coding examples come out
// as the values they stand for, and the lint's per-class property list says exactly what the
// engine's loaders drop.
#include "CCArray.h"
#include "CCBAnimationManager.h"
#include "CCBKeyframe.h"
#include "CCBMemberVariableAssigner.h"
#include "CCBReader.h"
#include "CCBSelectorResolver.h"
#include "CCBSequence.h"
#include "CCBSequenceProperty.h"
#include "CCBValue.h"
#include "CCData.h"
#include "CCLayer.h"
#include "CCLayerColor.h"
#include "CCLayerLoader.h"
#include "CCNodeLoaderLibrary.h"
#include "CCScene.h"
#include "EngineWorld.h"
#include "LoaderPropertyTable.h"
#include "LogCapture.h"
#include "SceneFileWriter.h"
#include "SceneJson.h"
#include "SceneLint.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace engine;
using namespace engine::extension;

// A game layer as the screens are: it receives its file's custom properties.
class ExampleLayer : public CCLayer, public CCBMemberVariableAssigner {
public:
    // Holds the result of every CCBValue getter, whatever the value's type, so a check reads only
    // the field that matches the recorded type.
    struct Value {
        CCBValueType type;
        int integer;
        float real;
        bool boolean;
        std::string text;
    };

    // Follows the engine's create pattern of new, init and autorelease, so the layer survives past
    // the pool's next drain only if something retains it, such as a parent node.
    static ExampleLayer* create() {
        auto* layer = new ExampleLayer();
        layer->init();
        layer->autorelease();
        return layer;
    }
    // Returning false reports that no member variable was assigned. The tests look only at custom
    // properties.
    bool assignMemberVariable(CCObject*, const char*, CCNode*) override { return false; }
    // Records each custom property under its name, and a later property with the same name
    // overwrites the earlier one. Returning true reports the property as taken.
    bool assignCustomProperty(CCObject*, const char* name, CCBValue* value) override {
        values[name] = Value{value->getType(), value->getIntValue(), value->getFloatValue(), value->getBoolValue(),
                             value->getStringValue()};
        return true;
    }

    // Keyed by property name. Using operator[] on a name that is not present inserts a
    // value-initialised Value, with zero numbers, false and empty text.
    std::map<std::string, Value> values;
};

// Keeps CCLayerLoader's property handling and changes only the node it makes, so a class name
// registered with this loader loads layer properties onto an ExampleLayer.
class ExampleLayerLoader : public CCLayerLoader {
public:
    static ExampleLayerLoader* create() {
        auto* loader = new ExampleLayerLoader();
        loader->autorelease();
        return loader;
    }
    // The parent and the reader are ignored. Each call makes a fresh, autoreleased layer.
    CCNode* createNode(CCNode*, CCBReader*) override { return ExampleLayer::create(); }
};

// The owner of a read, resolving every callback name to one of its two handlers, so that
// callback properties reach their loaders' handlers.
class CallbackOwner : public CCObject, public CCBSelectorResolver {
public:
    // The selector name and the target are both ignored, so any name, such as the samples' onTap,
    // resolves to onMenu.
    MenuHandler resolveMenuItemSelector(CCObject*, const char*) override {
        return static_cast<MenuHandler>(&CallbackOwner::onMenu);
    }
    ControlEventHandler resolveControlSelector(CCObject*, const char*) override {
        return static_cast<ControlEventHandler>(&CallbackOwner::onControl);
    }
    // The handlers have empty bodies. They only need to exist for the resolvers to return them.
    void onMenu(CCObject*) {}
    void onControl(CCObject*, unsigned int) {}
};

// show() uses the director and runFrames from EngineWorld. The log captures the engine's messages
// for each test.
class SceneReaderTest : public engine::test::EngineWorld {
protected:
    // The JSON description written by the tool and read by the engine in a 320 x 480 container,
    // with `layerClass` loaded as an ExampleLayer.
    CCNode* read(const std::string& json, const char* layerClass = "ExampleLayer",
                 CCBAnimationManager** manager = nullptr, CCObject* owner = nullptr) {
        // These are EXPECT rather than ASSERT checks because gtest's ASSERT macros work only in
        // functions returning void. After a failure, the read goes on with whatever document and
        // bytes resulted.
        SceneDocument document;
        std::string error;
        EXPECT_TRUE(SceneJson::parse(json, document, error)) << error;
        std::vector<unsigned char> bytes;
        EXPECT_TRUE(SceneFileWriter::write(document, bytes, error)) << error;

        // A new library is built for each read, and layerClass is registered over the defaults.
        // Any class name can therefore become an ExampleLayer, for example LevelLayer in the last
        // test.
        CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::createWithDefaultLoaders();
        library->registerNodeLoader(layerClass, ExampleLayerLoader::create());
        // The reader and data are made with new and released below. The returned node is not
        // retained here.
        CCBReader* reader = new CCBReader(library);
        CCData* data = new CCData(bytes.data(), static_cast<unsigned int>(bytes.size()));
        // The 320 x 480 size is the container that relative positions resolve against. For
        // example, TopLeft [10, 20] gives y = 480 - 20 = 460.
        CCNode* node = reader->readNodeGraphFromData(data, owner, CCSize(320, 480));
        // The manager is fetched while the reader still exists, because the reader is released
        // just below.
        if (manager != nullptr) {
            *manager = reader->getAnimationManager();
        }
        data->release();
        reader->release();
        return node;
    }

    // Shows the node (if any) in a running scene for one frame, as a screen would be: the frame's
    // end drains the autorelease pool while the director still runs (a particle system that
    // outlived the director's purge would make a new notification centre when it goes), and the
    // scene's clean-up stops the actions an auto-played sequence started on the node.
    void show(CCNode* node = nullptr) {
        // A scene is run even when there is no node, so the frame that drains the pool always has
        // a running director.
        CCScene* scene = CCScene::create();
        if (node != nullptr) {
            scene->addChild(node);
        }
        director->runWithScene(scene);
        runFrames(1);
    }

    // Collects the engine's log lines. The lint test clears it before each read, so each check
    // sees only the messages from that read.
    engine::test::LogCapture log;
};

// Each coding example must come back with both its type and its value exact. The integers and
// floats cover zero, plus and minus one, and plus and minus two, and the floats also cover 0.5 and
// 0.1.
TEST_F(SceneReaderTest, CodingExamplesReadBackAsTheirValues) {
    CCNode* root = read(R"({"root": {"class": "ExampleLayer",
      "properties": [
        {"name": "position", "type": "Position", "value": [10, 20, "TopLeft"]},
        {"name": "contentSize", "type": "Size", "value": [20, 40, "RelativeContainer"]},
        {"name": "i0", "type": "Integer", "value": 0}, {"name": "i1", "type": "Integer", "value": 1},
        {"name": "i-1", "type": "Integer", "value": -1}, {"name": "i2", "type": "Integer", "value": 2},
        {"name": "i-2", "type": "Integer", "value": -2},
        {"name": "f0", "type": "Float", "value": 0}, {"name": "f1", "type": "Float", "value": 1},
        {"name": "f-1", "type": "Float", "value": -1}, {"name": "f0.5", "type": "Float", "value": 0.5},
        {"name": "f2", "type": "Float", "value": 2}, {"name": "f-2", "type": "Float", "value": -2},
        {"name": "f0.1", "type": "Float", "value": 0.1},
        {"name": "yes", "type": "Bool", "value": true}, {"name": "no", "type": "Bool", "value": false},
        {"name": "cut", "type": "String", "value": "A\u0000B"},
        {"name": "after", "type": "String", "value": "next"}],
      "children": [
        {"class": "CCNode", "properties": [{"name": "contentSize", "type": "Size", "value": [320, 480, "Absolute"]}],
         "children": [{"class": "CCNode", "properties": [{"name": "position", "type": "Position", "value": [50, 33.3, "Percent"]}]}]},
        {"class": "CCLayerColor", "properties": [
          {"name": "color", "type": "Color3", "value": [255, 0, 16]},
          {"name": "opacity", "type": "Byte", "value": 200},
          {"name": "blendFunc", "type": "BlendFunc", "value": [5, 100]}]},
        {"class": "CCLayerColor", "properties": [{"name": "blendFunc", "type": "BlendFunc", "value": [0, 1]}]},
        {"class": "CCLayerColor", "properties": [{"name": "blendFunc", "type": "BlendFunc", "value": [2, 771]}]}
      ]}})");
    ASSERT_NE(root, nullptr) << log.joined();
    auto* layer = dynamic_cast<ExampleLayer*>(root);
    ASSERT_NE(layer, nullptr);

    // The position trace: TopLeft keeps x at 10 and gives y = 480 - 20 = 460. For the size,
    // RelativeContainer subtracts from the container: 320 - 20 = 300 and 480 - 40 = 440.
    EXPECT_EQ(root->getPosition().x, 10.0f);
    EXPECT_EQ(root->getPosition().y, 460.0f);
    EXPECT_EQ(root->getContentSize().width, 300.0f);
    EXPECT_EQ(root->getContentSize().height, 440.0f);

    const std::map<std::string, int> integers = {{"i0", 0}, {"i1", 1}, {"i-1", -1}, {"i2", 2}, {"i-2", -2}};
    for (const auto& [name, expected] : integers) {
        ASSERT_EQ(layer->values.count(name), 1u) << name;
        EXPECT_EQ(layer->values[name].type, CCBValueType::Int) << name;
        EXPECT_EQ(layer->values[name].integer, expected) << name;
    }
    const std::map<std::string, float> floats = {{"f0", 0.0f}, {"f1", 1.0f},   {"f-1", -1.0f}, {"f0.5", 0.5f},
                                                 {"f2", 2.0f}, {"f-2", -2.0f}, {"f0.1", 0.1f}};
    for (const auto& [name, expected] : floats) {
        ASSERT_EQ(layer->values.count(name), 1u) << name;
        EXPECT_EQ(layer->values[name].type, CCBValueType::Float) << name;
        // Exact equality holds even for 0.1, so the float must arrive as exactly the
        // single-precision 0.1f.
        EXPECT_EQ(layer->values[name].real, expected) << name;
    }
    EXPECT_TRUE(layer->values["yes"].boolean);
    EXPECT_FALSE(layer->values["no"].boolean);
    // The text is cut at the embedded NUL. The check on "after" then shows that the read continued
    // past the whole string, not just up to the NUL.
    EXPECT_EQ(layer->values["cut"].text, "A");
    EXPECT_EQ(layer->values["after"].text, "next");

    CCArray* children = root->getChildren();
    ASSERT_NE(children, nullptr);
    // There are four children in file order: the absolute-size box at index 0, then the three
    // colour layers at indexes 1 to 3.
    ASSERT_EQ(children->count(), 4u);
    auto* box = static_cast<CCNode*>(children->objectAtIndex(0));
    auto* percent = static_cast<CCNode*>(box->getChildren()->objectAtIndex(0));
    // x is 50% of the box's 320 wide, which gives 160. y is read back as 159 for 33.3% of 480.
    EXPECT_EQ(percent->getPosition().x, 160.0f);
    EXPECT_EQ(percent->getPosition().y, 159.0f);

    auto* coloured = static_cast<CCLayerColor*>(children->objectAtIndex(1));
    EXPECT_EQ(coloured->getColor().r, 255);
    EXPECT_EQ(coloured->getColor().g, 0);
    EXPECT_EQ(coloured->getColor().b, 16);
    EXPECT_EQ(coloured->getOpacity(), 200);
    // The three pairs are read from children 1 to 3 through i + 1. Each pair must come back
    // unchanged.
    const unsigned int blends[][2] = {{5, 100}, {0, 1}, {2, 771}};
    for (unsigned int i = 0; i < 3; ++i) {
        const ccBlendFunc blend = static_cast<CCLayerColor*>(children->objectAtIndex(i + 1))->getBlendFunc();
        EXPECT_EQ(blend.src, blends[i][0]);
        EXPECT_EQ(blend.dst, blends[i][1]);
    }
}

// The read is given "ExampleLayer" explicitly only so that the manager argument can follow. The
// root here is a plain CCNode.
TEST_F(SceneReaderTest, SequencesAndKeyframesReachTheTimelineManager) {
    CCBAnimationManager* manager = nullptr;
    CCNode* root = read(R"({
      "sequences": [
        {"id": 4, "name": "Intro", "duration": 1.5, "chainedId": 7,
         "callbacks": [{"time": 1.5, "selector": "introDone", "target": "Owner"}],
         "sounds": [{"time": 0.25, "file": "sounds/pop.wav", "pitch": 1, "pan": 0, "gain": 0.5}]},
        {"id": 7, "name": "Idle", "duration": 2, "chainedId": 7}],
      "root": {"class": "CCNode", "timelines": [{"sequenceId": 4, "tracks": [
          {"name": "rotation", "type": "Degrees", "keyframes": [
            {"time": 0, "easing": "EaseIn", "easingOption": 2, "value": 0},
            {"time": 1.5, "easing": "Linear", "value": 90}]}]}],
        "properties": [{"name": "rotation", "type": "Degrees", "value": 30}]}})",
                        "ExampleLayer", &manager);
    ASSERT_NE(root, nullptr) << log.joined();
    ASSERT_NE(manager, nullptr);
    // Both sequences arrive, looked up by their ids 4 and 7 rather than by position.
    ASSERT_EQ(manager->getSequences()->count(), 2u);
    CCBSequence* intro = manager->getSequence(4);
    ASSERT_NE(intro, nullptr);
    EXPECT_STREQ(intro->getName(), "Intro");
    EXPECT_EQ(intro->getDuration(), 1.5f);
    // Intro chains to Idle's id 7, and Idle chains to itself.
    EXPECT_EQ(intro->getChainedSequenceId(), 7);
    ASSERT_NE(intro->getCallbackChannel(), nullptr);
    EXPECT_EQ(intro->getCallbackChannel()->getKeyframes()->count(), 1u);
    ASSERT_NE(intro->getSoundChannel(), nullptr);
    auto* sound = static_cast<CCBKeyframe*>(intro->getSoundChannel()->getKeyframes()->objectAtIndex(0));
    EXPECT_EQ(sound->getTime(), 0.25f);
    CCBSequence* idle = manager->getSequence(7);
    ASSERT_NE(idle, nullptr);
    EXPECT_STREQ(idle->getName(), "Idle");
    // Idle has no callbacks, so the manager gives it no callback channel at all.
    EXPECT_EQ(idle->getCallbackChannel(), nullptr);

    // The root's plain rotation property of 30 is also animated by Intro's timeline. Its value
    // from the property list is kept as the base value, apart from the keyframes of 0 and 90.
    auto* base = dynamic_cast<CCBValue*>(manager->getBaseValue(root, "rotation"));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->getFloatValue(), 30.0f);
}

// The tool writes version 4 as asked. The reader returns null and logs the mismatch against its
// own version 5.
TEST_F(SceneReaderTest, VersionTheToolWasToldToWriteIsRefusedByTheReader) {
    EXPECT_EQ(read(R"({"version": 4, "root": {"class": "CCNode"}})"), nullptr);
    EXPECT_TRUE(log.contains("WARNING! Incompatible ccbi file version (file: 4 reader: 5)")) << log.joined();
}

// A value of each type that every loader can take without resources: empty names give null
// frames, textures and nested files, which the loaders ignore; callbacks name the owner.
std::string sampleValue(int type) {
    // Indexed by the numeric property type, so the order must match the type numbers the tool
    // accepts. There is no bounds check, so the type must be 0 to 27, one index for each of the 28
    // entries.
    static const char* const kSamples[] = {
        "[0, 0, 0]",                 // Position
        "[10, 10, 0]",               // Size
        "[0.5, 0.5]",                // Point
        "[0, 0]",                    // OtherPoint
        "[1, 1, 0]",                 // Scale
        "0",                         // Degrees
        "1",                         // Integer
        "1",                         // Float
        "[1, 0]",                    // FloatVariance
        "false",                     // Bool
        R"(["", ""])",               // SpriteFrame
        R"("")",                     // Texture
        "255",                       // Byte
        "[1, 2, 3]",                 // Color3
        "[1, 1, 1, 1, 0, 0, 0, 0]",  // Color4Variance
        "[false, false]",            // Flip
        "[1, 771]",                  // BlendFunc
        R"("")",                     // FontFile
        R"("a")",                    // Text
        R"("Helvetica")",            // FontName
        "0",                         // IntegerChoice
        R"(["onTap", "Owner"])",     // MenuCallback
        R"(["", ""])",               // Animation
        R"("")",                     // SceneFile
        R"("a")",                    // String
        R"(["onTap", "Owner", 1])",  // ControlCallback
        "[12, 0]",                   // ScaledFloat
        "[0, 0]",                    // FloatXY
    };
    // This returns a copy built from the static text.
    return kSamples[type];
}

// For example, ("CCSprite", "opacity", 12) gives {"root": {"class": "CCSprite", "properties":
// [{"name": "opacity", "type": 12, "value": 255}]}}. The type is written as its number, and the
// names are inserted without escaping.
std::string oneProperty(const std::string& className, const std::string& name, int type) {
    return R"({"root": {"class": ")" + className + R"(", "properties": [{"name": ")" + name + R"(", "type": )" +
           std::to_string(type) + R"(, "value": )" + sampleValue(type) + "}]}}";
}

// The owner is made with new and released at the end. It is passed to every read so that callback
// properties resolve to CallbackOwner's handlers. The final show() runs one frame to drain the
// nodes from all the reads.
TEST_F(SceneReaderTest, LintPropertyListAgreesWithTheEngineLoaders) {
    const LoaderPropertyTable table;
    CallbackOwner* owner = new CallbackOwner();
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::createWithDefaultLoaders();
    for (const std::string& className : LoaderPropertyTable::engineClasses()) {
        // Classes the lint lists without an engine loader are reported on stdout and skipped, not
        // failed.
        if (library->getNodeLoader(className.c_str()) == nullptr) {
            std::printf("no engine loader for %s yet: its names are not compared\n", className.c_str());
            continue;
        }
        // Every name the list says is handled reaches a handler without the unexpected message.
        for (const LoaderPropertyTable::Entry& entry : table.entries(className)) {
            // Each read must succeed, and it must not log the unexpected-property message for a
            // name the list says the class handles.
            log.clear();
            EXPECT_NE(read(oneProperty(className, entry.name, entry.type), "ExampleLayer", nullptr, owner), nullptr)
                << className << " " << entry.name << "\n"
                << log.joined();
            EXPECT_FALSE(log.contains("Unexpected property"))
                << className << " takes '" << entry.name << "' but logged:\n"
                << log.joined();
        }
        // A name the list does not hold is logged, unless its type makes it a custom property.
        for (int type = 0; type < 28; ++type) {
            const LoaderPropertyTable::Handling handling = table.handling(className, "notAProperty", type);
            log.clear();
            read(oneProperty(className, "notAProperty", type), "ExampleLayer", nullptr, owner);
            EXPECT_EQ(log.contains("Unexpected property: 'notAProperty'!"),
                      handling == LoaderPropertyTable::Handling::Unexpected)
                << className << " type " << type << "\n"
                << log.joined();
        }
    }
    owner->release();
    show();
}

TEST_F(SceneReaderTest, ReaderDropsExactlyThePropertiesLintReports) {
    // CCBTOOL_FIXTURES is joined directly to the file name, so it must end with a path separator.
    // The file is read whole, in binary mode.
    std::ifstream in(std::string(CCBTOOL_FIXTURES) + "every_type.json", std::ios::binary);
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SceneDocument document;
    std::string error;
    ASSERT_TRUE(SceneJson::parse(json, document, error)) << error;

    std::set<std::string> predicted;
    // The table is told that LevelLayer is a layer class, matching the read below, which registers
    // LevelLayer as an ExampleLayer.
    for (const LintFinding& f : SceneLint::check(document, LoaderPropertyTable({"LevelLayer"}))) {
        if (f.message.find("\"Unexpected property\"") != std::string::npos) {
            // The name is taken between the first two single quotes, so the first quote in such a
            // finding must open the property name. For example, a finding "Unexpected property"
            // 'foo' gives foo.
            const size_t open = f.message.find('\'');
            predicted.insert(f.message.substr(open + 1, f.message.find('\'', open + 1) - open - 1));
        }
    }
    // A non-empty prediction keeps the comparison from passing trivially when neither side finds
    // anything.
    ASSERT_FALSE(predicted.empty());

    CCNode* root = read(json, "LevelLayer");
    ASSERT_NE(root, nullptr) << log.joined();
    // One frame is shown so that any messages logged while the node runs are also collected.
    show(root);
    std::set<std::string> dropped;
    const std::string marker = "Unexpected property: '";
    for (const std::string& message : log.messages()) {
        const size_t at = message.find(marker);
        if (at != std::string::npos) {
            const size_t start = at + marker.size();
            // Sets collapse repeated names, so only which names were dropped is compared, not how
            // often or where.
            dropped.insert(message.substr(start, message.find('\'', start) - start));
        }
    }
    EXPECT_EQ(dropped, predicted) << log.joined();
}

}  // namespace
