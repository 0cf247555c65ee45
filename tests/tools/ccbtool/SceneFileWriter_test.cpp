// The bytes the writer puts down for each primitive item, checked against hand-coded examples
// and read back through the parser; and the values it refuses to code.
#include "SceneFileWriter.h"
#include "SceneFileParser.h"
#include "SceneJson.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

SceneDocument documentFrom(const std::string& json) {
    SceneDocument document;
    std::string error;
    EXPECT_TRUE(SceneJson::parse(json, document, error)) << error;
    return document;
}

Bytes written(const SceneDocument& document) {
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(SceneFileWriter::write(document, bytes, error)) << error;
    return bytes;
}

SceneDocument parsed(const Bytes& bytes) {
    SceneDocument document;
    std::string error;
    EXPECT_TRUE(SceneFileParser::parse(bytes.data(), bytes.size(), document, error)) << error;
    return document;
}

// A lone CCNode holding one property; its file ends with the platform byte, the value's bytes
// and the child count 0 (01).
std::string nodeWith(const std::string& property) {
    return R"({"root": {"class": "CCNode", "properties": [)" + property + "]}}";
}

bool endsWith(const Bytes& bytes, const Bytes& tail) {
    return bytes.size() >= tail.size() && std::equal(tail.begin(), tail.end(), bytes.end() - tail.size());
}

std::string hex(const Bytes& bytes) {
    std::string out;
    char text[4];
    for (unsigned char b : bytes) {
        std::snprintf(text, sizeof text, "%02X ", b);
        out += text;
    }
    return out;
}

TEST(SceneFileWriter, SmallestFileIsHeaderCacheAndOneEmptyNode) {
    const Bytes expected = {
        0x69, 0x62, 0x63, 0x63,                      // "ibcc"
        0x0C,                                        // version: unsigned 5
        0x00,                                        // not script-controlled
        0x02,                                        // one cached string
        0x00, 0x06, 'C',  'C',  'N', 'o', 'd', 'e',  // "CCNode"
        0x01,                                        // no sequences
        0x02,                                        // auto-play: signed -1
        0x01, 0x01, 0x01,                            // class 0, no member, no timelines
        0x01, 0x01,                                  // no regular, no extra properties
        0x01,                                        // no children
    };
    EXPECT_EQ(hex(written(documentFrom(R"({"root": {"class": "CCNode"}})"))), hex(expected));
}

struct ItemCase {
    const char* property;  // JSON of the one property
    Bytes value;           // its value's bytes
};

class ItemEncoding : public ::testing::TestWithParam<ItemCase> {};

TEST_P(ItemEncoding, WritesTheCodedBytesAndReadsThemBack) {
    const ItemCase& c = GetParam();
    const SceneDocument document = documentFrom(nodeWith(c.property));
    const Bytes bytes = written(document);
    Bytes tail = {0x00};  // platform
    tail.insert(tail.end(), c.value.begin(), c.value.end());
    tail.push_back(0x01);  // no children
    EXPECT_TRUE(endsWith(bytes, tail)) << "file: " << hex(bytes) << "\nexpected tail: " << hex(tail);
    EXPECT_EQ(parsed(bytes), document);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ItemEncoding,
    ::testing::Values(
        // Signed Integers.
        ItemCase{R"({"name": "tag", "type": "Integer", "value": 0})", {0x01}},
        ItemCase{R"({"name": "tag", "type": "Integer", "value": 1})", {0x06}},
        ItemCase{R"({"name": "tag", "type": "Integer", "value": -1})", {0x02}},
        ItemCase{R"({"name": "tag", "type": "Integer", "value": 2})", {0x14}},
        ItemCase{R"({"name": "tag", "type": "Integer", "value": -2})", {0x04}},
        // Unsigned Integers, as the source factor of a blend pair whose destination is 0 (01).
        ItemCase{R"({"name": "blendFunc", "type": "BlendFunc", "value": [0, 0]})", {0x01, 0x01}},
        ItemCase{R"({"name": "blendFunc", "type": "BlendFunc", "value": [1, 0]})", {0x02, 0x01}},
        ItemCase{R"({"name": "blendFunc", "type": "BlendFunc", "value": [2, 0]})", {0x06, 0x01}},
        ItemCase{R"({"name": "blendFunc", "type": "BlendFunc", "value": [5, 0]})", {0x0C, 0x01}},
        ItemCase{R"({"name": "blendFunc", "type": "BlendFunc", "value": [100, 0]})", {0xC0, 0x14, 0x01}},
        // Floats: the four one-byte values, whole numbers as a signed Integer, the rest in full.
        ItemCase{R"({"name": "f", "type": "Float", "value": 0})", {0x00}},
        ItemCase{R"({"name": "f", "type": "Float", "value": 1})", {0x01}},
        ItemCase{R"({"name": "f", "type": "Float", "value": -1})", {0x02}},
        ItemCase{R"({"name": "f", "type": "Float", "value": 0.5})", {0x03}},
        ItemCase{R"({"name": "f", "type": "Float", "value": 2})", {0x04, 0x14}},
        ItemCase{R"({"name": "f", "type": "Float", "value": -2})", {0x04, 0x04}},
        ItemCase{R"({"name": "f", "type": "Float", "value": 0.25})", {0x05, 0x00, 0x00, 0x80, 0x3E}},
        ItemCase{R"({"name": "f", "type": "Float", "value": -0.0})", {0x05, 0x00, 0x00, 0x00, 0x80}},
        // Bools and Bytes.
        ItemCase{R"({"name": "visible", "type": "Bool", "value": true})", {0x01}},
        ItemCase{R"({"name": "visible", "type": "Bool", "value": false})", {0x00}},
        ItemCase{R"({"name": "opacity", "type": "Byte", "value": 200})", {0xC8}},
        ItemCase{R"({"name": "color", "type": "Color3", "value": [255, 0, 16]})", {0xFF, 0x00, 0x10}},
        // A Position: two Floats and its type as an unsigned Integer (TopLeft = 1).
        ItemCase{R"({"name": "position", "type": "Position", "value": [10, 0.5, "TopLeft"]})",
                 {0x04, 0x50, 0x01, 0x03, 0x02}}));

