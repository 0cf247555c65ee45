// The host's picture decoding: PNG, JPEG, TIFF and WebP turned into 32-bit RGBA rows, recognised
// by their content (never by a file name). The engine's image class calls it; tests may install
// a decoder of their own.
#pragma once

#include <cstddef>
#include <vector>

namespace engine::host {

// Pictures wider or taller than this are refused: the engine stores sizes in 16 bits.
constexpr unsigned kMaxImageSide = 65535;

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
