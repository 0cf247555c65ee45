// JSON -> scene file -> JSON: the canonical fixture comes back character for character, every
// property type, keyframe type, easing and channel included; and the schema errors name their path.
#include "SceneJson.h"
#include "SceneFileParser.h"
#include "SceneFileWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

std::string readFixture(const char* name) {
    // The name is appended straight to CCBTOOL_FIXTURES, so that path must already end in a
    // separator. An unreadable file gives an empty string, not an error.
    std::ifstream in(std::string(CCBTOOL_FIXTURES) + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// JSON text through the writer and the parser back to JSON text; the file's bytes in `bytes`.
std::string throughFile(const std::string& json, Bytes& bytes) {
    // Every stage reports failure only as a non-fatal expectation, so the caller always gets
    // formatted text back and its own comparison shows what changed.
    SceneDocument document;
    std::string error;
    EXPECT_TRUE(SceneJson::parse(json, document, error)) << error;
    EXPECT_TRUE(SceneFileWriter::write(document, bytes, error)) << error;
    SceneDocument back;
    EXPECT_TRUE(SceneFileParser::parse(bytes.data(), bytes.size(), back, error)) << error;
    // Comparing documents before formatting tells a loss in the binary round trip apart from a
    // difference in how the text is formatted.
    EXPECT_EQ(back, document);
    return SceneJson::format(back);
}

TEST(SceneJson, CanonicalDescriptionSurvivesTheFileUnchanged) {
    const std::string fixture = readFixture("every_type.json");
    // An empty fixture would otherwise surface only as a confusing parse failure inside
    // throughFile.
    ASSERT_FALSE(fixture.empty());
    Bytes bytes;
    // The fixture must already be in the formatter's canonical layout, or this
    // character-for-character check fails even when no data is lost.
    EXPECT_EQ(throughFile(fixture, bytes), fixture);
    // And the dump written again gives the same bytes.
    Bytes again;
    // The lambda decodes the first file's bytes into a fresh document and formats it. throughFile
    // then writes that dump into `again`, so the equality below shows a dump writes back byte for
    // byte. The lambda ignores its parse result; throughFile's own checks catch a bad dump.
    throughFile(SceneJson::format([&] {
                    SceneDocument d;
                    std::string error;
                    SceneFileParser::parse(bytes.data(), bytes.size(), d, error);
                    return d;
                }()),
                again);
    EXPECT_EQ(again, bytes);
}

TEST(SceneJson, FixtureCoversEveryPropertyTypeAndEasing) {
    SceneDocument document;
    std::string error;
    ASSERT_TRUE(SceneJson::parse(readFixture("every_type.json"), document, error)) << error;
    // Property types 0 to 27 and easings 0 to 13 are the ones the fixture must cover. Type 28 has
    // no coding, as the parser and schema tests show.
    std::vector<bool> types(28), easings(14);
    // Depth-first walk with an explicit stack. The pointers stay valid because the document is
    // never changed during the walk.
    std::vector<const SceneNode*> pending = {&document.root};
    while (!pending.empty()) {
        const SceneNode* n = pending.back();
        pending.pop_back();
        for (const auto* list : {&n->properties, &n->extraProperties}) {
            for (const SceneProperty& p : *list) {
                // at() throws for a type of 28 or more, or for a negative type, which the cast
                // turns into a huge index. So the fixture holding such a type fails the test
                // instead of being skipped.
                types.at(static_cast<size_t>(p.type)) = true;
            }
        }
        for (const SceneTimeline& t : n->timelines) {
            for (const SceneTrack& track : t.tracks) {
                for (const SceneKeyframe& k : track.keyframes) {
                    // Unlike property types, easings outside 0 to 13 are skipped silently here.
                    if (k.easing >= 0 && k.easing < 14) {
                        easings[static_cast<size_t>(k.easing)] = true;
                    }
                }
            }
        }
        for (const SceneNode& child : n->children) {
            pending.push_back(&child);
        }
    }
    for (size_t i = 0; i < types.size(); ++i) {
        EXPECT_TRUE(types[i]) << "no property of type " << i;
    }
    for (size_t i = 0; i < easings.size(); ++i) {
        EXPECT_TRUE(easings[i]) << "no keyframe with easing " << i;
    }
}

TEST(SceneJson, ScriptControlledDocumentKeepsControllersAndBindings) {
    // This input exercises names that only a script-controlled document writes: controllers, a
    // member whose target 7 has no name and must stay numeric, and a property of type 31 on
    // platform 3.
    const std::string json = R"({
  "scriptControlled": true,
  "sequences": [
    {
      "id": 3,
      "name": "Intro",
      "duration": 0.75,
      "callbacks": [
        {"time": 0.75, "selector": "introDone", "target": "DocumentRoot"}
      ]
    }
  ],
  "autoPlaySequenceId": 3,
  "root": {
    "class": "CCLayer",
    "controller": "MainController",
    "children": [
      {"class": "CCSprite", "controller": "", "member": {"name": "logo", "target": "DocumentRoot"}},
      {"class": "CCNode", "controller": "", "member": {"name": "odd", "target": 7}, "properties": [{"name": "x", "type": 31, "platform": 3}]}
    ]
  }
}
)";
    SceneDocument document;
    std::string error;
    ASSERT_TRUE(SceneJson::parse(json, document, error)) << error;
    Bytes bytes;
    const std::string back = throughFile(json, bytes);
    // The expected text is the formatted parse, not the input, because the hand-written JSON is
    // not in canonical layout.
    EXPECT_EQ(back, SceneJson::format(document));
    EXPECT_NE(back.find("\"controller\": \"MainController\""), std::string::npos) << back;
    EXPECT_NE(back.find("\"member\": {\"name\": \"odd\", \"target\": 7}"), std::string::npos) << back;
}

