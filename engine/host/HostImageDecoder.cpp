// Picture decoding through libpng, libjpeg, libtiff and libwebp into premultiplied RGBA rows.
#include "HostImageDecoder.h"

#include "HostLog.h"

#include <cstdio>  // jpeglib.h needs FILE declared first

#include <jerror.h>  // the library's message codes
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

#include <algorithm>
#include <csetjmp>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace engine::host {
namespace {

LibraryImageDecoder g_libraryDecoder;
ImageDecoder* g_decoder = nullptr;

ImageLimits g_limits;

bool sizeAllowed(unsigned long width, unsigned long height, const char* kind) {
    return imageSizeAllowed(width, height, kind);
}

// Sizes the pixel array; a picture too large for memory is refused instead of ending the process.
bool allocatePixels(DecodedImage& out, unsigned width, unsigned height) {
    try {
        out.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    } catch (const std::bad_alloc&) {
        hostWarning("cannot decode a %ux%u picture: out of memory for its pixels", width, height);
        out.rgba.clear();
        return false;
    }
    out.width = width;
    out.height = height;
    return true;
}

// Rounds to nearest, as the platform's bitmap drawing does.
void premultiply(std::vector<unsigned char>& rgba) {
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const unsigned a = rgba[i + 3];
        if (a == 255) continue;
        for (size_t c = 0; c < 3; ++c) rgba[i + c] = static_cast<unsigned char>((rgba[i + c] * a + 127) / 255);
    }
}

// ---- PNG -------------------------------------------------------------------------------------

bool decodePNG(const unsigned char* data, size_t length, DecodedImage& out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, length)) {
        hostWarning("cannot decode the PNG picture: %s", image.message);
        return false;
    }
    // A colour key (tRNS) counts as alpha, as it does for the platform decoder.
    const bool hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    if (!sizeAllowed(image.width, image.height, "PNG") || !allocatePixels(out, image.width, image.height)) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        hostWarning("cannot decode the PNG picture: %s", image.message);
        png_image_free(&image);
        out = DecodedImage{};
        return false;
    }
    out.hasAlpha = hasAlpha;
    if (hasAlpha) premultiply(out.rgba);
    out.premultiplied = hasAlpha;
    return true;
}

// ---- JPEG ------------------------------------------------------------------------------------

