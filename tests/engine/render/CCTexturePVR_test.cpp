// PVR files: version 2 and 3 headers, mipmap levels, the wrappers, the upload, and the damaged
// files that must be refused instead of read past their end.
#include "CCTexturePVR.h"
#include "LogCapture.h"
#include "RenderTest.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>

using engine::CCTexture2D;
using engine::CCTexturePVR;
using Bytes = std::vector<unsigned char>;

namespace {

void put32(Bytes& bytes, size_t at, uint32_t value) {
    // Little-endian: byte i holds bits 8i to 8i+7, so 52 becomes 52, 0, 0, 0.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// A version 2 file: header, then dataLength bytes of pixel data (or fewer, to make it short).
Bytes version2(uint32_t pixelType, uint32_t width, uint32_t height, uint32_t dataLength, size_t dataBytes,
               uint32_t alphaMask = 0xFF) {
    // The file is filled with 0x5A, then the 52-byte header is zeroed, so every header field not
    // set below reads 0 while the pixel data stays non-zero.
    Bytes file(52 + dataBytes, 0x5A);
    std::fill(file.begin(), file.begin() + 52, 0);
    put32(file, 0, 52);
    put32(file, 4, height);
    put32(file, 8, width);
    put32(file, 16, pixelType);
    put32(file, 20, dataLength);
    put32(file, 40, alphaMask);
    std::memcpy(&file[44], "PVR!", 4);
    return file;
}

// A version 3 file; pixelFormat holds the four channel letters and, above them, their bits.
Bytes version3(uint64_t pixelFormat, uint32_t width, uint32_t height, uint32_t mipmaps, uint32_t metadata,
               size_t dataBytes, uint32_t flags = 0) {
    // Version 3 layout: "PVR" then the version byte 3, flags at 4, the 64-bit pixel format as two
    // words at 8 and 12, height at 24, width at 28, the mipmap count at 44 and the metadata size
    // at 48. The metadata and then the pixel data follow.
    Bytes file(52 + metadata + dataBytes, 0x33);
    std::fill(file.begin(), file.begin() + 52, 0);
    file[0] = 'P';
    file[1] = 'V';
    file[2] = 'R';
    file[3] = 3;
    put32(file, 4, flags);
    put32(file, 8, static_cast<uint32_t>(pixelFormat));
    put32(file, 12, static_cast<uint32_t>(pixelFormat >> 32));
    put32(file, 24, height);
    put32(file, 28, width);
    put32(file, 44, mipmaps);
    put32(file, 48, metadata);
    return file;
}

// Byte i of the high word holds channel i's bits: 0x00050605 gives r 5, g 6, b 5, which is 2 bytes
// a pixel.
constexpr uint64_t kRGB565 = 'r' | 'g' << 8 | 'b' << 16 | uint64_t{0x00050605} << 32;
constexpr uint64_t kRGBA8888 = 'r' | 'g' << 8 | 'b' << 16 | uint64_t{'a'} << 24 | uint64_t{0x08080808} << 32;
// Version 2 keeps the pixel type in the header word at offset 16.
constexpr uint32_t kV2RGBA8888 = 0x12;
constexpr uint32_t kV2PVRTC4 = 0x19;

class PVRTest : public engine::test::RenderTest {
protected:
    // GPU capabilities as a GL with PVRTC would report them, for the level arithmetic of PVRTC files.
    static void pretendPVRTC() {
        engine::CCConfiguration::GPUInfo info;
        info.extensions = "GL_OES_vertex_array_object GL_IMG_texture_compression_pvrtc";
        info.maxTextureSize = 4096;
        engine::CCConfiguration::sharedConfiguration()->gatherGPUInfo(info);
    }

    // The byte length of each mipmap level, in order from level 0.
    std::vector<unsigned int> levels(CCTexturePVR* pvr) {
        std::vector<unsigned int> lengths;
        for (unsigned int i = 0; i < pvr->getNumberOfMipmaps(); ++i) lengths.push_back(pvr->getMipmap(i).len);
        return lengths;
    }
};

}  // namespace

TEST_F(PVRTest, Version2PVRTCLevelsKeepTheTwoBlockMinimum) {
    pretendPVRTC();
    const Bytes file = version2(kV2PVRTC4, 256, 256, 43776, 43776);
    auto* pvr = new CCTexturePVR();
    ASSERT_TRUE(pvr->unpackPVRv2(file.data(), static_cast<unsigned>(file.size())));
    // PVRTC4 is 4 bits a pixel: 256 x 256 / 2 = 32768, and each level is a quarter of the one
    // before, down to 32 at 8x8. The 4x4, 2x2 and 1x1 levels stay at 32. The sum, 43776, is
    // exactly the data length.
    EXPECT_EQ(levels(pvr), (std::vector<unsigned>{32768, 8192, 2048, 512, 128, 32, 32, 32, 32}));
    EXPECT_EQ(pvr->getFormat(), engine::kCCTexture2DPixelFormat_PVRTC4);
    // Level addresses point into the caller's buffer just after the 52-byte header, so the file
    // bytes must outlive the unpacked object.
    EXPECT_EQ(pvr->getMipmap(0).address, file.data() + 52);
    EXPECT_EQ(pvr->getMipmap(1).address, file.data() + 52 + 32768);
    pvr->release();
}

TEST_F(PVRTest, PVRTCIsNotEvenLookedUpWhereGLLacksIt) {
    const Bytes file = version2(kV2PVRTC4, 256, 256, 43776, 43776);
    auto* pvr = new CCTexturePVR();
    EXPECT_FALSE(pvr->unpackPVRv2(file.data(), static_cast<unsigned>(file.size())));
    pvr->release();
}

TEST_F(PVRTest, Version2UncompressedLevelsFollowTheDataLength) {
    struct Case {
        uint32_t width, height, dataLength;
        std::vector<unsigned> expected;
    };
    const Case cases[] = {
        {64, 32, 8192, {8192}},
        {64, 32, 10240, {8192, 2048}},
        // Plain pixels have no block minimum: a 1x1 level is one 4-byte pixel.
        {2, 2, 20, {16, 4}},
        {2, 1, 8 + 4, {8, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataLength);
        const Bytes file = version2(kV2RGBA8888, c.width, c.height, c.dataLength, c.dataLength);
        auto* pvr = new CCTexturePVR();
        ASSERT_TRUE(pvr->unpackPVRv2(file.data(), static_cast<unsigned>(file.size())));
        EXPECT_EQ(levels(pvr), c.expected);
        EXPECT_TRUE(pvr->hasAlpha());
        pvr->release();
    }
}

TEST_F(PVRTest, Version3LevelsStartAfterTheMetadata) {
    // With 40 bytes of metadata, level 0 starts at 52 + 40 = 92. At 2 bytes a pixel, 8x4 gives 64,
    // 4x2 gives 16 and 2x1 gives 4.
    const Bytes file = version3(kRGB565, 8, 4, 3, 40, 64 + 16 + 4, 2);
    auto* pvr = new CCTexturePVR();
    ASSERT_TRUE(pvr->unpackPVRv3(file.data(), static_cast<unsigned>(file.size())));
    EXPECT_EQ(pvr->getMipmap(0).address, file.data() + 92);
    EXPECT_EQ(levels(pvr), (std::vector<unsigned>{64, 16, 4}));
    EXPECT_EQ(pvr->getWidth(), 8u);
    EXPECT_EQ(pvr->getHeight(), 4u);
    EXPECT_EQ(pvr->getFormat(), engine::kCCTexture2DPixelFormat_RGB565);
    EXPECT_FALSE(pvr->hasAlpha());
    // Flags value 2 is what this file sets, and with it the texture reports premultiplied alpha,
    // forced.
    EXPECT_TRUE(pvr->hasPremultipliedAlpha());
    EXPECT_TRUE(pvr->isForcePremultipliedAlpha());
    pvr->release();
}

TEST_F(PVRTest, DamagedFilesAreRefused) {
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    };
    // Each file breaks one rule. v2TooManyLevels is 1x1 at 4 bytes a level, so 68 bytes make 17
    // levels. v2ShortLevel's 64x32 level 0 needs 8192 bytes, and v3LongMetadata is cut to 152
    // bytes while announcing 1000 of metadata.
    Bytes v2Short = version2(kV2RGBA8888, 64, 32, 8192, 4096);  // the header promises more than there is
    Bytes v2TooManyLevels = version2(kV2RGBA8888, 1, 1, 17 * 4, 17 * 4);
    Bytes v2ShortLevel = version2(kV2RGBA8888, 64, 32, 4096, 4096);  // level 0 needs 8192
    Bytes v3LongMetadata = version3(kRGB565, 8, 4, 1, 1000, 64);
    v3LongMetadata.resize(52 + 100);
    const Case cases[] = {
        {"30 bytes", Bytes(30, 0), nullptr},
        {"v2 data past the end", v2Short, "announces 8192 bytes"},
        {"v2 more than 16 levels", v2TooManyLevels, "more than 16 levels"},
        {"v2 level past the data", v2ShortLevel, "needs 8192 bytes but only 4096"},
        {"v3 metadata past the end", v3LongMetadata, "metadata of 1000 bytes"},
        {"v3 more than 16 levels", version3(kRGB565, 8, 4, 17, 0, 200), "announces 17 levels"},
        // Three levels promised, the last one short: plain pixels would be read past the end.
        {"v3 short last level", version3(kRGB565, 8, 4, 3, 0, 64 + 16 + 2), "needs 4 bytes but only 2"},
        {"v3 unknown format", version3(0x1234, 8, 4, 1, 0, 64), "not supported"},
        {"v2 zero width", version2(kV2RGBA8888, 0, 4, 16, 16), "holds no picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::test::LogCapture log;
        auto* pvr = new CCTexturePVR();
        const auto length = static_cast<unsigned>(c.file.size());
        // Each file is tried as version 2 and then, through ||, as version 3 only if version 2
        // refused it; both must refuse.
        EXPECT_FALSE(pvr->unpackPVRv2(c.file.data(), length) || pvr->unpackPVRv3(c.file.data(), length));
        if (c.message) {
            EXPECT_TRUE(log.contains(c.message)) << log.joined();
        }
        pvr->release();
    }
}

TEST_F(PVRTest, ATextureAdoptsTheUploadedLevels) {
    // 2x2 RGBA8888 with its 1x1 level: red, green / blue, white; then grey.
    Bytes file = version2(kV2RGBA8888, 2, 2, 20, 20);
    const unsigned char pixels[20] = {255, 0,   0,   255, 0,   255, 0,   255, 0,   0,
                                      255, 255, 255, 255, 255, 255, 128, 128, 128, 255};
    // The pixel data starts right after the 52-byte header: a 2x2 level of 16 bytes, then the
    // 4-byte 1x1 level.
    std::memcpy(&file[52], pixels, sizeof pixels);
    const std::string path = writeFile("tiles.pvr", file);
    CCTexture2D::setPVRImagesHavePremultipliedAlpha(true);
    auto* texture = new CCTexture2D();
    ASSERT_TRUE(texture->initWithPVRFile(path.c_str()));
    EXPECT_NE(texture->getName(), 0u);
    EXPECT_EQ(texture->getPixelsWide(), 2u);
    EXPECT_EQ(texture->getPixelFormat(), engine::kCCTexture2DPixelFormat_RGBA8888);
    EXPECT_TRUE(texture->hasMipmaps());
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    EXPECT_FLOAT_EQ(texture->getMaxS(), 1.f);
    // Loading sets no shader program, so one is set before drawing.
    EXPECT_EQ(texture->getShaderProgram(), nullptr);
    EXPECT_TRUE(glIsTexture(texture->getName()));

    texture->setShaderProgram(engine::CCShaderCache::sharedShaderCache()->programForKey("ShaderPositionTexture"));
    texture->setAliasTexParameters();
    clear({0, 0, 0, 255});
    draw(texture, 0.f, 0.f, 2.f, 2.f, GL_ONE, GL_ZERO);  // drawn 1:1, level 0 is sampled
    // Red is the first stored pixel and white the last of level 0. In readPixel's coordinates the
    // first stored row shows at y = 1 and the second at y = 0.
    EXPECT_TRUE(engine::test::pixelNear(engine::test::readPixel(0, 1), {255, 0, 0, 255}));
    EXPECT_TRUE(engine::test::pixelNear(engine::test::readPixel(1, 0), {255, 255, 255, 255}));
    const GLuint name = texture->getName();
    texture->release();
    // Releasing the texture deletes its GL name.
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(PVRTest, GzipAndCCZWrappersAreUnpackedFirst) {
    const Bytes file = version3(kRGBA8888, 4, 4, 1, 0, 64);
    // ".gz" after the PVR name, in any letter case.
    const std::string gzPath = folder_ + "/sheet.PVR.GZ";
    gzFile gz = gzopen(gzPath.c_str(), "wb");
    ASSERT_NE(gz, nullptr);
    gzwrite(gz, file.data(), static_cast<unsigned>(file.size()));
    gzclose(gz);
    auto* texture = new CCTexture2D();
    EXPECT_TRUE(texture->initWithPVRFile(gzPath.c_str()));
    EXPECT_EQ(texture->getPixelsWide(), 4u);
    texture->release();

    uLongf packedLength = compressBound(file.size());
    Bytes ccz(16 + packedLength, 0);
    // compressBound gives an upper size for the buffer, and the buffer is then cut to the length
    // compress actually wrote.
    ASSERT_EQ(compress(&ccz[16], &packedLength, file.data(), file.size()), Z_OK);
    ccz.resize(16 + packedLength);
    // The wrapper is the "CCZ!" tag, version 1 in byte 7, and the unpacked length big-endian in
    // bytes 12 to 15. 52 + 64 = 116 fits in bytes 14 and 15.
    std::memcpy(&ccz[0], "CCZ!", 4);
    ccz[7] = 1;  // version 1, compression 0 (zlib)
    ccz[14] = static_cast<unsigned char>(file.size() >> 8);
    ccz[15] = static_cast<unsigned char>(file.size());
    texture = new CCTexture2D();
    EXPECT_TRUE(texture->initWithPVRFile(writeFile("sheet.pvr.ccz", ccz).c_str()));
    EXPECT_EQ(texture->getPixelsHigh(), 4u);
    texture->release();

    // A corrupt wrapper fails the load; the texture stays empty.
    engine::test::LogCapture log;
    texture = new CCTexture2D();
    // The bytes start like a gzip stream (0x1F 0x8B, method 8) but end in the middle of its
    // header.
    EXPECT_FALSE(texture->initWithPVRFile(writeFile("broken.pvr.gz", {0x1F, 0x8B, 8, 0, 1, 2}).c_str()));
    EXPECT_EQ(texture->getName(), 0u);
    EXPECT_TRUE(log.contains("cannot read")) << log.joined();
    texture->release();
}

TEST_F(PVRTest, APVRTCUploadFailsWhereGLHasNoPVRTC) {
    pretendPVRTC();  // the file is accepted as PVRTC, but Mesa's GL cannot take it
    // 8 x 8 x 4 bits = 32 bytes: exactly one PVRTC4 level.
    const Bytes file = version2(kV2PVRTC4, 8, 8, 32, 32);
    auto* texture = new CCTexture2D();
    EXPECT_FALSE(texture->initWithPVRFile(writeFile("c.pvr", file).c_str()));
    EXPECT_EQ(texture->getName(), 0u);
    texture->release();
}
