// Textures on the real headless driver: premultiplied pictures blend as they should, each pixel
// format holds the repacked values, rows upload with the right alignment, sizes and failures.
#include "CCImage.h"
#include "FakeTextRenderer.h"
#include "GLCallRecorder.h"
#include "HostGLSurface.h"
#include "HostTextRenderer.h"
#include "LogCapture.h"
#include "RenderTest.h"
#include "ccContentScale.h"
#include "ccDrawCallCount.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

using engine::CCImage;
using engine::CCTexture2D;
using engine::test::pixelNear;
using engine::test::readPixel;
using Pixel = std::array<uint8_t, 4>;

namespace {

class TextureTest : public engine::test::RenderTest {
protected:
    // A texture from raw RGBA pixels through the image path, as decoded pictures take it.
    CCTexture2D* textureFromPixels(const std::vector<unsigned char>& rgba, int width, int height) {
        auto* image = new CCImage();
        EXPECT_TRUE(image->initWithRawData(rgba.data(), width, height, 8));
        auto* texture = new CCTexture2D();
        EXPECT_TRUE(texture->initWithImage(image));
        image->release();
        return texture;
    }
};

// 5- and 6-bit channels widened back to 8 bits as GL does.
int widen5(int v) {
    return (v << 3) | (v >> 2);
}
int widen6(int v) {
    return (v << 2) | (v >> 4);
}

}  // namespace

