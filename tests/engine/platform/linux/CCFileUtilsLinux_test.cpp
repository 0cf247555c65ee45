// Property lists read into the engine's containers and written back from them.
#include "CCFileUtilsLinux.h"

#include <gtest/gtest.h>

#include <string>

#include "CCArray.h"
#include "CCBool.h"
#include "CCDictionary.h"
#include "CCInteger.h"
#include "CCString.h"
#include "EngineTest.h"
#include "HostFiles.h"
#include "LogCapture.h"
#include "TestFiles.h"

using engine::CCArray;
using engine::CCDictionary;
using engine::CCFileUtils;
using engine::CCString;

namespace {

// A sprite-sheet property list with every element kind the reader meets: nested dictionaries and
// arrays, integers, reals, both booleans, strings with entities, an empty string, and two element
// kinds (data and date) that the tests expect to be dropped from what is read.
const char* kSpriteSheet = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//X//DTD PLIST 1.0//EN" "PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>frames</key>
    <dict>
        <key>candy_red.png</key>
        <dict>
            <key>frame</key>
            <string>{{2,2},{76,76}}</string>
            <key>rotated</key>
            <false/>
            <key>offsets</key>
            <array>
                <integer>-3</integer>
                <real>0.5</real>
                <true/>
                <string> spaced &amp; escaped </string>
                <data>AAEC</data>
                <array><string>inner</string></array>
                <dict><key>k</key><string>v</string></dict>
            </array>
        </dict>
    </dict>
    <key>metadata</key>
    <dict>
        <key>format</key>
        <integer>2</integer>
        <key>scale</key>
        <real>2.0</real>
        <key>tenth</key>
        <real>0.1</real>
        <key>ten</key>
        <real>10</real>
        <key>count</key>
        <real>250.0</real>
        <key>big</key>
        <real>1e20</real>
        <key>created</key>
        <date>2024-01-01T00:00:00Z</date>
        <key>textureFileName</key>
        <string>candies.png</string>
        <key>empty</key>
        <string/>
    </dict>
</dict>
</plist>
)";

// Returns the value under the key when it is a CCString, and otherwise a marker that matches no
// expected text, so a missing key or a container fails the comparison with a readable message
// rather than a null dereference.
std::string text(CCDictionary* dict, const char* key) {
    auto* value = dynamic_cast<CCString*>(dict->objectForKey(key));
    return value ? value->getCString() : "<not a string>";
}

// The same check for an array slot; only indexes the test has already bounded with a count
// assertion are passed in.
std::string text(CCArray* array, unsigned int index) {
    auto* value = dynamic_cast<CCString*>(array->objectAtIndex(index));
    return value ? value->getCString() : "<not a string>";
}

// Gives each test an empty temporary bundle folder and a newly created shared file-utils instance.
class CCFileUtilsLinuxTest : public engine::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The bundle folder is set before the purge and re-creation, so the instance made next is
        // created after the folder already points at the temporary directory.
        engine::host::setBundleDirectory(bundle_.path());
        CCFileUtils::purgeFileUtils();
        utils_ = CCFileUtils::sharedFileUtils();
    }
    void TearDown() override {
        // Purging before clearing the bundle folder leaves no shared instance behind that was made
        // for this test's temporary directory.
        CCFileUtils::purgeFileUtils();
        engine::host::setBundleDirectory("");
        EngineTest::TearDown();
    }

    // Its path is joined directly with relative names such as "big.plist", so it ends in a
    // separator.
    engine::test::TemporaryDirectory bundle_;
    CCFileUtils* utils_ = nullptr;
};

}  // namespace

TEST_F(CCFileUtilsLinuxTest, TheSharedInstanceIsTheLinuxOne) {
    // The shared accessor hands out the Linux subclass, and a second call returns the same object.
    EXPECT_NE(dynamic_cast<engine::CCFileUtilsLinux*>(utils_), nullptr);
    EXPECT_EQ(CCFileUtils::sharedFileUtils(), utils_);
    // The hash of the mangled class name, upper-cased characters xor-ed in with the FNV prime.
    EXPECT_EQ(utils_->getClassTypeInfo(), engine::detail::typeNameHash("N6engine11CCFileUtilsE"));
    EXPECT_NE(utils_->getClassTypeInfo(), 0);
}

