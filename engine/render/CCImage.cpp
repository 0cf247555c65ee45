// Pictures decoded through the host layer, and system-font text laid out the way the platform's
// text drawing lays it out: each line measured, the block placed by the vertical alignment, the
// picture grown by the stroke and shadow margins.
#include "CCImage.h"

#include "CCFileUtils.h"
#include "HostImageDecoder.h"
#include "HostTextRenderer.h"
#include "ccMacros.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace {

// The measuring constraint for a side given as 0 or less: as large as the text needs.
constexpr float kUnconstrained = 2147483648.0f;

// "fonts/Marker Felt.ttf" names the family "Marker Felt": the folder and the extension go.
std::string familyFromFontName(const char* fontName) {
    std::string name = fontName ? fontName : "";
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name = name.substr(0, dot);
    return name;
}

// The text's lines (split at line feeds), each measured within the constraint; the block is as
// wide as the widest line and as high as all of them together. False when a line cannot be
// measured (no memory for it).
bool measureTextBlock(const host::HostFont& font, const std::string& text, float constraintWidth,
                      float constraintHeight, float& blockWidth, float& blockHeight) {
    blockWidth = 0.f;
    blockHeight = 0.f;
    size_t start = 0;
    try {
        while (true) {
            const size_t end = text.find('\n', start);
            const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            float width = 0.f, height = 0.f;
            if (!font.measure(line, constraintWidth, constraintHeight, width, height)) return false;
            blockWidth = std::max(blockWidth, width);
            blockHeight += height;
            if (end == std::string::npos) return true;
            start = end + 1;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// A side's whole pixels for a message: truncated, none below zero.
double shownPixels(float side) {
    return std::floor(std::max(static_cast<double>(side), 0.0));
}

// Cleared pixels, or an empty buffer when there is no memory for them.
std::vector<unsigned char> allocatePixels(size_t bytes) {
    try {
        return std::vector<unsigned char>(bytes, 0);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace

CCImage::CCImage()
    : m_nWidth(0), m_nHeight(0), m_nBitsPerComponent(0), m_pData(nullptr), m_bHasAlpha(false), m_bPreMulti(false) {}

CCImage::~CCImage() = default;

void CCImage::takePixels(unsigned width, unsigned height, std::vector<unsigned char>&& pixels) {
    m_pixels = std::move(pixels);
    m_drawnPixels.reset();
    m_pData = m_pixels.empty() ? nullptr : m_pixels.data();
    m_nWidth = static_cast<unsigned short>(width);
    m_nHeight = static_cast<unsigned short>(height);
    m_nBitsPerComponent = 8;
}

void CCImage::takeDrawnPixels(unsigned width, unsigned height, host::TextBlock<unsigned char>&& pixels) {
    m_drawnPixels = std::move(pixels);
    m_pixels = std::vector<unsigned char>();
    m_pData = m_drawnPixels.get();
    m_nWidth = static_cast<unsigned short>(width);
    m_nHeight = static_cast<unsigned short>(height);
    m_nBitsPerComponent = 8;
}

bool CCImage::initWithImageFile(const char* strPath, CCImageFormat imageType) {
    CC_FAIL_IF(!strPath, false, "no path given");
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string fullPath = files->fullPathForFilename(strPath);
    unsigned long size = 0;
    unsigned char* buffer = files->getFileData(fullPath.c_str(), "rb", &size);
    if (!buffer) CC_FAIL_RETURN(false, "cannot read '%s': no such readable file", strPath);
    if (size == 0) {
        delete[] buffer;
        CC_FAIL_RETURN(false, "cannot load '%s': the file is empty", strPath);
    }
    const bool decoded = initWithImageData(buffer, static_cast<int>(size), imageType, 0, 0, 8);
    delete[] buffer;
    if (!decoded) CCLog("CCImage::initWithImageFile: cannot load '%s' as a picture", strPath);
    return decoded;
}

bool CCImage::initWithImageData(const void* pData, int nDataLen, CCImageFormat eFmt, int nWidth, int nHeight,
                                int nBitsPerComponent) {
    if (!pData || nDataLen <= 0) return false;
    if (eFmt == kCCImageFormatWEBP) return decodeWebP(pData, nDataLen);
    if (eFmt == kCCImageFormatRawData) return initWithRawData(pData, nWidth, nHeight, nBitsPerComponent);
    return decodeWithHost(static_cast<const unsigned char*>(pData), static_cast<size_t>(nDataLen));
}

bool CCImage::decodeWithHost(const unsigned char* data, size_t length) {
    host::DecodedImage decoded;
    if (!host::imageDecoder().decodePicture(data, length, decoded)) return false;
    // The decoded pixels become the image's own: a picture is held once, not copied.
    takePixels(decoded.width, decoded.height, std::move(decoded.rgba));
    // Every decoded picture counts as having alpha; one without an alpha channel is opaque and so
    // not premultiplied.
    m_bHasAlpha = true;
    m_bPreMulti = decoded.hasAlpha;
    return true;
}

bool CCImage::initWithRawData(const void* pData, int nWidth, int nHeight, int nBitsPerComponent) {
    CC_FAIL_IF(nWidth <= 0 || nHeight <= 0, false, "raw pixels of %dx%d: no picture", nWidth, nHeight);
    CC_FAIL_IF(nWidth > static_cast<int>(host::kMaxImageSide) || nHeight > static_cast<int>(host::kMaxImageSide), false,
               "raw pixels of %dx%d: the largest side allowed is %u", nWidth, nHeight, host::kMaxImageSide);
    const size_t bytes = static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight) * 4;
    std::vector<unsigned char> pixels = allocatePixels(bytes);
    CC_FAIL_IF(pixels.empty(), false, "out of memory for %dx%d raw pixels", nWidth, nHeight);
    std::memcpy(pixels.data(), pData, bytes);
    takePixels(static_cast<unsigned>(nWidth), static_cast<unsigned>(nHeight), std::move(pixels));
    m_nBitsPerComponent = nBitsPerComponent;
    m_bHasAlpha = true;
    return true;
}

bool CCImage::decodeWebP(const void* data, int dataLen) {
    if (!data || dataLen <= 0) return false;
    host::DecodedImage decoded;
    if (!host::imageDecoder().decodeWebP(static_cast<const unsigned char*>(data), static_cast<size_t>(dataLen),
                                         decoded)) {
        return false;
    }
    takePixels(decoded.width, decoded.height, std::move(decoded.rgba));
    m_bHasAlpha = true;
    m_bPreMulti = false;
    return true;
}

bool CCImage::initWithString(const char* pText, int nWidth, int nHeight, CCImageTextAlign eAlignMask,
                             const char* pFontName, int nSize, float textTintR, float textTintG, float textTintB,
                             bool shadow, float shadowOffsetX, float shadowOffsetY, float shadowOpacity,
                             float shadowBlur, bool stroke, float strokeR, float strokeG, float strokeB,
                             float strokeSize, unsigned largestSide) {
    CC_UNUSED_PARAM(shadowOpacity);  // the platform's shadow has a fixed colour
    if (!pText) return false;
    const unsigned largest = largestSide == 0 || largestSide > host::kMaxImageSide ? host::kMaxImageSide : largestSide;
    const std::string text = pText;
    const std::string family = familyFromFontName(pFontName);
    const float size = static_cast<float>(nSize);
    host::TextRenderer& renderer = host::textRenderer();
    std::unique_ptr<host::HostFont> font = renderer.fontWithName(family, size);
    if (!font) font = renderer.systemFont(size);
    CC_FAIL_IF(!font, false, "no font '%s' and no system font at size %d: cannot draw the text", family.c_str(), nSize);

    const float constraintWidth = static_cast<float>(nWidth);
    const float constraintHeight = static_cast<float>(nHeight);
    float blockWidth = 0.f, blockHeight = 0.f;
    CC_FAIL_IF(!measureTextBlock(*font, text, constraintWidth > 0.f ? constraintWidth : kUnconstrained,
                                 constraintHeight > 0.f ? constraintHeight : kUnconstrained, blockWidth, blockHeight),
               false, "cannot measure the text \"%.40s\": out of memory", pText);

    // The block sits at the top, the middle or the bottom of a box taller than it.
    int startH = 0;
    if (constraintHeight > blockHeight) {
        const int vertical = (eAlignMask >> 4) & 0x0F;
        if (vertical == 1) {
            startH = 0;
        } else if (vertical == 3) {
            startH = static_cast<int>((constraintHeight - blockHeight) / 2.f);
        } else {
            startH = static_cast<int>(constraintHeight - blockHeight);
        }
    }
    float imageWidth = (constraintWidth > 0.f && constraintWidth > blockWidth) ? constraintWidth : blockWidth;
    float imageHeight = (constraintHeight > 0.f && constraintHeight > blockHeight) ? constraintHeight : blockHeight;

    // Room for the stroke around the glyphs and for the shadow beside them.
    float padX = 0.f, padY = 0.f;
    if (stroke) {
        padX = std::ceil(strokeSize);
        padY = std::ceil(strokeSize);
    }
    if (shadow) {
        padX = std::max(padX, std::fabs(shadowOffsetX));
        padY = std::max(padY, std::fabs(shadowOffsetY));
    }
    imageWidth += padX;
    imageHeight += padY;

    // The picture's size is known from the measure alone: one that may not be made is refused here,
    // before its pixels (and the drawing's blocks as large) are asked of memory. The sides are
    // compared as floats, since a side past every limit may not even convert to an integer.
    CC_FAIL_IF(!(imageWidth >= 1.f) || !(imageHeight >= 1.f), false,
               "the text \"%.40s\" makes a %.0fx%.0f picture: nothing to draw on", pText, shownPixels(imageWidth),
               shownPixels(imageHeight));
    const float pastLargest = static_cast<float>(largest) + 1.f;
    CC_FAIL_IF(!(imageWidth < pastLargest) || !(imageHeight < pastLargest), false,
               "the text \"%.40s\" makes a %.0fx%.0f picture; the largest side allowed is %u", pText,
               shownPixels(imageWidth), shownPixels(imageHeight), largest);
    const auto width = static_cast<unsigned>(imageWidth);
    const auto height = static_cast<unsigned>(imageHeight);
    // Within the largest side a text picture could still take a gigabyte and many seconds to draw
    // (a large font, a box as large as a texture): it is held to the pixel budget of decoded pictures.
    CC_FAIL_IF(!host::imagePixelsWithinBudget(width, height), false,
               "the text \"%.40s\" makes a %ux%u picture, more than the %llu pixels allowed", pText, width, height,
               static_cast<unsigned long long>(host::imageLimits().maxPixels));
    host::TextBlock<unsigned char> pixels =
        host::allocateTextBlock<unsigned char>(static_cast<size_t>(width) * height * 4);
    CC_FAIL_IF(!pixels, false, "out of memory for a %ux%u text picture", width, height);

    // The text is drawn in a box that leaves the margins on the side away from the shadow. Seen
    // from the top row of the picture, the box's top is startH lower when the shadow falls upwards.
    host::TextRect rect;
    rect.x = shadowOffsetX < 0.f ? padX : 0.f;
    rect.y = static_cast<float>(startH) + (shadowOffsetY > 0.f ? padY : 0.f);
    rect.width = static_cast<float>(width) - padX;
    rect.height = static_cast<float>(height) - padY;
    const int horizontal = eAlignMask & 0x0F;
    const host::TextAlignment alignment = horizontal == 2   ? host::TextAlignment::Right
                                          : horizontal == 3 ? host::TextAlignment::Center
                                                            : host::TextAlignment::Left;
    host::TextStyle style;
    style.fill = {textTintR, textTintG, textTintB};
    style.stroke = stroke;
    style.strokeColour = {strokeR, strokeG, strokeB};
    style.strokeSize = strokeSize;
    style.shadow = shadow;
    style.shadowOffsetX = shadowOffsetX;
    style.shadowOffsetY = shadowOffsetY;
    style.shadowBlur = shadowBlur;
    host::TextCanvas canvas{pixels.get(), static_cast<int>(width), static_cast<int>(height)};
    CC_FAIL_IF(!font->draw(canvas, text, rect, alignment, style), false,
               "the text \"%.40s\" could not be drawn into its %ux%u picture", pText, width, height);

    takeDrawnPixels(width, height, std::move(pixels));
    m_bHasAlpha = true;
    m_bPreMulti = true;
    return true;
}

}  // namespace engine