TEST_F(TextureTest, APremultipliedPNGDrawnWithThePremultipliedBlendPairReadsBackAsExpected) {
    // Top row: orange at half alpha, opaque red; bottom row: clear, opaque blue.
    const std::vector<unsigned char> rgba = {200, 100, 50, 128, 255, 0, 0, 255, 90, 80, 70, 0, 0, 0, 255, 255};
    const std::string png = folder_ + "/quad.png";
    ASSERT_TRUE(engine::host::writeRGBAToPNG(png, rgba.data(), 2, 2));
    auto* image = new CCImage();
    ASSERT_TRUE(image->initWithImageFile(png.c_str()));
    auto* texture = new CCTexture2D();
    ASSERT_TRUE(texture->initWithImage(image));
    image->release();
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    EXPECT_EQ(texture->getPixelFormat(), engine::kCCTexture2DPixelFormat_RGBA8888);
    texture->setAliasTexParameters();

    clear({255, 255, 255, 255});
    draw(texture, 0.f, 0.f, 200.f, 200.f, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // (100, 50, 25, 128) over white: each channel + 255 x (1 - 128/255).
    EXPECT_TRUE(pixelNear(readPixel(50, 150), {227, 177, 152, 255})) << int(readPixel(50, 150)[0]);
    EXPECT_TRUE(pixelNear(readPixel(150, 150), {255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(readPixel(50, 50), {255, 255, 255, 255}));  // clear stays clear
    EXPECT_TRUE(pixelNear(readPixel(150, 50), {0, 0, 255, 255}));
    texture->release();
}

TEST_F(TextureTest, AJPEGBecomesAnOpaqueStraightTexture) {
    const std::string jpeg = writeFile("photo.jpg", readFixture("opaque.jpg"));
    auto* image = new CCImage();
    ASSERT_TRUE(image->initWithImageFile(jpeg.c_str(), engine::kCCImageFormatJPEG));
    auto* texture = new CCTexture2D();
    ASSERT_TRUE(texture->initWithImage(image));
    image->release();
    EXPECT_FALSE(texture->hasPremultipliedAlpha());
    clear({0, 0, 0, 255});
    draw(texture, 0.f, 0.f, 64.f, 64.f, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(pixelNear(readPixel(32, 32), {200, 40, 90, 255}, 3));
    texture->release();
}

TEST_F(TextureTest, TheDefaultAlphaFormatRepacksDecodedPixels) {
    // Two pixels: (FF, 80, 10, 7F) and an opaque white with alpha 80 in the second case's test.
    const std::vector<unsigned char> rgba = {0xFF, 0x80, 0x10, 0x7F, 0xFF, 0xFF, 0xFF, 0x80};
    struct Case {
        engine::CCTexture2DPixelFormat format;
        Pixel first;
        Pixel second;
    };
    const Case cases[] = {
        // 0xF817: R F, G 8, B 1, A 7.
        {engine::kCCTexture2DPixelFormat_RGBA4444, {0xFF, 0x88, 0x11, 0x77}, {0xFF, 0xFF, 0xFF, 0x88}},
        // Alpha 7F has its top bit clear, 80 set.
        {engine::kCCTexture2DPixelFormat_RGB5A1,
         {0xFF, static_cast<uint8_t>(widen5(0x80 >> 3)), static_cast<uint8_t>(widen5(0x10 >> 3)), 0},
         {0xFF, 0xFF, 0xFF, 0xFF}},
        // Alpha dropped; white stays 0xFFFF.
        {engine::kCCTexture2DPixelFormat_RGB565,
         {0xFF, static_cast<uint8_t>(widen6(0x80 >> 2)), static_cast<uint8_t>(widen5(0x10 >> 3)), 0xFF},
         {0xFF, 0xFF, 0xFF, 0xFF}},
        {engine::kCCTexture2DPixelFormat_RGB888, {0xFF, 0x80, 0x10, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}},
        // Only the alpha byte is kept; the texture samples as black with that alpha.
        {engine::kCCTexture2DPixelFormat_A8, {0, 0, 0, 0x7F}, {0, 0, 0, 0x80}},
        {engine::kCCTexture2DPixelFormat_RGBA8888, {0xFF, 0x80, 0x10, 0x7F}, {0xFF, 0xFF, 0xFF, 0x80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(engine::ccTexture2DPixelFormatName(c.format));
        CCTexture2D::setDefaultAlphaPixelFormat(c.format);
        CCTexture2D* texture = textureFromPixels(rgba, 2, 1);
        EXPECT_EQ(texture->getPixelFormat(), c.format);
        texture->setAliasTexParameters();
        clear({0, 0, 0, 0});
        draw(texture, 0.f, 0.f, 20.f, 10.f, GL_ONE, GL_ZERO);  // no blending: the texels as stored
        const Pixel first = readPixel(5, 5), second = readPixel(15, 5);
        EXPECT_TRUE(pixelNear(first, c.first))
            << int(first[0]) << " " << int(first[1]) << " " << int(first[2]) << " " << int(first[3]);
        EXPECT_TRUE(pixelNear(second, c.second))
            << int(second[0]) << " " << int(second[1]) << " " << int(second[2]) << " " << int(second[3]);
        texture->release();
    }
}

TEST_F(TextureTest, RowsUploadWithTheLargestAlignmentThatDividesThem) {
    struct Case {
        engine::CCTexture2DPixelFormat format;
        unsigned width, height;
        int bytesPerPixel;
        GLint alignment;
    };
    const Case cases[] = {
        {engine::kCCTexture2DPixelFormat_RGBA8888, 3, 3, 4, 4},  // 12 bytes a row
        {engine::kCCTexture2DPixelFormat_RGB888, 3, 3, 3, 1},    // 9
        {engine::kCCTexture2DPixelFormat_A8, 4, 1, 1, 4},        // 4
        {engine::kCCTexture2DPixelFormat_A8, 2, 1, 1, 2},        // 2
        {engine::kCCTexture2DPixelFormat_RGBA8888, 2, 1, 4, 8},  // 8
        {engine::kCCTexture2DPixelFormat_RGB565, 3, 2, 2, 2},    // 6
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(engine::ccTexture2DPixelFormatName(c.format));
        std::vector<unsigned char> data(static_cast<size_t>(c.width) * c.height * c.bytesPerPixel, 0);
        auto* texture = new CCTexture2D();
        ASSERT_TRUE(texture->initWithData(data.data(), c.format, c.width, c.height,
                                          engine::CCSize(static_cast<float>(c.width), static_cast<float>(c.height))));
        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, c.alignment);
        texture->release();
    }

    // With 9-byte rows packed tightly, the last pixel of the last row is where it should be.
    std::vector<unsigned char> rgb(27, 0);
    rgb[24] = 255;  // row 2, column 2: red
    auto* texture = new CCTexture2D();
    ASSERT_TRUE(
        texture->initWithData(rgb.data(), engine::kCCTexture2DPixelFormat_RGB888, 3, 3, engine::CCSize(3.f, 3.f)));
    texture->setAliasTexParameters();
    clear({0, 0, 0, 255});
    draw(texture, 0.f, 0.f, 30.f, 30.f, GL_ONE, GL_ZERO);
    EXPECT_TRUE(pixelNear(readPixel(25, 5), {255, 0, 0, 255}));  // bottom right on screen
    EXPECT_TRUE(pixelNear(readPixel(15, 5), {0, 0, 0, 255}));
    texture->release();
}

TEST_F(TextureTest, SizesAndContentScale) {
    CCTexture2D* texture = textureFromPixels(std::vector<unsigned char>(100 * 60 * 4, 9), 100, 60);
    EXPECT_EQ(texture->getPixelsWide(), 100u);
    EXPECT_EQ(texture->getPixelsHigh(), 60u);
    EXPECT_FLOAT_EQ(texture->getMaxS(), 1.f);
    EXPECT_FLOAT_EQ(texture->getMaxT(), 1.f);
    EXPECT_FLOAT_EQ(texture->getContentSizeInPixels().width, 100.f);
    EXPECT_FALSE(texture->hasMipmaps());
    ASSERT_NE(texture->getShaderProgram(), nullptr);
    EXPECT_EQ(texture->getShaderProgram(),
              engine::CCShaderCache::sharedShaderCache()->programForKey("ShaderPositionTexture"));
    EXPECT_FLOAT_EQ(texture->getContentSize().width, 100.f);
    engine::detail::setContentScaleFactor(2.f);
    EXPECT_FLOAT_EQ(texture->getContentSize().width, 50.f);
    EXPECT_FLOAT_EQ(texture->getContentSize().height, 30.f);
    engine::detail::setContentScaleFactor(1.f);
    texture->release();

    // Content smaller than the texture covers only part of it.
    auto* partial = new CCTexture2D();
    std::vector<unsigned char> data(8 * 4 * 4, 0);
    const unsigned long long uploaded = engine::detail::g_textureBytesUploaded;
    ASSERT_TRUE(
        partial->initWithData(data.data(), engine::kCCTexture2DPixelFormat_RGBA8888, 8, 4, engine::CCSize(6.f, 3.f)));
    EXPECT_EQ(engine::detail::g_textureBytesUploaded - uploaded, 8u * 4u * 4u) << "the image's bytes are counted";
    EXPECT_FLOAT_EQ(partial->getMaxS(), 0.75f);
    EXPECT_FLOAT_EQ(partial->getMaxT(), 0.75f);
    EXPECT_FALSE(partial->hasPremultipliedAlpha());
    partial->release();
}

TEST_F(TextureTest, ImagesTooLargeAndUploadsGLRefusesFail) {
    engine::test::LogCapture log;
    auto* texture = new CCTexture2D();
    EXPECT_FALSE(texture->initWithImage(nullptr));
    const int maxSize = engine::CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    ASSERT_GT(maxSize, 0);
    auto* wide = new CCImage();
    ASSERT_TRUE(wide->initWithRawData(std::vector<unsigned char>((maxSize + 1) * 4, 0).data(), maxSize + 1, 1, 8));
    EXPECT_FALSE(texture->initWithImage(wide));
    EXPECT_TRUE(log.contains("larger than GL's largest texture side")) << log.joined();
    wide->release();
    EXPECT_EQ(texture->getName(), 0u);

    // Past the GL limit the upload itself is refused: the init fails and leaves no GL texture.
    engine::test::GLCallRecorder gl;
    std::vector<unsigned char> row((maxSize + 1) * 4, 0);
    EXPECT_FALSE(texture->initWithData(row.data(), engine::kCCTexture2DPixelFormat_RGBA8888, maxSize + 1, 1,
                                       engine::CCSize(static_cast<float>(maxSize + 1), 1.f)));
    EXPECT_EQ(texture->getName(), 0u);
    EXPECT_EQ(gl.count("glDeleteTextures"), 1);
    EXPECT_TRUE(log.contains("GL refused a")) << log.joined();
    texture->release();
}

TEST_F(TextureTest, TextSettingsReachTheRendererAsAlignmentCodeAndColourFractions) {
    engine::test::FakeTextRenderer fonts;
    engine::ccFontDefinition definition;
    definition.fontName = "Helvetica";
    definition.fontSize = 20;
    definition.alignment = engine::kCCTextAlignmentRight;
    definition.vertAlignment = engine::kCCVerticalTextAlignmentBottom;
    definition.dimensions = engine::CCSize(100.7f, 50.9f);  // truncated to 100 by 50
    definition.fontFillColor = {128, 0, 255};
    definition.shadow.m_shadowOffset = engine::CCSize(5.f, 5.f);  // ignored: the shadow is off
    auto* texture = new CCTexture2D();
    ASSERT_TRUE(texture->initWithString("ab", definition));
    // Code 0x22: right, and the block at the bottom of the 50-pixel box.
    EXPECT_EQ(fonts.calls.alignment, engine::host::TextAlignment::Right);
    EXPECT_FLOAT_EQ(fonts.calls.rect.y, 30.f);
    EXPECT_EQ(fonts.calls.canvasWidth, 100);
    EXPECT_EQ(fonts.calls.canvasHeight, 50);
    EXPECT_NEAR(fonts.calls.style.fill.red, 0.502f, 0.001f);
    EXPECT_EQ(fonts.calls.style.fill.green, 0.f);
    EXPECT_EQ(fonts.calls.style.fill.blue, 1.f);
    EXPECT_FALSE(fonts.calls.style.shadow);
    EXPECT_EQ(texture->getPixelsWide(), 100u);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    texture->release();

    definition.vertAlignment = static_cast<engine::CCVerticalTextAlignment>(3);
    texture = new CCTexture2D();
    EXPECT_FALSE(texture->initWithString("ab", definition));
    texture->release();
}

// A text box is whole pixels of one texture: a side past GL's largest texture (past int,
// infinite, or not a number) fails with a log line before anything is drawn; the largest side
// itself (a fraction above it truncates to it) is drawn, and a side of zero or less, however far
// below, bounds nothing.
TEST_F(TextureTest, TextBoxesLargerThanATextureFailAndNonPositiveSidesBoundNothing) {
    engine::test::FakeTextRenderer fonts;
    engine::test::LogCapture log;
    const int maxSize = engine::CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    ASSERT_GT(maxSize, 0);
    const float largest = static_cast<float>(maxSize);
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float width, height;
        unsigned pixelsWide;  // 0: the init fails
    } cases[] = {
        {2147483648.f, 10.f, 0},
        {10.f, 1e10f, 0},
        {std::numeric_limits<float>::max(), 10.f, 0},
        {inf, 10.f, 0},
        {std::nanf(""), 10.f, 0},
        {10.f, std::nanf(""), 0},
        {largest + 1.f, 10.f, 0},
        {largest + 0.5f, 0.f, static_cast<unsigned>(maxSize)},
        {-1e30f, -inf, 20},  // the text's own block: two characters of 10 pixels
        {-5.f, 0.f, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        log.clear();
        engine::ccFontDefinition definition;
        definition.fontName = "Helvetica";
        definition.fontSize = 20;
        definition.dimensions = engine::CCSize(c.width, c.height);
        auto* texture = new CCTexture2D();
        fonts.calls.drawn.clear();
        if (c.pixelsWide == 0) {
            EXPECT_FALSE(texture->initWithString("ab", definition));
            EXPECT_EQ(texture->getName(), 0u);
            EXPECT_TRUE(fonts.calls.drawn.empty());
            EXPECT_TRUE(log.contains("does not fit GL's largest texture side")) << log.joined();
        } else {
            EXPECT_TRUE(texture->initWithString("ab", definition)) << log.joined();
            EXPECT_EQ(texture->getPixelsWide(), c.pixelsWide);
            EXPECT_EQ(fonts.calls.drawn, "ab");
        }
        texture->release();
    }
}

// Glyphs of a font size past GL's largest texture side fill no texture: such a size fails with a
// log line before any font is asked for; the largest side itself is drawn.
TEST_F(TextureTest, FontSizesLargerThanATextureFail) {
    engine::test::FakeTextRenderer fonts;
    engine::test::LogCapture log;
    const int maxSize = engine::CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    ASSERT_GT(maxSize, 0);
    struct Case {
        int fontSize;
        bool drawn;
    } cases[] = {{INT_MAX, false}, {maxSize + 1, false}, {maxSize, true}, {20, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fontSize);
        log.clear();
        fonts.calls = {};
        engine::ccFontDefinition definition;
        definition.fontName = "Helvetica";
        definition.fontSize = c.fontSize;
        auto* texture = new CCTexture2D();
        EXPECT_EQ(texture->initWithString("ab", definition), c.drawn) << log.joined();
        EXPECT_EQ(fonts.calls.drawn, c.drawn ? "ab" : "");
        EXPECT_EQ(fonts.calls.fontNames.empty(), !c.drawn);
        EXPECT_EQ(log.contains("font size"), !c.drawn) << log.joined();
        texture->release();
    }
}

namespace {

// The blocks a text picture asks of memory, recorded; any past `g_refuseFrom` bytes, and the
// g_failAt-th block (counted from 1), are refused as a short memory refuses them.
std::vector<size_t> g_blocksAsked;
size_t g_refuseFrom = SIZE_MAX;
size_t g_failAt = 0;

void* recordingBlockAllocator(size_t bytes) {
    g_blocksAsked.push_back(bytes);
    if (bytes >= g_refuseFrom || g_blocksAsked.size() == g_failAt) return nullptr;
    return std::calloc(1, bytes);
}

// Installs the recording allocator for its life, refusing blocks from `refuseFrom` bytes and the
// `failAt`-th block.
class RecordedTextBlocks {
public:
    explicit RecordedTextBlocks(size_t refuseFrom = SIZE_MAX, size_t failAt = 0) {
        g_blocksAsked.clear();
        g_refuseFrom = refuseFrom;
        g_failAt = failAt;
        engine::host::setTextBlockAllocator(&recordingBlockAllocator);
    }
    ~RecordedTextBlocks() { engine::host::setTextBlockAllocator(nullptr); }
    RecordedTextBlocks(const RecordedTextBlocks&) = delete;
    RecordedTextBlocks& operator=(const RecordedTextBlocks&) = delete;

    std::string asked() const {
        std::string list;
        for (size_t bytes : g_blocksAsked) list += std::to_string(bytes) + " bytes; ";
        return list.empty() ? "no block" : list;
    }
};

}  // namespace

// A font size at the largest texture side passes the font-size check, but the lines of its glyphs
// are taller still ("Score" at 16,384 pixels is a picture of 42,800 x 18,840). The picture is
// measured before it is drawn and refused from the measure: no block of it is asked of memory
// (blocks of more than 64 MiB are refused here, so that a picture drawn regardless cannot take
// gigabytes). A picture that is exactly as large as a texture is drawn; one a pixel past it (the
// stroke's margin beside a box of the largest side) is refused before it is drawn.
TEST_F(TextureTest, TextPicturesNoTextureHoldsAreRefusedBeforeAnyPixelIsAllocated) {
    engine::test::LogCapture log;
    const int maxSize = engine::CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    ASSERT_GT(maxSize, 0);
    const std::string largest = "the largest side allowed is " + std::to_string(maxSize);
    for (const char* text : {"Score", "Score\nScore\nScore"}) {
        SCOPED_TRACE(text);
        log.clear();
        RecordedTextBlocks blocks(64u << 20);
        engine::ccFontDefinition definition;
        definition.fontName = "Helvetica";
        definition.fontSize = maxSize;
        auto* texture = new CCTexture2D();
        EXPECT_FALSE(texture->initWithString(text, definition));
        EXPECT_EQ(texture->getName(), 0u);
        EXPECT_TRUE(g_blocksAsked.empty()) << "asked: " << blocks.asked();
        EXPECT_TRUE(log.contains(largest)) << log.joined();
        texture->release();
    }

    engine::test::FakeTextRenderer fonts;
    struct Case {
        bool stroke;  // a margin of one pixel beside the box
        bool drawn;
    } cases[] = {{false, true}, {true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stroke ? "box and stroke" : "box");
        log.clear();
        fonts.calls = {};
        RecordedTextBlocks blocks;
        engine::ccFontDefinition definition;
        definition.fontName = "Helvetica";
        definition.fontSize = 20;
        definition.dimensions = engine::CCSize(static_cast<float>(maxSize), 0.f);
        definition.stroke.m_strokeEnabled = c.stroke;
        definition.stroke.m_strokeSize = 1.f;
        auto* texture = new CCTexture2D();
        EXPECT_EQ(texture->initWithString("ab", definition), c.drawn) << log.joined();
        if (c.drawn) {
            EXPECT_EQ(fonts.calls.canvasWidth, maxSize);
            EXPECT_EQ(texture->getPixelsWide(), static_cast<unsigned>(maxSize));
            EXPECT_EQ(g_blocksAsked.size(), 1u) << "asked: " << blocks.asked();
        } else {
            EXPECT_EQ(fonts.calls.canvasWidth, 0)
                << "the renderer was handed a picture " << fonts.calls.canvasWidth << " pixels wide";
            EXPECT_TRUE(g_blocksAsked.empty()) << "asked: " << blocks.asked();
            EXPECT_TRUE(log.contains(std::to_string(maxSize + 1) + "x21 picture; " + largest)) << log.joined();
        }
        texture->release();
    }
}

// Within GL's largest side a text picture can still be a gigabyte: "ab" at 14,200 pixels is a
// picture of about 15,800 x 16,300, a box of 16,383 pixels on each side is as large, and each took
// seconds to draw. Text pictures are held to the pixel budget of decoded pictures (8192 x 8192),
// from the measure: no block of theirs is asked of memory (blocks of more than 64 MiB are refused
// here, so that a picture drawn regardless cannot take gigabytes). A line of 2,000 letters at 12
// pixels is wide and low, far within the budget, and is drawn.
TEST_F(TextureTest, TextPicturesPastThePixelBudgetAreRefusedBeforeAnyPixelIsAllocated) {
    engine::test::LogCapture log;
    const int maxSize = engine::CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    ASSERT_GE(maxSize, 16384) << "the cases need sides that GL's largest texture holds";
    std::string line;
    while (line.size() < 2000) line += "abcdefghijklmnopqrstuvwxyz";
    line.resize(2000);
    const struct Case {
        const char* name;
        std::string text;
        int fontSize;
        float box;  // pixels on each side; 0: as large as the text needs
        const char* refusal;
    } cases[] = {
        {"ab at 14,200 pixels", "ab", 14200, 0.f, "picture, more than the 67108864 pixels allowed"},
        {"a box of 16,383 pixels", "ab", 20, 16383.f,
         "makes a 16383x16383 picture, more than the 67108864 pixels allowed"},
        {"2,000 letters at 12 pixels", line, 12, 0.f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        RecordedTextBlocks blocks(64u << 20);
        engine::ccFontDefinition definition;
        definition.fontName = "Helvetica";
        definition.fontSize = c.fontSize;
        definition.dimensions = engine::CCSize(c.box, c.box);
        auto* texture = new CCTexture2D();
        const bool drawn = texture->initWithString(c.text.c_str(), definition);
        if (c.refusal) {
            EXPECT_FALSE(drawn);
            EXPECT_EQ(texture->getName(), 0u);
            EXPECT_TRUE(g_blocksAsked.empty()) << "asked: " << blocks.asked();
            EXPECT_TRUE(log.contains(c.refusal)) << log.joined();
        } else {
            EXPECT_TRUE(drawn) << log.joined();
            EXPECT_NE(texture->getName(), 0u);
            EXPECT_GT(texture->getPixelsWide(), 10000u);
            EXPECT_LT(texture->getPixelsHigh(), 20u);
        }
        texture->release();
    }
}

// Each block the drawing of a text asks of memory (its pixels, the glyphs' coverage, the stroke's,
// the shadow and the shadow's blur) may be refused where memory is short: each refusal is a text
// refused with a warning that names what could not be had, never an end of the program, and no
// GL texture is made.
TEST_F(TextureTest, ATextBlockMemoryRefusesIsATextRefusedWithAWarning) {
    engine::test::LogCapture log;
    engine::ccFontDefinition definition;
    definition.fontName = "Helvetica";
    definition.fontSize = 20;
    definition.stroke.m_strokeEnabled = true;
    definition.stroke.m_strokeSize = 2.f;
    definition.shadow.m_shadowEnabled = true;
    definition.shadow.m_shadowOffset = engine::CCSize(3.f, -3.f);
    definition.shadow.m_shadowBlur = 4.f;
    const struct Case {
        size_t failAt;  // the block refused, counted from 1; 0: none
        const char* warning;
    } cases[] = {
        {1, "out of memory for a"},
        {2, "no memory for the glyph coverage"},
        {3, "no memory for the stroke coverage"},
        {4, "no memory for the shadow of"},
        {5, "no memory for the shadow's blur"},
        {0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failAt);
        log.clear();
        RecordedTextBlocks blocks(SIZE_MAX, c.failAt);
        auto* texture = new CCTexture2D();
        const bool drawn = texture->initWithString("Score", definition);
        if (c.warning == nullptr) {
            EXPECT_TRUE(drawn) << log.joined();
            EXPECT_NE(texture->getName(), 0u);
            EXPECT_EQ(g_blocksAsked.size(), 5u) << "asked: " << blocks.asked();
        } else {
            EXPECT_FALSE(drawn);
            EXPECT_EQ(texture->getName(), 0u);
            EXPECT_EQ(g_blocksAsked.size(), c.failAt) << "asked: " << blocks.asked();
            EXPECT_TRUE(log.contains(c.warning)) << log.joined();
        }
        texture->release();
    }
}

TEST_F(TextureTest, ETCFilesNeverLoad) {
    const std::string pkm = writeFile("a.pkm", {'P', 'K', 'M', ' ', '1', '0'});
    auto* texture = new CCTexture2D();
    EXPECT_FALSE(texture->initWithETCFile(pkm.c_str()));
    EXPECT_EQ(texture->getName(), 0u);
    texture->release();
}

// A texture is opaque when the pixels it was made from leave no alpha below 255: formats without
// alpha always, 32-bit pixels only when every alpha byte is 255; no pixels, or a format that keeps
// alpha in fewer bits, never.
TEST_F(TextureTest, OpaqueOnlyWhenEveryPixelHasFullAlpha) {
    struct Case {
        const char* name;
        engine::CCTexture2DPixelFormat format;
        int lastAlpha;  // the last pixel's alpha byte (32-bit cases); -1: no pixels given
        bool opaque;
    };
    const Case cases[] = {
        {"RGBA8888, all 255", engine::kCCTexture2DPixelFormat_RGBA8888, 255, true},
        {"RGBA8888, the last pixel 254", engine::kCCTexture2DPixelFormat_RGBA8888, 254, false},
        {"RGBA8888, the last pixel 0", engine::kCCTexture2DPixelFormat_RGBA8888, 0, false},
        {"RGBA8888, no pixels", engine::kCCTexture2DPixelFormat_RGBA8888, -1, false},
        {"RGB888", engine::kCCTexture2DPixelFormat_RGB888, 255, true},
        {"RGB565", engine::kCCTexture2DPixelFormat_RGB565, 255, true},
        {"RGBA4444", engine::kCCTexture2DPixelFormat_RGBA4444, 255, false},
        {"A8", engine::kCCTexture2DPixelFormat_A8, 255, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> pixels(8 * 8 * 4, 255);
        if (c.lastAlpha >= 0) pixels.back() = static_cast<unsigned char>(c.lastAlpha);
        auto* texture = new CCTexture2D();
        ASSERT_TRUE(
            texture->initWithData(c.lastAlpha >= 0 ? pixels.data() : nullptr, c.format, 8, 8, engine::CCSize(8, 8)));
        EXPECT_EQ(texture->isOpaque(), c.opaque);
        texture->release();
    }
}
