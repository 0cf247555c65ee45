// Lint findings on small documents: each case holds one thing the reader would refuse or drop,
// and a well-formed screen holds none.
#include "SceneLint.h"
#include "LoaderPropertyTable.h"
#include "SceneJson.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<LintFinding> lint(const std::string& json) {
    // A failed parse is only a non-fatal expectation, so lint still runs on whatever was filled
    // in. The table registers LevelLayer: the last test shows that without it, that root class has
    // no loader.
    SceneDocument document;
    std::string error;
    EXPECT_TRUE(SceneJson::parse(json, document, error)) << error;
    return SceneLint::check(document, LoaderPropertyTable({"LevelLayer"}));
}

// One "where: message" line per finding, used only to explain a failure.
std::string describe(const std::vector<LintFinding>& findings) {
    std::string out;
    for (const LintFinding& f : findings) {
        out += f.where + ": " + f.message + "\n";
    }
    return out;
}

// A game screen as the game writes them: its layer at the root, members and callbacks bound to
// it, custom properties it receives, a timeline whose animated properties all have base values.
const char* kCleanScreen = R"({
  "sequences": [{"id": 0, "name": "Default Timeline", "duration": 1, "chainedId": 0,
                 "callbacks": [{"time": 1, "selector": "onLoop", "target": "DocumentRoot"}]}],
  "autoPlaySequenceId": 0,
  "root": {"class": "LevelLayer",
    "properties": [{"name": "contentSize", "type": "Size", "value": [100, 100, "Percent"]},
                   {"name": "levelCount", "type": "Integer", "value": 120}],
    "children": [
      {"class": "CCSprite", "member": {"name": "m_star", "target": "DocumentRoot"},
       "timelines": [{"sequenceId": 0, "tracks": [
         {"name": "position", "type": "Position", "keyframes": [
           {"time": 0, "value": [0, 0]}, {"time": 1, "easing": "EaseIn", "easingOption": 2, "value": [10, 0]}]},
         {"name": "opacity", "type": "Byte", "keyframes": [{"time": 0, "value": 0}]}]}],
       "properties": [{"name": "position", "type": "Position", "value": [160, 240, "BottomLeft"]},
                      {"name": "opacity", "type": "Byte", "value": 255},
                      {"name": "displayFrame", "type": "SpriteFrame", "value": ["share/candy.plist", "1_0.png"]}]},
      {"class": "CCScale9Sprite", "properties": [{"name": "preferedSize", "type": "Size", "value": [80, 40, "Absolute"]},
                                                 {"name": "insetLeft", "type": "Float", "value": 10}]},
      {"class": "CCControlButton", "properties": [
         {"name": "ccControl", "type": "ControlCallback", "value": ["onButtonClicked", "Owner", 64]},
         {"name": "title|1", "type": "String", "value": "OK"}]},
      {"class": "CCMenu", "children": [{"class": "CCMenuItemImage", "properties": [
         {"name": "block", "type": "MenuCallback", "value": ["onMenuClicked", "DocumentRoot"]},
         {"name": "isEnabled", "type": "Bool", "value": true}]}]},
      {"class": "CCScrollView", "properties": [{"name": "scale", "type": "Float", "value": 1},
                                               {"name": "scale", "type": "Scale", "value": [1, 1, "Absolute"]}]},
      {"class": "CCBFile", "properties": [{"name": "ccbFile", "type": "SceneFile", "value": "Guide.ccbi"}],
       "extraProperties": [{"name": "anything", "type": "String", "value": "forwarded"}]}
    ]}
})";

// The clean screen gathers the bindings, custom properties, callbacks and animated properties that
// the list below breaks one at a time. It must give no finding at all.
TEST(SceneLint, WellFormedScreenHasNoFindings) {
    const std::vector<LintFinding> findings = lint(kCleanScreen);
    EXPECT_TRUE(findings.empty()) << describe(findings);
}