TEST(SceneFileWriter, CachesEachTextOnceInOrderOfFirstUse) {
    const Bytes bytes = written(documentFrom(R"({"root": {"class": "CCNode", "properties": [
        {"name": "a", "type": "String", "value": "x"},
        {"name": "b", "type": "String", "value": "a"},
        {"name": "c", "type": "String", "value": "x"}]}})"));
    // Cache: CCNode, a, x, b, c.
    const Bytes cache = {0x0C, 0x00, 0x06, 'C', 'C',  'N',  'o', 'd',  'e',  0x00, 0x01,
                         'a',  0x00, 0x01, 'x', 0x00, 0x01, 'b', 0x00, 0x01, 'c'};
    ASSERT_GT(bytes.size(), 6 + cache.size());
    EXPECT_EQ(hex(Bytes(bytes.begin() + 6, bytes.begin() + 6 + static_cast<long>(cache.size()))), hex(cache));
}

TEST(SceneFileWriter, TextIsCutAtItsZeroByteWhenReadAndTheNextItemStillFollows) {
    // A String of length 3 holding 41 00 42 reads as "A", and the read goes on after all three.
    const Bytes bytes = written(documentFrom(nodeWith(
        R"({"name": "string", "type": "Text", "value": "A\u0000B"},
           {"name": "tag", "type": "Integer", "value": 2})")));
    const Bytes coded = {0x00, 0x03, 0x41, 0x00, 0x42};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), coded.begin(), coded.end()), bytes.end());
    const SceneDocument back = parsed(bytes);
    ASSERT_EQ(back.root.properties.size(), 2u);
    EXPECT_EQ(back.root.properties[0].value[0].text, "A");
    EXPECT_EQ(back.root.properties[1].value[0].integer, 2);
}

TEST(SceneFileWriter, EasingOptionIsWrittenOnlyForTheEasingsThatCarryOne) {
    // Linear: time, easing, value. EaseInOut (4): time, easing, option, value.
    const auto keyframeBytes = [](const char* keyframe) {
        const Bytes bytes = written(documentFrom(std::string(R"({
            "sequences": [{"id": 0, "name": "s", "duration": 1}],
            "root": {"class": "CCNode", "timelines": [{"sequenceId": 0, "tracks": [
                {"name": "rotation", "type": "Degrees", "keyframes": [)") +
                                                 keyframe + R"(]}]}]}})"));
        return hex(bytes);
    };
    // The keyframe count 1 (02), time 1 (01), the easing as an unsigned Integer, the option 2
    // (04 14) where there is one, and the value 3 (04 1C).
    EXPECT_NE(keyframeBytes(R"({"time": 1, "easing": "Linear", "value": 3})").find("02 01 02 04 1C "),
              std::string::npos);
    EXPECT_NE(keyframeBytes(R"({"time": 1, "easing": "EaseInOut", "easingOption": 2, "value": 3})")
                  .find("02 01 14 04 14 04 1C "),
              std::string::npos);
}

TEST(SceneFileWriter, RefusesValuesThatDoNotFitTheirCoding) {
    SceneDocument longName;
    longName.root.className = std::string(65536, 'n');

    SceneDocument shortValue;
    shortValue.root.className = "CCNode";
    SceneProperty position;
    position.name = "position";
    position.type = 0;
    position.value.resize(2);  // a Position codes three items
    shortValue.root.properties.push_back(position);

    SceneDocument valueOnUncodedType;
    valueOnUncodedType.root.className = "CCNode";
    SceneProperty unknown;
    unknown.name = "u";
    unknown.type = 28;
    unknown.value.resize(1);
    valueOnUncodedType.root.properties.push_back(unknown);

    SceneDocument bigByte;
    bigByte.root.className = "CCNode";
    SceneProperty opacity;
    opacity.name = "opacity";
    opacity.type = 12;
    opacity.value.resize(1);
    opacity.value[0].integer = 256;
    bigByte.root.children.push_back(bigByte.root);
    bigByte.root.children[0].properties.push_back(opacity);

    const struct {
        const SceneDocument* document;
        const char* error;
    } cases[] = {
        {&longName, "root.class: a text of 65536 bytes"},
        {&shortValue, "root.properties[0].value: holds 2 items where its type codes 3"},
        {&valueOnUncodedType, "root.properties[0].value: type 28 has no value coding"},
        {&bigByte, "root.children[0].properties[0].value[0]: 256 does not fit a Byte"},
    };
    for (const auto& c : cases) {
        Bytes bytes;
        std::string error;
        EXPECT_FALSE(SceneFileWriter::write(*c.document, bytes, error)) << c.error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_TRUE(bytes.empty());
    }
}

}  // namespace
