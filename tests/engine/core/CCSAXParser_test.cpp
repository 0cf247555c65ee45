// The SAX-style parser: events in document order with attributes in order, nothing for comments
// and declarations, and failure without events for malformed or missing input.
#include "CCSAXParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CCFileUtils.h"
#include "HostFiles.h"
#include "LogCapture.h"
#include "TestFiles.h"

using engine::CCSAXParser;

namespace {

// Writes each event as one line: "start a x=1 y=2", "text 't'", "end a".
class RecordingDelegate : public engine::CCSAXDelegator {
public:
    // atts is a null-terminated list of alternating names and values, so the loop steps by two.
    // Names and values are counted separately: two attributes count 4.
    void startElement(void* ctx, const char* name, const char** atts) override {
        // Every callback checks that ctx is the pointer SetUp stored, which is the parser itself.
        EXPECT_EQ(ctx, expectedContext);
        std::string line = std::string("start ") + name;
        int count = 0;
        for (const char** a = atts; *a; a += 2, count += 2) line += std::string(" ") + a[0] + "=" + a[1];
        attributeCounts.push_back(count);
        events.push_back(line);
    }
    void endElement(void* ctx, const char* name) override {
        EXPECT_EQ(ctx, expectedContext);
        events.push_back(std::string("end ") + name);
    }
    // The text is bounded by len rather than by a terminator, so exactly len bytes are copied.
    void textHandler(void* ctx, const char* s, int len) override {
        EXPECT_EQ(ctx, expectedContext);
        events.push_back("text '" + std::string(s, static_cast<size_t>(len)) + "'");
    }

    void* expectedContext = nullptr;
    std::vector<std::string> events;
    // Holds one entry per startElement, in the order the elements started.
    std::vector<int> attributeCounts;
};

class CCSAXParserTest : public ::testing::Test {
protected:
    void SetUp() override {
        parser_.init("UTF-8");
        parser_.setDelegator(&delegate_);
        delegate_.expectedContext = &parser_;
    }
    // The bundle directory and the cached file utilities are reset, so a test that pointed them at
    // a temporary bundle does not affect the next test.
    void TearDown() override {
        engine::host::setBundleDirectory("");
        engine::CCFileUtils::purgeFileUtils();
    }

    // Passes the data and its length instead of relying on a terminating null.
    bool parse(const std::string& xml) { return parser_.parse(xml.data(), static_cast<unsigned>(xml.size())); }

    CCSAXParser parser_;
    RecordingDelegate delegate_;
    // Captures the log so that tests can check the parser's error message.
    engine::test::LogCapture log_;
};

}  // namespace

TEST_F(CCSAXParserTest, ElementsTextAndAttributesArriveInDocumentOrder) {
    ASSERT_TRUE(parse(R"(<a x="1" y="2">t</a>)"));
    EXPECT_EQ(delegate_.events, (std::vector<std::string>{"start a x=1 y=2", "text 't'", "end a"}));
    EXPECT_EQ(delegate_.attributeCounts, std::vector<int>{4});
}

TEST_F(CCSAXParserTest, NestingCommentsDeclarationsAndEntities) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<map version=\"1.0\" orientation=\"orthogonal\"><!-- a comment -->"
        "<layer name=\"candy\"><data encoding=\"base64\">H4sI&amp;AA</data></layer>"
        "<empty/>tail</map>";
    ASSERT_TRUE(parse(xml));
    // The declaration and the comment produce no events, &amp; arrives decoded as &, and <empty/>
    // yields a start and an end with nothing between them.
    EXPECT_EQ(delegate_.events, (std::vector<std::string>{
                                    "start map version=1.0 orientation=orthogonal",
                                    "start layer name=candy",
                                    "start data encoding=base64",
                                    "text 'H4sI&AA'",
                                    "end data",
                                    "end layer",
                                    "start empty",
                                    "end empty",
                                    "text 'tail'",
                                    "end map",
                                }));
    // An element without attributes is started with a list holding only the closing null.
    EXPECT_EQ(delegate_.attributeCounts.back(), 0);
}

TEST_F(CCSAXParserTest, MalformedXmlFailsWithoutAnyEvent) {
    // The cases are a mismatched tag, an unterminated attribute value, an unclosed element, bare
    // text and two roots. Each fails, delivers no events (not even the ones before the error) and
    // logs the message.
    for (const char* xml : {"<a><b></a>", "<a x=\"1>t</a>", "<a>t", "just text", "<a></a><b></b>"}) {
        delegate_.events.clear();
        log_.clear();
        EXPECT_FALSE(parse(xml)) << xml;
        EXPECT_TRUE(delegate_.events.empty()) << xml;
        EXPECT_TRUE(log_.contains("cannot parse the XML")) << log_.joined();
    }
    // Null data with length zero also fails.
    EXPECT_FALSE(parser_.parse(static_cast<const char*>(nullptr), 0));
}

TEST_F(CCSAXParserTest, FilesAreFoundThroughTheFileUtilities) {
    engine::test::TemporaryDirectory bundle;
    engine::host::setBundleDirectory(bundle.path());
    // Purging makes the file utilities pick up the new bundle directory.
    engine::CCFileUtils::purgeFileUtils();
    ASSERT_TRUE(engine::test::writeTextFile(bundle.path() + "share/stage.xml", "<stages><stage id=\"1\"/></stages>"));
    ASSERT_TRUE(engine::test::writeTextFile(bundle.path() + "share/empty.xml", ""));

    // The relative path is resolved under the bundle directory.
    EXPECT_TRUE(parser_.parse("share/stage.xml"));
    EXPECT_EQ(delegate_.events,
              (std::vector<std::string>{"start stages", "start stage id=1", "end stage", "end stages"}));

    delegate_.events.clear();
    // An empty file and a missing file both fail without events.
    EXPECT_FALSE(parser_.parse("share/empty.xml"));
    EXPECT_FALSE(parser_.parse("share/missing.xml"));
    EXPECT_TRUE(delegate_.events.empty());
}
