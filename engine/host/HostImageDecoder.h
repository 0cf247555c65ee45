// The host's picture decoding: PNG, JPEG, TIFF and WebP turned into 32-bit RGBA rows, recognised
// by their content (never by a file name). The engine's image class calls it; tests may install
// a decoder of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::host {

// Pictures wider or taller than this are refused: the engine stores sizes in 16 bits.
constexpr unsigned kMaxImageSide = 65535;

// The most pixels a picture may have when no other budget was set: 8192 x 8192, 256 MiB of RGBA.
constexpr uint64_t kDefaultMaxImagePixels = 8192ull * 8192ull;

// What a picture's header must stay within before any memory is allocated for its pixels: its
// largest side (the largest texture side the GL reports, once the engine has asked it) and its
// total pixel count. A header alone can claim 65535 x 65535 pixels in a few dozen bytes.
struct ImageLimits {
    unsigned maxSide = kMaxImageSide;
    uint64_t maxPixels = kDefaultMaxImagePixels;
};

// The limits in force for every decoder of the process.
ImageLimits imageLimits();

// Replaces the limits; a side above kMaxImageSide or of 0 counts as kMaxImageSide, a pixel
// budget of 0 as the default.
void setImageLimits(const ImageLimits& limits);

// Whether a width x height picture of the given kind ("PNG", "PVR"...) may be decoded under the
// limits in force; logs why not when it may not.
bool imageSizeAllowed(uint64_t width, uint64_t height, const char* kind);

// Whether width x height pixels stay within the pixel budget in force. Every picture the engine
// makes, decoded or drawn from text, is held to this one budget.
bool imagePixelsWithinBudget(uint64_t width, uint64_t height);

// The most bytes a decoder may ask for its own work besides the picture's pixels (a TIFF strip or
// tile, a progressive JPEG's coefficients): as many as the RGBA pixels of the largest picture the
// budget allows. Fields of a header such as a TIFF's samples per pixel multiply a decoder's
// buffers past the pixel count; this keeps them to the same order as the picture itself.
uint64_t imageDecodingBytes();

// The most scans a JPEG is read in, as libjpeg counts them while it reads (a picture whose markers
// show far more is refused before it reads any). Each scan walks every block of the components it
// holds, however few bytes it takes (some 6 ns a block), so the scans bound a picture's decoding
// time by its blocks: a scan of 12 bytes repeated 80,000 times held a 1024 x 1024 picture for
// 8.5 s. The standard progressions have 6 (grey), 10 (colour) and 18 (four components) scans, and
// encoders that choose their own progression stay around 20: 50 leaves room for them, and walks
// the blocks of an 8192 x 8192 grey picture (the most one scan of a component may hold) in about
// 0.3 s.
constexpr unsigned kMaxJpegScans = 50;

// A decoded picture: rows top first, four bytes per pixel in the order R, G, B, A.
struct DecodedImage {
    unsigned width = 0;   // pixels
    unsigned height = 0;  // pixels
    std::vector<unsigned char> rgba;
    bool hasAlpha = false;       // the picture carries an alpha channel or a transparent colour
    bool premultiplied = false;  // colours are multiplied by alpha
};

enum class ImageKind { Unknown, PNG, JPEG, TIFF, WebP };

// What the first bytes say the data is.
ImageKind sniffImage(const unsigned char* data, size_t length);

class ImageDecoder {
public:
    virtual ~ImageDecoder() = default;

    // The platform decoder: any picture it recognises by content. Colours come out multiplied by
    // alpha where the picture has alpha; a picture without alpha comes out with alpha 255. False
    // (with the reason logged) when the data is not a picture it reads or is too large.
    virtual bool decodePicture(const unsigned char* data, size_t length, DecodedImage& out) = 0;

    // WebP only, with straight (not premultiplied) alpha, as the WebP library's RGBA mode gives it.
    virtual bool decodeWebP(const unsigned char* data, size_t length, DecodedImage& out) = 0;
};

// The real decoder: libpng, libjpeg, libtiff and libwebp.
class LibraryImageDecoder final : public ImageDecoder {
public:
    bool decodePicture(const unsigned char* data, size_t length, DecodedImage& out) override;
    bool decodeWebP(const unsigned char* data, size_t length, DecodedImage& out) override;
};

// The decoder in use: the library decoder unless one was installed.
ImageDecoder& imageDecoder();

// Installs a decoder (not owned; it must outlive its use) or, with null, restores the library one.
void setImageDecoder(ImageDecoder* decoder);

}  // namespace engine::host