struct JpegErrorManager {
    jpeg_error_mgr base;  // first, so the library's pointer converts back
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

extern "C" void jpegErrorExit(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrorManager*>(info->err);
    errors->base.format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

extern "C" void jpegSilentMessage(j_common_ptr, int) {}

// Errors jump back to the caller's setjmp and the library's warnings (damaged data it reads past)
// are dropped.
void useErrorManager(jpeg_decompress_struct& info, JpegErrorManager& errors) {
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jpegErrorExit;
    errors.base.emit_message = jpegSilentMessage;
    errors.message[0] = '\0';
}

// Marker codes the library's header does not name.
constexpr unsigned char kJpegSOF0 = 0xC0;  // the lowest code of a frame or a table
constexpr unsigned char kJpegSOI = 0xD8;
constexpr unsigned char kJpegSOS = 0xDA;

// The scans of a JPEG stream as its markers show them, up to its end marker or until there are
// more than `enough`, for a refusal made before the library reads any scan. It must not count more
// scans than the library reads in a stream it reads through, and so follows the library's reading
// where a reading of the bytes alone would differ from it:
// - A marker segment is passed over by its length (an Exif thumbnail inside one is a JPEG of its
//   own); a length below 2 is passed over alone, as the library passes over the segments it skips
//   (an APPn, COM or DNL segment) and reads on, and fails on the others.
// - A scan's data runs to the next marker: 0xFF followed by a byte that is neither a stuffed zero
//   nor another 0xFF (a fill byte).
// - Restarts and a second start of image carry no length, and neither do the codes below those of
//   frames (0x01 to 0xBF): inside a scan with a restart interval the library drops such a code at
//   the next restart and reads on to the next marker, and anywhere else it fails at it.
unsigned jpegScans(const unsigned char* data, size_t length, unsigned enough) {
    unsigned scans = 0;
    size_t at = 2;  // past the start of image
    while (scans <= enough && at < length) {
        const auto* mark = static_cast<const unsigned char*>(std::memchr(data + at, 0xFF, length - at));
        if (!mark || mark + 1 == data + length) break;
        at = static_cast<size_t>(mark - data) + 1;
        const unsigned char code = data[at];
        if (code == 0x00 || code == 0xFF) continue;
        ++at;
        if (code == JPEG_EOI) break;
        if (code < kJpegSOF0 || (code >= JPEG_RST0 && code <= JPEG_RST0 + 7) || code == kJpegSOI) continue;
        if (length - at < 2) break;
        const size_t segment = static_cast<size_t>(data[at]) << 8 | data[at + 1];
        if (code == kJpegSOS) ++scans;
        at += std::max<size_t>(segment, 2);
    }
    return scans;
}

// Pictures whose markers show more scans than this are refused before the library reads any.
constexpr unsigned kJpegScansSeenEarly = 2 * kMaxJpegScans;

// libjpeg's own count of the scans it has started (`input_scan_number`, raised as it reads each
// scan's header), looked at whenever it reports progress: before each row of blocks it reads, and
// so as soon as a scan's header is read, before any of its data. Past the bound the decode stops,
// whatever bytes surround the scans: this is the library's reading, not ours of the same bytes.
struct JpegScanWatch {
    jpeg_progress_mgr base;  // first, so the library's pointer converts back
    volatile bool pastBound = false;
};

extern "C" void jpegWatchScans(j_common_ptr info) {
    const int scans = reinterpret_cast<j_decompress_ptr>(info)->input_scan_number;
    if (scans <= static_cast<int>(kMaxJpegScans)) return;
    reinterpret_cast<JpegScanWatch*>(info->progress)->pastBound = true;
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

// CMYK pictures (as written by print software, usually with inverted ink values) become RGB.
void cmykRowToRGBA(const unsigned char* cmyk, unsigned char* rgba, unsigned width, bool inverted) {
    for (unsigned x = 0; x < width; ++x) {
        unsigned c = cmyk[x * 4], m = cmyk[x * 4 + 1], y = cmyk[x * 4 + 2], k = cmyk[x * 4 + 3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        rgba[x * 4] = static_cast<unsigned char>((c * k + 127) / 255);
        rgba[x * 4 + 1] = static_cast<unsigned char>((m * k + 127) / 255);
        rgba[x * 4 + 2] = static_cast<unsigned char>((y * k + 127) / 255);
        rgba[x * 4 + 3] = 255;
    }
}

// Only plain data lives between setjmp and the library calls that may jump back: nothing with a
// destructor is skipped by the jump.
bool decodeJPEG(const unsigned char* data, size_t length, DecodedImage& out) {
    jpeg_decompress_struct info;
    JpegErrorManager errors;
    useErrorManager(info, errors);
    // Read again after a jump, so kept out of registers.
    unsigned char* volatile cmykRow = nullptr;
    JpegScanWatch scans{};
    scans.base.progress_monitor = jpegWatchScans;
    if (setjmp(errors.jump)) {
        if (scans.pastBound) {
            hostWarning("cannot decode the JPEG picture: it has more than the %u scans allowed", kMaxJpegScans);
        } else if (errors.base.msg_code == JERR_NO_BACKING_STORE) {
            hostWarning("cannot decode the JPEG picture: its scans need more than the %llu bytes its decoding may take",
                        static_cast<unsigned long long>(imageDecodingBytes()));
        } else {
            hostWarning("cannot decode the JPEG picture: %s", errors.message);
        }
        std::free(cmykRow);
        jpeg_destroy_decompress(&info);
        out = DecodedImage{};
        return false;
    }
    jpeg_create_decompress(&info);
    info.progress = &scans.base;
    // A picture in several scans (every progressive one) is held whole as coefficients, two bytes
    // for each sample of each component: up to twice its RGBA pixels. Past the decoding bound the
    // library finds no memory left for them and, having no backing store, stops before allocating.
    info.mem->max_memory_to_use = static_cast<long>(imageDecodingBytes());
    jpeg_mem_src(&info, data, static_cast<unsigned long>(length));
    jpeg_read_header(&info, TRUE);
    // The decompressor sizes its own buffers (a progressive picture's whole coefficient array)
    // from the header when it starts, so the size is checked before that.
    if (!sizeAllowed(info.image_width, info.image_height, "JPEG")) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Each scan walks every block of the components it holds, however few bytes it takes, so a
    // picture could repeat a scan until it takes minutes. The library's own count of the scans it
    // reads holds the bound (jpegWatchScans), and a refusal there comes after the allowed scans:
    // by then the library has zeroed a progressive picture's whole coefficient array as its first
    // scan reached it and walked it for each of them, as for a picture that decodes. The decoding
    // bound caps that array (128 MiB at 8192 x 8192 grey, its first touch most of the 2 to 2.8 s
    // of processor time such a refusal took in a sanitizer build on a busy machine). A picture
    // whose markers show many more scans than allowed, as a flood of repeated scans does, is
    // refused before the library reads any. The margin leaves the pictures near the bound to the
    // library's count, which decides them, so that a count of ours that strayed from it by a few
    // scans would not refuse a picture the library reads within the bound.
    if (jpegScans(data, length, kJpegScansSeenEarly) > kJpegScansSeenEarly) {
        hostWarning("cannot decode the JPEG picture: it has more than the %u scans allowed", kMaxJpegScans);
        jpeg_destroy_decompress(&info);
        return false;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    const unsigned width = info.output_width;
    const unsigned height = info.output_height;
    if (!sizeAllowed(width, height, "JPEG") || !allocatePixels(out, width, height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    if (cmyk) {
        cmykRow = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(width) * 4));
        if (!cmykRow) {
            hostWarning("cannot decode a %ux%u JPEG picture: out of memory", width, height);
            jpeg_destroy_decompress(&info);
            out = DecodedImage{};
            return false;
        }
    }
    const bool inverted = info.saw_Adobe_marker;
    while (info.output_scanline < height) {
        unsigned char* row = out.rgba.data() + static_cast<size_t>(info.output_scanline) * width * 4;
        JSAMPROW target = cmyk ? cmykRow : row;
        jpeg_read_scanlines(&info, &target, 1);
        if (cmyk) cmykRowToRGBA(cmykRow, row, width, inverted);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::free(cmykRow);
    out.hasAlpha = false;
    out.premultiplied = false;
    return true;
}

// ---- TIFF ------------------------------------------------------------------------------------

// More than any table of fixed size that libtiff's codecs allocate.
constexpr uint64_t kTiffFixedTables = 1u << 20;

struct MemoryStream {
    const unsigned char* data;
    tmsize_t length;
    tmsize_t position;
};

extern "C" tmsize_t tiffRead(thandle_t handle, void* buffer, tmsize_t size) {
    auto* stream = static_cast<MemoryStream*>(handle);
    tmsize_t left = stream->length - stream->position;
    tmsize_t count = size < left ? size : left;
    if (count <= 0) return 0;
    std::memcpy(buffer, stream->data + stream->position, static_cast<size_t>(count));
    stream->position += count;
    return count;
}

extern "C" tmsize_t tiffWrite(thandle_t, void*, tmsize_t) {
    return 0;
}

extern "C" toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto* stream = static_cast<MemoryStream*>(handle);
    int64_t base = 0;
    if (whence == SEEK_CUR) base = stream->position;
    if (whence == SEEK_END) base = stream->length;
    int64_t target = base + static_cast<int64_t>(offset);
    if (target < 0) return static_cast<toff_t>(-1);
    stream->position = static_cast<tmsize_t>(target);
    return static_cast<toff_t>(target);
}

extern "C" int tiffClose(thandle_t) {
    return 0;
}
extern "C" toff_t tiffSize(thandle_t handle) {
    return static_cast<toff_t>(static_cast<MemoryStream*>(handle)->length);
}
extern "C" int tiffMap(thandle_t, void**, toff_t*) {
    return 0;
}
extern "C" void tiffUnmap(thandle_t, void*, toff_t) {}

extern "C" void tiffError(const char* module, const char* format, va_list args) {
    char message[512];
    std::vsnprintf(message, sizeof message, format, args);
    hostLog("TIFF: %s%s%s", module ? module : "", module ? ": " : "", message);
}

extern "C" void tiffWarning(const char*, const char*, va_list) {}

// The samples of each pixel, not its count, decide what libtiff reads: one strip or tile at a time
// into a buffer of its own, every sample of every pixel. A header of a few dozen bytes can claim
// 65535 samples of a pixel and so a strip of gigabytes, or tiles that repeat one small compressed
// block until terabytes are inflated. The buffer and the whole of the sample data are both held
// to the decoding bound, before the picture's pixels are allocated.
bool tiffLayoutAllowed(TIFF* tiff, uint32_t width, uint32_t height) {
    uint16_t samples = 1;
    uint16_t bits = 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    const uint64_t bound = imageDecodingBytes();
    // Each factor is below 2^16 and the pixels within the budget, so nothing here overflows.
    const uint64_t bitsPerPixel = static_cast<uint64_t>(samples) * bits;
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    if (bitsPerPixel > bound * 8 / pixels) {
        hostWarning(
            "cannot decode the TIFF picture: its %ux%u pixels of %u samples of %u bits are more than the %llu "
            "bytes its decoding may take",
            width, height, samples, bits, static_cast<unsigned long long>(bound));
        return false;
    }
    const bool tiled = TIFFIsTiled(tiff) != 0;
    // 0 when the size does not fit in 64 bits (libtiff says why).
    const uint64_t buffer = tiled ? TIFFTileSize64(tiff) : TIFFStripSize64(tiff);
    if (buffer == 0 || buffer > bound) {
        hostWarning(
            "cannot decode the TIFF picture: one of its %s takes %llu bytes, more than the %llu bytes its "
            "decoding may take",
            tiled ? "tiles" : "strips", static_cast<unsigned long long>(buffer),
            static_cast<unsigned long long>(bound));
        return false;
    }
    return true;
}

// The compressions whose decoding the bounds here are known to hold: each decoder writes into
// libtiff's buffer of one strip or tile, which tiffLayoutAllowed holds to the decoding bound, from
// no more bytes than tiffStreamsWithinBound allows, and what else it allocates is libtiff's (held
// to the same bound by libtiff's limit on each allocation) or of a size fixed or set by the strip
// or tile.
// - None: the bytes are the samples.
// - CCITT modified Huffman, Group 3 and Group 4 (bilevel pictures): libtiff's own decoders, which
//   fill each row from runs held in arrays of a row's size and stop at the row's end.
// - LZW and PackBits: libtiff's own decoders, which stop at the end of the buffer.
// - Deflate (under either of its codes): zlib or libdeflate inflate into the buffer and stop at its
//   end, in a fixed state of their own. PixarLog: zlib again, into buffers of libtiff's.
// - JPEG: libjpeg, with a decompressor of libtiff's that refuses a stream whose own header claims
//   more than the strip or tile before it starts; in one scan (tiffJpegInOneScan) it keeps one row
//   of blocks.
// Any other compression is refused before libtiff calls its decoder. JBIG, LZMA, ZSTD, WebP and
// LERC are decoded by libraries of their own that size their buffers from their stream's own
// header, out of reach of these bounds: a JBIG header of 20 bytes claiming 2^31 - 1 pixels a side
// in an 8 x 8 TIFF made libjbig abort the process when its allocation failed. Old-style JPEG,
// NeXT, ThunderScan, SGILog, word-aligned CCITT and codes libtiff does not know are refused too: no
// game's picture is made with them, and their cost has not been checked against these bounds.
bool tiffCompressionAllowed(TIFF* tiff) {
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    switch (compression) {
        case COMPRESSION_NONE:
        case COMPRESSION_CCITTRLE:
        case COMPRESSION_CCITTFAX3:
        case COMPRESSION_CCITTFAX4:
        case COMPRESSION_LZW:
        case COMPRESSION_PACKBITS:
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE:
        case COMPRESSION_PIXARLOG:
        case COMPRESSION_JPEG:
            return true;
        default:
            break;
    }
    const TIFFCodec* codec = TIFFFindCODEC(compression);
    hostWarning("cannot decode the TIFF picture: it is compressed with %s (%u), which this decoder does not read",
                codec ? codec->name : "an unknown scheme", compression);
    return false;
}

// Whether a JPEG stream is in several scans, read up to its first scan's header; false when it
// cannot be read that far, as then no scan of it is decoded.
bool jpegInSeveralScans(jpeg_decompress_struct& info, JpegErrorManager& errors, const unsigned char* data,
                        size_t length) {
    if (setjmp(errors.jump)) {
        jpeg_abort_decompress(&info);
        return false;
    }
    jpeg_mem_src(&info, data, static_cast<unsigned long>(length));
    jpeg_read_header(&info, TRUE);
    const bool several = jpeg_has_multiple_scans(&info) != 0;
    jpeg_abort_decompress(&info);
    return several;
}

// The place and byte count of each strip or tile, each count cut at the end of the data as
// libtiff cuts it; those placed past the end, which libtiff cannot read, are left out.
using TiffStreams = std::vector<std::pair<uint64_t, uint64_t>>;
TiffStreams tiffStreams(TIFF* tiff, size_t length) {
    const uint32_t count = TIFFIsTiled(tiff) ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    TiffStreams streams;
    streams.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = TIFFGetStrileOffset(tiff, i);
        if (at < length) streams.emplace_back(at, std::min<uint64_t>(TIFFGetStrileByteCount(tiff, i), length - at));
    }
    return streams;
}

// libtiff reads every strip or tile whole, however many of them point at the same bytes: 62,500
// tiles of a 980 KB file that all pointed at one JPEG of 16 x 16 pixels followed by 480 KB that
// are no picture had libtiff and libjpeg go through 30 GB, for 17 s. A file's own strips and tiles
// hold no more bytes than the file; together they may hold no more than that or the decoding
// bound, whichever is larger.
bool tiffStreamsWithinBound(const TiffStreams& streams, bool tiled, size_t length) {
    const uint64_t allowed = std::max<uint64_t>(length, imageDecodingBytes());
    uint64_t total = 0;
    for (const auto& stream : streams) {
        total += stream.second;
        if (total <= allowed) continue;
        hostWarning("cannot decode the TIFF picture: its %s hold more than the %llu bytes its decoding may read",
                    tiled ? "tiles" : "strips", static_cast<unsigned long long>(allowed));
        return false;
    }
    return true;
}

// libtiff decodes a TIFF's JPEG strips and tiles with a decompressor of its own, out of reach of
// the bounds set on ours. JPEG data in several scans (progressive, or a scan for each component)
// is held whole as coefficients there, 512 MiB for one 8192 x 8192 strip of 4 components, and its
// scans are walked however often they repeat. Such data is refused rather than bounded: a TIFF's
// JPEG data is meant to be in one scan (libtiff itself warns that a progressive one is not), and
// in one scan the decompressor keeps a row of blocks and walks each block once, and fails at a
// second scan rather than read it.
//
// Every strip's or tile's stream is read by libjpeg up to its first scan's header, as libtiff will
// read it. Strips and tiles that point at the same bytes, the same place and byte count, are read
// once: a file under 1 MB can point 245,760 tiles at one stream. The same place with another byte
// count is another stream (libjpeg may read a header in one that the other cuts short), and so is
// the same byte count elsewhere. Any other read costs no more than libtiff's own of the same
// stream, which it makes for every tile.
bool tiffJpegInOneScan(TIFF* tiff, TiffStreams streams, const unsigned char* data) {
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (compression != COMPRESSION_JPEG) return true;
    std::sort(streams.begin(), streams.end());
    streams.erase(std::unique(streams.begin(), streams.end()), streams.end());
    jpeg_decompress_struct info;
    JpegErrorManager errors;
    useErrorManager(info, errors);
    // Only the decompressor's making jumps here: out of memory.
    if (setjmp(errors.jump)) {
        hostWarning("cannot decode the TIFF picture: %s", errors.message);
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    bool oneScan = true;
    for (const auto& [at, size] : streams) {
        if (jpegInSeveralScans(info, errors, data + at, size)) {
            oneScan = false;
            break;
        }
    }
    jpeg_destroy_decompress(&info);
    if (!oneScan) {
        hostWarning(
            "cannot decode the TIFF picture: one of its %s is a JPEG in several scans, which TIFF pictures may "
            "not use",
            TIFFIsTiled(tiff) ? "tiles" : "strips");
    }
    return oneScan;
}

bool decodeTIFF(const unsigned char* data, size_t length, DecodedImage& out) {
    static const bool handlersSet = [] {
        TIFFSetErrorHandler(tiffError);
        TIFFSetWarningHandler(tiffWarning);
        return true;
    }();
    (void)handlersSet;
    MemoryStream stream{data, static_cast<tmsize_t>(length), 0};
    // Whatever else libtiff allocates for a picture (its codecs' buffers, some larger than a strip)
    // is held to the same bound as the strips and tiles checked below. Its codecs' fixed tables, of
    // some tens of kilobytes, are not all given up safely when refused, so the limit stays above
    // them however low the budget is set.
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) {
        hostWarning("cannot decode the TIFF picture: out of memory");
        return false;
    }
    const uint64_t largestAllocation = std::max<uint64_t>(imageDecodingBytes(), kTiffFixedTables);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(largestAllocation));
    TIFF* tiff = TIFFClientOpenExt("memory", "rm", &stream, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap,
                                   tiffUnmap, options);
    TIFFOpenOptionsFree(options);
    if (!tiff) {
        hostWarning("cannot decode the TIFF picture: its header does not read");
        return false;
    }
    if (!tiffCompressionAllowed(tiff)) {
        TIFFClose(tiff);
        return false;
    }
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    uint16_t extraCount = 0;
    uint16_t* extraKinds = nullptr;
    bool hasAlpha = false;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) && extraKinds) {
        for (uint16_t i = 0; i < extraCount; ++i) {
            if (extraKinds[i] == EXTRASAMPLE_ASSOCALPHA || extraKinds[i] == EXTRASAMPLE_UNASSALPHA) hasAlpha = true;
        }
    }
    if (!sizeAllowed(width, height, "TIFF") || !tiffLayoutAllowed(tiff, width, height)) {
        TIFFClose(tiff);
        return false;
    }
    const TiffStreams streams = tiffStreams(tiff, length);
    if (!tiffStreamsWithinBound(streams, TIFFIsTiled(tiff) != 0, length) || !tiffJpegInOneScan(tiff, streams, data) ||
        !allocatePixels(out, width, height)) {
        TIFFClose(tiff);
        return false;
    }
    // The RGBA interface packs each pixel as R, G, B, A from the low byte up and multiplies
    // straight alpha into the colours itself, so its output is premultiplied either way.
    auto* raster = reinterpret_cast<uint32_t*>(out.rgba.data());
    if (!TIFFReadRGBAImageOriented(tiff, width, height, raster, ORIENTATION_TOPLEFT, 0)) {
        hostWarning("cannot decode the TIFF picture: its pixel data does not read");
        TIFFClose(tiff);
        out = DecodedImage{};
        return false;
    }
    TIFFClose(tiff);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        const uint32_t p = raster[i];
        unsigned char* px = out.rgba.data() + i * 4;
        px[0] = static_cast<unsigned char>(TIFFGetR(p));
        px[1] = static_cast<unsigned char>(TIFFGetG(p));
        px[2] = static_cast<unsigned char>(TIFFGetB(p));
        px[3] = hasAlpha ? static_cast<unsigned char>(TIFFGetA(p)) : 255;
    }
    out.hasAlpha = hasAlpha;
    out.premultiplied = hasAlpha;
    return true;
}

