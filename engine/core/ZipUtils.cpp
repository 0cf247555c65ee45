// Inflation of zlib and gzip data in memory and on disk, and the engine's CCZ container.
#include "ZipUtils.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "CCFileUtils.h"
#include "ccMacros.h"
#include "detail/InflateLimits.h"

namespace engine {
namespace {

constexpr unsigned int kDefaultInflateHint = 262144;  // 256 KiB
constexpr size_t kFirstGZipChunk = 524288;            // 512 KiB
constexpr int kZlibOrGZipWindowBits = 15 + 32;        // 32: detect the zlib or the gzip header

constexpr size_t kCCZHeaderLength = 16;

uint32_t readBigEndian32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

uint16_t readBigEndian16(const unsigned char* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

}  // namespace

int ZipUtils::inflateMemoryWithHint(unsigned char* in, unsigned int inLength, unsigned char** out,
                                    unsigned int outLengthHint, unsigned int maxOutLength) {
    if (!out) return 0;
    *out = nullptr;
    if (!in) return 0;

    // The length is returned as an int, so the output never grows past INT_MAX either.
    const size_t limit = std::min<size_t>(maxOutLength, static_cast<size_t>(INT_MAX));
    if (limit == 0) return 0;
    size_t capacity = std::min<size_t>(outLengthHint > 0 ? outLengthHint : 1, limit);
    auto* buffer = new (std::nothrow) unsigned char[capacity];
    if (!buffer) return 0;

    z_stream stream{};
    stream.next_in = in;
    stream.avail_in = inLength;
    stream.next_out = buffer;
    stream.avail_out = static_cast<uInt>(capacity);
    if (inflateInit2(&stream, kZlibOrGZipWindowBits) != Z_OK) {
        delete[] buffer;
        return 0;
    }

    int status;
    size_t length = 0;
    for (;;) {
        status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            length = capacity - stream.avail_out;
            break;
        }
        if (status == Z_NEED_DICT) {
            status = Z_DATA_ERROR;
            break;
        }
        if (status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_STREAM_ERROR) break;
        // inflate stops when the input or the output space runs out. Output space left over means
        // the input ended before the end marker: a bigger buffer would not help.
        if (stream.avail_out != 0) {
            status = Z_DATA_ERROR;
            break;
        }
        if (capacity >= limit) {
            // Full at the bound: the data fits only when nothing but the end marker is left, which
            // a one-byte probe tells without producing anything.
            unsigned char probe = 0;
            stream.next_out = &probe;
            stream.avail_out = 1;
            status = inflate(&stream, Z_NO_FLUSH);
            if (status == Z_STREAM_END && stream.avail_out == 1) {
                length = capacity;
            } else {
                CCLog("ZipUtils: the data inflates to more than the %zu bytes expected; refused", limit);
                status = Z_BUF_ERROR;
            }
            break;
        }
        const size_t grown = std::min(capacity * 2, limit);
        auto* bigger = new (std::nothrow) unsigned char[grown];
        if (!bigger) {
            status = Z_MEM_ERROR;
            break;
        }
        std::memcpy(bigger, buffer, capacity);
        delete[] buffer;
        buffer = bigger;
        stream.next_out = buffer + capacity;
        stream.avail_out = static_cast<uInt>(grown - capacity);
        capacity = grown;
    }
    inflateEnd(&stream);

