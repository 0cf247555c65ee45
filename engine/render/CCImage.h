// A decoded picture in memory: width, height and 32-bit RGBA pixels (R, G, B, A bytes, rows top
// first) with two flags, has alpha and premultiplied. Filled once, from a picture file or buffer
// (decoded by the host, recognised by content), from WebP, from raw pixels, or by drawing text
// with a system font.
#pragma once

#include "CCObject.h"
#include "HostTextRenderer.h"

#include <cstddef>
#include <vector>

namespace engine {

// The format a caller expects. JPEG, PNG, TIFF and unknown all go to the host decoder, which
// recognises the picture by its bytes; the value only selects the WebP and raw paths.
enum CCImageFormat {
    kCCImageFormatJPEG = 0,
    kCCImageFormatPNG = 1,
    kCCImageFormatTIFF = 2,
    kCCImageFormatWEBP = 3,
    kCCImageFormatRawData = 4,
    kCCImageFormatUnknown = 5,
};

// Text alignment codes: high nibble vertical (1 top, 2 bottom, 3 center), low nibble horizontal
// (1 left, 2 right, 3 center).
enum CCImageTextAlign {
    kCCImageAlignTopLeft = 0x11,
    kCCImageAlignTopRight = 0x12,
    kCCImageAlignTop = 0x13,
    kCCImageAlignBottomLeft = 0x21,
    kCCImageAlignBottomRight = 0x22,
    kCCImageAlignBottom = 0x23,
    kCCImageAlignLeft = 0x31,
    kCCImageAlignRight = 0x32,
    kCCImageAlignCenter = 0x33,
};

class CCImage : public CCObject {
public:
    CCImage();
    ~CCImage() override;

    // Reads the whole file (found through the file utilities) and decodes it.
    bool initWithImageFile(const char* strPath, CCImageFormat imageType = kCCImageFormatPNG);
    // Decodes a buffer: WebP and raw pixels by their own paths, anything else through the host
    // decoder. width, height and bitsPerComponent describe raw pixels only.
    bool initWithImageData(const void* pData, int nDataLen, CCImageFormat eFmt = kCCImageFormatUnknown, int nWidth = 0,
                           int nHeight = 0, int nBitsPerComponent = 8);
    // Copies width x height RGBA pixels; has alpha, not premultiplied.
    bool initWithRawData(const void* pData, int nWidth, int nHeight, int nBitsPerComponent);
    // WebP with straight alpha.
    bool decodeWebP(const void* data, int dataLen);
    // Draws the text into a new premultiplied picture. width and height are the box the text must
    // fit in pixels (0: as large as the text needs); colours are fractions from 0 to 1; shadow
    // offsets are in pixels with y upwards. The text is measured first: a picture with a side past
    // largestSide pixels (0, or past kMaxImageSide: kMaxImageSide) or with more pixels than the
    // budget of decoded pictures is refused before any of its pixels is allocated. Any refusal, a
    // picture or a block of its drawing that memory cannot hold among them, is logged and leaves
    // the image as it was.
    bool initWithString(const char* pText, int nWidth = 0, int nHeight = 0,
                        CCImageTextAlign eAlignMask = kCCImageAlignCenter, const char* pFontName = nullptr,
                        int nSize = 0, float textTintR = 1.f, float textTintG = 1.f, float textTintB = 1.f,
                        bool shadow = false, float shadowOffsetX = 0.f, float shadowOffsetY = 0.f,
                        float shadowOpacity = 0.f, float shadowBlur = 0.f, bool stroke = false, float strokeR = 1.f,
                        float strokeG = 1.f, float strokeB = 1.f, float strokeSize = 1.f, unsigned largestSide = 0);

    virtual unsigned short getWidth() { return m_nWidth; }
    virtual unsigned short getHeight() { return m_nHeight; }
    virtual int getBitsPerComponent() { return m_nBitsPerComponent; }

    // width x height x 4 bytes, owned by the image; null while empty.
    unsigned char* getData() { return m_pData; }
    int getDataLen() const { return static_cast<int>(m_nWidth) * m_nHeight * 4; }
    bool hasAlpha() const { return m_bHasAlpha; }
    bool isPremultipliedAlpha() const { return m_bPreMulti; }

private:
    bool decodeWithHost(const unsigned char* data, std::size_t length);
    void takePixels(unsigned width, unsigned height, std::vector<unsigned char>&& pixels);
    void takeDrawnPixels(unsigned width, unsigned height, host::TextBlock<unsigned char>&& pixels);

    unsigned short m_nWidth;
    unsigned short m_nHeight;
    int m_nBitsPerComponent;
    unsigned char* m_pData;                        // into m_pixels or m_drawnPixels; null while empty
    std::vector<unsigned char> m_pixels;           // owned: width x height x 4 bytes of a decoded picture
    host::TextBlock<unsigned char> m_drawnPixels;  // owned: the same of drawn text (the two never both)
    bool m_bHasAlpha;
    bool m_bPreMulti;
};

}  // namespace engine
