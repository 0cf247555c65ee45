// The labels' text helpers: counting and converting UTF-8, truncated and malformed sequences, and
// the whitespace tools of line breaking.
#include "ccUTF8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

std::vector<unsigned short> convert(const std::string& bytes, int length = -1) {
    int count = -1;
    unsigned short* units = ccUTF8ToUTF16(bytes.c_str(), length, &count);
    std::vector<unsigned short> out(units, units + count);
    EXPECT_EQ(units[count], 0);
    delete[] units;
    return out;
}

TEST(ccUTF8, ConvertsWellFormedMalformedAndTruncatedText) {
    const struct {
        std::string bytes;
        std::vector<unsigned short> units;
    } cases[] = {
        {"", {}},
        {"A1 ", {'A', '1', ' '}},
        {"\xC3\xA9", {0x00E9}},
        {"\xC3\x41", {0xFFFF}},            // the second byte is skipped with the first
        {"\xE2\x82\xAC!", {0x20AC, '!'}},  // three bytes
        {"\xF0\x9F\x98\x80", {0xF600}},    // cut to 16 bits
        {"\x80z", {0xFFFF, 'z'}},          // a continuation byte where a character starts
        {"\xFEz", {0xFFFF, 'z'}},
        {"a\xE2\x82", {'a', 0xFFFF}},  // truncated at the end of the text: one unit
        {"\xF0", {0xFFFF}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(convert(c.bytes), c.units) << c.bytes;
        EXPECT_EQ(ccUTF8Length(c.bytes.c_str()), static_cast<long>(c.units.size())) << c.bytes;
    }
    EXPECT_EQ(ccUTF8ToUTF16(nullptr), nullptr);
}

TEST(ccUTF8, ByteLengthCountsOnlyWholeCharacters) {
    const std::string text =
        "a\xC3\xA9"
        "b";  // 4 bytes, 3 characters
    EXPECT_EQ(ccUTF8Length(text.c_str(), 0), 0);
    EXPECT_EQ(ccUTF8Length(text.c_str(), 1), 1);
    EXPECT_EQ(ccUTF8Length(text.c_str(), 2), 1);  // the second character is cut
    EXPECT_EQ(ccUTF8Length(text.c_str(), 3), 2);
    EXPECT_EQ(ccUTF8Length(text.c_str(), 4), 3);
    EXPECT_EQ(convert(text, 2), (std::vector<unsigned short>{'a'}));
}

TEST(ccUTF16, CopiesTrimsAndSearches) {
    const unsigned short text[] = {'a', ' ', 0x3000, 0x00A0, 0};
    EXPECT_EQ(ccUTF16Length(text), 4);
    unsigned short* copy = ccUTF16Copy(text);
    EXPECT_EQ(ccUTF16ToVector(copy), ccUTF16ToVector(text));
    delete[] copy;
    unsigned short* empty = ccUTF16Copy(nullptr);
    EXPECT_EQ(empty[0], 0);
    delete[] empty;

    std::vector<unsigned short> v = ccUTF16ToVector(text);
    ccUTF16TrimTrailingSpaces(v);
    EXPECT_EQ(v, (std::vector<unsigned short>{'a'}));
    EXPECT_EQ(ccUTF16LastIndexNotChar({'x', ' ', ' '}, ' '), 0);
    EXPECT_EQ(ccUTF16LastIndexNotChar({' ', ' '}, ' '), -1);
    for (unsigned short space : {9, 13, 32, 133, 160, 5760, 8192, 8202, 8232, 8233, 8239, 8287, 12288}) {
        EXPECT_TRUE(ccIsUnicodeSpace(space)) << space;
    }
    for (unsigned short other : {0, 8, 14, 97, 8203, 12289}) EXPECT_FALSE(ccIsUnicodeSpace(other)) << other;
}

}  // namespace
