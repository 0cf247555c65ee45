// Bounds on what compressed data can honestly claim to expand to, so that a length field read
// from a file is checked before a buffer of that length is allocated.
#pragma once

#include <cstdint>

namespace engine::detail {

// Deflate cannot expand its input by more than about 1032 to 1; a little slack covers the
// stream's header and trailer.
inline bool plausibleInflatedLength(uint64_t compressedLength, uint64_t inflatedLength) {
    return inflatedLength <= compressedLength * 1032u + 1024u;
}

}  // namespace engine::detail
