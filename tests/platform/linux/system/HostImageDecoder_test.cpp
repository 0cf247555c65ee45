// The host decoder recognises pictures by their bytes, premultiplies where there is alpha, hands
// rows top first, and refuses what it cannot read. The pictures are encoded here with the same
// libraries, so every expected pixel is known exactly (JPEG within its loss).
#include "HostImageDecoder.h"
#include "HostLog.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>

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

// A global is used because the log sink takes a plain function pointer. SetUp empties it and
// installs the sink for each test.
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

    // Matches anywhere inside a message, so a test can check one phrase of a longer reason.
    bool logged(const std::string& part) const {
        for (const auto& m : g_messages) {
            if (m.find(part) != std::string::npos) return true;
        }
        return false;
    }

    // The reference is taken when the fixture is built. A test that installs its own decoder has
    // to call imageDecoder() again to reach it.
    engine::host::ImageDecoder& decoder = engine::host::imageDecoder();
};

// These helpers return a value, so they use EXPECT and not ASSERT, which needs a void function. A
// row stride of 0 means tightly packed rows. The first call only measures the size; the second
// writes, and the vector is then cut to the size actually used.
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

// Quality 100 keeps JPEG loss small. The memory destination allocates its own buffer, which is
// copied out and released with std::free. Row r starts at r × width × components bytes into the
// pixels.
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

// libtiff writes to a path, so the picture goes to a temporary file from mkstemp. The file is read
// back whole and deleted. One strip holds every row. With alpha there are four samples, and the
// extra-sample tag marks the fourth as straight or associated alpha.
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
    // The alpha kind is only written when there is alpha; without it alphaKind is ignored.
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

// Lossless encoding keeps every pixel exact, alpha included. The encoder's buffer is released with
// WebPFree after the copy.
Bytes encodeWebP(const Bytes& rgba, int width, int height) {
    uint8_t* output = nullptr;
    size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &output);
    Bytes out(output, output + size);
    WebPFree(output);
    return out;
}

// Pixels are four bytes and rows run top first. For example, (1, 1) in a 2×2 picture starts at (1
// × 2 + 1) × 4 = 12.
Bytes pixelAt(const DecodedImage& image, unsigned x, unsigned y) {
    const size_t at = (static_cast<size_t>(y) * image.width + x) * 4;
    return Bytes(image.rgba.begin() + at, image.rgba.begin() + at + 4);
}

}  // namespace

// Premultiplying by 128/255 turns 200, 100, 50 into 100, 50, 25. With alpha 0 every channel
// becomes 0, whatever colour was stored. Since row y = 0 holds the first encoded row, the top row
// comes first.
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

// With no alpha, the decoder adds alpha 255 and leaves colours as stored. A grey sample is copied
// into all three colour channels.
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
        // Failures are tagged with the case's name, since both cases run in one loop.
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
    // A flat colour at quality 100 stays within 3 of its value. The loop after this checks that
    // every pixel, not just the centre, came out opaque.
    const Bytes centre = pixelAt(image, 8, 8);
    EXPECT_NEAR(centre[0], 200, 3);
    EXPECT_NEAR(centre[1], 40, 3);
    EXPECT_NEAR(centre[2], 90, 3);
    for (size_t i = 3; i < image.rgba.size(); i += 4) ASSERT_EQ(image.rgba[i], 255) << "pixel " << i / 4;

    const Bytes grey(8 * 8, 120);
    const Bytes greyJpeg = encodeJPEG(grey, 8, 8, 1);
    // The same image is decoded into again, so a decode replaces what the image held before. A
    // flat grey comes out as three equal channels with full alpha.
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
    // Straight alpha is multiplied in here, as in PNG: 200 and 100 at 128 give about 100 and 50.
    // The tolerance of 1 allows for rounding.
    EXPECT_NEAR(pixelAt(image, 0, 0)[0], 100, 1);
    EXPECT_NEAR(pixelAt(image, 0, 0)[1], 50, 1);
    EXPECT_EQ(pixelAt(image, 0, 0)[3], 128);
    EXPECT_EQ(pixelAt(image, 0, 1), (Bytes{0, 0, 255, 255}));

    const Bytes associated = {100, 50, 25, 128};
    tiff = encodeTIFF(associated, 1, 1, true, EXTRASAMPLE_ASSOCALPHA);
    ASSERT_TRUE(decoder.decodePicture(tiff.data(), tiff.size(), image));
    EXPECT_EQ(pixelAt(image, 0, 0), (Bytes{100, 50, 25, 128}));

    const Bytes rgb = {1, 2, 3, 4, 5, 6};
    // Without alpha the kind argument is not used. The decoder fills in alpha 255, so the second
    // pixel is 4, 5, 6, 255.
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
    // decodeWebP hands pixels exactly as encoded, in straight alpha. decodePicture premultiplies
    // the same bytes, giving 100, 50, 25 at 128.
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
    // Null data with length 0 is simply an unknown kind, and decoding it fails without crashing.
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
        // Each picture is cut to its first half. A failed decode must leave the image with no
        // pixels at all, not partial rows.
        const Bytes cut(whole->begin(), whole->begin() + whole->size() / 2);
        DecodedImage image;
        EXPECT_FALSE(decoder.decodePicture(cut.data(), cut.size(), image));
        EXPECT_TRUE(image.rgba.empty());
    }
    Bytes corrupt = png;
    // XOR with 0xFF flips every bit, so the byte surely differs from the one the checksum was made
    // over.
    corrupt[20] ^= 0xFF;  // inside the header chunk, so its checksum fails
    DecodedImage image;
    EXPECT_FALSE(decoder.decodePicture(corrupt.data(), corrupt.size(), image));
}

TEST_F(HostImageDecoderTest, PicturesWiderOrTallerThan65535PixelsAreRefused) {
    DecodedImage image;
    const Bytes wide(70000 * 3, 0);
    // One RGB row of 70000 pixels needs 70000 × 3 bytes. The log line states the size and the
    // limit.
    const Bytes png = encodePNG(wide, 70000, 1, PNG_FORMAT_RGB);
    EXPECT_FALSE(decoder.decodePicture(png.data(), png.size(), image));
    EXPECT_TRUE(logged("70000x1 pixels and the largest side allowed is 65535"));
    EXPECT_TRUE(image.rgba.empty());

    const Bytes tall(70000 * 3, 0);
    const Bytes tiff = encodeTIFF(tall, 1, 70000, false, 0);
    EXPECT_FALSE(decoder.decodePicture(tiff.data(), tiff.size(), image));
    EXPECT_TRUE(logged("1x70000 pixels"));

    const Bytes edge(65535 * 3, 7);
    // A picture exactly 65535 wide decodes, so the limit includes 65535 itself.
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
    // From here on, imageDecoder() returns the fixed decoder, which answers any input, even null,
    // with one pixel.
    engine::host::setImageDecoder(&fixed);
    DecodedImage image;
    EXPECT_TRUE(engine::host::imageDecoder().decodePicture(nullptr, 0, image));
    EXPECT_EQ(image.rgba, (Bytes{1, 2, 3, 4}));
    // Installing null brings back the library decoder, which refuses null data again.
    engine::host::setImageDecoder(nullptr);
    EXPECT_FALSE(engine::host::imageDecoder().decodePicture(nullptr, 0, image));
}
