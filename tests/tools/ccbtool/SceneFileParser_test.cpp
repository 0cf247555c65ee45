// Decoding files the way the reader walks them: codings the writer never chooses, property types
// without a coding, and files that end early or point outside their string cache.
#include "SceneFileParser.h"
#include "CCBPropertyTypes.h"
#include "SceneFileWriter.h"
#include "SceneJson.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using engine::extension::CCBPrimitiveWriter;

Bytes writtenFrom(const std::string& json) {
    SceneDocument document;
    std::string error;
    EXPECT_TRUE(SceneJson::parse(json, document, error)) << error;
    Bytes bytes;
    EXPECT_TRUE(SceneFileWriter::write(document, bytes, error)) << error;
    return bytes;
}

std::string readFixture(const char* name) {
    std::ifstream in(std::string(CCBTOOL_FIXTURES) + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The writer never codes 1.0 in full (1.0 takes the one-byte form 01), so a full-coded 1.0 exists
// only by patching. The test shows the reader decodes the four bytes after a 05 tag instead of
// expecting the writer's shortest coding.
TEST(SceneFileParser, ReadsAFullFourByteFloatEvenWhereAShorterCodingExists) {
    // 0.25 is written in full (05 00 00 80 3E); patched to 00 00 80 3F it must read as 1.0.
    Bytes bytes =
        writtenFrom(R"({"root": {"class": "CCNode", "properties": [{"name": "f", "type": "Float", "value": 0.25}]}})");
    // The property has a single float, so std::search should find its first match here. Index 4 is
    // the float's high byte (little-endian), so 3E becomes 3F, turning 0x3E800000 (0.25) into
    // 0x3F800000 (1.0).
    const Bytes quarter = {0x05, 0x00, 0x00, 0x80, 0x3E};
    auto at = std::search(bytes.begin(), bytes.end(), quarter.begin(), quarter.end());
    ASSERT_NE(at, bytes.end());
    at[4] = 0x3F;
    SceneDocument document;
    std::string error;
    ASSERT_TRUE(SceneFileParser::parse(bytes.data(), bytes.size(), document, error)) << error;
    // at(0) throws when the value list is empty, so gtest reports a dropped value as a failure
    // rather than an out-of-range read.
    EXPECT_EQ(document.root.properties.at(0).value.at(0).real, 1.0f);
}

TEST(SceneFileParser, FloatsJsonCannotShowSurviveADumpByName) {
    // Two full-coded floats patched to a NaN and an infinity: the dump names them, and the dump
    // written again gives the same bytes.
    Bytes bytes = writtenFrom(R"({"root": {"class": "CCNode", "properties": [
        {"name": "p", "type": "Point", "value": [0.25, -0.25]}]}})");
    const Bytes quarter = {0x05, 0x00, 0x00, 0x80, 0x3E};
    const Bytes minusQuarter = {0x05, 0x00, 0x00, 0x80, 0xBE};
    // Both searches run before any byte is patched, so the first patch cannot hide or fake the
    // second pattern.
    auto x = std::search(bytes.begin(), bytes.end(), quarter.begin(), quarter.end());
    auto y = std::search(bytes.begin(), bytes.end(), minusQuarter.begin(), minusQuarter.end());
    ASSERT_NE(x, bytes.end());
    ASSERT_NE(y, bytes.end());
    x[3] = 0xC0;  // 7FC00000: NaN
    x[4] = 0x7F;
    y[4] = 0xFF;  // FF800000: -infinity
    SceneDocument document;
    std::string error;
    ASSERT_TRUE(SceneFileParser::parse(bytes.data(), bytes.size(), document, error)) << error;
    const std::string json = SceneJson::format(document);
    // JSON has no literal for NaN or infinity, so the dump must spell them as strings for the
    // values to survive.
    EXPECT_NE(json.find(R"("value": ["NaN", "-Infinity"])"), std::string::npos) << json;

    SceneDocument back;
    ASSERT_TRUE(SceneJson::parse(json, back, error)) << error;
    EXPECT_EQ(back, document);
    Bytes again;
    ASSERT_TRUE(SceneFileWriter::write(back, again, error)) << error;
    // The patched bytes already held both values in the full 05 form, so equal bytes show the
    // writer codes NaN and -infinity in full when written again.
    EXPECT_EQ(again, bytes);
}

// Type 28 can only be given by number. The Integer after it reading -2 shows the parser consumed
// no value bytes for the uncoded property and stayed aligned.
TEST(SceneFileParser, PropertyTypeWithoutCodingHasNoValueAndTheWalkGoesOn) {
    const Bytes bytes = writtenFrom(R"({"root": {"class": "CCNode", "properties": [
        {"name": "mystery", "type": 28},
        {"name": "tag", "type": "Integer", "value": -2}]}})");
    SceneDocument document;
    std::string error;
    ASSERT_TRUE(SceneFileParser::parse(bytes.data(), bytes.size(), document, error)) << error;
    ASSERT_EQ(document.root.properties.size(), 2u);
    EXPECT_EQ(document.root.properties[0].type, 28);
    EXPECT_TRUE(document.root.properties[0].value.empty());
    EXPECT_EQ(document.root.properties[1].name, "tag");
    EXPECT_EQ(document.root.properties[1].value.at(0).integer, -2);
}

