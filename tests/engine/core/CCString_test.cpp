// The text object: factories, numeric and boolean readings, comparison and copies.
#include "CCString.h"
#include "CCInteger.h"
#include "EngineTest.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

class CCStringTest : public engine::test::EngineTest {};

}  // namespace

TEST_F(CCStringTest, BoolValue) {
    struct Case {
        const char* text;
        bool expected;
    };
    // Only "", "0" and "false" read as false. "False", "0.0", "00" and " 0" read as true, so the
    // reading is case-sensitive and not numeric.
    const Case cases[] = {{"", false},  {"0", false},    {"false", false}, {"1", true},  {"true", true},
                          {"no", true}, {"False", true}, {"0.0", true},    {"00", true}, {" 0", true}};
    for (const Case& c : cases) {
        CCString s(c.text);
        EXPECT_EQ(s.boolValue(), c.expected) << "'" << c.text << "'";
    }
}

TEST_F(CCStringTest, NumericReadingsTakeTheLeadingNumber) {
    struct Case {
        const char* text;
        int i;
        double d;
    };
    // The integer reading stops at the first non-digit. "-7.5" gives -7, and "1e3" gives 1 while
    // the double reading takes the exponent (1000). Leading spaces are skipped, and text without a
    // number gives 0.
    const Case cases[] = {{"12abc", 12, 12.0},  {"abc", 0, 0.0},    {"", 0, 0.0},
                          {"  -7.5", -7, -7.5}, {"1e3", 1, 1000.0}, {"0.1", 0, 0.1}};
    for (const Case& c : cases) {
        CCString s(c.text);
        EXPECT_EQ(s.intValue(), c.i) << c.text;
        EXPECT_EQ(s.doubleValue(), c.d) << c.text;
        // The float reading is the double reading narrowed, not a separate parse.
        EXPECT_EQ(s.floatValue(), static_cast<float>(c.d)) << c.text;
    }
}

// Text beyond the range is held to it rather than wrapped: 2^64 - 1 once read as -1, and a count
// read from a file then asked for four billion items.
TEST_F(CCStringTest, IntegerReadingsBeyondTheirRangeAreHeldToIt) {
    struct Case {
        const char* text;
        int i;
        unsigned int u;
    };
    // Values past the edge are held to it. "2147483648" is one above the largest int, so the int
    // reading is 2147483647, while it fits in unsigned as 2147483648.
    const Case cases[] = {{"18446744073709551615", 2147483647, 4294967295u},
                          {"9223372036854775807", 2147483647, 4294967295u},
                          {"2147483648", 2147483647, 2147483648u},
                          {"4294967295", 2147483647, 4294967295u},
                          {"-2147483649", -2147483647 - 1, 2147483648u},
                          {"-99999999999999999999", -2147483647 - 1, 2147483648u},
                          {"-1", -1, 4294967295u},
                          {"42x", 42, 42u}};
    for (const Case& c : cases) {
        CCString s(c.text);
        EXPECT_EQ(s.intValue(), c.i) << c.text;
        EXPECT_EQ(s.uintValue(), c.u) << c.text;
    }
}

TEST_F(CCStringTest, CreateWithDataEndsAtTheFirstZeroByte) {
    const unsigned char bytes[] = {'a', 'b', 0, 'c', 'd'};
    // The data is read up to the given length but stops at the zero byte, giving "ab" with length
    // 2. The result is autoreleased.
    CCString* s = CCString::createWithData(bytes, sizeof bytes);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->getCString(), "ab");
    EXPECT_EQ(s->length(), 2u);
    EXPECT_EQ(s->autoreleaseCount(), 1u);

    const unsigned char unterminated[] = {'x', 'y', 'z'};
    // The length alone bounds a buffer without a terminator: 2 of 3 bytes gives "xy". Null data
    // gives no string.
    EXPECT_STREQ(CCString::createWithData(unterminated, 2)->getCString(), "xy");
    EXPECT_EQ(CCString::createWithData(nullptr, 4), nullptr);
    drainPool();
}

TEST_F(CCStringTest, CreateWithFormat) {
    CCString* s = CCString::createWithFormat("%d-%s", 7, "x");
    EXPECT_STREQ(s->getCString(), "7-x");
    EXPECT_EQ(s->autoreleaseCount(), 1u);

    // The formatted text is cut to one byte less than the 100 KiB buffer.
    const std::string big(200000, 'w');
    CCString* cut = CCString::createWithFormat("%s", big.c_str());
    // 100 KiB is 102400 bytes. One byte is left for the terminator, so 102399 characters remain.
    EXPECT_EQ(cut->length(), 102399u);
    drainPool();
}

TEST_F(CCStringTest, CompareAndEquality) {
    CCString a("apple");
    CCString b("apple");
    CCString c("banana");
    // compare returns the sign of a strcmp-style comparison: 0 when the text is equal, negative
    // when "apple" comes before "banana".
    EXPECT_EQ(a.compare("apple"), 0);
    EXPECT_LT(a.compare("banana"), 0);
    EXPECT_GT(c.compare("apple"), 0);
    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_FALSE(a.isEqual(&c));
    EXPECT_FALSE(a.isEqual(nullptr));
    CCInteger number(5);
    CCString five("5");
    // isEqual needs another string with the same text. Null, or a number holding the value 5, is
    // not equal to "5".
    EXPECT_FALSE(five.isEqual(&number));
}

TEST_F(CCStringTest, CopyIsANewStringOwnedByTheCaller) {
    CCString* s = CCString::create("text");
    auto* copy = static_cast<CCString*>(s->copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, s);
    EXPECT_STREQ(copy->getCString(), "text");
    // The copy has one reference, owned by the caller, and is not in the pool, so the test
    // releases it itself.
    EXPECT_EQ(copy->retainCount(), 1u);
    EXPECT_EQ(copy->autoreleaseCount(), 0u);
    copy->release();
    drainPool();
}
