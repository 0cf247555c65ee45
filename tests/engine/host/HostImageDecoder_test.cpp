// The host decoder recognises pictures by their bytes, premultiplies where there is alpha, hands
// rows top first, and refuses what it cannot read. The pictures are made by the tests themselves
// (PictureFixtures), encoded with the same libraries or written byte by byte, so every expected
// pixel is known exactly (JPEG within its loss).
#include "HostImageDecoder.h"
#include "HostLog.h"
#include "PictureFixtures.h"

#include <gtest/gtest.h>

#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

using engine::host::DecodedImage;
using engine::host::ImageKind;
using namespace engine::test;

namespace {

std::vector<std::string> g_messages;
void captureLog(const char* message) {
    g_messages.emplace_back(message);
}

// The processor time of this thread, in seconds: what a decode costs, which the waits for a core
// on a busy machine do not stretch as they stretch its wall time.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

class HostImageDecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_messages.clear();
        engine::host::setLogSink(captureLog);
    }
    void TearDown() override { engine::host::setLogSink(nullptr); }

    bool logged(const std::string& part) const {
        for (const auto& m : g_messages) {
            if (m.find(part) != std::string::npos) return true;
        }
        return false;
    }

    // Decodes `data`, which must be refused within 3 s of processor time and with less than
    // `peakMiB` added to the process's peak memory, `refusal` logged. Returns whether it was
    // decoded, for a test to stop at.
    bool refusedWithin(const Bytes& data, long peakMiB, const std::string& refusal) {
        g_messages.clear();
        resetPeakResident();
        const long peakBefore = peakResidentMiB();
        const double start = threadSeconds();
        DecodedImage image;
        const bool decoded = decoder.decodePicture(data.data(), data.size(), image);
        EXPECT_FALSE(decoded);
        EXPECT_LT(threadSeconds() - start, 3.0);
        EXPECT_LT(peakResidentMiB() - peakBefore, peakMiB);
        EXPECT_TRUE(logged(refusal)) << (g_messages.empty() ? "" : g_messages.back());
        EXPECT_TRUE(image.rgba.empty());
        return decoded;
    }

    engine::host::ImageDecoder& decoder = engine::host::imageDecoder();
};

Bytes encodePNG(const Bytes& pixels, unsigned width, unsigned height, png_uint_32 format) {
    const unsigned channels = PNG_IMAGE_PIXEL_CHANNELS(format);
    return engine::test::encodePNG({width, height, channels}, rowsOf(pixels, static_cast<size_t>(width) * channels));
}

// `pixels` holds width x height pixels of three samples, or four with alpha, of `bits` bits each
// (16-bit samples in the machine's order), in one strip.
Bytes encodeTIFF(const Bytes& pixels, unsigned width, unsigned height, bool alpha, uint16_t alphaKind,
                 uint16_t bits = 8, uint16_t compression = COMPRESSION_NONE) {
    const size_t rowBytes = static_cast<size_t>(width) * (alpha ? 4 : 3) * bits / 8;
    return engine::test::encodeTIFF({width, height, alpha, alphaKind, bits, compression}, rowsOf(pixels, rowBytes));
}

Bytes pixelAt(const DecodedImage& image, unsigned x, unsigned y) {
    const size_t at = (static_cast<size_t>(y) * image.width + x) * 4;
    return Bytes(image.rgba.begin() + at, image.rgba.begin() + at + 4);
}

// Only headers: a PNG that claims width x height RGBA pixels, with a token of pixel data.
Bytes pngHeader(uint32_t width, uint32_t height) {
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr;
    put32be(ihdr, width);
    put32be(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
    pngChunk(out, "IHDR", ihdr);
    pngChunk(out, "IDAT", {0x78, 0x9c, 0x03, 0x00});
    pngChunk(out, "IEND", {});
    return out;
}

// A grey TIFF whose directory claims width x height pixels of `samples` samples of 8 bits, in
// strips of `rowsPerStrip` rows (the whole picture by default), with no data beyond 16 bytes.
Bytes tiffHeader(uint32_t width, uint32_t height, uint16_t samples = 1, uint32_t rowsPerStrip = 0) {
    return tiffDirectory({{256, kTiffLong, 1, width},
                          {257, kTiffLong, 1, height},
                          {258, kTiffShort, 1, 8},
                          {259, kTiffShort, 1, COMPRESSION_NONE},
                          {262, kTiffShort, 1, PHOTOMETRIC_MINISBLACK},
                          {273, kTiffLong, 1, 8},
                          {277, kTiffShort, 1, samples},
                          {278, kTiffLong, 1, rowsPerStrip == 0 ? height : rowsPerStrip},
                          {279, kTiffLong, 1, 16}});
}

// A grey TIFF of width x height pixels of `samples` samples of 8 bits in tiles of tileWidth x
// tileHeight pixels, every tile pointing at the same block: one tile of zeros deflated, or, when
// not `deflated`, 16 bytes of uncompressed data.
Bytes tiledTIFF(uint32_t width, uint32_t height, uint16_t samples, uint32_t tileWidth, uint32_t tileHeight,
                bool deflated) {
    const Bytes block = deflated ? deflatedZeros(static_cast<size_t>(tileWidth) * tileHeight * samples) : Bytes(16, 0);
    const auto compression = static_cast<uint16_t>(deflated ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_NONE);
    return blockTIFF({width, height, samples, compression, PHOTOMETRIC_MINISBLACK, tileWidth, tileHeight, false, {}},
                     block);
}

// A lossless WebP whose header claims width x height pixels.
Bytes webpHeader(uint32_t width, uint32_t height) {
    Bytes chunk = {0x2f};
    put32le(chunk, (width - 1) | ((height - 1) << 14) | (1u << 28));
    chunk.resize(chunk.size() + 26, 0);
    return losslessWebPFile(chunk);
}

// Segments whose length field says 0 or 1, less than the field itself: libjpeg reads on just past
// the field.
const Bytes kEmptyAPP1 = {0xFF, 0xE1, 0x00, 0x00};
const Bytes kShortCOM = {0xFF, 0xFE, 0x00, 0x01};
const Bytes kEmptyDNL = {0xFF, 0xDC, 0x00, 0x00};

// A baseline JPEG whose frame header claims width x height pixels in three components.
Bytes jpegHeader(uint16_t width, uint16_t height) {
    Bytes out = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08};
    out.insert(out.end(), {static_cast<unsigned char>(height >> 8), static_cast<unsigned char>(height),
                           static_cast<unsigned char>(width >> 8), static_cast<unsigned char>(width), 3});
    for (unsigned char id = 1; id <= 3; ++id) out.insert(out.end(), {id, 0x11, 0});
    out.insert(out.end(), {0xFF, 0xDA, 0x00, 0x0C, 3, 1, 0, 2, 0, 3, 0, 0, 63, 0, 0x00, 0x00, 0xFF, 0xD9});
    return out;
}

}  // namespace

