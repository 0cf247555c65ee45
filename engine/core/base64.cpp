// Base64 decoding.
#include "base64.h"

#include <cstddef>
#include <new>

namespace engine {
namespace {

// Maps one character of the standard alphabet to its 6-bit value; any other byte gives -1, which
// the decode loop skips.
int alphabetValue(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out) {
    if (!out) return 0;
    *out = nullptr;
    if (!in) return 0;

    // Every four characters give at most three bytes; the extra byte covers a padded last group.
    // Computed in integers so that no length is lost to rounding.
    const size_t capacity = static_cast<size_t>(inLength) * 3 / 4 + 1;
    auto* buffer = new (std::nothrow) unsigned char[capacity];
    if (!buffer) return 0;

    size_t written = 0;
    int group[4] = {0, 0, 0, 0};
    int inGroup = 0;
    bool padded = false;
    for (unsigned int i = 0; i < inLength; ++i) {
        // The first '=' ends decoding, so anything after it is never read.
        if (in[i] == '=') {
            padded = true;
            break;
        }
        const int value = alphabetValue(in[i]);
        if (value < 0) continue;
        group[inGroup++] = value;
        if (inGroup == 4) {
            // The four 6-bit values are repacked as three bytes: "TWFu" gives 19, 22, 5, 46, which
            // become 76|1 = 77, 96|1 = 97 and 64|46 = 110.
            buffer[written++] = static_cast<unsigned char>((group[0] << 2) | (group[1] >> 4));
            buffer[written++] = static_cast<unsigned char>(((group[1] & 0x0f) << 4) | (group[2] >> 2));
            buffer[written++] = static_cast<unsigned char>(((group[2] & 0x03) << 6) | group[3]);
            inGroup = 0;
        }
    }

    if (padded) {
        // One leftover character carries only 6 bits, too few for a byte, so the whole result is
        // discarded.
        if (inGroup == 1) {
            delete[] buffer;
            return 0;
        }
        // Two leftover characters yield one byte and three yield two; a partial group without '='
        // never reaches here and is dropped.
        if (inGroup >= 2) buffer[written++] = static_cast<unsigned char>((group[0] << 2) | (group[1] >> 4));
        if (inGroup == 3) buffer[written++] = static_cast<unsigned char>(((group[1] & 0x0f) << 4) | (group[2] >> 2));
    }
    *out = buffer;
    return static_cast<int>(written);
}

}  // namespace engine
