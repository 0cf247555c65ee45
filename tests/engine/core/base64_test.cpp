// Base64 decoding: complete and padded groups, skipped characters, dropped tails, broken padding.
#include "base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// hasBuffer records whether the decoder left a non-null output pointer.
struct Decoded {
    int length;
    bool hasBuffer;
    std::string bytes;
};

Decoded decode(const std::string& text) {
    unsigned char* out = reinterpret_cast<unsigned char*>(1);  // must be overwritten
    const int length = engine::base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                            static_cast<unsigned>(text.size()), &out);
    // Bytes are copied only for a positive length. Empty input still has to leave a buffer behind,
    // as the case table requires.
    Decoded result{length, out != nullptr, out && length > 0 ? std::string(reinterpret_cast<char*>(out), length) : ""};
    delete[] out;
    return result;
}

}  // namespace

TEST(Base64, DecodesCompletePaddedAndNoisyText) {
    const struct {
        const char* text;
        const char* bytes;
    } cases[] = {
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"TQ=", "M"},
        {"TWFuT", "Man"},               // a trailing character without '=' is dropped
        {"TWFuTW", "Man"},              // so are two or three
        {"TW\r\nFu IG\tlz", "Man is"},  // line breaks, spaces and tabs are skipped
        {"TWFu=TWFu", "Man"},           // '=' ends the text
        {"SGVsbG8sIHdvcmxkIQ==", "Hello, world!"},
        {"", ""},
    };
    for (const auto& c : cases) {
        const Decoded d = decode(c.text);
        EXPECT_EQ(d.length, static_cast<int>(std::strlen(c.bytes))) << c.text;
        EXPECT_EQ(d.bytes, c.bytes) << c.text;
        // Every accepted case, the empty text included, must return a non-null buffer.
        EXPECT_TRUE(d.hasBuffer) << c.text;
    }
}

TEST(Base64, APadAfterASingleCharacterIsBroken) {
    // A pad after one character of a group leaves only 6 bits, less than a byte. Such text is
    // refused with length 0 and a null buffer.
    for (const char* text : {"T=", "TWFuT=", "T==="}) {
        const Decoded d = decode(text);
        EXPECT_EQ(d.length, 0) << text;
        EXPECT_FALSE(d.hasBuffer) << text;
    }
}

TEST(Base64, EveryByteValueSurvivesAndTheBufferIsLargeEnough) {
    // All 256 byte values, encoded by hand, decoded back: any overrun shows under the sanitizer.
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Lengths 0 to 256 cover each remainder mod 3, so both padding forms occur. Because 37 is odd,
    // the 256 bytes at length 256 take every byte value once.
    for (int length = 0; length <= 256; length += 1) {
        std::string raw;
        for (int i = 0; i < length; ++i) raw.push_back(static_cast<char>((i * 37 + 11) & 0xff));
        std::string text;
        for (size_t i = 0; i < raw.size(); i += 3) {
            const size_t n = std::min<size_t>(3, raw.size() - i);
            uint32_t v = 0;
            // Up to three bytes are packed into 24 bits, with zeros for missing bytes. For
            // example, "M" (0x4d) gives 0x4d0000, whose first two 6-bit indices are 19 and 16,
            // which encode as "TQ==".
            for (size_t k = 0; k < 3; ++k) v = (v << 8) | (k < n ? static_cast<unsigned char>(raw[i + k]) : 0);
            text.push_back(kAlphabet[(v >> 18) & 63]);
            text.push_back(kAlphabet[(v >> 12) & 63]);
            // The third character is written only for two or more bytes, and the fourth only for
            // three.
            text.push_back(n > 1 ? kAlphabet[(v >> 6) & 63] : '=');
            text.push_back(n > 2 ? kAlphabet[v & 63] : '=');
        }
        const Decoded d = decode(text);
        ASSERT_EQ(d.length, length);
        ASSERT_EQ(d.bytes, raw);
    }
}