TEST_F(HostImageDecoderTest, PNGWithAlphaIsPremultipliedAndTopRowFirst) {
    // Top row: a half-transparent orange and an opaque white; bottom row: fully clear and blue.
    const Bytes pixels = {200, 100, 50, 128, 255, 255, 255, 255, 90, 80, 70, 0, 0, 0, 255, 255};
    const Bytes png = encodePNG(pixels, 2, 2, PNG_FORMAT_RGBA);
    EXPECT_EQ(engine::host::sniffImage(png.data(), png.size()), ImageKind::PNG);
    DecodedImage image;
    ASSERT_TRUE(decoder.decodePicture(png.data(), png.size(), image));
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_TRUE(image.hasAlpha);
    EXPECT_TRUE(image.premultiplied);
    EXPECT_EQ(pixelAt(image, 0, 0), (Bytes{100, 50, 25, 128}));
    EXPECT_EQ(pixelAt(image, 1, 0), (Bytes{255, 255, 255, 255}));
    EXPECT_EQ(pixelAt(image, 0, 1), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(pixelAt(image, 1, 1), (Bytes{0, 0, 255, 255}));
}

TEST_F(HostImageDecoderTest, OpaquePNGsComeOutWithFullAlphaAndUnpremultiplied) {
    struct Case {
        const char* name;
        Bytes pixels;
        png_uint_32 format;
        Bytes expected;
    };
    const Case cases[] = {
        {"RGB", {10, 20, 30, 40, 50, 60}, PNG_FORMAT_RGB, {10, 20, 30, 255}},
        {"grey", {77, 78}, PNG_FORMAT_GRAY, {77, 77, 77, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes png = encodePNG(c.pixels, 2, 1, c.format);
        DecodedImage image;
        ASSERT_TRUE(decoder.decodePicture(png.data(), png.size(), image));
        EXPECT_FALSE(image.hasAlpha);
        EXPECT_FALSE(image.premultiplied);
        EXPECT_EQ(pixelAt(image, 0, 0), c.expected);
    }
}

TEST_F(HostImageDecoderTest, JPEGDecodesOpaqueAndUnpremultiplied) {
    Bytes rgb;
    for (int i = 0; i < 16 * 16; ++i) rgb.insert(rgb.end(), {200, 40, 90});
    const Bytes jpeg = encodeJPEG(rgb, 16, 16, 3);
    EXPECT_EQ(engine::host::sniffImage(jpeg.data(), jpeg.size()), ImageKind::JPEG);
    DecodedImage image;
    ASSERT_TRUE(decoder.decodePicture(jpeg.data(), jpeg.size(), image));
    EXPECT_EQ(image.width, 16u);
    EXPECT_EQ(image.height, 16u);
    EXPECT_FALSE(image.hasAlpha);
    EXPECT_FALSE(image.premultiplied);
    const Bytes centre = pixelAt(image, 8, 8);
    EXPECT_NEAR(centre[0], 200, 3);
    EXPECT_NEAR(centre[1], 40, 3);
    EXPECT_NEAR(centre[2], 90, 3);
    for (size_t i = 3; i < image.rgba.size(); i += 4) ASSERT_EQ(image.rgba[i], 255) << "pixel " << i / 4;

    const Bytes grey(8 * 8, 120);
    const Bytes greyJpeg = encodeJPEG(grey, 8, 8, 1);
    ASSERT_TRUE(decoder.decodePicture(greyJpeg.data(), greyJpeg.size(), image));
    EXPECT_EQ(pixelAt(image, 3, 3), (Bytes{120, 120, 120, 255}));
}

TEST_F(HostImageDecoderTest, TIFFAlphaKindsAllComeOutPremultiplied) {
    // Straight alpha is multiplied in; alpha already associated is kept as stored.
    const Bytes straight = {200, 100, 50, 128, 0, 0, 255, 255};
    DecodedImage image;
    Bytes tiff = encodeTIFF(straight, 1, 2, true, EXTRASAMPLE_UNASSALPHA);
    EXPECT_EQ(engine::host::sniffImage(tiff.data(), tiff.size()), ImageKind::TIFF);
    ASSERT_TRUE(decoder.decodePicture(tiff.data(), tiff.size(), image));
    EXPECT_TRUE(image.hasAlpha);
    EXPECT_TRUE(image.premultiplied);
    EXPECT_NEAR(pixelAt(image, 0, 0)[0], 100, 1);
    EXPECT_NEAR(pixelAt(image, 0, 0)[1], 50, 1);
    EXPECT_EQ(pixelAt(image, 0, 0)[3], 128);
    EXPECT_EQ(pixelAt(image, 0, 1), (Bytes{0, 0, 255, 255}));

    const Bytes associated = {100, 50, 25, 128};
    tiff = encodeTIFF(associated, 1, 1, true, EXTRASAMPLE_ASSOCALPHA);
    ASSERT_TRUE(decoder.decodePicture(tiff.data(), tiff.size(), image));
    EXPECT_EQ(pixelAt(image, 0, 0), (Bytes{100, 50, 25, 128}));

    const Bytes rgb = {1, 2, 3, 4, 5, 6};
    tiff = encodeTIFF(rgb, 2, 1, false, 0);
    ASSERT_TRUE(decoder.decodePicture(tiff.data(), tiff.size(), image));
    EXPECT_FALSE(image.hasAlpha);
    EXPECT_EQ(pixelAt(image, 1, 0), (Bytes{4, 5, 6, 255}));
}

TEST_F(HostImageDecoderTest, WebPHasStraightAlphaThroughItsOwnPathAndPremultipliedThroughThePlatformPath) {
    const Bytes rgba = {200, 100, 50, 128, 0, 255, 0, 255};
    const Bytes webp = encodeWebP(rgba, 2, 1);
    EXPECT_EQ(engine::host::sniffImage(webp.data(), webp.size()), ImageKind::WebP);
    DecodedImage image;
    ASSERT_TRUE(decoder.decodeWebP(webp.data(), webp.size(), image));
    EXPECT_FALSE(image.premultiplied);
    EXPECT_EQ(pixelAt(image, 0, 0), (Bytes{200, 100, 50, 128}));
    EXPECT_EQ(pixelAt(image, 1, 0), (Bytes{0, 255, 0, 255}));

    ASSERT_TRUE(decoder.decodePicture(webp.data(), webp.size(), image));
    EXPECT_TRUE(image.premultiplied);
    EXPECT_EQ(pixelAt(image, 0, 0), (Bytes{100, 50, 25, 128}));
}

TEST_F(HostImageDecoderTest, BytesThatAreNoPictureAreRefusedWithTheReason) {
    const Bytes text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
    DecodedImage image;
    EXPECT_FALSE(decoder.decodePicture(text.data(), text.size(), image));
    EXPECT_TRUE(logged("not a PNG, JPEG, TIFF or WebP picture"));
    EXPECT_EQ(engine::host::sniffImage(nullptr, 0), ImageKind::Unknown);
    EXPECT_FALSE(decoder.decodePicture(nullptr, 0, image));
    EXPECT_FALSE(decoder.decodeWebP(text.data(), text.size(), image));
}

TEST_F(HostImageDecoderTest, DamagedPicturesAreRefused) {
    const Bytes pixels(8 * 8 * 4, 200);
    const Bytes png = encodePNG(pixels, 8, 8, PNG_FORMAT_RGBA);
    Bytes rgb(8 * 8 * 3, 90);
    const Bytes jpeg = encodeJPEG(rgb, 8, 8, 3);
    const Bytes webp = encodeWebP(pixels, 8, 8);
    for (const Bytes* whole : {&png, &jpeg, &webp}) {
        const Bytes cut(whole->begin(), whole->begin() + whole->size() / 2);
        DecodedImage image;
        EXPECT_FALSE(decoder.decodePicture(cut.data(), cut.size(), image));
        EXPECT_TRUE(image.rgba.empty());
    }
    Bytes corrupt = png;
    corrupt[20] ^= 0xFF;  // inside the header chunk, so its checksum fails
    DecodedImage image;
    EXPECT_FALSE(decoder.decodePicture(corrupt.data(), corrupt.size(), image));
}

TEST_F(HostImageDecoderTest, PicturesWiderOrTallerThan65535PixelsAreRefused) {
    DecodedImage image;
    const Bytes wide(70000 * 3, 0);
    const Bytes png = encodePNG(wide, 70000, 1, PNG_FORMAT_RGB);
    EXPECT_FALSE(decoder.decodePicture(png.data(), png.size(), image));
    EXPECT_TRUE(logged("70000x1 pixels and the largest side allowed is 65535"));
    EXPECT_TRUE(image.rgba.empty());

    const Bytes tall(70000 * 3, 0);
    const Bytes tiff = encodeTIFF(tall, 1, 70000, false, 0);
    EXPECT_FALSE(decoder.decodePicture(tiff.data(), tiff.size(), image));
    EXPECT_TRUE(logged("1x70000 pixels"));

    const Bytes edge(65535 * 3, 7);
    const Bytes widest = encodePNG(edge, 65535, 1, PNG_FORMAT_RGB);
    ASSERT_TRUE(decoder.decodePicture(widest.data(), widest.size(), image));
    EXPECT_EQ(image.width, 65535u);
}

TEST_F(HostImageDecoderTest, AnInstalledDecoderReplacesTheLibraries) {
    struct Fixed final : engine::host::ImageDecoder {
        bool decodePicture(const unsigned char*, size_t, DecodedImage& out) override {
            out.width = out.height = 1;
            out.rgba = {1, 2, 3, 4};
            return true;
        }
        bool decodeWebP(const unsigned char*, size_t, DecodedImage&) override { return false; }
    } fixed;
    engine::host::setImageDecoder(&fixed);
    DecodedImage image;
    EXPECT_TRUE(engine::host::imageDecoder().decodePicture(nullptr, 0, image));
    EXPECT_EQ(image.rgba, (Bytes{1, 2, 3, 4}));
    engine::host::setImageDecoder(nullptr);
    EXPECT_FALSE(engine::host::imageDecoder().decodePicture(nullptr, 0, image));
}

// A few dozen bytes of header claimed 65535 x 65535 pixels (17 GB) or 20000 x 20000 (1.6 GB, 9 s)
// and got them allocated before any pixel was read. Now every format is refused from its header
// under the pixel budget (8192 x 8192 by default): checked, in under 1 s and with less than 64 MiB
// added to the process's peak memory.
TEST_F(HostImageDecoderTest, PicturesBeyondThePixelBudgetAreRefusedFromTheirHeader) {
    const struct {
        const char* kind;
        Bytes data;
        const char* size;
    } cases[] = {
        {"PNG", pngHeader(65535, 65535), "65535x65535"},   {"PNG", pngHeader(20000, 20000), "20000x20000"},
        {"TIFF", tiffHeader(65535, 65535), "65535x65535"}, {"WebP", webpHeader(16133, 11264), "16133x11264"},
        {"JPEG", jpegHeader(65500, 65500), "65500x65500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.size);
        g_messages.clear();
        const long peakBefore = peakResidentMiB();
        const auto start = std::chrono::steady_clock::now();
        DecodedImage image;
        EXPECT_FALSE(decoder.decodePicture(c.data.data(), c.data.size(), image));
        EXPECT_TRUE(image.rgba.empty());
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
        EXPECT_LT(peakResidentMiB() - peakBefore, 64);
        EXPECT_TRUE(logged(std::string("cannot decode the ") + c.kind + " picture: it is " + c.size +
                           " pixels, more than the 67108864 pixels allowed"))
            << (g_messages.empty() ? "" : g_messages.back());
    }
    const Bytes webp = webpHeader(16133, 11264);
    DecodedImage image;
    EXPECT_FALSE(decoder.decodeWebP(webp.data(), webp.size(), image));
    EXPECT_TRUE(logged("16133x11264 pixels, more than"));
}

// The largest side follows the GL's largest texture once the engine knows it; the budget can be
// set too. Pictures within both still decode.
TEST_F(HostImageDecoderTest, TheLimitsInForceDecideFromTheHeader) {
    engine::host::setImageLimits({2048, 1000});
    const Bytes wide = encodePNG(Bytes(4096 * 3, 9), 4096, 1, PNG_FORMAT_RGB);
    const Bytes square = encodePNG(Bytes(32 * 32 * 3, 9), 32, 32, PNG_FORMAT_RGB);
    const Bytes fits = encodePNG(Bytes(30 * 30 * 3, 9), 30, 30, PNG_FORMAT_RGB);
    DecodedImage image;
    EXPECT_FALSE(decoder.decodePicture(wide.data(), wide.size(), image));
    EXPECT_TRUE(logged("4096x1 pixels and the largest side allowed is 2048"));
    EXPECT_FALSE(decoder.decodePicture(square.data(), square.size(), image));
    EXPECT_TRUE(logged("32x32 pixels, more than the 1000 pixels allowed"));
    EXPECT_TRUE(decoder.decodePicture(fits.data(), fits.size(), image));
    EXPECT_EQ(image.width, 30u);

    engine::host::setImageLimits({});
    EXPECT_EQ(engine::host::imageLimits().maxSide, engine::host::kMaxImageSide);
    EXPECT_EQ(engine::host::imageLimits().maxPixels, engine::host::kDefaultMaxImagePixels);
    EXPECT_TRUE(decoder.decodePicture(wide.data(), wide.size(), image));
}

// A TIFF's pixel count says nothing of what libtiff reads: every sample of every pixel, one strip
// or tile at a time into a buffer of its own. A header of 138 bytes claiming 37,893 x 261 pixels
// of 20,617 samples made it ask for 781 MB and took 10 s; 65,535 x 1,024 pixels (just within the
// budget) of 65,535 samples, 4.3 GB and 38 s; and each picture was accepted, blank. Tiles that
// each fit but all repeat one deflated block inflate 64 GiB; a tile larger than its picture is a
// buffer past the bound too. Each is refused from its layout before the picture's pixels are
// allocated: within 1 s, and with less than 64 MiB added to the process's peak memory. The cases
// run from the least to the most costly, one that is decoded ending the test.
TEST_F(HostImageDecoderTest, TIFFsWhoseSamplesOrTilesPassTheDecodingBoundAreRefusedFromTheirLayout) {
    const std::string samples = "bytes its decoding may take";
    const struct {
        const char* name;
        Bytes data;
        std::string refusal;
    } cases[] = {
        {"37893x261 pixels of 20617 samples", tiffHeader(37893, 261, 20617, 1),
         "its 37893x261 pixels of 20617 samples of 8 bits are more than the 268435456 " + samples},
        {"1024x1024 pixels of 65535 samples in tiles of one deflated block", tiledTIFF(1024, 1024, 65535, 16, 16, true),
         "its 1024x1024 pixels of 65535 samples of 8 bits are more than the 268435456 " + samples},
        {"8192x8192 pixels in one tile of 16384x32768", tiledTIFF(8192, 8192, 1, 16384, 32768, false),
         "one of its tiles takes 536870912 bytes, more than the 268435456 " + samples},
        {"65535x1024 pixels of 65535 samples", tiffHeader(65535, 1024, 65535, 1),
         "its 65535x1024 pixels of 65535 samples of 8 bits are more than the 268435456 " + samples},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_messages.clear();
        resetPeakResident();
        const long peakBefore = peakResidentMiB();
        const auto start = std::chrono::steady_clock::now();
        DecodedImage image;
        const bool decoded = decoder.decodePicture(c.data.data(), c.data.size(), image);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
        EXPECT_LT(peakResidentMiB() - peakBefore, 64);
        EXPECT_TRUE(logged(c.refusal)) << (g_messages.empty() ? "" : g_messages.back());
        EXPECT_TRUE(image.rgba.empty());
        ASSERT_FALSE(decoded) << "decoded: the cases after it, more costly, are not tried";
    }
}

// The bound on what decoding may take follows the pixel budget: as many bytes as the RGBA pixels
// of the largest picture allowed. At a budget of 64 x 64 pixels an RGBA TIFF of 8-bit samples and
// that size (exactly the bound) decodes, as does one of 16-bit samples and half the pixels; one of
// 16-bit samples and the whole size (twice the bound) is refused.
TEST_F(HostImageDecoderTest, TheTIFFDecodingBoundFollowsThePixelBudget) {
    engine::host::setImageLimits({engine::host::kMaxImageSide, 64 * 64});
    const struct {
        unsigned width, height;
        uint16_t bits;
        bool decoded;
    } cases[] = {{64, 64, 8, true}, {64, 32, 16, true}, {64, 64, 16, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " of " + std::to_string(c.bits));
        g_messages.clear();
        const Bytes pixels(static_cast<size_t>(c.width) * c.height * 4 * c.bits / 8, 0x80);
        const Bytes tiff = encodeTIFF(pixels, c.width, c.height, true, EXTRASAMPLE_ASSOCALPHA, c.bits);
        DecodedImage image;
        EXPECT_EQ(decoder.decodePicture(tiff.data(), tiff.size(), image), c.decoded);
        EXPECT_EQ(image.width, c.decoded ? c.width : 0u);
        EXPECT_EQ(logged("more than the 16384 bytes its decoding may take"), !c.decoded);
    }
    engine::host::setImageLimits({});
}

// Some of libtiff's codecs take buffers of their own larger than a strip: PixarLog decodes a strip
// through one of 16-bit values, twice its size. libtiff's own limit on each allocation holds those
// to the same bound: at a budget of 512 x 512 pixels (a bound of 1 MiB) a PixarLog RGBA TIFF of
// that size, whose strip is exactly the bound, is refused by it; with a budget of 1024 x 1024 the
// same picture decodes. The codec's fixed tables, some tens of kilobytes, are always had (libtiff
// reads through a null table when one is refused), so a budget as low as 64 x 64 pixels still
// decodes a small PixarLog picture.
TEST_F(HostImageDecoderTest, LibtiffsOwnAllocationsAreHeldToTheDecodingBound) {
    const Bytes pixels(512 * 512 * 4, 0x80);
    const Bytes tiff = encodeTIFF(pixels, 512, 512, true, EXTRASAMPLE_ASSOCALPHA, 8, COMPRESSION_PIXARLOG);
    DecodedImage image;
    engine::host::setImageLimits({engine::host::kMaxImageSide, 512 * 512});
    EXPECT_FALSE(decoder.decodePicture(tiff.data(), tiff.size(), image));
    EXPECT_TRUE(logged("beyond the 1048576 byte limit")) << (g_messages.empty() ? "" : g_messages.back());
    EXPECT_TRUE(image.rgba.empty());
    engine::host::setImageLimits({engine::host::kMaxImageSide, 1024 * 1024});
    ASSERT_TRUE(decoder.decodePicture(tiff.data(), tiff.size(), image));
    EXPECT_EQ(image.width, 512u);
    EXPECT_EQ(pixelAt(image, 511, 511)[3], 0x80);

    const Bytes small(32 * 32 * 4, 0x80);
    const Bytes smallTiff = encodeTIFF(small, 32, 32, true, EXTRASAMPLE_ASSOCALPHA, 8, COMPRESSION_PIXARLOG);
    engine::host::setImageLimits({engine::host::kMaxImageSide, 64 * 64});
    ASSERT_TRUE(decoder.decodePicture(smallTiff.data(), smallTiff.size(), image));
    EXPECT_EQ(image.width, 32u);
    engine::host::setImageLimits({});
}

// A JPEG in several scans (every progressive one) is decoded from all of its coefficients at once:
// two bytes for each sample of each component, up to twice its RGBA pixels, on top of them. They
// are held to the decoding bound: at a budget of 512 x 512 pixels (1 MiB) a progressive picture of
// that size with colour at full resolution (1.5 MiB of coefficients) is refused before any pixel is
// allocated; with colour at half resolution (0.75 MiB), or in one scan, it decodes.
TEST_F(HostImageDecoderTest, AJPEGWhoseScansPassTheDecodingBoundIsRefused) {
    Bytes rgb;
    for (unsigned i = 0; i < 512 * 512; ++i) rgb.insert(rgb.end(), {200, 40, static_cast<unsigned char>(i)});
    engine::host::setImageLimits({engine::host::kMaxImageSide, 512 * 512});
    const struct {
        const char* name;
        JpegScans scans;
        bool decoded;
    } cases[] = {
        {"progressive, full colour", {true, true}, false},
        {"progressive, half colour", {true, false}, true},
        {"one scan, full colour", {false, true}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_messages.clear();
        const Bytes jpeg = encodeJPEG(rgb, 512, 512, 3, c.scans);
        DecodedImage image;
        EXPECT_EQ(decoder.decodePicture(jpeg.data(), jpeg.size(), image), c.decoded);
        EXPECT_EQ(image.rgba.size(), c.decoded ? 512u * 512u * 4u : 0u);
        EXPECT_EQ(logged("its scans need more than the 1048576 bytes its decoding may take"), !c.decoded);
    }
    engine::host::setImageLimits({});
}

// Every scan of a JPEG in several scans walks every block of its components, however few bytes it
// holds. One scan of 12 bytes repeated 80,000 times held a 1024 x 1024 grey picture of 962 KB for
// 8.2 s of processor time, and one of 72 bytes repeated 7,000 times an 8192 x 8192 one of 831 KB
// for 48 s. libjpeg's own count of the scans refuses such a picture at its 51st scan, but only
// after the first 50 have walked its coefficients, which libjpeg zeroes as the first scan reaches
// them: at 8192 x 8192 grey, 128 MiB added to the peak memory and 2.2 to 2.8 s of processor time
// in a sanitizer build at load average 25. A picture whose markers show far more scans is refused
// before libjpeg reads any: each within 3 s of processor time and with less than 16 MiB added to
// the peak memory, with the bound named. The count from the markers once stopped at a segment of
// length 0 or 1 (libjpeg reads on past its length field: 1,006 scans of the 8192 x 8192 picture
// took 59 to 129 s, 80,000 of the 1024 x 1024 one 10 s), and took the two bytes after a marker
// below those of frames inside a scan for a length, jumping the scans they spanned (libjpeg drops
// such a marker at the next restart: 8.8 to 19.6 s); it must not stop at restart markers either.
// The cases run from the least to the most costly.
TEST_F(HostImageDecoderTest, AJPEGInMoreScansThanTheBoundIsRefusedBeforeItsScansAreRead) {
    const HandMadeJpeg restarts = {8192, 8192, 1, true, 1000, 32766};
    const struct {
        const char* name;
        Bytes jpeg;
    } cases[] = {
        {"1024x1024 grey, one scan repeated 9,000 times", handMadeJPEG({1024, 1024, 1, true, 9000})},
        {"1024x1024 grey, one scan repeated 80,000 times", handMadeJPEG({1024, 1024, 1, true, 80000})},
        {"1024x1024 grey, one scan repeated 80,000 times after an APP1 segment of length 0",
         withSegmentFirst(handMadeJPEG({1024, 1024, 1, true, 80000}), kEmptyAPP1)},
        {"1024x1024 grey, one scan repeated 80,000 times after a COM segment of length 1",
         withSegmentFirst(handMadeJPEG({1024, 1024, 1, true, 80000}), kShortCOM)},
        {"8192x8192 grey, one scan repeated 7,000 times", handMadeJPEG({8192, 8192, 1, true, 7000})},
        {"8192x8192 grey, one scan repeated 1,000 times after an APP1 segment of length 0",
         withSegmentFirst(handMadeJPEG({8192, 8192, 1, true, 1000}), kEmptyAPP1)},
        {"8192x8192 grey, one scan repeated 1,000 times, a restart every 32,766 blocks", handMadeJPEG(restarts)},
        {"8192x8192 grey, the same with a marker 0x02 in every 300th scan jumping the next 299",
         withStrayMarkers(handMadeJPEG(restarts), 300)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(c.jpeg.size(), 1000000u);
        ASSERT_FALSE(refusedWithin(c.jpeg, 16, "cannot decode the JPEG picture: it has more than the 50 scans allowed"))
            << "decoded: the cases after it, more costly, are not tried";
    }
}

// The bound at its edge on a 16 x 16 picture of one grey, whatever bytes surround its scans: in as
// many scans as the bound allows (a scan of its DC coefficients, then scans of its AC ones) it
// decodes; in one more libjpeg's own count refuses it as it reads the scans; in 1,000 it is
// refused, from its markers or by libjpeg. The same in colour, where the first scan holds three
// components. The bytes around the scans are those that once led the count from the markers
// astray: segments of length 0 or 1, which libjpeg reads past; a marker 0x02 inside a scan, whose
// next two bytes the count took for a length that jumped later scans while libjpeg, at the next
// restart, drops the marker and reads on; restart markers in every scan. A thumbnail in more
// scans, inside the picture's Exif segment, does not count.
TEST_F(HostImageDecoderTest, AJPEGInAsManyScansAsTheBoundDecodesAndInOneMoreIsRefused) {
    constexpr unsigned bound = engine::host::kMaxJpegScans;
    const auto same = [](Bytes jpeg) { return jpeg; };
    const auto first = [](const Bytes& segment) {
        return [segment](Bytes jpeg) { return withSegmentFirst(std::move(jpeg), segment); };
    };
    const struct {
        const char* name;
        unsigned components, restartInterval;
        std::function<Bytes(Bytes)> around;
    } cases[] = {
        {"grey", 1, 0, same},
        {"colour", 3, 0, same},
        {"an APP1 segment of length 0 first", 1, 0, first(kEmptyAPP1)},
        {"a COM segment of length 1 first", 1, 0, first(kShortCOM)},
        {"a DNL segment of length 0 first", 1, 0, first(kEmptyDNL)},
        {"a restart after every block", 1, 1, same},
        {"a restart after every block, a marker 0x02 in every 20th scan jumping the next 19", 1, 1,
         [](Bytes jpeg) { return withStrayMarkers(std::move(jpeg), 20); }},
    };
    for (const auto& c : cases) {
        for (const unsigned scans : {bound, bound + 1, 1000u}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(scans) + " scans");
            g_messages.clear();
            const Bytes jpeg = c.around(handMadeJPEG({16, 16, c.components, true, scans - 1, c.restartInterval}));
            const bool expected = scans <= bound;
            DecodedImage image;
            EXPECT_EQ(decoder.decodePicture(jpeg.data(), jpeg.size(), image), expected)
                << (g_messages.empty() ? "" : g_messages.back());
            EXPECT_EQ(logged("it has more than the 50 scans allowed"), !expected);
            ASSERT_EQ(image.rgba.size(), expected ? 16u * 16u * 4u : 0u);
            for (size_t i = 0; i < image.rgba.size(); ++i) ASSERT_EQ(image.rgba[i], i % 4 == 3 ? 255 : 128) << i;
        }
    }

    // The scans of a thumbnail in the picture's Exif segment are not the picture's.
    const Bytes thumbnail = handMadeJPEG({16, 16, 1, true, bound});
    const size_t segment = 2 + 6 + thumbnail.size();
    Bytes exif = {
        0xFF, 0xE1, static_cast<unsigned char>(segment >> 8), static_cast<unsigned char>(segment), 'E', 'x', 'i', 'f',
        0,    0};
    exif.insert(exif.end(), thumbnail.begin(), thumbnail.end());
    const Bytes jpeg = withSegmentFirst(handMadeJPEG({16, 16, 1, true, bound - 1}), exif);
    DecodedImage image;
    EXPECT_TRUE(decoder.decodePicture(jpeg.data(), jpeg.size(), image))
        << (g_messages.empty() ? "" : g_messages.back());
}

// A real encoder's progressive colour picture, in the standard progression of 10 scans with
// Huffman tables optimised for it, decodes to the pixels of the same picture in one scan.
TEST_F(HostImageDecoderTest, AnEncodersProgressiveJPEGDecodesToThePixelsOfItsBaselineTwin) {
    const RowMaker gradient = [](unsigned row, unsigned char* rgb) {
        for (unsigned x = 0; x < 96; ++x) {
            rgb[x * 3] = static_cast<unsigned char>(x * 2);
            rgb[x * 3 + 1] = static_cast<unsigned char>(row * 3);
            rgb[x * 3 + 2] = static_cast<unsigned char>((x * row) % 251);
        }
    };
    const Bytes progressive = encodeJPEG(96, 80, 3, gradient, {true, false}, 90, true);
    const Bytes baseline = encodeJPEG(96, 80, 3, gradient, {false, false}, 90, true);
    unsigned scans = 0;
    for (size_t i = 0; i + 1 < progressive.size(); ++i) scans += progressive[i] == 0xFF && progressive[i + 1] == 0xDA;
    EXPECT_EQ(scans, 10u);
    DecodedImage fromScans, fromOne;
    ASSERT_TRUE(decoder.decodePicture(progressive.data(), progressive.size(), fromScans));
    ASSERT_TRUE(decoder.decodePicture(baseline.data(), baseline.size(), fromOne));
    ASSERT_EQ(fromScans.rgba.size(), fromOne.rgba.size());
    int largest = 0;
    for (size_t i = 0; i < fromOne.rgba.size(); ++i)
        largest = std::max(largest, std::abs(fromScans.rgba[i] - fromOne.rgba[i]));
    EXPECT_LE(largest, 1);
}

// libtiff decodes a TIFF's JPEG data with a decompressor of its own, which the decoding bound did
// not reach: an 8192 x 8192 CMYK TIFF of 525 KB whose one strip is a progressive JPEG of 4
// components at full resolution took 15 s and added 1,153 MiB to the peak memory (its YCbCr twin
// 15 s and 936 MiB), and tiles that all point at one JPEG of 99 scans walk them all for each tile.
// JPEG data in several scans is refused in a TIFF: each within 3 s of processor time and with less
// than 300 MiB added to the peak memory.
TEST_F(HostImageDecoderTest, ATIFFWhoseJPEGDataIsInSeveralScansIsRefused) {
    const std::vector<TiffEntry> ycbcr444 = {{530, kTiffShort, 2, 1 | (1 << 16)}};
    const struct {
        const char* name;
        Bytes data;
        const char* parts;
    } cases[] = {
        {"1024x1024 grey in 4096 tiles of one JPEG of 99 scans",
         blockTIFF({1024, 1024, 1, COMPRESSION_JPEG, PHOTOMETRIC_MINISBLACK, 16, 16, false, {}},
                   handMadeJPEG({16, 16, 1, true, 98})),
         "tiles"},
        {"8192x8192 CMYK in one progressive strip",
         blockTIFF({8192, 8192, 4, COMPRESSION_JPEG, PHOTOMETRIC_SEPARATED, 0, 0, false, {}},
                   handMadeJPEG({8192, 8192, 4, true, 0})),
         "strips"},
        {"8192x8192 YCbCr in one progressive strip",
         blockTIFF({8192, 8192, 3, COMPRESSION_JPEG, PHOTOMETRIC_YCBCR, 0, 0, false, ycbcr444},
                   handMadeJPEG({8192, 8192, 3, true, 0})),
         "strips"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(c.data.size(), 1000000u);
        refusedWithin(
            c.data, 300,
            std::string("cannot decode the TIFF picture: one of its ") + c.parts + " is a JPEG in several scans");
    }
}

// libtiff reads every strip or tile whole, however many point at the same bytes: a 980 KB TIFF of
// 4000 x 4000 pixels whose 62,500 tiles all point at one JPEG of 16 x 16 pixels followed by 480 KB
// that are no picture took 17 s to decode. The strips' or tiles' bytes together may not pass the
// decoding bound (16 KiB at a budget of 64 x 64 pixels), or the file's length when it is longer, as
// when compression makes a strip larger than its pixels: at the bound a TIFF of 16 tiles pointing
// at one block decodes, a byte past it is refused, each within 3 s of processor time.
TEST_F(HostImageDecoderTest, ATIFFWhoseStripsOrTilesHoldMoreBytesThanItsDecodingMayReadIsRefused) {
    const auto jpegTiles = [](uint32_t side, size_t blockBytes) {
        return blockTIFF({side, side, 1, COMPRESSION_JPEG, PHOTOMETRIC_MINISBLACK, 16, 16, false, {}},
                         paddedJPEG(handMadeJPEG({16, 16, 1, false, 0}), blockBytes));
    };
    Bytes noise(64 * 64 * 4);
    uint32_t state = 1;
    for (unsigned char& sample : noise)
        sample = static_cast<unsigned char>((state = state * 1103515245u + 12345u) >> 24);
    const Bytes lzwNoise = encodeTIFF(noise, 64, 64, true, EXTRASAMPLE_ASSOCALPHA, 8, COMPRESSION_LZW);
    const struct {
        const char* name;
        uint64_t budget;  // pixels
        Bytes data;
        bool decoded;
        const char* refusal;
    } cases[] = {
        {"64x64 in 16 tiles of one JPEG of 1,024 bytes", 64 * 64, jpegTiles(64, 1024), true, ""},
        {"64x64 in 16 tiles of one JPEG of 1,025 bytes", 64 * 64, jpegTiles(64, 1025), false,
         "its tiles hold more than the 16384 bytes its decoding may read"},
        {"64x64 RGBA of noise, its LZW strip larger than the bound", 64 * 64, lzwNoise, true, ""},
        {"4000x4000 in 62,500 tiles of one JPEG of 480 KB", 0, jpegTiles(4000, 480000), false,
         "its tiles hold more than the 268435456 bytes its decoding may read"},
    };
    ASSERT_GT(lzwNoise.size(), 16384u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_messages.clear();
        engine::host::setImageLimits({engine::host::kMaxImageSide, c.budget});
        const double start = threadSeconds();
        DecodedImage image;
        EXPECT_EQ(decoder.decodePicture(c.data.data(), c.data.size(), image), c.decoded)
            << (g_messages.empty() ? "" : g_messages.back());
        EXPECT_LT(threadSeconds() - start, 3.0);
        if (!c.decoded) EXPECT_TRUE(logged(std::string("cannot decode the TIFF picture: ") + c.refusal));
        EXPECT_EQ(image.rgba.empty(), !c.decoded);
    }
    engine::host::setImageLimits({});
}

// JPEG data in one scan, as TIFF writers make it, still decodes: RGB, YCbCr (made from the RGB
// rows at half resolution by the encoder) and tiles that all point at one JPEG.
TEST_F(HostImageDecoderTest, ATIFFWhoseJPEGDataIsInOneScanDecodes) {
    Bytes rgb;
    for (unsigned i = 0; i < 64 * 32; ++i) rgb.insert(rgb.end(), {200, 40, 90});
    const struct {
        const char* name;
        Bytes data;
        unsigned width;
        Bytes expected;
    } cases[] = {
        {"RGB",
         engine::test::encodeTIFF({64, 32, false, 0, 8, COMPRESSION_JPEG, PHOTOMETRIC_RGB, 0}, rowsOf(rgb, 64 * 3)),
         64,
         {200, 40, 90, 255}},
        {"YCbCr",
         engine::test::encodeTIFF({64, 32, false, 0, 8, COMPRESSION_JPEG, PHOTOMETRIC_YCBCR, 0}, rowsOf(rgb, 64 * 3)),
         64,
         {200, 40, 90, 255}},
        {"1024x1024 grey in 4096 tiles of one JPEG",
         blockTIFF({1024, 1024, 1, COMPRESSION_JPEG, PHOTOMETRIC_MINISBLACK, 16, 16, false, {}},
                   handMadeJPEG({16, 16, 1, false, 0})),
         1024,
         {128, 128, 128, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedImage image;
        ASSERT_TRUE(decoder.decodePicture(c.data.data(), c.data.size(), image))
            << (g_messages.empty() ? "" : g_messages.back());
        ASSERT_EQ(image.width, c.width);
        for (unsigned y = 0; y < image.height; y += 7) {
            for (unsigned x = 0; x < image.width; x += 5) {
                const Bytes pixel = pixelAt(image, x, y);
                for (size_t i = 0; i < 4; ++i) ASSERT_NEAR(pixel[i], c.expected[i], 3) << x << "," << y;
            }
        }
    }
}

// libtiff checks each strip's or tile's JPEG stream, not only the first, and reads strips or tiles
// that point at the same bytes once: the same place and the same byte count. Each of these holds a
// stream in one scan and a progressive one, which is refused. With equal byte counts at two places
// (the one-scan stream padded to the other's length), a check of the first strip or tile alone, or
// one that took equal byte counts for the same bytes, let the progressive stream through; at one
// place with two byte counts (the first cut short inside the header), so did one that took the
// same place for the same bytes.
TEST_F(HostImageDecoderTest, EveryJPEGStreamOfATIFFIsCheckedForSeveralScans) {
    Bytes oneScan = handMadeJPEG({16, 16, 1, false, 0});
    Bytes progressive = handMadeJPEG({16, 16, 1, true, 0});
    const size_t longer = std::max(oneScan.size(), progressive.size());
    oneScan = paddedJPEG(oneScan, longer);
    progressive = paddedJPEG(progressive, longer);
    ASSERT_EQ(oneScan.size(), progressive.size());
    const TiffLayout strips = {16, 32, 1, COMPRESSION_JPEG, PHOTOMETRIC_MINISBLACK, 0, 0, false, {}};
    const TiffLayout tiles = {32, 16, 1, COMPRESSION_JPEG, PHOTOMETRIC_MINISBLACK, 16, 16, false, {}};
    const struct {
        const char* name;
        Bytes data;
        const char* parts;
    } cases[] = {
        {"two strips at two places with equal byte counts, the second progressive",
         partsTIFF(strips, {oneScan, progressive}, {{0, 0}, {1, 0}}), "strips"},
        {"two tiles at two places with equal byte counts, the second progressive",
         partsTIFF(tiles, {oneScan, progressive}, {{0, 0}, {1, 0}}), "tiles"},
        {"two strips at one place, the first cut short in the progressive stream's header",
         partsTIFF(strips, {progressive}, {{0, 20}, {0, 0}}), "strips"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_messages.clear();
        DecodedImage image;
        EXPECT_FALSE(decoder.decodePicture(c.data.data(), c.data.size(), image));
        EXPECT_TRUE(logged(std::string("cannot decode the TIFF picture: one of its ") + c.parts +
                           " is a JPEG in several scans"))
            << (g_messages.empty() ? "" : g_messages.back());
        EXPECT_TRUE(image.rgba.empty());
    }
    // The same strips with the second stream in one scan too decode.
    const Bytes twoInOneScan = partsTIFF(strips, {oneScan, oneScan}, {{0, 0}, {1, 0}});
    DecodedImage image;
    ASSERT_TRUE(decoder.decodePicture(twoInOneScan.data(), twoInOneScan.size(), image))
        << (g_messages.empty() ? "" : g_messages.back());
    EXPECT_EQ(pixelAt(image, 7, 23), (Bytes{128, 128, 128, 255}));
}

// A picture in each compression kept decodes to its pixels: exactly, and within 3 levels for JPEG.
// Colour pictures are a gradient in each channel; bilevel ones (CCITT) a pattern of bits, black
// where a bit is set.
TEST_F(HostImageDecoderTest, ATIFFInEachCompressionKeptDecodesToItsPixels) {
    constexpr unsigned width = 40, height = 24;
    Bytes rgb;
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            rgb.insert(rgb.end(), {static_cast<unsigned char>(x * 6), static_cast<unsigned char>(y * 10),
                                   static_cast<unsigned char>(250 - x * 3 - y * 4)});
        }
    }
    constexpr unsigned bilevelRow = (width + 7) / 8;
    Bytes bits(bilevelRow * height);
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<unsigned char>((i * 37) ^ (i >> 2) ^ 0x5A);
    const auto expectedPixel = [&](bool bilevel, unsigned x, unsigned y) {
        if (!bilevel) {
            const unsigned char* p = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
            return Bytes{p[0], p[1], p[2], 255};
        }
        const bool set = (bits[y * bilevelRow + x / 8] >> (7 - x % 8)) & 1;
        const unsigned char level = set ? 0 : 255;
        return Bytes{level, level, level, 255};
    };
    const struct {
        const char* name;
        uint16_t compression;
        bool bilevel;
        int tolerance;
    } cases[] = {
        {"none", COMPRESSION_NONE, false, 0},
        {"LZW", COMPRESSION_LZW, false, 0},
        {"PackBits", COMPRESSION_PACKBITS, false, 0},
        {"Deflate", COMPRESSION_ADOBE_DEFLATE, false, 0},
        {"Deflate under its old code", COMPRESSION_DEFLATE, false, 0},
        {"PixarLog", COMPRESSION_PIXARLOG, false, 0},
        {"JPEG", COMPRESSION_JPEG, false, 3},
        {"CCITT modified Huffman", COMPRESSION_CCITTRLE, true, 0},
        {"CCITT Group 3", COMPRESSION_CCITTFAX3, true, 0},
        {"CCITT Group 4", COMPRESSION_CCITTFAX4, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_messages.clear();
        const Bytes tiff =
            c.bilevel ? engine::test::encodeTIFF({width, height, false, 0, 1, c.compression, PHOTOMETRIC_MINISWHITE, 0},
                                                 rowsOf(bits, bilevelRow))
                      : engine::test::encodeTIFF({width, height, false, 0, 8, c.compression, PHOTOMETRIC_RGB, 0},
                                                 rowsOf(rgb, width * 3));
        ASSERT_FALSE(tiff.empty());
        DecodedImage image;
        ASSERT_TRUE(decoder.decodePicture(tiff.data(), tiff.size(), image))
            << (g_messages.empty() ? "" : g_messages.back());
        ASSERT_EQ(image.width, width);
        ASSERT_EQ(image.height, height);
        int largest = 0;
        for (unsigned y = 0; y < height; ++y) {
            for (unsigned x = 0; x < width; ++x) {
                const Bytes pixel = pixelAt(image, x, y);
                const Bytes expected = expectedPixel(c.bilevel, x, y);
                for (size_t i = 0; i < 4; ++i) largest = std::max(largest, std::abs(pixel[i] - expected[i]));
            }
        }
        EXPECT_LE(largest, c.tolerance);
    }
}

// libtiff hands a JBIG strip to libjbig, which sizes its buffers from the stream's own header and
// ends the process when an allocation fails: a TIFF of 158 bytes, 8 x 8 bilevel pixels in one
// strip holding a JBIG header of 20 bytes that claims one plane of 2^31 - 1 pixels a side, made it
// abort; with 32768 x 65536 pixels claimed, it mapped 43 GB. Neither the layout check nor libtiff's
// limit on its own allocations reaches those. JBIG and the other compressions decoded by a library
// of its own, or not checked here, are refused before libtiff calls their decoder, with the
// compression named: each within 3 s of processor time and with less than 300 MiB added to the
// peak memory.
TEST_F(HostImageDecoderTest, ATIFFInACompressionNotKeptIsRefusedBeforeItsDecoderRuns) {
    const Bytes zeros(16, 0);
    const struct {
        const char* name;
        Bytes data;
        const char* compression;
    } cases[] = {
        {"JBIG claiming 2^31 - 1 pixels a side", bilevelTIFF(COMPRESSION_JBIG, jbigStream(0x7FFFFFFF, 0x7FFFFFFF)),
         "ISO JBIG (34661)"},
        {"JBIG claiming 32768 x 65536 pixels", bilevelTIFF(COMPRESSION_JBIG, jbigStream(32768, 65536)),
         "ISO JBIG (34661)"},
        {"LZMA", bilevelTIFF(COMPRESSION_LZMA, zeros), "LZMA (34925)"},
        {"ZSTD", bilevelTIFF(COMPRESSION_ZSTD, zeros), "ZSTD (50000)"},
        {"WebP", bilevelTIFF(COMPRESSION_WEBP, zeros), "WEBP (50001)"},
        {"LERC", bilevelTIFF(COMPRESSION_LERC, zeros), "LERC (34887)"},
        {"old-style JPEG", bilevelTIFF(COMPRESSION_OJPEG, zeros), "Old-style JPEG (6)"},
        {"an unknown code", bilevelTIFF(12345, zeros), "an unknown scheme (12345)"},
    };
    EXPECT_EQ(cases[0].data.size(), 158u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        refusedWithin(c.data, 300,
                      std::string("cannot decode the TIFF picture: it is compressed with ") + c.compression +
                          ", which this decoder does not read");
    }
}
