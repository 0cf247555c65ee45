// Textures: uploads, the pixel format chosen for decoded images and the repacking into it.
#include "CCTexture2D.h"

#include "CCConfiguration.h"
#include "CCGLProgram.h"
#include "CCGLStateCache.h"
#include "CCImage.h"
#include "CCShaderCache.h"
#include "CCTextureETC.h"
#include "CCTexturePVR.h"
#include "ccContentScale.h"
#include "ccDrawCallCount.h"
#include "ccMacros.h"

#include <cstdint>
#include <memory>
#include <new>

namespace engine {
namespace {

// Process-wide format for images that have alpha, read by initPremultipliedATextureWithImage. It
// changes only through setDefaultAlphaPixelFormat and affects only textures made afterwards.
CCTexture2DPixelFormat g_defaultAlphaPixelFormat = kCCTexture2DPixelFormat_Default;
// Copied into each PVR texture when it loads, so a later change leaves existing textures as they
// are.
bool g_pvrHavePremultipliedAlpha = false;

// Indexed by the enum value in ccTexture2DPixelFormatName, so the order must follow
// CCTexture2DPixelFormat up to PVRTC2.
const char* const kFormatNames[] = {"RGBA8888", "RGB888",   "RGB565", "A8",     "I8",
                                    "AI88",     "RGBA4444", "RGB5A1", "PVRTC4", "PVRTC2"};

// A format of 0 marks the compressed formats that initWithData does not pass to glTexImage2D. A
// bitsPerPixel of 0 marks a value that is no format at all.
struct UploadFormat {
    GLenum format;
    GLenum type;
    unsigned int bitsPerPixel;
};

// The GL format and type of each uncompressed format, and the bits per pixel of all of them.
UploadFormat uploadFormat(CCTexture2DPixelFormat format) {
    switch (format) {
        case kCCTexture2DPixelFormat_RGBA8888:
            return {GL_RGBA, GL_UNSIGNED_BYTE, 32};
        case kCCTexture2DPixelFormat_RGB888:
            return {GL_RGB, GL_UNSIGNED_BYTE, 24};
        case kCCTexture2DPixelFormat_RGB565:
            return {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16};
        case kCCTexture2DPixelFormat_A8:
            return {GL_ALPHA, GL_UNSIGNED_BYTE, 8};
        case kCCTexture2DPixelFormat_I8:
            return {GL_LUMINANCE, GL_UNSIGNED_BYTE, 8};
        case kCCTexture2DPixelFormat_AI88:
            return {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16};
        case kCCTexture2DPixelFormat_RGBA4444:
            return {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16};
        case kCCTexture2DPixelFormat_RGB5A1:
            return {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16};
        case kCCTexture2DPixelFormat_PVRTC4:
            return {0, 0, 4};
        case kCCTexture2DPixelFormat_PVRTC2:
            return {0, 0, 2};
    }
    return {0, 0, 0};
}

// Rows are packed tightly, so GL's row alignment must divide the row length.
GLint unpackAlignment(unsigned int bytesPerRow) {
    // Example: a 30-pixel RGB888 row is 90 bytes, which is even but not a multiple of 4, so the
    // alignment is 2.
    if (bytesPerRow % 8 == 0) return 8;
    if (bytesPerRow % 4 == 0) return 4;
    if (bytesPerRow % 2 == 0) return 2;
    return 1;
}

// A 32-bit pixel's bytes are R, G, B, A from the lowest address up.
uint16_t packRGB565(const unsigned char* p) {
    // Each channel keeps its top bits. R=255, G=128, B=0 gives (31<<11)|(32<<5)|0 = 0xFC00.
    return static_cast<uint16_t>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
}
uint16_t packRGBA4444(const unsigned char* p) {
    return static_cast<uint16_t>(((p[0] >> 4) << 12) | ((p[1] >> 4) << 8) | ((p[2] >> 4) << 4) | (p[3] >> 4));
}
uint16_t packRGB5A1(const unsigned char* p) {
    // Alpha shrinks to one bit, which is set only for alpha of 128 or more.
    return static_cast<uint16_t>(((p[0] >> 3) << 11) | ((p[1] >> 3) << 6) | ((p[2] >> 3) << 1) | (p[3] >> 7));
}

// The image's pixels repacked for the format, or null when they are uploaded as they are.
std::unique_ptr<unsigned char[]> repack(const unsigned char* in, size_t pixels, bool hasAlpha,
                                        CCTexture2DPixelFormat format, bool& failed) {
    // failed starts false, so a null result with failed false means "upload the input unchanged",
    // while failed true means the allocation returned null.
    failed = false;
    std::unique_ptr<unsigned char[]> out;
    // The nothrow allocation turns out-of-memory into a null pointer instead of an exception.
    const auto allocate = [&](size_t bytes) {
        out.reset(new (std::nothrow) unsigned char[bytes]);
        failed = !out;
        return out.get();
    };
    switch (format) {
        case kCCTexture2DPixelFormat_RGB565: {
            auto* target = reinterpret_cast<uint16_t*>(allocate(pixels * 2));
            if (!target) break;
            // Only RGB565 steps by 3 bytes for an image without alpha. That is the format picked
            // for such images below 8 bits per component.
            const size_t step = hasAlpha ? 4 : 3;
            for (size_t i = 0; i < pixels; ++i) target[i] = packRGB565(in + i * step);
            break;
        }
        case kCCTexture2DPixelFormat_RGBA4444: {
            auto* target = reinterpret_cast<uint16_t*>(allocate(pixels * 2));
            if (!target) break;
            for (size_t i = 0; i < pixels; ++i) target[i] = packRGBA4444(in + i * 4);
            break;
        }
        case kCCTexture2DPixelFormat_RGB5A1: {
            auto* target = reinterpret_cast<uint16_t*>(allocate(pixels * 2));
            if (!target) break;
            for (size_t i = 0; i < pixels; ++i) target[i] = packRGB5A1(in + i * 4);
            break;
        }
        case kCCTexture2DPixelFormat_A8: {
            unsigned char* target = allocate(pixels);
            if (!target) break;
            // Only the fourth byte of each 32-bit pixel, its alpha, is kept.
            for (size_t i = 0; i < pixels; ++i) target[i] = in[i * 4 + 3];
            break;
        }
        case kCCTexture2DPixelFormat_RGB888: {
            // An image without alpha already has 3-byte pixels, so nothing is allocated and the
            // data uploads unchanged.
            if (!hasAlpha) break;
            unsigned char* target = allocate(pixels * 3);
            if (!target) break;
            for (size_t i = 0; i < pixels; ++i) {
                target[i * 3] = in[i * 4];
                target[i * 3 + 1] = in[i * 4 + 1];
                target[i * 3 + 2] = in[i * 4 + 2];
            }
            break;
        }
        // RGBA8888 and the other formats return null with failed false, so the image's own bytes
        // are uploaded.
        default:
            break;
    }
    return out;
}

// Whether pixels of the format have alpha 255 everywhere: formats without alpha always; 32-bit
// pixels when every fourth byte is 255 (the scan stops at the first that is not).
bool opaquePixels(const void* data, CCTexture2DPixelFormat format, size_t pixels) {
    // Only RGBA8888 is scanned. A8, AI88, RGBA4444, RGB5A1 and the compressed formats report not
    // opaque without looking.
    switch (format) {
        case kCCTexture2DPixelFormat_RGB888:
        case kCCTexture2DPixelFormat_RGB565:
        case kCCTexture2DPixelFormat_I8:
            return true;
        case kCCTexture2DPixelFormat_RGBA8888: {
            const auto* bytes = static_cast<const unsigned char*>(data);
            for (size_t i = 0; i < pixels; ++i) {
                if (bytes[i * 4 + 3] != 255) return false;
            }
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

const char* ccTexture2DPixelFormatName(int format) {
    // The range check keeps the index inside kFormatNames.
    if (format < 0 || format > kCCTexture2DPixelFormat_PVRTC2) return "unknown";
    return kFormatNames[format];
}

CCTexture2D::CCTexture2D()
    : m_ePixelFormat(kCCTexture2DPixelFormat_Default),
      m_uPixelsWide(0),
      m_uPixelsHigh(0),
      m_uName(0),
      m_fMaxS(0.f),
      m_fMaxT(0.f),
      m_bHasPremultipliedAlpha(false),
      m_bHasMipmaps(false),
      m_bOpaque(false),
      m_pShaderProgram(nullptr) {}

CCTexture2D::~CCTexture2D() {
    CC_SAFE_RELEASE(m_pShaderProgram);
    // A name of 0 means no GL texture was made or it was already deleted, so nothing is deleted.
    if (m_uName) ccGLDeleteTexture(m_uName);
}

CCSize CCTexture2D::getContentSize() {
    // The stored size is in pixels. At scale 2, a content of 200x100 reports 100x50.
    const float scale = CC_CONTENT_SCALE_FACTOR();
    return CCSize(m_tContentSize.width / scale, m_tContentSize.height / scale);
}

void CCTexture2D::setShaderProgram(CCGLProgram* program) {
    CC_SAFE_RETAIN(program);
    CC_SAFE_RELEASE(m_pShaderProgram);
    m_pShaderProgram = program;
}

bool CCTexture2D::initWithData(const void* data, CCTexture2DPixelFormat pixelFormat, unsigned int pixelsWide,
                               unsigned int pixelsHigh, const CCSize& contentSize) {
    const UploadFormat upload = uploadFormat(pixelFormat);
    CC_FAIL_IF(upload.bitsPerPixel == 0, false, "pixel format %d is not one of the engine's formats",
               static_cast<int>(pixelFormat));
    // Example: a 30-pixel-wide RGB888 row is 30*24/8 = 90 bytes.
    const unsigned int bytesPerRow = pixelsWide * upload.bitsPerPixel / 8;
    // The unpack alignment is global GL state, so it is set on every upload before glTexImage2D
    // reads the rows.
    CC_GL(glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment(bytesPerRow)));

    // Errors that something earlier left behind must not be taken for this upload's.
    for (GLenum stale = ccGLTakeError(); stale != GL_NO_ERROR; stale = ccGLTakeError()) {
        CCLog("CCTexture2D::initWithData: an earlier GL error 0x%04X was still pending", static_cast<unsigned>(stale));
    }
    // The texture object is made and bound even for compressed formats, which skip the upload
    // below.
    CC_GL(glGenTextures(1, &m_uName));
    ccGLBindTexture2D(m_uName);
    CC_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
    CC_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
    CC_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
    CC_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
    if (upload.format != 0) {
        CC_GL(glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(upload.format), static_cast<GLsizei>(pixelsWide),
                           static_cast<GLsizei>(pixelsHigh), 0, upload.format, upload.type, data));
        // The pending errors were drained above, so an error here belongs to glTexImage2D.
        const GLenum error = ccGLTakeError();
        if (error != GL_NO_ERROR) {
            // The name is zeroed after deletion so the destructor does not delete it again.
            ccGLDeleteTexture(m_uName);
            m_uName = 0;
            CC_FAIL_RETURN(false, "GL refused a %ux%u %s texture (error 0x%04X)", pixelsWide, pixelsHigh,
                           ccTexture2DPixelFormatName(pixelFormat), static_cast<unsigned>(error));
        }
        // Null data only reserves storage, so it adds nothing to the upload count.
        if (data != nullptr) {
            detail::g_textureBytesUploaded += static_cast<unsigned long long>(bytesPerRow) * pixelsHigh;
        }
    }

    m_tContentSize = contentSize;
    m_uPixelsWide = pixelsWide;
    m_uPixelsHigh = pixelsHigh;
    m_ePixelFormat = pixelFormat;
    // The part of the texture that the content covers. Example: a content 100 wide in a 128-pixel
    // texture gives 0.78125.
    m_fMaxS = contentSize.width / static_cast<float>(pixelsWide);
    m_fMaxT = contentSize.height / static_cast<float>(pixelsHigh);
    // Reset here. initPremultipliedATextureWithImage sets premultiplication again after this
    // returns.
    m_bHasPremultipliedAlpha = false;
    m_bHasMipmaps = false;
    // A texture made without data is never marked opaque.
    m_bOpaque = data != nullptr && opaquePixels(data, pixelFormat, static_cast<size_t>(pixelsWide) * pixelsHigh);
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture));
    return true;
}

bool CCTexture2D::initWithImage(CCImage* uiImage) {
    CC_FAIL_IF(!uiImage, false, "no image given");
    const unsigned int imageWidth = uiImage->getWidth();
    const unsigned int imageHeight = uiImage->getHeight();
    const int maxTextureSize = CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    // Each side is checked on its own against GL's largest texture side.
    CC_FAIL_IF(imageWidth > static_cast<unsigned int>(maxTextureSize) ||
                   imageHeight > static_cast<unsigned int>(maxTextureSize),
               false, "a %ux%u image is larger than GL's largest texture side, %d", imageWidth, imageHeight,
               maxTextureSize);
    return initPremultipliedATextureWithImage(uiImage, imageWidth, imageHeight);
}

bool CCTexture2D::initPremultipliedATextureWithImage(CCImage* image, unsigned int width, unsigned int height) {
    const bool hasAlpha = image->hasAlpha();
    CCTexture2DPixelFormat format;
    if (hasAlpha) {
        format = g_defaultAlphaPixelFormat;
    } else {
        // An image with alpha takes the default alpha format. One without alpha takes RGB888 at 8
        // or more bits per component, otherwise RGB565.
        format = image->getBitsPerComponent() >= 8 ? kCCTexture2DPixelFormat_RGB888 : kCCTexture2DPixelFormat_RGB565;
    }
    // Formats without a repacking rule from 32-bit colour keep the colour as it is.
    if (format == kCCTexture2DPixelFormat_I8 || format == kCCTexture2DPixelFormat_AI88 ||
        format == kCCTexture2DPixelFormat_PVRTC4 || format == kCCTexture2DPixelFormat_PVRTC2) {
        // Example: with the default alpha format set to AI88, an image with alpha is uploaded as
        // RGBA8888 and a line is logged.
        CCLog("CCTexture2D: images cannot become %s textures; using RGBA8888", ccTexture2DPixelFormatName(format));
        format = kCCTexture2DPixelFormat_RGBA8888;
    }
    bool failed = false;
    std::unique_ptr<unsigned char[]> repacked =
        repack(image->getData(), static_cast<size_t>(width) * height, hasAlpha, format, failed);
    CC_FAIL_IF(failed, false, "out of memory repacking a %ux%u image", width, height);
    // The repacked buffer lives until this function returns, which is after initWithData has
    // uploaded from it.
    const void* pixels = repacked ? static_cast<const void*>(repacked.get()) : image->getData();
    if (!initWithData(pixels, format, width, height, CCSize(static_cast<float>(width), static_cast<float>(height)))) {
        return false;
    }
    // Set after initWithData, because that call resets the flag to false.
    m_bHasPremultipliedAlpha = image->isPremultipliedAlpha();
    return true;
}

bool CCTexture2D::initWithString(const char* text, const ccFontDefinition& textDefinition) {
    int vertical = 0;
    // Vertical alignment fills the high bits and horizontal the low bits. Center with left gives
    // 0x30|0x1 = 0x31.
    switch (textDefinition.vertAlignment) {
        case kCCVerticalTextAlignmentTop:
            vertical = 0x10;
            break;
        case kCCVerticalTextAlignmentBottom:
            vertical = 0x20;
            break;
        case kCCVerticalTextAlignmentCenter:
            vertical = 0x30;
            break;
        default:
            CC_FAIL_RETURN(false, "vertical alignment %d is not top, center or bottom",
                           static_cast<int>(textDefinition.vertAlignment));
    }
    // 0x3 covers center and any alignment that is neither left nor right.
    int horizontal = 0x3;
    if (textDefinition.alignment == kCCTextAlignmentLeft) horizontal = 0x1;
    if (textDefinition.alignment == kCCTextAlignmentRight) horizontal = 0x2;
    const auto alignment = static_cast<CCImageTextAlign>(vertical | horizontal);

    const ccFontShadow& shadow = textDefinition.shadow;
    const ccFontStroke& stroke = textDefinition.stroke;
    const bool hasShadow = shadow.m_shadowEnabled;
    const bool hasStroke = stroke.m_strokeEnabled;
    const ccColor3B& fill = textDefinition.fontFillColor;
    // The stroke colour is still passed when there is no stroke, so it is black then.
    const ccColor3B strokeColor = hasStroke ? stroke.m_strokeColor : ccColor3B{0, 0, 0};

    // The box becomes whole pixels (truncated) of one texture. A side past the largest texture could
    // never be drawn (the image would be refused below) and may not even convert to int, nor may a
    // side that is not a number; a side of zero or less bounds nothing.
    const CCSize& box = textDefinition.dimensions;
    const int maxTextureSize = CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    // Example: with a largest side of 4096, a box 4096.9 wide passes and truncates to 4096. A side
    // that is not a number fails, because !(NaN < x) is true.
    const float pastLargest = static_cast<float>(maxTextureSize) + 1.f;
    CC_FAIL_IF(!(box.width < pastLargest) || !(box.height < pastLargest), false,
               "the text's box of %g x %g pixels does not fit GL's largest texture side, %d",
               static_cast<double>(box.width), static_cast<double>(box.height), maxTextureSize);
    // A line of glyphs is at least as tall as the font size: past the largest side no texture holds
    // one, and the font is never asked for glyphs that large.
    CC_FAIL_IF(maxTextureSize > 0 && textDefinition.fontSize > maxTextureSize, false,
               "the font size of %d pixels does not fit GL's largest texture side, %d", textDefinition.fontSize,
               maxTextureSize);
    // Sides of zero or less become 0, which leaves that side unbounded.
    const int boxWidth = box.width > 0.f ? static_cast<int>(box.width) : 0;
    const int boxHeight = box.height > 0.f ? static_cast<int>(box.height) : 0;

    // The picture is measured before it is drawn: one larger than a texture (a font size at the
    // largest side makes lines taller than it) or than the pixel budget is refused before any of
    // its pixels exist.
    auto* image = new CCImage();
    // The last argument hands the largest side to the image as its limit, or 0 when that value is
    // not positive.
    const bool rendered = image->initWithString(
        text, boxWidth, boxHeight, alignment, textDefinition.fontName.c_str(), textDefinition.fontSize, fill.r / 255.0f,
        fill.g / 255.0f, fill.b / 255.0f, hasShadow, hasShadow ? shadow.m_shadowOffset.width : 0.f,
        hasShadow ? shadow.m_shadowOffset.height : 0.f, hasShadow ? shadow.m_shadowOpacity : 0.f,
        hasShadow ? shadow.m_shadowBlur : 0.f, hasStroke, strokeColor.r / 255.0f, strokeColor.g / 255.0f,
        strokeColor.b / 255.0f, hasStroke ? stroke.m_strokeSize : 0.f,
        maxTextureSize > 0 ? static_cast<unsigned>(maxTextureSize) : 0u);
    // The texture is built only from a rendered image, and the image is released in both cases.
    const bool result = rendered && initWithImage(image);
    image->release();
    return result;
}

bool CCTexture2D::initWithPVRFile(const char* file) {
    auto* pvr = new CCTexturePVR();
    // On failure the PVR object has released itself.
    if (!pvr->initWithContentsOfFile(file)) return false;
    // This comes before the release below. m_uName then belongs to this texture, whose destructor
    // deletes it.
    pvr->setRetainName(true);
    m_uName = pvr->getName();
    m_fMaxS = 1.0f;
    m_fMaxT = 1.0f;
    m_uPixelsWide = pvr->getWidth();
    m_uPixelsHigh = pvr->getHeight();
    m_tContentSize = CCSize(static_cast<float>(m_uPixelsWide), static_cast<float>(m_uPixelsHigh));
    m_ePixelFormat = pvr->getFormat();
    // The mipmap flag decides the minifying filter that setAliasTexParameters picks.
    m_bHasMipmaps = pvr->getNumberOfMipmaps() > 1;
    m_bHasPremultipliedAlpha = g_pvrHavePremultipliedAlpha;
    pvr->release();
    return true;
}

bool CCTexture2D::initWithETCFile(const char* file) {
    auto* etc = new CCTextureETC();
    const bool loaded = etc->initWithFile(file);
    etc->release();
    return loaded;
}

void CCTexture2D::setAliasTexParameters() {
    // glTexParameteri acts on the bound texture, so this texture is bound first. Mipmapped
    // textures keep nearest mip selection.
    ccGLBindTexture2D(m_uName);
    CC_GL(
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_bHasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST));
    CC_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
}

void CCTexture2D::setDefaultAlphaPixelFormat(CCTexture2DPixelFormat format) {
    // Only images loaded after this call use the new format.
    g_defaultAlphaPixelFormat = format;
}

CCTexture2DPixelFormat CCTexture2D::getDefaultAlphaPixelFormat() {
    return g_defaultAlphaPixelFormat;
}

void CCTexture2D::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied) {
    // Only PVR files loaded after this call take the new value.
    g_pvrHavePremultipliedAlpha = haveAlphaPremultiplied;
}

}  // namespace engine
