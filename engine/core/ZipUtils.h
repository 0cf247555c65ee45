// Turns compressed resources into plain bytes: zlib or gzip data in memory, gzip files, and the
// engine's compressed texture container (CCZ). zlib does the inflation.
#pragma once

namespace engine {

class ZipUtils {
public:
    // Inflates zlib or gzip data (the header is detected). Returns the inflated length with a new
    // byte array in *out (free it with delete[]); 0 with *out = null on any error, including a
    // stream that ends before its end marker.
    static int inflateMemoryWithHint(unsigned char* in, unsigned int inLength, unsigned char** out,
                                     unsigned int outLengthHint);

    // inflateMemoryWithHint with a first output buffer of 256 KiB.
    static int inflateMemory(unsigned char* in, unsigned int inLength, unsigned char** out);

    // Reads a whole gzip file. Returns its inflated length with a buffer in *out that the caller
    // frees with free(); -1 on any error, a truncated or corrupt file included.
    static int inflateGZipFile(const char* path, unsigned char** out);

    // Reads a CCZ file (found through the file utilities). Returns the uncompressed length with a
    // buffer in *out that the caller frees with free(); -1 on any error.
    static int inflateCCZFile(const char* path, unsigned char** out);
};

}  // namespace engine