TEST_F(CCFileUtilsLinuxTest, APropertyListReadsIntoContainersWithNumbersAsText) {
    ASSERT_TRUE(engine::test::writeTextFile(bundle_.path() + "sheets/candies.plist", kSpriteSheet));
    CCDictionary* root = utils_->createCCDictionaryWithContentsOfFile("sheets/candies.plist");
    ASSERT_NE(root, nullptr);
    // The create-named reader hands the caller one reference, released when the test is done with
    // it.
    EXPECT_EQ(root->retainCount(), 1u);

    auto* frames = dynamic_cast<CCDictionary*>(root->objectForKey("frames"));
    ASSERT_NE(frames, nullptr);
    auto* candy = dynamic_cast<CCDictionary*>(frames->objectForKey("candy_red.png"));
    ASSERT_NE(candy, nullptr);
    EXPECT_EQ(text(candy, "frame"), "{{2,2},{76,76}}");
    // A false element reads as the text "0" and a true one as "1", as the offsets array shows.
    EXPECT_EQ(text(candy, "rotated"), "0");

    auto* offsets = dynamic_cast<CCArray*>(candy->objectForKey("offsets"));
    ASSERT_NE(offsets, nullptr);
    ASSERT_EQ(offsets->count(), 6u);  // the data element is left out
    EXPECT_EQ(text(offsets, 0), "-3");
    EXPECT_EQ(text(offsets, 1), "0.5");
    EXPECT_EQ(text(offsets, 2), "1");
    EXPECT_EQ(text(offsets, 3), " spaced & escaped ");
    // Index 4, not 5, because the data element before it was dropped and everything after shifted
    // down by one.
    auto* inner = dynamic_cast<CCArray*>(offsets->objectAtIndex(4));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(text(inner, 0), "inner");
    auto* nested = dynamic_cast<CCDictionary*>(offsets->objectAtIndex(5));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(text(nested, "k"), "v");

    auto* metadata = dynamic_cast<CCDictionary*>(root->objectForKey("metadata"));
    ASSERT_NE(metadata, nullptr);
    EXPECT_EQ(text(metadata, "format"), "2");
    // The real 2.0 comes back as "2", with no trailing ".0".
    EXPECT_EQ(text(metadata, "scale"), "2");
    EXPECT_EQ(text(metadata, "tenth"), "0.1");
    // Whole numbers read as plain digits, so intValue sees the whole value.
    EXPECT_EQ(text(metadata, "ten"), "10");
    EXPECT_EQ(text(metadata, "count"), "250");
    // At this magnitude the text is in exponent form, not plain digits.
    EXPECT_EQ(text(metadata, "big"), "1e+20");
    // The date element is dropped, so its key is absent rather than mapped to text.
    EXPECT_EQ(metadata->objectForKey("created"), nullptr);
    EXPECT_EQ(text(metadata, "empty"), "");
    // Keys keep the file's order.
    CCArray* keys = metadata->allKeys();
    // Nine keys in the file minus the dropped "created" gives 8, from "format" first to "empty"
    // last.
    ASSERT_EQ(keys->count(), 8u);
    EXPECT_EQ(text(keys, 0), "format");
    EXPECT_EQ(text(keys, 7), "empty");
    root->release();

    // The dictionary factory of the containers reads through the same path.
    CCDictionary* viaFactory = CCDictionary::createWithContentsOfFile("sheets/candies.plist");
    ASSERT_NE(viaFactory, nullptr);
    // The two top-level keys are "frames" and "metadata".
    EXPECT_EQ(viaFactory->count(), 2u);
}

// A property list's integers are 64-bit: text beyond that is held to the range (and logged), never
// wrapped into "18446744073709551615" or some other number.
TEST_F(CCFileUtilsLinuxTest, IntegersBeyondSixtyFourBitsAreHeldToTheRange) {
    // Started before the read, so the out-of-range warning is captured.
    engine::test::LogCapture log;
    ASSERT_TRUE(engine::test::writeTextFile(bundle_.path() + "big.plist",
                                            "<plist><array><integer>99999999999999999999999</integer>"
                                            "<integer>18446744073709551615</integer>"
                                            "<integer>-99999999999999999999</integer>"
                                            "<integer>9223372036854775807</integer></array></plist>"));
    CCArray* values = utils_->createCCArrayWithContentsOfFile("big.plist");
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->count(), 4u);
    // 99999999999999999999999 clamps to the largest 64-bit value; so does 18446744073709551615,
    // which fits unsigned but not signed; -99999999999999999999 clamps to the smallest;
    // 9223372036854775807 is exactly the largest value and is kept as written.
    EXPECT_EQ(text(values, 0), "9223372036854775807");
    EXPECT_EQ(text(values, 1), "9223372036854775807");
    EXPECT_EQ(text(values, 2), "-9223372036854775808");
    EXPECT_EQ(text(values, 3), "9223372036854775807");
    EXPECT_TRUE(log.contains("'99999999999999999999999' is out of the 64-bit range")) << log.joined();
    values->release();
}

