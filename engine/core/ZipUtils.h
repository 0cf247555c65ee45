// Turns compressed resources into plain bytes: zlib or gzip data in memory, gzip files, and the
// engine's compressed texture container (CCZ). zlib does the inflation.
#pragma once

namespace engine {

// The most bytes an inflater gives when its caller names no bound of its own (16 MiB): a few
// bytes of deflate data can claim a thousand times their size, so the output is bounded before
// it is allocated, never trusted. Callers that expect more (textures) give their own bound.
constexpr unsigned int kZipDefaultMaxInflatedLength = 16u * 1024u * 1024u;

class ZipUtils {
public:
    // Inflates zlib or gzip data (the header is detected). Returns the inflated length with a new
    // byte array in *out (free it with delete[]); 0 with *out = null on any error, including a
    // stream that ends before its end marker and a stream that would inflate to more than
    // maxOutLength bytes (inflating stops there; nothing beyond it is allocated).
    static int inflateMemoryWithHint(unsigned char* in, unsigned int inLength, unsigned char** out,
                                     unsigned int outLengthHint,
                                     unsigned int maxOutLength = kZipDefaultMaxInflatedLength);

    // inflateMemoryWithHint with a first output buffer of 256 KiB.
    static int inflateMemory(unsigned char* in, unsigned int inLength, unsigned char** out,
                             unsigned int maxOutLength = kZipDefaultMaxInflatedLength);

    // Reads a whole gzip file. Returns its inflated length with a buffer in *out that the caller
    // frees with free(); -1 on any error, a truncated or corrupt file and one that inflates to more
    // than maxOutLength bytes included.
    static int inflateGZipFile(const char* path, unsigned char** out,
                               unsigned int maxOutLength = kZipDefaultMaxInflatedLength);

    // Reads a CCZ file (found through the file utilities). Returns the uncompressed length with a
    // buffer in *out that the caller frees with free(); -1 on any error, a header that claims more
    // than maxOutLength bytes included.
    static int inflateCCZFile(const char* path, unsigned char** out,
                              unsigned int maxOutLength = kZipDefaultMaxInflatedLength);
};

}  // namespace engine
