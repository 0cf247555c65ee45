// The host decoder recognises pictures by their bytes, premultiplies where there is alpha, hands
// rows top first, and refuses what it cannot read. The pictures are encoded here with the same
// libraries, so every expected pixel is known exactly (JPEG within its loss).
#include "HostImageDecoder.h"
#include "HostLog.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using engine::host::DecodedImage;
using engine::host::ImageKind;
using Bytes = std::vector<unsigned char>;

namespace {

std::vector<std::string> g_messages;
void captureLog(const char* message) {
    g_messages.emplace_back(message);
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

    engine::host::ImageDecoder& decoder = engine::host::imageDecoder();
};

Bytes encodePNG(const Bytes& pixels, unsigned width, unsigned height, png_uint_32 format) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, nullptr));
    Bytes out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
    out.resize(size);
    return out;
}

Bytes encodeJPEG(const Bytes& pixels, unsigned width, unsigned height, int components) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < height) {
        JSAMPROW row = const_cast<unsigned char*>(pixels.data()) + info.next_scanline * width * components;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

Bytes encodeTIFF(const Bytes& pixels, unsigned width, unsigned height, bool alpha, uint16_t alphaKind) {
    char path[] = "/tmp/host_decoder_XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    close(fd);
    TIFF* tiff = TIFFOpen(path, "w");
    EXPECT_NE(tiff, nullptr);
    const uint16_t samples = alpha ? 4 : 3;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    if (alpha) TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &alphaKind);
    for (unsigned row = 0; row < height; ++row) {
        TIFFWriteScanline(tiff, const_cast<unsigned char*>(pixels.data()) + row * width * samples, row, 0);
    }
    TIFFClose(tiff);
    std::ifstream file(path, std::ios::binary);
    Bytes out((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::remove(path);
    return out;
}

Bytes encodeWebP(const Bytes& rgba, int width, int height) {
    uint8_t* output = nullptr;
    size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &output);
    Bytes out(output, output + size);
    WebPFree(output);
    return out;
}

Bytes pixelAt(const DecodedImage& image, unsigned x, unsigned y) {
    const size_t at = (static_cast<size_t>(y) * image.width + x) * 4;
    return Bytes(image.rgba.begin() + at, image.rgba.begin() + at + 4);
}

void put32be(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}
void put32le(Bytes& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(v >> shift));
}
void put16le(Bytes& out, uint16_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void pngChunk(Bytes& out, const char* type, const Bytes& data) {
    put32be(out, static_cast<uint32_t>(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put32be(out, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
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

// A one-strip grey TIFF whose directory claims width x height pixels.
Bytes tiffHeader(uint32_t width, uint32_t height) {
    Bytes out = {'I', 'I', 42, 0};
    put32le(out, 8);
    const uint16_t kShort = 3, kLong = 4;
    const struct {
        uint16_t tag, type;
        uint32_t value;
    } entries[] = {{256, kLong, width}, {257, kLong, height}, {258, kShort, 8},     {259, kShort, 1}, {262, kShort, 1},
                   {273, kLong, 8},     {277, kShort, 1},     {278, kLong, height}, {279, kLong, 16}};
    put16le(out, static_cast<uint16_t>(std::size(entries)));
    for (const auto& e : entries) {
        put16le(out, e.tag);
        put16le(out, e.type);
        put32le(out, 1);
        if (e.type == kShort) {
            put16le(out, static_cast<uint16_t>(e.value));
            put16le(out, 0);
        } else {
            put32le(out, e.value);
        }
    }
    put32le(out, 0);
    return out;
}

// A lossless WebP whose header claims width x height pixels.
Bytes webpHeader(uint32_t width, uint32_t height) {
    Bytes chunk = {0x2f};
    put32le(chunk, (width - 1) | ((height - 1) << 14) | (1u << 28));
    chunk.resize(chunk.size() + 26, 0);
    Bytes out = {'R', 'I', 'F', 'F'};
    put32le(out, static_cast<uint32_t>(4 + 8 + chunk.size()));
    out.insert(out.end(), {'W', 'E', 'B', 'P', 'V', 'P', '8', 'L'});
    put32le(out, static_cast<uint32_t>(chunk.size()));
    out.insert(out.end(), chunk.begin(), chunk.end());
    return out;
}

// A baseline JPEG whose frame header claims width x height pixels in three components.
Bytes jpegHeader(uint16_t width, uint16_t height) {
    Bytes out = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08};
    out.insert(out.end(), {static_cast<unsigned char>(height >> 8), static_cast<unsigned char>(height),
                           static_cast<unsigned char>(width >> 8), static_cast<unsigned char>(width), 3});
    for (unsigned char id = 1; id <= 3; ++id) out.insert(out.end(), {id, 0x11, 0});
    out.insert(out.end(), {0xFF, 0xDA, 0x00, 0x0C, 3, 1, 0, 2, 0, 3, 0, 0, 63, 0, 0x00, 0x00, 0xFF, 0xD9});
    return out;
}

// The process's peak resident memory so far, in MiB.
long peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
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
