// The image class: pictures through the host decoder, WebP, raw pixels, and the layout of
// system-font text (checked exactly with fixed metrics, then once with the real fonts).
#include "CCImage.h"
#include "FakeTextRenderer.h"
#include "HostGLSurface.h"
#include "HostImageDecoder.h"
#include "LogCapture.h"
#include "RenderTest.h"

#include <gtest/gtest.h>

using engine::CCImage;
using engine::test::FakeTextRenderer;

namespace {

class ImageTest : public engine::test::RenderTest {};

// Reads one pixel assuming four bytes per pixel in rows with no padding: (x, y) starts at (y *
// width + x) * 4, so (1, 0) on a 2-wide image is bytes 4 to 7. The cast to size_t comes before the
// multiply so a large picture cannot overflow int.
std::vector<unsigned char> pixelAt(CCImage* image, int x, int y) {
    const unsigned char* p = image->getData() + (static_cast<size_t>(y) * image->getWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Counts how often the host decoder is asked.
struct CountingDecoder final : engine::host::ImageDecoder {
    // Both decode methods count the call and fail, so any input that reaches the decoder shows up
    // in calls.
    int calls = 0;
    bool decodePicture(const unsigned char*, size_t, engine::host::DecodedImage&) override {
        ++calls;
        return false;
    }
    bool decodeWebP(const unsigned char*, size_t, engine::host::DecodedImage&) override {
        ++calls;
        return false;
    }
};

}  // namespace

TEST_F(ImageTest, APNGWithAlphaIsPremultipliedAndAJPEGIsNot) {
    // With 8-bit premultiplying, (200, 100, 50) at alpha 128 becomes 200×128/255 ≈ 100,
    // 100×128/255 ≈ 50 and 50×128/255 ≈ 25, the expected pixel; the second pixel is opaque.
    const std::vector<unsigned char> rgba = {200, 100, 50, 128, 0, 0, 255, 255};
    const std::string png = folder_ + "/alpha.png";
    ASSERT_TRUE(engine::host::writeRGBAToPNG(png, rgba.data(), 2, 1));
    auto* image = new CCImage();
    ASSERT_TRUE(image->initWithImageFile(png.c_str(), engine::kCCImageFormatPNG));
    EXPECT_EQ(image->getWidth(), 2);
    EXPECT_EQ(image->getHeight(), 1);
    EXPECT_EQ(image->getBitsPerComponent(), 8);
    EXPECT_TRUE(image->hasAlpha());
    EXPECT_TRUE(image->isPremultipliedAlpha());
    EXPECT_EQ(pixelAt(image, 0, 0), (std::vector<unsigned char>{100, 50, 25, 128}));
    image->release();

    // The named format does not matter: the host decoder reads the bytes.
    const std::string jpeg = writeFile("opaque.png", readFixture("opaque.jpg"));
    image = new CCImage();
    // A JPEG saved under a .png name and loaded as PNG still decodes; it is reported with alpha
    // yet not premultiplied, and its centre is within 3 of (200, 40) to allow for JPEG loss.
    ASSERT_TRUE(image->initWithImageFile(jpeg.c_str(), engine::kCCImageFormatPNG));
    EXPECT_TRUE(image->hasAlpha());
    EXPECT_FALSE(image->isPremultipliedAlpha());
    const auto centre = pixelAt(image, 4, 4);
    EXPECT_NEAR(centre[0], 200, 3);
    EXPECT_NEAR(centre[1], 40, 3);
    EXPECT_EQ(centre[3], 255);
    image->release();
}

TEST_F(ImageTest, WebPKeepsStraightAlpha) {
    const std::vector<unsigned char> webp = readFixture("straight.webp");
    auto* image = new CCImage();
    ASSERT_TRUE(image->initWithImageData(webp.data(), static_cast<int>(webp.size()), engine::kCCImageFormatWEBP));
    EXPECT_TRUE(image->hasAlpha());
    EXPECT_FALSE(image->isPremultipliedAlpha());
    // The first pixel keeps its colour at alpha 128, unlike the premultiplied PNG above.
    EXPECT_EQ(pixelAt(image, 0, 0), (std::vector<unsigned char>{200, 100, 50, 128}));
    EXPECT_EQ(pixelAt(image, 1, 0), (std::vector<unsigned char>{0, 255, 0, 255}));
    image->release();
}

TEST_F(ImageTest, EmptyOrMissingInputFailsWithoutAskingTheDecoder) {
    CountingDecoder decoder;
    // The counting decoder replaces the host decoder so the test can see it is never called; it is
    // removed before it goes out of scope.
    engine::host::setImageDecoder(&decoder);
    auto* image = new CCImage();
    const unsigned char byte = 0x89;
    // Zero length, null data and a zero-length WebP all fail before any decode.
    EXPECT_FALSE(image->initWithImageData(&byte, 0));
    EXPECT_FALSE(image->initWithImageData(nullptr, 10));
    EXPECT_FALSE(image->initWithImageData(&byte, 0, engine::kCCImageFormatWEBP));
    EXPECT_EQ(decoder.calls, 0);
    engine::test::LogCapture log;
    EXPECT_FALSE(image->initWithImageFile((folder_ + "/missing.png").c_str()));
    // A missing file and an empty file fail too, the empty one with a logged reason, and the image
    // is left with no data.
    EXPECT_FALSE(image->initWithImageFile(writeFile("empty.png", {}).c_str()));
    EXPECT_TRUE(log.contains("the file is empty")) << log.joined();
    EXPECT_EQ(decoder.calls, 0);
    EXPECT_EQ(image->getData(), nullptr);
    engine::host::setImageDecoder(nullptr);
    image->release();
}

TEST_F(ImageTest, RawPixelsAreCopiedAndOversizedOnesRefused) {
    const std::vector<unsigned char> rgba = {1, 2, 3, 4, 5, 6, 7, 8};
    auto* image = new CCImage();
    EXPECT_FALSE(image->initWithRawData(rgba.data(), 0, 1, 8));
    // A width of 70000 is refused as oversized, while 2 by 1 at 8 bits with 8 bytes is accepted.
    EXPECT_FALSE(image->initWithImageData(rgba.data(), 8, engine::kCCImageFormatRawData, 70000, 1, 8));
    ASSERT_TRUE(image->initWithImageData(rgba.data(), 8, engine::kCCImageFormatRawData, 2, 1, 8));
    EXPECT_TRUE(image->hasAlpha());
    EXPECT_FALSE(image->isPremultipliedAlpha());
    // The second pixel is input bytes 4 to 7 unchanged: raw data is treated as straight alpha.
    EXPECT_EQ(pixelAt(image, 1, 0), (std::vector<unsigned char>{5, 6, 7, 8}));
    image->release();
}

TEST_F(ImageTest, TextBlockIsTheWidestLineByTheSumOfTheLines) {
    FakeTextRenderer fonts;
    auto* image = new CCImage();
    // A zero width and height make the picture fit the text. The fake renderer measures each line
    // separately, 20 for "ab" and 40 for "abcd". The picture is therefore 40 wide (the widest
    // line) and 40 high (two lines of 20), and the whole string is then drawn once.
    ASSERT_TRUE(image->initWithString("ab\nabcd", 0, 0, engine::kCCImageAlignCenter, "Helvetica", 20));
    EXPECT_EQ(fonts.calls.measured, (std::vector<std::string>{"ab", "abcd"}));
    EXPECT_EQ(image->getWidth(), 40);
    EXPECT_EQ(image->getHeight(), 40);
    EXPECT_TRUE(image->hasAlpha());
    EXPECT_TRUE(image->isPremultipliedAlpha());
    EXPECT_EQ(fonts.calls.drawn, "ab\nabcd");
    EXPECT_EQ(fonts.calls.alignment, engine::host::TextAlignment::Center);
    EXPECT_FLOAT_EQ(fonts.calls.rect.width, 40.f);
    image->release();
}

TEST_F(ImageTest, TheBlockSitsByTheVerticalAlignmentInsideTheBox) {
    struct Case {
        engine::CCImageTextAlign code;
        float top;
        engine::host::TextAlignment horizontal;
    };
    // The block is 40 high in a 100 box. Top alignment puts it at 0, centre at (100 - 40) / 2 =
    // 30, and bottom at 100 - 40 = 60. Plain left is vertically centred, so it is also at 30.
    const Case cases[] = {{engine::kCCImageAlignTopLeft, 0.f, engine::host::TextAlignment::Left},
                          {engine::kCCImageAlignCenter, 30.f, engine::host::TextAlignment::Center},
                          {engine::kCCImageAlignLeft, 30.f, engine::host::TextAlignment::Left},
                          {engine::kCCImageAlignBottomRight, 60.f, engine::host::TextAlignment::Right},
                          {engine::kCCImageAlignTopRight, 0.f, engine::host::TextAlignment::Right}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        FakeTextRenderer fonts;
        auto* image = new CCImage();
        // Two lines make a block 40 high in a box 100 high.
        ASSERT_TRUE(image->initWithString("a\nb", 200, 100, c.code, "Helvetica", 20));
        EXPECT_EQ(image->getWidth(), 200);
        EXPECT_EQ(image->getHeight(), 100);
        EXPECT_FLOAT_EQ(fonts.calls.rect.y, c.top);
        EXPECT_FLOAT_EQ(fonts.calls.rect.x, 0.f);
        EXPECT_EQ(fonts.calls.alignment, c.horizontal);
        image->release();
    }
}

TEST_F(ImageTest, StrokeAndShadowGrowThePictureAndMoveTheText) {
    struct Case {
        const char* name;
        bool stroke;
        float strokeSize;
        bool shadow;
        float offsetX, offsetY;
        int width, height;  // the picture
        float x, y;         // the text box's top-left corner on it
    };
    // Text "ab" is 20 by 20; in a 60 by 50 box at the bottom its block starts 30 down.
    const Case cases[] = {
        {"stroke 1.5 adds 2", true, 1.5f, false, 0, 0, 62, 52, 0, 30},
        {"shadow right and down", false, 0, true, 3, -5, 63, 55, 0, 30},
        {"shadow left and up", false, 0, true, -4, 6, 64, 56, 4, 36},
        {"stroke wider than shadow", true, 4.f, true, 1, 1, 64, 54, 0, 34},
    };
    // Each picture is the 60 by 50 box plus a margin for stroke or shadow. A shadow at (-4, 6)
    // adds 4 across and 6 down and moves the text box to (4, 30 + 6). One at (3, -5) adds the room
    // on the other sides, so the text stays at (0, 30).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTextRenderer fonts;
        auto* image = new CCImage();
        ASSERT_TRUE(image->initWithString("ab", 60, 50, engine::kCCImageAlignBottom, "Helvetica", 20, 1.f, 1.f, 1.f,
                                          c.shadow, c.offsetX, c.offsetY, 0.5f, 2.f, c.stroke, 0.f, 0.f, 1.f,
                                          c.strokeSize));
        EXPECT_EQ(image->getWidth(), c.width);
        EXPECT_EQ(image->getHeight(), c.height);
        EXPECT_FLOAT_EQ(fonts.calls.rect.x, c.x);
        EXPECT_FLOAT_EQ(fonts.calls.rect.y, c.y);
        EXPECT_FLOAT_EQ(fonts.calls.rect.width, 60.f);  // the picture less the margin
        EXPECT_EQ(fonts.calls.style.stroke, c.stroke);
        EXPECT_EQ(fonts.calls.style.shadow, c.shadow);
        EXPECT_FLOAT_EQ(fonts.calls.style.shadowOffsetY, c.offsetY);
        image->release();
    }
}

TEST_F(ImageTest, FontNamesLoseFolderAndExtensionAndFallBackToTheSystemFont) {
    FakeTextRenderer fonts;
    auto* image = new CCImage();
    ASSERT_TRUE(image->initWithString("x", 0, 0, engine::kCCImageAlignCenter, "fonts/Marker Felt.ttf", 17));
    // Folder and extension are stripped from the name, and the recorded system-font size is the
    // requested 17.
    EXPECT_EQ(fonts.calls.fontNames, (std::vector<std::string>{"Marker Felt"}));
    EXPECT_EQ(fonts.calls.systemFontSizes, (std::vector<float>{17.f}));
    // A null string is refused; an empty string with a zero box is refused with a logged reason.
    EXPECT_FALSE(image->initWithString(nullptr));
    engine::test::LogCapture log;
    EXPECT_FALSE(image->initWithString("", 0, 0, engine::kCCImageAlignCenter, "Helvetica", 17));
    EXPECT_TRUE(log.contains("nothing to draw on")) << log.joined();
    image->release();
}

TEST_F(ImageTest, RealFontsDrawPremultipliedText) {
    auto* image = new CCImage();
    // Colour (1, 0.5, 0) has no blue, so every inked pixel must have blue 0 and, being
    // premultiplied, red no greater than alpha.
    ASSERT_TRUE(
        image->initWithString("Hello 你好", 0, 0, engine::kCCImageAlignCenter, "Helvetica", 24, 1.f, 0.5f, 0.f));
    // Liberation Sans is 1.149 em from line to line: one line of 24 pixels is 28 high.
    EXPECT_EQ(image->getHeight(), 28);
    EXPECT_GT(image->getWidth(), 100);
    int inked = 0;
    const unsigned char* data = image->getData();
    for (int i = 0; i < image->getDataLen(); i += 4) {
        if (data[i + 3] == 0) continue;
        ++inked;
        ASSERT_LE(data[i], data[i + 3]);  // premultiplied: no colour above its alpha
        ASSERT_EQ(data[i + 2], 0);
    }
    EXPECT_GT(inked, 200);
    // The second half holds the two Chinese characters: it has ink too.
    int right = 0;
    // Counts inked pixels in the rightmost quarter of columns, where the two Chinese characters
    // fall.
    for (int y = 0; y < image->getHeight(); ++y) {
        for (int x = image->getWidth() * 3 / 4; x < image->getWidth(); ++x) right += pixelAt(image, x, y)[3] > 0;
    }
    EXPECT_GT(right, 30);
    // Kept in the test's working folder for a person to look at.
    engine::host::writeRGBAToPNG("render_text_sample.png", image->getData(), image->getWidth(), image->getHeight());
    image->release();
}