// A missing file, truncated XML and a root of the wrong kind all give a null dictionary, while the
// array reader returns an empty array for the first two instead of null.
TEST_F(CCFileUtilsLinuxTest, UnreadableListsGiveNullDictionariesAndEmptyArrays) {
    ASSERT_TRUE(engine::test::writeTextFile(bundle_.path() + "broken.plist", "<plist><dict><key>a</key>"));
    ASSERT_TRUE(engine::test::writeTextFile(bundle_.path() + "array.plist",
                                            "<plist><array><string>a</string><integer>7</integer></array></plist>"));
    engine::test::LogCapture log;
    EXPECT_EQ(utils_->createCCDictionaryWithContentsOfFile("missing.plist"), nullptr);
    EXPECT_EQ(utils_->createCCDictionaryWithContentsOfFile("broken.plist"), nullptr);
    EXPECT_TRUE(log.contains("broken.plist")) << log.joined();
    // The file parses, but its root is an array, so the dictionary reader refuses it and logs why.
    EXPECT_EQ(utils_->createCCDictionaryWithContentsOfFile("array.plist"), nullptr);
    EXPECT_TRUE(log.contains("not a dictionary")) << log.joined();

    for (const char* name : {"missing.plist", "broken.plist"}) {
        CCArray* array = utils_->createCCArrayWithContentsOfFile(name);
        ASSERT_NE(array, nullptr) << name;
        EXPECT_EQ(array->count(), 0u) << name;
        array->release();
    }
    CCArray* array = utils_->createCCArrayWithContentsOfFile("array.plist");
    // The same file read as an array gives both elements, with the integer 7 as the text "7".
    ASSERT_EQ(array->count(), 2u);
    EXPECT_EQ(text(array, 1), "7");
    array->release();
}

TEST_F(CCFileUtilsLinuxTest, ContainersWrittenOutReadBackTheSame) {
    engine::test::IsolatedUserFolders folders;
    CCDictionary* dict = CCDictionary::create();
    dict->setObject(CCString::create("3"), "life");
    dict->setObject(CCString::create("<tag> & \"quote\""), "escaped");
    CCArray* list = CCArray::create();
    list->addObject(CCString::create("one"));
    // Only strings, arrays and dictionaries are written, so integers and booleans are dropped from
    // the output.
    list->addObject(engine::CCInteger::create(2));  // left out
    CCDictionary* inner = CCDictionary::create();
    inner->setObject(CCString::create("v"), "k");
    list->addObject(inner);
    dict->setObject(list, "list");
    dict->setObject(engine::CCInteger::create(5), "count");  // left out
    dict->setObject(engine::CCBool::create(true), "flag");   // left out

    const std::string path = utils_->getWritablePath() + "saved/state.plist";
    EXPECT_TRUE(utils_->writeToFile(dict, path));

    CCDictionary* back = utils_->createCCDictionaryWithContentsOfFile(path);
    ASSERT_NE(back, nullptr);
    // Three keys come back, "life", "escaped" and "list", because "count" and "flag" were dropped.
    EXPECT_EQ(back->count(), 3u);
    EXPECT_EQ(text(back, "life"), "3");
    // The angle brackets, ampersand and quotes survive both the write and the read.
    EXPECT_EQ(text(back, "escaped"), "<tag> & \"quote\"");
    EXPECT_EQ(back->objectForKey("count"), nullptr);
    EXPECT_EQ(back->objectForKey("flag"), nullptr);
    auto* backList = dynamic_cast<CCArray*>(back->objectForKey("list"));
    ASSERT_NE(backList, nullptr);
    // The dropped CCInteger moves the inner dictionary from index 2 to index 1.
    ASSERT_EQ(backList->count(), 2u);
    EXPECT_EQ(text(backList, 0), "one");
    EXPECT_EQ(text(dynamic_cast<CCDictionary*>(backList->objectAtIndex(1)), "k"), "v");
    back->release();

    // A null dictionary writes an empty one.
    EXPECT_TRUE(utils_->writeToFile(nullptr, path));
    CCDictionary* empty = utils_->createCCDictionaryWithContentsOfFile(path);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->count(), 0u);
    empty->release();
}