// ---- WebP ------------------------------------------------------------------------------------

bool decodeWebPStraight(const unsigned char* data, size_t length, DecodedImage& out) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        hostWarning("cannot decode the WebP picture: the WebP library does not match its headers");
        return false;
    }
    if (WebPGetFeatures(data, length, &config.input) != VP8_STATUS_OK) {
        hostWarning("cannot decode the WebP picture: its header does not read");
        return false;
    }
    const int width = config.input.width;
    const int height = config.input.height;
    if (width <= 0 || height <= 0) {
        hostWarning("cannot decode the WebP picture: it is %dx%d pixels", width, height);
        return false;
    }
    if (!sizeAllowed(static_cast<unsigned long>(width), static_cast<unsigned long>(height), "WebP") ||
        !allocatePixels(out, static_cast<unsigned>(width), static_cast<unsigned>(height))) {
        return false;
    }
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = out.rgba.data();
    config.output.u.RGBA.stride = width * 4;
    config.output.u.RGBA.size = out.rgba.size();
    const VP8StatusCode status = WebPDecode(data, length, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        hostWarning("cannot decode the WebP picture: decoding failed (status %d)", static_cast<int>(status));
        out = DecodedImage{};
        return false;
    }
    out.hasAlpha = config.input.has_alpha != 0;
    out.premultiplied = false;
    return true;
}

}  // namespace