// A root of the given class with one child: the child JSON is the part under test.
std::string screen(const std::string& child, const char* rootClass = "LevelLayer",
                   const char* sequences = R"([{"id": 0, "name": "s", "duration": 1}])") {
    // By default the root is the registered LevelLayer and there is one sequence with id 0. So
    // timelines naming sequence 0 resolve, and only the child breaks anything. Cases about binding
    // to the document root pass CCLayer or CCNode as the root class instead.
    return std::string(R"({"sequences": )") + sequences + R"(, "root": {"class": ")" + rootClass +
           R"(", "children": [)" + child + "]}}";
}

// json is a std::string because most cases are built by screen(). `where` must match exactly,
// while `message` only has to appear inside the finding.
struct Case {
    std::string json;
    const char* where;
    const char* message;
};

TEST(SceneLint, ReportsWhatTheReaderRefusesOrDrops) {
    // Each document must yield exactly one finding, so every case breaks one thing on an otherwise
    // clean base. The first case shows a bare CCNode root with no sequences gives no finding of
    // its own. Positional cases point at the offending item: "time goes back" is reported on
    // keyframes[1], whose 0.5 follows 1, and the duplicate id on sequences[1], its second use.
    const Case cases[] = {
        {R"({"version": 4, "root": {"class": "CCNode"}})", "version", "accepts only version 5"},
        {screen(R"({"class": "CCFancyNode"})"), "root.children[0]", "class 'CCFancyNode' has no loader"},
        {screen(R"({"class": "CCSprite", "properties": [{"name": "fntFile", "type": "FontFile", "value": "a.fnt"}]})"),
         "root.children[0].properties[0]", "is unknown to CCSpriteLoader"},
        {screen(
             R"({"class": "CCLayerGradient", "properties": [{"name": "vector", "type": "FloatXY", "value": [0, 1]}]})"),
         "root.children[0].properties[0]", "is not the Point that CCLayerGradientLoader takes"},
        {screen(R"({"class": "CCSprite", "properties": [{"name": "score", "type": "Integer", "value": 3}]})"),
         "root.children[0].properties[0]", "becomes a custom property, which a CCSprite never receives"},
        {screen(
             R"({"class": "CCScale9Sprite", "properties": [{"name": "contentSize", "type": "Size", "value": [1, 1, 0]}]})"),
         "root.children[0].properties[0]", "accepted and ignored by CCScale9SpriteLoader"},
        {screen(R"({"class": "CCLayer", "properties": [{"name": "isMouseEnabled", "type": "Bool", "value": true}]})"),
         "root.children[0].properties[0]", "accepted and ignored by CCLayerLoader"},
        {screen(R"({"class": "CCNode", "properties": [{"name": "x", "type": 28}]})"), "root.children[0].properties[0]",
         "has type 28, which has no coding"},
        {screen(
             R"({"class": "CCNode", "properties": [{"name": "tag", "type": "Integer", "value": 1, "platform": 2}]})"),
         "root.children[0].properties[0]", "platform 2: it is read and never applied"},
        {screen(R"({"class": "CCNode", "properties": [{"name": "position", "type": "Position", "value": [1, 1, 9]}]})"),
         "root.children[0].properties[0]", "position type 9 is unknown: the point becomes (0, 0)"},
        {screen(R"({"class": "CCNode", "properties": [{"name": "contentSize", "type": "Size", "value": [1, 1, 6]}]})"),
         "root.children[0].properties[0]", "\"Unknown CCB type.\""},
        {screen(R"({"class": "CCNode", "member": {"name": "m_lost", "target": "None"}})"), "root.children[0].member",
         "member 'm_lost' has no binding target"},
        {screen(R"({"class": "CCNode", "member": {"name": "m_bg", "target": "DocumentRoot"}})", "CCLayer"),
         "root.children[0].member", "document root 'CCLayer', which is not a game layer"},
        {screen(R"({"class": "CCNode", "member": {"name": "m_x", "target": 3}})"), "root.children[0].member",
         "target type 3, which binds nothing"},
        {screen(R"({"class": "CCNode", "member": {"name": "", "target": "Owner"}})"), "root.children[0].member",
         "empty name"},
        {screen(
             R"({"class": "CCMenuItemImage", "properties": [{"name": "block", "type": "MenuCallback", "value": ["onTap", "None"]}]})"),
         "root.children[0].properties[0]", "callback 'block' has no target and is dropped"},
        {screen(
             R"({"class": "CCControlButton", "properties": [{"name": "ccControl", "type": "ControlCallback", "value": ["", "Owner", 64]}]})"),
         "root.children[0].properties[0]", "has an empty selector and is dropped"},
        {screen(
             R"({"class": "CCControlButton", "properties": [{"name": "ccControl", "type": "ControlCallback", "value": ["onTap", "DocumentRoot", 64]}]})",
             "CCNode"),
         "root.children[0].properties[0]", "callback 'onTap' is bound to the document root 'CCNode'"},
        {screen(
             R"({"class": "CCNode"})", "CCLayer",
             R"([{"id": 0, "name": "s", "duration": 1, "callbacks": [{"time": 1, "selector": "done", "target": "DocumentRoot"}]}])"),
         "sequences[0].callbacks[0]", "callback keyframe 'done' is bound to the document root"},
        {screen(
             R"({"class": "CCNode"})", "LevelLayer",
             R"([{"id": 0, "name": "s", "duration": 1, "callbacks": [{"time": 1, "selector": "", "target": "Owner"}]}])"),
         "sequences[0].callbacks[0]", "empty selector is skipped"},
        {screen(R"({"class": "CCNode", "timelines": [{"sequenceId": 3, "tracks": []}]})"),
         "root.children[0].timelines[0]", "timeline for sequence 3, which is not a sequence of this file"},
        {screen(R"({"class": "CCSprite", "timelines": [{"sequenceId": 0, "tracks": [
             {"name": "position", "type": "Position", "keyframes": [{"time": 0, "value": [1, 1]}]}]}]})"),
         "root.children[0].timelines[0].tracks[0]", "has no base value: the node has no property 'position'"},
        {screen(R"({"class": "CCSprite", "properties": [{"name": "skew", "type": "FloatXY", "value": [0, 0]}],
             "timelines": [{"sequenceId": 0, "tracks": [
             {"name": "skew", "type": "FloatXY", "keyframes": [{"time": 0, "value": [1, 1]}]}]}]})"),
         "root.children[0].timelines[0].tracks[0]", "its FloatXY property 'skew' records none"},
        {screen(R"({"class": "CCNode", "properties": [{"name": "contentSize", "type": "Size", "value": [1, 1, 0]}],
             "timelines": [{"sequenceId": 0, "tracks": [{"name": "contentSize", "type": "Size", "keyframes": [{"time": 0}]}]}]})"),
         "root.children[0].timelines[0].tracks[0]", "'contentSize' cannot be animated"},
        {screen(R"({"class": "CCNode", "properties": [{"name": "rotation", "type": "Degrees", "value": 0}],
             "timelines": [{"sequenceId": 0, "tracks": [{"name": "rotation", "type": "Byte", "keyframes": [{"time": 0, "value": 1}]}]}]})"),
         "root.children[0].timelines[0].tracks[0]", "is a Byte, but the timeline animates it as a Degrees"},
        {screen(R"({"class": "CCNode", "properties": [{"name": "rotation", "type": "Degrees", "value": 0}],
             "timelines": [{"sequenceId": 0, "tracks": [{"name": "rotation", "type": "Degrees", "keyframes": []}]}]})"),
         "root.children[0].timelines[0].tracks[0]", "has no keyframes"},
        {screen(R"({"class": "CCNode", "properties": [{"name": "rotation", "type": "Degrees", "value": 0}],
             "timelines": [{"sequenceId": 0, "tracks": [{"name": "rotation", "type": "Degrees", "keyframes": [
               {"time": 0, "easing": 20, "value": 1}]}]}]})"),
         "root.children[0].timelines[0].tracks[0].keyframes[0]", "easing type 20 is unknown"},
        {screen(R"({"class": "CCNode", "properties": [{"name": "rotation", "type": "Degrees", "value": 0}],
             "timelines": [{"sequenceId": 0, "tracks": [{"name": "rotation", "type": "Degrees", "keyframes": [
               {"time": 0, "easing": "Linear", "easingOption": 2, "value": 1}]}]}]})"),
         "root.children[0].timelines[0].tracks[0].keyframes[0]", "easing Linear carries no option"},
        {screen(R"({"class": "CCNode", "properties": [{"name": "rotation", "type": "Degrees", "value": 0}],
             "timelines": [{"sequenceId": 0, "tracks": [{"name": "rotation", "type": "Degrees", "keyframes": [
               {"time": 1, "value": 1}, {"time": 0.5, "value": 2}]}]}]})"),
         "root.children[0].timelines[0].tracks[0].keyframes[1]", "time goes back"},
        {R"({"sequences": [{"id": 0, "name": "s", "duration": 1}], "autoPlaySequenceId": 5, "root": {"class": "CCNode"}})",
         "autoPlaySequenceId", "auto-play sequence 5 is not a sequence of this file"},
        {R"({"sequences": [{"id": 0, "name": "s", "duration": 1, "chainedId": 9}], "root": {"class": "CCNode"}})",
         "sequences[0].chainedId", "chained sequence 9 is not a sequence of this file"},
        {R"({"sequences": [{"id": 0, "name": "a", "duration": 1}, {"id": 0, "name": "b", "duration": 1}], "root": {"class": "CCNode"}})",
         "sequences[1].id", "used twice"},
        {R"({"root": {"class": "CCNode", "controller": "Main"}})", "root.controller",
         "is not written: the document is not script-controlled"},
    };
    for (const Case& c : cases) {
        const std::vector<LintFinding> findings = lint(c.json);
        // ASSERT inside the loop ends the whole test at the first case with the wrong count, so
        // later cases go unchecked until that one passes.
        ASSERT_EQ(findings.size(), 1u) << c.json << "\n" << describe(findings);
        EXPECT_EQ(findings[0].where, c.where) << c.json;
        // Matching a substring leaves the rest of each message free to change.
        EXPECT_NE(findings[0].message.find(c.message), std::string::npos)
            << "got: " << findings[0].message << "\nwanted: " << c.message;
    }
}