    if (status != Z_STREAM_END) {
        delete[] buffer;
        return 0;
    }
    *out = buffer;
    return static_cast<int>(length);
}

int ZipUtils::inflateMemory(unsigned char* in, unsigned int inLength, unsigned char** out, unsigned int maxOutLength) {
    return inflateMemoryWithHint(in, inLength, out, kDefaultInflateHint, maxOutLength);
}

int ZipUtils::inflateGZipFile(const char* path, unsigned char** out, unsigned int maxOutLength) {
    if (!out) return -1;
    *out = nullptr;
    if (!path) return -1;
    const size_t limit = std::min<size_t>(maxOutLength, static_cast<size_t>(INT_MAX));
    if (limit == 0) return -1;

    gzFile file = gzopen(path, "rb");
    if (!file) return -1;

    size_t chunk = std::min(kFirstGZipChunk, limit);
    auto* buffer = static_cast<unsigned char*>(std::malloc(chunk));
    if (!buffer) {
        gzclose(file);
        return -1;
    }

    size_t total = 0;
    bool failed = false;
    for (;;) {
        const int read = gzread(file, buffer + total, static_cast<unsigned>(chunk));
        if (read < 0) {
            failed = true;
            break;
        }
        total += static_cast<size_t>(read);
        if (static_cast<size_t>(read) < chunk) {
            // A short read ends the file; gzread also comes back short, without an error result,
            // when the data is corrupt or the file is cut off, which only gzerror tells.
            int error = Z_OK;
            gzerror(file, &error);
            failed = error != Z_OK;
            break;
        }
        if (total >= limit) {
            // Full at the bound: one more byte means the file holds more than was expected.
            unsigned char probe = 0;
            const int more = gzread(file, &probe, 1);
            int error = Z_OK;
            gzerror(file, &error);
            failed = more != 0 || error != Z_OK;
            if (more > 0) CCLog("ZipUtils: '%s' inflates to more than the %zu bytes expected; refused", path, limit);
            break;
        }
        const size_t nextChunk = std::min(chunk * 2, limit - total);
        auto* grown = static_cast<unsigned char*>(std::realloc(buffer, total + nextChunk));
        if (!grown) {
            failed = true;
            break;
        }
        buffer = grown;
        chunk = nextChunk;
    }
    gzclose(file);

    if (failed) {
        std::free(buffer);
        return -1;
    }
    *out = buffer;
    return static_cast<int>(total);
}

int ZipUtils::inflateCCZFile(const char* path, unsigned char** out, unsigned int maxOutLength) {
    if (!out) return -1;
    *out = nullptr;
    if (!path) return -1;

    unsigned long fileLength = 0;
    unsigned char* data = CCFileUtils::sharedFileUtils()->getFileData(path, "rb", &fileLength);
    if (!data || fileLength == 0) {
        delete[] data;
        return -1;
    }
    // Only the unscrambled variant "CCZ!" is read; "CCZp" has a payload whose decoding is not
    // defined, so it is refused like any other unknown signature.
    const bool valid = fileLength >= kCCZHeaderLength && std::memcmp(data, "CCZ!", 4) == 0 &&
                       readBigEndian16(data + 4) == 0 && readBigEndian16(data + 6) <= 2;
    if (!valid) {
        delete[] data;
        CC_FAIL_RETURN(-1, "cannot read '%s': not a zlib CCZ file of version 2 or older", path);
    }
    const uint32_t length = readBigEndian32(data + 12);
    const unsigned long payloadLength = fileLength - kCCZHeaderLength;
    if (length > maxOutLength) {
        delete[] data;
        CC_FAIL_RETURN(-1, "cannot read '%s': its header claims %u bytes, more than the %u expected", path, length,
                       maxOutLength);
    }
    if (length > static_cast<uint32_t>(INT_MAX) || !detail::plausibleInflatedLength(payloadLength, length)) {
        delete[] data;
        CC_FAIL_RETURN(-1, "cannot read '%s': its header claims %u bytes, more than its data can hold", path, length);
    }

    auto* buffer = static_cast<unsigned char*>(std::malloc(length > 0 ? length : 1));
    if (!buffer) {
        delete[] data;
        return -1;
    }
    uLongf inflated = length;
    const int status = uncompress(buffer, &inflated, data + kCCZHeaderLength, payloadLength);
    delete[] data;
    // The header's length must be exactly what the stream holds: a stream longer than the header
    // says fails with Z_BUF_ERROR, a shorter one leaves inflated below it.
    if (status != Z_OK || inflated != length) {
        std::free(buffer);
        CC_FAIL_RETURN(-1, "cannot read '%s': its data does not inflate to the %u bytes its header gives", path,
                       length);
    }
    *out = buffer;
    return static_cast<int>(length);
}

}  // namespace engine