ImageLimits imageLimits() {
    return g_limits;
}

void setImageLimits(const ImageLimits& limits) {
    g_limits.maxSide = limits.maxSide == 0 || limits.maxSide > kMaxImageSide ? kMaxImageSide : limits.maxSide;
    g_limits.maxPixels = limits.maxPixels == 0 ? kDefaultMaxImagePixels : limits.maxPixels;
}

bool imageSizeAllowed(uint64_t width, uint64_t height, const char* kind) {
    if (width == 0 || height == 0) {
        hostWarning("cannot decode the %s picture: it is %llux%llu pixels", kind,
                    static_cast<unsigned long long>(width), static_cast<unsigned long long>(height));
        return false;
    }
    if (width > g_limits.maxSide || height > g_limits.maxSide) {
        hostWarning("cannot decode the %s picture: it is %llux%llu pixels and the largest side allowed is %u", kind,
                    static_cast<unsigned long long>(width), static_cast<unsigned long long>(height), g_limits.maxSide);
        return false;
    }
    if (!imagePixelsWithinBudget(width, height)) {
        hostWarning("cannot decode the %s picture: it is %llux%llu pixels, more than the %llu pixels allowed", kind,
                    static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
                    static_cast<unsigned long long>(g_limits.maxPixels));
        return false;
    }
    return true;
}

