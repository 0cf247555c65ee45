// Text helpers of the labels.
#include "ccUTF8.h"

#include <cstring>

namespace engine {
namespace {

// The sequence length announced by a lead byte; bytes that start no sequence step by one.
int sequenceLength(unsigned char lead) {
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF8) return 4;
    if (lead < 0xFC) return 5;
    if (lead < 0xFE) return 6;
    return 1;
}

// The bytes available from position i: up to the byte length, or up to the terminating 0.
size_t available(const char* text, size_t i, long length) {
    if (length >= 0) return i < static_cast<size_t>(length) ? static_cast<size_t>(length) - i : 0;
    size_t n = 0;
    while (n < 6 && text[i + n] != '\0') ++n;
    return n;
}

}  // namespace

int ccUTF16Length(const unsigned short* str) {
    int length = 0;
    if (str) {
        while (str[length] != 0) ++length;
    }
    return length;
}

unsigned short* ccUTF16Copy(const unsigned short* str) {
    const int length = ccUTF16Length(str);
    auto* copy = new unsigned short[static_cast<size_t>(length) + 1];
    for (int i = 0; i < length; ++i) copy[i] = str[i];
    copy[length] = 0;
    return copy;
}

long ccUTF8Length(const char* text, int length) {
    if (!text || length == 0 || text[0] == '\0') return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    long count = 0;
    if (length < 0) {
        // Each character steps by its lead byte, but never over the terminating 0: a truncated last
        // sequence ends the count there.
        size_t i = 0;
        while (p[i] != 0) {
            const size_t step = static_cast<size_t>(sequenceLength(p[i]));
            ++count;
            size_t k = 1;
            while (k < step && p[i + k] != 0) ++k;
            i += k;
        }
        return count;
    }
    const size_t n = static_cast<size_t>(length);
    size_t i = 0;
    size_t end = 0;
    while (i < n && p[i] != 0) {
        end = i + static_cast<size_t>(sequenceLength(p[i]));
        ++count;
        i = end;
    }
    // A character cut by the byte length is not counted.
    return end == n ? count : count - 1;
}

unsigned short* ccUTF8ToUTF16(const char* text, int length, int* outLength) {
    if (!text) {
        if (outLength) *outLength = 0;
        return nullptr;
    }
    const long units = ccUTF8Length(text, length);
    auto* out = new unsigned short[static_cast<size_t>(units > 0 ? units : 0) + 1];
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    for (long u = 0; u < units; ++u) {
        const unsigned char lead = p[i];
        const int step = sequenceLength(lead);
        const size_t have = available(text, i, length);
        unsigned int value;
        bool valid = true;
        if (lead < 0x80) {
            value = lead;
        } else if (step == 1) {
            valid = false;  // a continuation byte or 0xFE/0xFF where a character should start
            value = 0;
        } else {
            value = lead & (0xFFu >> (step + 1));
            for (int k = 1; k < step; ++k) {
                if (static_cast<size_t>(k) >= have || (p[i + k] & 0xC0) != 0x80) {
                    valid = false;
                    break;
                }
                value = value << 6 | (p[i + k] & 0x3Fu);
            }
        }
        out[u] = valid ? static_cast<unsigned short>(value & 0xFFFF) : 0xFFFF;
        // Advance by the lead byte's length, but never past the end of the text.
        i += static_cast<size_t>(step) < have ? static_cast<size_t>(step) : (have > 0 ? have : 1);
    }
    out[units > 0 ? units : 0] = 0;
    if (outLength) *outLength = static_cast<int>(units > 0 ? units : 0);
    return out;
}

bool ccIsUnicodeSpace(unsigned short ch) {
    return (ch >= 9 && ch <= 13) || ch == 32 || ch == 133 || ch == 160 || ch == 5760 || (ch >= 8192 && ch <= 8202) ||
           ch == 8232 || ch == 8233 || ch == 8239 || ch == 8287 || ch == 12288;
}

void ccUTF16TrimTrailingSpaces(std::vector<unsigned short>& str) {
    while (!str.empty() && ccIsUnicodeSpace(str.back())) str.pop_back();
}

int ccUTF16LastIndexNotChar(const std::vector<unsigned short>& str, unsigned short c) {
    for (int i = static_cast<int>(str.size()) - 1; i >= 0; --i) {
        if (str[static_cast<size_t>(i)] != c) return i;
    }
    return -1;
}

std::vector<unsigned short> ccUTF16ToVector(const unsigned short* str) {
    const int length = ccUTF16Length(str);
    return std::vector<unsigned short>(str, str + length);
}

}  // namespace engine