TEST(SceneLint, ScriptControlledBindingsGoToNameListsAndAreNotReported) {
    // These are the bindings the list above reports on a non-script document: a member and a
    // control callback bound to a CCLayer root, and a sequence callback bound to the document
    // root. With scriptControlled set they must give nothing, and the controller names are no
    // longer reported as unwritten.
    const std::vector<LintFinding> findings = lint(R"({"scriptControlled": true,
      "sequences": [{"id": 0, "name": "s", "duration": 1,
                     "callbacks": [{"time": 1, "selector": "done", "target": "DocumentRoot"}]}],
      "root": {"class": "CCLayer", "controller": "Main", "children": [
        {"class": "CCNode", "controller": "", "member": {"name": "m", "target": "DocumentRoot"}},
        {"class": "CCControlButton", "controller": "", "properties": [
          {"name": "ccControl", "type": "ControlCallback", "value": ["onTap", "DocumentRoot", 64]}]}]}})");
    EXPECT_TRUE(findings.empty()) << describe(findings);
}

TEST(SceneLint, LayerClassesOnlyKnownWhenRegistered) {
    SceneDocument document;
    std::string error;
    ASSERT_TRUE(SceneJson::parse(kCleanScreen, document, error)) << error;
    // An empty table knows no custom layer, so the LevelLayer root of the otherwise clean screen
    // has no loader.
    const std::vector<LintFinding> findings = SceneLint::check(document, LoaderPropertyTable());
    // Without the registration the root has no loader, and nothing can bind to it.
    ASSERT_FALSE(findings.empty());
    // The sequence callback bound to the document root must be the first finding, so sequence
    // findings come before those from the node tree.
    EXPECT_EQ(findings[0].where, "sequences[0].callbacks[0]");
    // The root's own finding is searched for among all findings, because only its presence is
    // checked, not where it falls in the order.
    bool rootReported = false;
    for (const LintFinding& f : findings) {
        rootReported =
            rootReported || (f.where == "root" && f.message.find("'LevelLayer' has no loader") != std::string::npos);
    }
    EXPECT_TRUE(rootReported) << describe(findings);
}

}  // namespace
