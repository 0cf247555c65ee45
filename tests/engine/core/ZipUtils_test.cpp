// Inflation of zlib and gzip data in memory and in files, and the CCZ container: complete data,
// growth past the first buffer, and truncated or corrupt input refused without hanging.
#include "ZipUtils.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "CCFileUtils.h"
#include "LogCapture.h"
#include "TestFiles.h"

using engine::ZipUtils;

namespace {

using Bytes = std::vector<unsigned char>;

// Varied but compressible bytes, so that streams are long enough to cut in the middle.
Bytes sampleData(size_t length) {
    // Each 64-byte block holds 40 letters cycling through 'a' to 'g' and then 24 bytes from a
    // linear congruential generator. The data compresses well but not to nothing. The fixed seed
    // 12345 makes every call with the same length return the same bytes, and the tests rely on
    // this when they compare inflated output with a second call's result.
    Bytes data(length);
    uint32_t state = 12345;
    for (size_t i = 0; i < length; ++i) {
        state = state * 1103515245u + 12345u;
        // Only bits 16 and up of the generator state become data bytes.
        data[i] = static_cast<unsigned char>((i % 64 < 40) ? 'a' + (i % 7) : (state >> 16));
    }
    return data;
}

// windowBits 15 writes a zlib stream, 31 a gzip stream.
Bytes deflateBytes(const Bytes& data, int windowBits) {
    // Zero-initialising leaves zalloc, zfree and opaque null, so zlib uses its default allocators.
    z_stream stream{};
    // The level is 6 and memLevel is 8. windowBits 31 is 15 plus 16, which asks zlib for a gzip
    // wrapper instead of a zlib one. EXPECT is used rather than ASSERT because gtest's ASSERT
    // macros can only return from functions that return void.
    EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out(deflateBound(&stream, data.size()) + 32);
    stream.next_in = const_cast<unsigned char*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // This trims the buffer to the bytes deflate actually wrote.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// This records one inflation. It holds the returned length, a copy of the output, and whether the
// output pointer ended up null.
struct Inflated {
    int length;
    Bytes bytes;
    bool nullBuffer;
};

Inflated inflateWith(Bytes input, unsigned int hint) {
    // The pointer starts as the non-null address 1, so nullBuffer is true only when the call
    // itself stores null.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    // The input is taken by value, so data() gives the non-const pointer the function's parameter
    // wants.
    const int length = ZipUtils::inflateMemoryWithHint(input.data(), static_cast<unsigned>(input.size()), &out, hint);
    // Bytes are copied only for a non-null buffer and a positive length. A valid empty stream
    // gives length 0 and no bytes, and nullBuffer stays false.
    Inflated result{length, out && length > 0 ? Bytes(out, out + length) : Bytes(), out == nullptr};
    delete[] out;
    return result;
}

void writeBytes(const std::string& path, const Bytes& bytes) {
    // An ASSERT failure here returns from this helper only. The calling test still records the
    // failure.
    ASSERT_TRUE(engine::test::writeTextFile(path, std::string(bytes.begin(), bytes.end())));
}

void appendBigEndian(Bytes& out, uint32_t value, int width) {
    // This writes width bytes, most significant first. For example, value 2 with width 2 gives
    // 0x00 0x02.
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

// The file is built as a 16-byte header followed by the payload. The header is 4 signature bytes,
// then a 2-byte compression type, a 2-byte version, 4 zero bytes and a 4-byte uncompressed length,
// all big-endian.
Bytes cczFile(const char* signature, uint16_t type, uint16_t version, uint32_t length, const Bytes& payload) {
    Bytes file(signature, signature + 4);
    appendBigEndian(file, type, 2);
    appendBigEndian(file, version, 2);
    appendBigEndian(file, 0, 4);
    appendBigEndian(file, length, 4);
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

// On success this returns the length, and copies the bytes when asked. On failure it returns a
// negative length, and the output pointer must come back null.
int readCCZ(const std::string& path, Bytes* bytes = nullptr) {
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    const int length = ZipUtils::inflateCCZFile(path.c_str(), &out);
    // A length of 0 counts as success and copies an empty range.
    if (length >= 0 && bytes) *bytes = Bytes(out, out + length);
    if (length < 0) {
        EXPECT_EQ(out, nullptr);
    }
    // std::free does nothing for null, so the failure path can share this line.
    std::free(out);
    return length;
}

// This is the same contract as readCCZ, applied to the gzip reader.
int readGZip(const std::string& path, Bytes* bytes = nullptr) {
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    const int length = ZipUtils::inflateGZipFile(path.c_str(), &out);
    if (length >= 0 && bytes) *bytes = Bytes(out, out + length);
    if (length < 0) {
        EXPECT_EQ(out, nullptr);
    }
    std::free(out);
    return length;
}

class ZipUtilsFiles : public ::testing::Test {
protected:
    // The shared file utilities are dropped after each test, so the next test starts without them.
    void TearDown() override { engine::CCFileUtils::purgeFileUtils(); }
    // path() is joined directly with file names, so it must carry its own trailing separator.
    engine::test::TemporaryDirectory temp_;
};

}  // namespace

TEST(ZipUtilsMemory, ZlibAndGZipStreamsOfTheSameContentInflateAlike) {
    const Bytes data = sampleData(5000);
    // Both wrappers inflate through the same call and must give identical bytes.
    const Inflated fromZlib = inflateWith(deflateBytes(data, 15), 262144);
    const Inflated fromGZip = inflateWith(deflateBytes(data, 31), 262144);
    EXPECT_EQ(fromZlib.length, 5000);
    EXPECT_EQ(fromZlib.bytes, data);
    EXPECT_EQ(fromGZip.bytes, data);

    Bytes input = deflateBytes(data, 15);
    // Without a hint, only the length and the content are checked.
    unsigned char* out = nullptr;
    ASSERT_EQ(ZipUtils::inflateMemory(input.data(), static_cast<unsigned>(input.size()), &out), 5000);
    EXPECT_EQ(Bytes(out, out + 5000), data);
    delete[] out;
}

TEST(ZipUtilsMemory, OutputLargerThanTheHintGrowsTheBufferAndStaysComplete) {
    const Bytes data = sampleData(300 * 1024);
    // 300 KiB is larger than the 256 KiB hint of 262144, so the buffer must grow at least once.
    const Inflated big = inflateWith(deflateBytes(data, 15), 262144);
    EXPECT_EQ(big.length, 300 * 1024);
    EXPECT_EQ(big.bytes, data);
    // A hint of one byte doubles many times over.
    const Inflated tiny = inflateWith(deflateBytes(data, 31), 1);
    EXPECT_EQ(tiny.bytes, data);
    // Empty content is a valid stream of length 0.
    const Inflated empty = inflateWith(deflateBytes(Bytes(), 15), 16);
    EXPECT_EQ(empty.length, 0);
    // An empty but valid stream still yields a non-null buffer, which sets it apart from a
    // refusal.
    EXPECT_FALSE(empty.nullBuffer);
}

TEST(ZipUtilsMemory, TruncatedCorruptAndForeignInputIsRefused) {
    const Bytes data = sampleData(200 * 1024);
    for (int windowBits : {15, 31}) {
        const Bytes stream = deflateBytes(data, windowBits);
        // Cut anywhere before the end marker: never a result, never an endless growth.
        for (size_t cut : {size_t{0}, size_t{1}, size_t{2}, size_t{11}, stream.size() / 3, stream.size() / 2,
                           stream.size() - 5, stream.size() - 1}) {
            // Cut 2 ends just after the 2-byte zlib header, and cut 11 ends one byte past the
            // 10-byte gzip header. With a hint of 1024, each truncated stream must still give
            // length 0 and a null buffer.
            const Inflated truncated = inflateWith(Bytes(stream.begin(), stream.begin() + cut), 1024);
            EXPECT_EQ(truncated.length, 0) << "cut at " << cut << " of " << stream.size();
            EXPECT_TRUE(truncated.nullBuffer);
        }
        Bytes corrupt = stream;
        // This XORs 16 bytes a quarter of the way in with 0x5a, and inflation must refuse the
        // damaged stream.
        for (size_t i = stream.size() / 4; i < stream.size() / 4 + 16; ++i) corrupt[i] ^= 0x5a;
        const Inflated damaged = inflateWith(corrupt, 1024);
        EXPECT_EQ(damaged.length, 0);
        EXPECT_TRUE(damaged.nullBuffer);
    }
    // Five letters of plain text have neither a zlib nor a gzip header.
    const Inflated plainText = inflateWith(Bytes{'h', 'e', 'l', 'l', 'o'}, 1024);
    EXPECT_EQ(plainText.length, 0);
    EXPECT_TRUE(plainText.nullBuffer);
}

TEST_F(ZipUtilsFiles, GZipFilesAreReadAcrossChunkBoundaries) {
    // 512 KiB exactly, then past the first two chunks (512 KiB + 1 MiB).
    for (size_t length : {size_t{0}, size_t{1000}, size_t{524288}, size_t{1700000}}) {
        const Bytes data = sampleData(length);
        const std::string path = temp_.path() + "data.gz";
        // These files are written by zlib's gz file functions rather than by deflateBytes.
        gzFile file = gzopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // For length 0 nothing is written, and readGZip must still return 0 with an empty result.
        if (length > 0) {
            ASSERT_EQ(gzwrite(file, data.data(), static_cast<unsigned>(data.size())), static_cast<int>(length));
        }
        gzclose(file);
        Bytes read;
        // The file reader signals failure with -1, unlike the memory inflaters, which return 0.
        EXPECT_EQ(readGZip(path, &read), static_cast<int>(length));
        EXPECT_EQ(read, data);
    }
}

TEST_F(ZipUtilsFiles, TruncatedCorruptOrMissingGZipFilesGiveMinusOne) {
    const Bytes stream = deflateBytes(sampleData(100000), 31);
    const std::string truncated = temp_.path() + "truncated.gz";
    // Half the stream is kept. The cast to long is there for iterator arithmetic.
    writeBytes(truncated, Bytes(stream.begin(), stream.begin() + static_cast<long>(stream.size() / 2)));
    EXPECT_EQ(readGZip(truncated), -1);

    Bytes damaged = stream;
    for (size_t i = 100; i < 140; ++i) damaged[i] ^= 0xa5;
    const std::string corrupt = temp_.path() + "corrupt.gz";
    writeBytes(corrupt, damaged);
    EXPECT_EQ(readGZip(corrupt), -1);

    EXPECT_EQ(readGZip(temp_.path() + "missing.gz"), -1);
    // A null path with a null output pointer must also give -1.
    EXPECT_EQ(ZipUtils::inflateGZipFile(nullptr, nullptr), -1);
}

TEST_F(ZipUtilsFiles, CCZFilesAreCheckedBeforeAndAfterInflation) {
    const Bytes data = sampleData(70000);
    const Bytes payload = deflateBytes(data, 15);
    const auto length = static_cast<uint32_t>(data.size());
    const std::string path = temp_.path() + "texture.pvr.ccz";

    // Type 0 with version 2 and the exact length is accepted.
    writeBytes(path, cczFile("CCZ!", 0, 2, length, payload));
    Bytes read;
    EXPECT_EQ(readCCZ(path, &read), 70000);
    EXPECT_EQ(read, data);

    // Version 0 with a zero length and an empty zlib stream is accepted too and returns 0.
    writeBytes(path, cczFile("CCZ!", 0, 0, 0, deflateBytes(Bytes(), 15)));
    EXPECT_EQ(readCCZ(path, &read), 0);

    // Each refused file carries a label, and the label is printed when its check fails.
    const struct {
        const char* what;
        Bytes file;
    } refused[] = {
        {"version 3", cczFile("CCZ!", 0, 3, length, payload)},
        {"compression type 1", cczFile("CCZ!", 1, 2, length, payload)},
        {"length one byte short", cczFile("CCZ!", 0, 2, length - 1, payload)},
        {"length one byte long", cczFile("CCZ!", 0, 2, length + 1, payload)},
        {"length beyond what the payload can hold", cczFile("CCZ!", 0, 2, 0xfffffff0u, payload)},
        {"scrambled variant", cczFile("CCZp", 0, 2, length, payload)},
        {"unknown signature", cczFile("CCZ?", 0, 2, length, payload)},
        {"corrupt payload", cczFile("CCZ!", 0, 2, length, Bytes(payload.begin(), payload.begin() + 200))},
        {"header cut short", Bytes{'C', 'C', 'Z', '!', 0, 0, 0, 2, 0, 0}},
        {"empty file", Bytes()},
    };
    for (const auto& c : refused) {
        writeBytes(path, c.file);
        // Each case gets a fresh capture, so the log check sees only that case's messages.
        engine::test::LogCapture log;
        EXPECT_EQ(readCCZ(path), -1) << c.what;
        // The empty file is exempt from the log check. Every other refusal must name the file.
        if (!c.file.empty()) {
            EXPECT_TRUE(log.contains("texture.pvr.ccz")) << c.what << ": " << log.joined();
        }
    }
    EXPECT_EQ(readCCZ(temp_.path() + "missing.ccz"), -1);
}

namespace {

// The process's peak resident memory so far, in MiB.
long peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is read as KiB, which is how Linux reports it, so dividing by 1024 gives MiB.
    // Because it is a peak, only growth above the earlier peak shows.
    return usage.ru_maxrss / 1024;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    // steady_clock is unaffected by changes to the wall clock.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// 32 KiB of deflate data that claim 32 MiB of zeros: inflating stops at the bound (16 MiB unless
// the caller names one) and refuses the rest. Bound checked: the run adds less than 100 MiB to the
// process's peak memory (the sanitizer's quarantine included) and takes under 10 s even on a loaded
// machine with the sanitizers; before the bound the stream was inflated whole and accepted.
TEST(ZipUtilsMemory, OutputBeyondTheBoundIsRefusedWithoutInflatingItWhole) {
    // This is 32 MiB of zeros, 33554432 bytes, and the assert below keeps the compressed form
    // under 1 MiB.
    const Bytes bomb = deflateBytes(Bytes(32u << 20, 0), 15);
    ASSERT_LT(bomb.size(), 1u << 20);
    const long peakBefore = peakResidentMiB();
    const auto start = std::chrono::steady_clock::now();
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(
        ZipUtils::inflateMemory(const_cast<unsigned char*>(bomb.data()), static_cast<unsigned>(bomb.size()), &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_LT(secondsSince(start), 10.0);
    // This compares against the peak taken before the call, so memory used by earlier tests does
    // not count.
    EXPECT_LT(peakResidentMiB() - peakBefore, 100);

    // A bound of the caller's: exactly as much data as expected fits, one byte more does not.
    const Bytes data = sampleData(1000);
    const Bytes stream = deflateBytes(data, 31);
    // Bounds of 1000 and 1001 accept the 1000 bytes and 999 refuses them, so the bound is an
    // inclusive maximum on the output length.
    for (const auto& [bound, accepted] : {std::pair{1000u, true}, std::pair{1001u, true}, std::pair{999u, false}}) {
        unsigned char* bytes = nullptr;
        // A hint of 16 forces the buffer to grow before the bound is reached.
        const int length = ZipUtils::inflateMemoryWithHint(const_cast<unsigned char*>(stream.data()),
                                                           static_cast<unsigned>(stream.size()), &bytes, 16, bound);
        EXPECT_EQ(length, accepted ? 1000 : 0) << "bound " << bound;
        if (accepted) {
            ASSERT_NE(bytes, nullptr);
            EXPECT_EQ(Bytes(bytes, bytes + length), data);
        } else {
            EXPECT_EQ(bytes, nullptr);
        }
        delete[] bytes;
    }
}

// The same for a gzip file and for a CCZ header that claims more than its caller allows. Bound
// checked as above: under 100 MiB more peak memory and 10 s.
TEST_F(ZipUtilsFiles, FilesInflatingBeyondTheBoundAreRefused) {
    const std::string path = temp_.path() + "bomb.gz";
    gzFile file = gzopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const Bytes zeros(1u << 20, 0);
    // There are 32 writes of 1 MiB each, 32 MiB in all. Each write must report the full 1 MiB
    // consumed.
    for (int i = 0; i < 32; ++i) ASSERT_EQ(gzwrite(file, zeros.data(), static_cast<unsigned>(zeros.size())), 1 << 20);
    gzclose(file);
    const long peakBefore = peakResidentMiB();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(readGZip(path), -1);
    EXPECT_LT(secondsSince(start), 10.0);
    EXPECT_LT(peakResidentMiB() - peakBefore, 100);

    const Bytes data = sampleData(5000);
    const std::string small = temp_.path() + "small.gz";
    writeBytes(small, deflateBytes(data, 31));
    // The file reader takes the same inclusive bound. The exact length is accepted, and one byte
    // less gives -1.
    for (const auto& [bound, expected] : {std::pair{5000u, 5000}, std::pair{4999u, -1}}) {
        unsigned char* out = nullptr;
        EXPECT_EQ(ZipUtils::inflateGZipFile(small.c_str(), &out, bound), expected) << "bound " << bound;
        if (expected > 0) {
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(Bytes(out, out + expected), data);
        }
        std::free(out);
    }

    // 128 KiB of payload may honestly claim 128 MiB, but not past the bound.
    engine::test::LogCapture log;
    const std::string ccz = temp_.path() + "bomb.ccz";
    // The header claims 134217728 bytes, which is 128 MiB, with 128 KiB of payload. The log text
    // checks that the claimed length was refused against the 16777216-byte default.
    writeBytes(ccz, cczFile("CCZ!", 0, 2, 128u << 20, Bytes(128u << 10, 0x5a)));
    EXPECT_EQ(readCCZ(ccz), -1);
    EXPECT_TRUE(log.contains("more than the 16777216 expected")) << log.joined();
}