// The first document leaves the header out and uses names. The second spells every default and
// gives each name as the number this test equates it with: Owner as 2, Position as 0, Percent as
// 4. They must decode to equal documents.
TEST(SceneJson, AcceptsNumbersForEnumsAndFillsDefaults) {
    SceneDocument byName, byNumber;
    std::string error;
    ASSERT_TRUE(SceneJson::parse(R"({"root": {"class": "CCNode",
        "member": {"name": "m", "target": "Owner"},
        "properties": [{"name": "position", "type": "Position", "value": [1, 2, "Percent"]}]}})",
                                 byName, error))
        << error;
    ASSERT_TRUE(SceneJson::parse(R"({"version": 5, "scriptControlled": false, "autoPlaySequenceId": -1,
        "root": {"class": "CCNode", "member": {"name": "m", "target": 2},
        "properties": [{"name": "position", "type": 0, "value": [1.0, 2.0, 4], "platform": 0}]}})",
                                 byNumber, error))
        << error;
    EXPECT_EQ(byName, byNumber);
}

TEST(SceneJson, SchemaErrorsNameTheirPath) {
    // Each error is matched as a substring. The cases cover broken JSON (reported by line),
    // missing and misspelled keys, wrong kinds, and range limits: 256 for a Byte, 2147483648 (one
    // past the largest 32-bit signed int) for an Integer, and 1e39, above the largest float.
    const struct {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"root": )", "line 1"},
        {R"({"sequences": []})", "root: is missing"},
        {R"({"root": {"class": "CCNode", "propertise": []}})", "root: has an unknown key \"propertise\""},
        {R"({"root": {"properties": []}})", "root.class: is missing"},
        {R"({"root": {"class": "CCNode", "children": [3]}})", "root.children[0]: must be an object"},
        {R"({"root": {"class": "CCNode", "properties": [{"name": "position", "type": "Position", "value": [1, 2]}]}})",
         "root.properties[0].value: must be an array of 3 items for a Position"},
        {R"({"root": {"class": "CCNode", "properties": [{"name": "c", "type": "Colour3", "value": [1, 2, 3]}]}})",
         "root.properties[0].type: \"Colour3\" is not a property type"},
        {R"({"root": {"class": "CCNode", "properties": [{"name": "p", "type": "Position", "value": [1, 2, "Middle"]}]}})",
         "root.properties[0].value[2]: \"Middle\" is not a position type"},
        {R"({"root": {"class": "CCNode", "properties": [{"name": "o", "type": "Byte", "value": 256}]}})",
         "root.properties[0].value: 256 is out of range 0 to 255"},
        {R"({"root": {"class": "CCNode", "properties": [{"name": "v", "type": "Bool", "value": 1}]}})",
         "root.properties[0].value: must be true or false"},
        {R"({"root": {"class": "CCNode", "properties": [{"name": "t", "type": "Integer", "value": 2147483648}]}})",
         "root.properties[0].value: 2147483648 is out of range"},
        {R"({"root": {"class": "CCNode", "properties": [{"name": "f", "type": "Float", "value": 1e39}]}})",
         "root.properties[0].value: does not fit a float"},
        {R"({"root": {"class": "CCNode", "properties": [{"name": "t", "type": "Text", "value": 5}]}})",
         "root.properties[0].value: must be a string"},
        {R"({"root": {"class": "CCNode", "properties": [{"name": "u", "type": 28, "value": 1}]}})",
         "root.properties[0].value: is given, but type 28 has no coding"},
        {R"({"root": {"class": "CCNode", "member": {"name": "m"}}})", "root.member.target: is missing"},
        {R"({"root": {"class": "CCNode", "timelines": [{"sequenceId": 0, "tracks": [
             {"name": "position", "type": "Position", "keyframes": [{"time": 0}]}]}]}})",
         "root.timelines[0].tracks[0].keyframes[0].value: is missing"},
        {R"({"root": {"class": "CCNode", "timelines": [{"sequenceId": 0, "tracks": [
             {"name": "contentSize", "type": "Size", "keyframes": [{"time": 0, "value": [1, 2]}]}]}]}})",
         "root.timelines[0].tracks[0].keyframes[0].value: is given, but a Size keyframe carries no value"},
        {R"({"root": {"class": "CCNode", "timelines": [{"sequenceId": 0, "tracks": [
             {"name": "rotation", "type": "Degrees", "keyframes": [{"time": 0, "easing": "Wobble", "value": 1}]}]}]}})",
         "root.timelines[0].tracks[0].keyframes[0].easing: \"Wobble\" is not an easing type"},
        {R"({"sequences": [{"id": 0, "name": "s"}], "root": {"class": "CCNode"}})",
         "sequences[0].duration: is missing"},
    };
    for (const auto& c : cases) {
        // A fresh document per case, so a partial fill left by an earlier failed parse cannot
        // affect the next one.
        SceneDocument document;
        std::string error;
        EXPECT_FALSE(SceneJson::parse(c.json, document, error)) << c.json;
        EXPECT_NE(error.find(c.error), std::string::npos) << "got: " << error << "\nwanted: " << c.error;
    }
}

TEST(SceneJson, FloatsComeOutAsTheirShortestDecimals) {
    SceneDocument document;
    std::string error;
    // 0.1 and 33.3 are not exact floats, so only a shortest round-tripping decimal prints them as
    // typed. 16777216 (2 to the 24th) keeps a ".0", and -0.0 keeps its sign. The largest finite
    // float and the smallest normal float are checked only by round trip.
    ASSERT_TRUE(SceneJson::parse(R"({"root": {"class": "CCNode", "properties": [
        {"name": "p", "type": "Point", "value": [0.1, 33.3]},
        {"name": "q", "type": "Point", "value": [16777216, -0.0]},
        {"name": "r", "type": "Point", "value": [3.4028235e38, 1.17549435e-38]}]}})",
                                 document, error))
        << error;
    const std::string text = SceneJson::format(document);
    EXPECT_NE(text.find("[0.1, 33.3]"), std::string::npos) << text;
    EXPECT_NE(text.find("[16777216.0, -0.0]"), std::string::npos) << text;
    // Whatever the digits, they must give back the same floats.
    SceneDocument back;
    ASSERT_TRUE(SceneJson::parse(text, back, error)) << error;
    EXPECT_EQ(back, document);
}

}  // namespace