TEST(SceneFileParser, DecodesAnotherVersionWithTheSameLayout) {
    const Bytes bytes = writtenFrom(R"({"version": 4, "root": {"class": "CCNode"}})");
    ASSERT_GT(bytes.size(), 4u);
    // Index 4 is the first byte after the four-byte magic.
    EXPECT_EQ(bytes[4], 0x14);  // unsigned 4
    SceneDocument document;
    std::string error;
    ASSERT_TRUE(SceneFileParser::parse(bytes.data(), bytes.size(), document, error)) << error;
    EXPECT_EQ(document.version, 4);
    EXPECT_EQ(document.root.className, "CCNode");
}

// Every proper prefix, from 0 bytes up to one short of the file, must be refused with a message.
// The closing full parse proves the fixture itself is sound, so each refusal comes from the
// truncation.
TEST(SceneFileParser, RefusesEveryShortenedFileWithoutReadingPastIt) {
    SceneDocument full;
    std::string error;
    ASSERT_TRUE(SceneJson::parse(readFixture("every_type.json"), full, error)) << error;
    Bytes bytes;
    ASSERT_TRUE(SceneFileWriter::write(full, bytes, error)) << error;
    for (size_t size = 0; size < bytes.size(); ++size) {
        // A copy of exactly `size` bytes, so the sanitizer catches any read beyond them.
        const Bytes prefix(bytes.begin(), bytes.begin() + static_cast<long>(size));
        SceneDocument document;
        // Cleared on each pass so the non-empty check sees only this prefix's message.
        error.clear();
        EXPECT_FALSE(SceneFileParser::parse(prefix.data(), prefix.size(), document, error))
            << "accepted the first " << size << " bytes";
        EXPECT_FALSE(error.empty());
    }
    SceneDocument document;
    EXPECT_TRUE(SceneFileParser::parse(bytes.data(), bytes.size(), document, error)) << error;
    EXPECT_EQ(document, full);
}

TEST(SceneFileParser, NamesTheFault) {
    // The file is valid up to the class index, which names the second entry of a one-entry cache:
    // just past its end.
    CCBPrimitiveWriter outOfCache;
    outOfCache.writeMagic();
    outOfCache.writeUnsignedInt(5);
    outOfCache.writeBool(false);
    outOfCache.writeUnsignedInt(1);  // one text
    outOfCache.writeUTF8("CCNode");
    outOfCache.writeUnsignedInt(0);  // no sequences
    outOfCache.writeInt(-1);
    outOfCache.writeUnsignedInt(1);  // class name: index 1 of a cache of one

    // The last magic letter differs from "ibcc", and 0C is the version byte the writer puts down
    // for 5, so only the magic is at fault.
    const Bytes notAScene = {'i', 'b', 'c', 'd', 0x0C, 0x00};

    const struct {
        Bytes bytes;
        const char* error;
    } cases[] = {
        {outOfCache.bytes(), "string-cache index 1 of a cache of 1"},
        {notAScene, "does not start with \"ibcc\""},
    };
    for (const auto& c : cases) {
        SceneDocument document;
        std::string error;
        EXPECT_FALSE(SceneFileParser::parse(c.bytes.data(), c.bytes.size(), document, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// The byte stream ends after the last child count without ever closing a node. The error must
// still name the nesting, so the depth limit has to fire before the parser runs out of data.
TEST(SceneFileParser, StopsAtNodesNestedBeyondAnyRealTree) {
    // Each level: class 0, no member, no timelines, no properties, one child.
    CCBPrimitiveWriter deep;
    deep.writeMagic();
    deep.writeUnsignedInt(5);
    deep.writeBool(false);
    deep.writeUnsignedInt(1);
    deep.writeUTF8("CCNode");
    deep.writeUnsignedInt(0);
    deep.writeInt(-1);
    for (int i = 0; i < 100000; ++i) {
        // Six unsigned items per level: class, member, timelines, regular and extra property
        // counts, then a child count of 1 that opens the next level.
        for (uint32_t item : {0u, 0u, 0u, 0u, 0u, 1u}) {
            deep.writeUnsignedInt(item);
        }
    }
    SceneDocument document;
    std::string error;
    EXPECT_FALSE(SceneFileParser::parse(deep.bytes().data(), deep.bytes().size(), document, error));
    EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;
}

}  // namespace