bool imagePixelsWithinBudget(uint64_t width, uint64_t height) {
    // Divided rather than multiplied: the sides may come from anywhere.
    return width == 0 || height <= g_limits.maxPixels / width;
}

uint64_t imageDecodingBytes() {
    // No picture has more pixels than its largest sides allow, whatever budget was set.
    const uint64_t mostPixels = static_cast<uint64_t>(kMaxImageSide) * kMaxImageSide;
    return std::min(g_limits.maxPixels, mostPixels) * 4;
}

ImageKind sniffImage(const unsigned char* data, size_t length) {
    if (!data) return ImageKind::Unknown;
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (length >= 8 && std::memcmp(data, png, 8) == 0) return ImageKind::PNG;
    if (length >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ImageKind::JPEG;
    if (length >= 4 && ((data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0) ||
                        (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42))) {
        return ImageKind::TIFF;
    }
    if (length >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0) {
        return ImageKind::WebP;
    }
    return ImageKind::Unknown;
}

bool LibraryImageDecoder::decodePicture(const unsigned char* data, size_t length, DecodedImage& out) {
    out = DecodedImage{};
    switch (sniffImage(data, length)) {
        case ImageKind::PNG:
            return decodePNG(data, length, out);
        case ImageKind::JPEG:
            return decodeJPEG(data, length, out);
        case ImageKind::TIFF:
            return decodeTIFF(data, length, out);
        case ImageKind::WebP:
            // The platform path hands out premultiplied colours whatever the format.
            if (!decodeWebPStraight(data, length, out)) return false;
            if (out.hasAlpha) premultiply(out.rgba);
            out.premultiplied = out.hasAlpha;
            return true;
        case ImageKind::Unknown:
            break;
    }
    hostWarning("cannot decode %zu bytes: not a PNG, JPEG, TIFF or WebP picture", length);
    return false;
}

bool LibraryImageDecoder::decodeWebP(const unsigned char* data, size_t length, DecodedImage& out) {
    out = DecodedImage{};
    if (!data || length == 0) {
        hostWarning("cannot decode the WebP picture: no data");
        return false;
    }
    return decodeWebPStraight(data, length, out);
}

ImageDecoder& imageDecoder() {
    return g_decoder ? *g_decoder : g_libraryDecoder;
}

void setImageDecoder(ImageDecoder* decoder) {
    g_decoder = decoder;
}

}  // namespace engine::host
