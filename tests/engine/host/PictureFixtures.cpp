// Pictures for the decoder's tests and benchmark, and the process's peak memory.
#include "PictureFixtures.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>  // jpeglib.h needs FILE declared first

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace engine::test {
namespace {

// libpng's write callback: each block libpng emits is appended to the Bytes passed to
// png_set_write_fn, so the encoded file builds up in memory in the order written.
extern "C" void appendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Bytes go straight into the vector, so there is nothing to flush.
extern "C" void flushNothing(png_structp) {}

// A JPEG's entropy-coded bits, most significant first, with a 0 stuffed after every 0xFF byte.
class JpegBits {
public:
    explicit JpegBits(Bytes& out) : out_(out) {}

    // Writes the lowest `count` bits of `bits`, highest first, into the byte being filled. When 8
    // bits are in, the byte is appended, and a 0xFF gets a 0 after it so that a decoder does not
    // read it as a marker. For example, put(0x12, 5) adds the bits 1 0 0 1 0.
    void put(uint32_t bits, int count) {
        for (int i = count - 1; i >= 0; --i) {
            byte_ = static_cast<unsigned char>((byte_ << 1) | ((bits >> i) & 1));
            if (++filled_ < 8) continue;
            out_.push_back(byte_);
            if (byte_ == 0xFF) out_.push_back(0);
            byte_ = 0;
            filled_ = 0;
        }
    }

    // The last byte is padded with ones, as the format asks.
    void finish() {
        while (filled_ != 0) put(1, 1);
    }

private:
    // Appended to directly, so these bytes must outlive the writer.
    Bytes& out_;
    // The bits of the byte not yet written, the first-put one highest, with `filled_` (0 to 7) of
    // them in use.
    unsigned char byte_ = 0;
    int filled_ = 0;
};

// Writes the marker, then a big-endian length that counts the two length bytes but not the marker.
// For example, a 65-byte body gets the length 67, written as 0x00 0x43.
void jpegSegment(Bytes& out, unsigned char marker, const Bytes& body) {
    out.insert(out.end(), {0xFF, marker, static_cast<unsigned char>((body.size() + 2) >> 8),
                           static_cast<unsigned char>(body.size() + 2)});
    out.insert(out.end(), body.begin(), body.end());
}

// A Huffman table of `symbols` whose codes are as long as `lengths` says (in the table's order).
Bytes huffmanTable(unsigned char classAndId, const std::vector<int>& lengths, const Bytes& symbols) {
    // The first byte's high nibble is the class (0 for DC, 1 for AC) and its low nibble the
    // table's id.
    Bytes body = {classAndId};
    // Counts how many codes have each length from 1 to 16. The symbols must follow in order of
    // code length, since codes are given out shortest first. For lengths {1, then fourteen 5s},
    // the counts are 1 at length 1 and 14 at length 5, so the codes are 0, then 0x10 to 0x1D.
    for (int length = 1; length <= 16; ++length) {
        body.push_back(static_cast<unsigned char>(std::count(lengths.begin(), lengths.end(), length)));
    }
    body.insert(body.end(), symbols.begin(), symbols.end());
    return body;
}

// The AC table of the progressive scans: a run of 16384 to 32767 blocks that end their band (the
// longest run a symbol says) in a 1-bit code, the shorter runs in 5 bits.
constexpr int kLongestRunClass = 14;
// runClass ends as the position of the highest set bit in `blocks`, which must be from 1 to 32767.
// For blocks = 5 the loop stops at runClass 2, so code 0x12 is written in 5 bits, then 5 - 4 = 1
// in 2 bits.
void putEndOfBandRun(JpegBits& bits, uint32_t blocks) {
    int runClass = 0;
    while ((2u << runClass) <= blocks) ++runClass;
    if (runClass == kLongestRunClass) {
        bits.put(0, 1);
    } else {
        bits.put(0x10 + static_cast<uint32_t>(runClass), 5);
    }
    // The bits of the run below its highest one. A run of 1 has none, and put writes nothing for a
    // count of 0.
    bits.put(blocks - (1u << runClass), runClass);
}

// The bits of a lossless WebP, least significant first.
class WebPBits {
public:
    explicit WebPBits(Bytes& out) : out_(out) {}

    // Bit i of `bits` goes into the lowest free bit of the last byte, and a new zero byte is
    // appended whenever the previous one is full.
    void put(uint32_t bits, int count) {
        for (int i = 0; i < count; ++i) {
            if (filled_ == 0) out_.push_back(0);
            out_.back() = static_cast<unsigned char>(out_.back() | (((bits >> i) & 1) << filled_));
            filled_ = (filled_ + 1) % 8;
        }
    }

private:
    Bytes& out_;
    int filled_ = 0;
};

std::string temporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    // Falls back to /tmp when TMPDIR is unset or empty.
    return folder && *folder ? folder : "/tmp";
}

}  // namespace

void put16le(Bytes& out, uint16_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void put32le(Bytes& out, uint32_t v) {
    // Lowest byte first.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

void put32be(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

RowMaker rowsOf(const Bytes& pixels, size_t rowBytes) {
    // The maker keeps a reference to `pixels`. Row r is copied from byte r * rowBytes, so each
    // call writes exactly rowBytes bytes into `samples`.
    return [&pixels, rowBytes](unsigned row, unsigned char* samples) {
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(row * rowBytes), rowBytes, samples);
    };
}

Bytes encodePNG(const PngSpec& spec, const RowMaker& rows) {
    // Indexed by channels - 1, so `channels` must be from 1 to 4.
    static const int kColourTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                       PNG_COLOR_TYPE_RGB_ALPHA};
    Bytes out;
    // With no error functions of its own, libpng reports a failure by jumping back to the setjmp
    // below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Plain data only below: the row is freed by hand when libpng jumps back.
    unsigned char* volatile row = nullptr;
    // setjmp returns nonzero only when libpng jumps back after an error. The row and the structs
    // are then released, and an empty Bytes is returned in place of a file.
    if (!info || setjmp(png_jmpbuf(png))) {
        std::free(row);
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendPngBytes, flushNothing);
    png_set_IHDR(png, info, spec.width, spec.height, static_cast<int>(spec.bits), kColourTypes[spec.channels - 1],
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One row's bytes, for example 3 pixels of RGBA at 16 bits: 3 * 4 * 16 / 8 = 24.
    row = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(spec.width) * spec.channels * spec.bits / 8));
    if (!row) png_error(png, "out of memory");
    // Each pass of an interlaced picture takes every row whole and keeps the pixels it holds.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (unsigned y = 0; y < spec.height; ++y) {
            rows(y, row);
            png_write_row(png, row);
        }
    }
    // Writes the closing IEND chunk. The write callback has already received every byte.
    png_write_end(png, nullptr);
    std::free(row);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes encodeJPEG(unsigned width, unsigned height, int components, const RowMaker& rows, JpegScans scans, int quality,
                 bool optimised) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows the buffer. `buffer` and `size` describe the whole file only
    // after jpeg_finish_compress, and the copy is then released with free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Must follow the setting of in_color_space and input_components, since the defaults,
    // including the JPEG colour space and each component's sampling, are derived from them.
    jpeg_set_defaults(&info);
    // TRUE keeps every quantisation step within 8 bits, as baseline JPEG requires.
    jpeg_set_quality(&info, quality, TRUE);
    info.optimize_coding = optimised ? TRUE : FALSE;
    // By default a 3-component picture samples component 0 at 2 x 2, leaving the colour at half
    // resolution. At 1 x 1 every component has the same resolution.
    if (scans.fullColour) info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    // Replaces the single scan with libjpeg's standard progressive scan script, so it must come
    // after the components are set up.
    if (scans.progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    Bytes row(static_cast<size_t>(width) * components);
    // jpeg_write_scanlines moves next_scanline on by one row per call, which ends the loop.
    while (info.next_scanline < height) {
        rows(info.next_scanline, row.data());
        JSAMPROW rowPointer = row.data();
        jpeg_write_scanlines(&info, &rowPointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

Bytes encodeJPEG(const Bytes& pixels, unsigned width, unsigned height, int components, JpegScans scans) {
    // Packed rows of width * components bytes, at quality 100 and with the standard Huffman
    // tables.
    return encodeJPEG(width, height, components, rowsOf(pixels, static_cast<size_t>(width) * components), scans);
}

Bytes encodeTIFF(const TiffSpec& spec, const RowMaker& rows) {
    std::string path = temporaryFolder() + "/host_decoder_XXXXXX";
    // mkstemp replaces the XXXXXX with a unique name and creates the file. The descriptor is
    // closed because libtiff opens the file again by its path.
    const int fd = mkstemp(path.data());
    if (fd < 0) return {};
    close(fd);
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff) {
        std::remove(path.c_str());
        return {};
    }
    const bool grey = spec.photometric == PHOTOMETRIC_MINISWHITE || spec.photometric == PHOTOMETRIC_MINISBLACK;
    // For example, RGB with alpha gives 4 samples and grey without alpha gives 1. Any other
    // photometric value is given 3 colour samples.
    const auto samples = static_cast<uint16_t>((grey ? 1 : 3) + (spec.alpha ? 1 : 0));
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, spec.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, spec.height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, spec.bits);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, spec.compression);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, spec.photometric);
    // The encoder takes RGB rows and makes the YCbCr samples itself.
    if (spec.photometric == PHOTOMETRIC_YCBCR) TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // 0 puts every row in one strip.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, spec.rowsPerStrip == 0 ? spec.height : spec.rowsPerStrip);
    // The field takes a count and a pointer to that many 16-bit kinds.
    if (spec.alpha) TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &spec.alphaKind);
    // Rounded up to whole bytes, for example a 1-bit grey row 10 pixels wide takes 2 bytes.
    Bytes row((static_cast<size_t>(spec.width) * samples * spec.bits + 7) / 8);
    bool written = true;
    for (unsigned y = 0; y < spec.height && written; ++y) {
        rows(y, row.data());
        // TIFFWriteScanline returns 1 on success, and the first failure stops the loop.
        written = TIFFWriteScanline(tiff, row.data(), y, 0) == 1;
    }
    // Closing writes out the directory and any buffered strip, so the file is read back only
    // afterwards.
    TIFFClose(tiff);
    std::ifstream file(path, std::ios::binary);
    Bytes out((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    // The temporary file is removed either way. A failed row gives an empty result.
    return written ? out : Bytes{};
}

Bytes encodeWebP(const Bytes& rgba, int width, int height, bool lossless) {
    uint8_t* output = nullptr;
    // The stride is 4 bytes a pixel. Both encoders return 0 on failure, which leaves `out` empty.
    const size_t size = lossless ? WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &output)
                                 : WebPEncodeRGBA(rgba.data(), width, height, width * 4, 75.0f, &output);
    Bytes out(output, output + size);
    WebPFree(output);
    return out;
}

void pngChunk(Bytes& out, const char* type, const Bytes& data) {
    // The length counts the data only, while the checksum covers the 4-byte type and the data, so
    // `type` must have 4 characters.
    put32be(out, static_cast<uint32_t>(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put32be(out, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

Bytes rechunkPNG(const Bytes& png, size_t chunkBytes) {
    // The 8-byte PNG signature, kept as it is.
    Bytes out(png.begin(), png.begin() + 8);
    Bytes pixels;
    // Each chunk takes 12 + length bytes: length, type, data and checksum. The loop stops when
    // fewer than 12 bytes are left.
    for (size_t at = 8; at + 12 <= png.size();) {
        const size_t length =
            (size_t{png[at]} << 24) | (size_t{png[at + 1]} << 16) | (size_t{png[at + 2]} << 8) | png[at + 3];
        const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               png.begin() + static_cast<std::ptrdiff_t>(at + 8));
        const Bytes data(png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                         png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        // The old checksum is skipped, since pngChunk computes a new one.
        at += 12 + length;
        if (type == "IDAT") {
            pixels.insert(pixels.end(), data.begin(), data.end());
            continue;
        }
        // The pixel data goes where its first chunk was, before the chunks that follow it.
        if (type == "IEND" || (!pixels.empty() && type != "IDAT")) {
            // Cuts the gathered data into pieces of `chunkBytes`, which must be above 0, and a
            // shorter last piece. For example, 100 bytes at 40 become 40, 40 and 20.
            for (size_t from = 0; from < pixels.size(); from += chunkBytes) {
                const auto begin = pixels.begin() + static_cast<std::ptrdiff_t>(from);
                pngChunk(out, "IDAT",
                         Bytes(begin, begin + static_cast<std::ptrdiff_t>(std::min(chunkBytes, pixels.size() - from))));
            }
            pixels.clear();
        }
        pngChunk(out, type.c_str(), data);
    }
    return out;
}

Bytes deflatedZeros(size_t size) {
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    // One 1 MiB block of zeros is fed again and again, so `size` can be far larger than any buffer
    // here.
    const Bytes zeros(1 << 20, 0);
    Bytes out;
    unsigned char buffer[1 << 16];
    for (size_t left = size;;) {
        const size_t step = std::min(left, zeros.size());
        stream.next_in = const_cast<unsigned char*>(zeros.data());
        stream.avail_in = static_cast<uInt>(step);
        left -= step;
        // Only the last step finishes the stream. For example, 3 MiB is fed as three 1 MiB steps,
        // the third with Z_FINISH. A size of 0 finishes at once, giving an empty zlib stream.
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int status = Z_OK;
        do {
            stream.next_out = buffer;
            stream.avail_out = sizeof buffer;
            status = deflate(&stream, flush);
            out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
        if (status == Z_STREAM_END) break;
    }
    deflateEnd(&stream);
    return out;
}

Bytes handMadeWebP(unsigned width, unsigned height) {
    // 0x2F is the signature byte that starts every lossless (VP8L) bitstream.
    Bytes stream = {0x2F};
    WebPBits bits(stream);
    // Width and height are stored less one in 14 bits each, so each must be from 1 to 16384.
    bits.put(width - 1, 14);
    bits.put(height - 1, 14);
    bits.put(0, 1);  // no alpha used
    bits.put(0, 3);  // version
    bits.put(0, 1);  // no transform
    bits.put(0, 1);  // no colour cache
    bits.put(0, 1);  // one group of prefix codes for the whole picture
    // Each prefix code simple, of one symbol: green (with the lengths of back references), red and
    // blue symbol 0 in one bit, alpha 255 in eight, the distance of back references 0 in one bit.
    for (int code = 0; code < 3; ++code) bits.put(0b0001, 4);
    // Read from the lowest bit: a simple code (1), of one symbol (0), whose symbol takes 8 bits
    // (1).
    bits.put(0b101, 3);
    bits.put(255, 8);
    bits.put(0b0001, 4);
    // After the signature come 62 bits, or 8 bytes, making the stream 9 bytes. The RIFF format
    // needs chunks of even size, so a zero is added, giving 10 bytes and a 30-byte file.
    if (stream.size() % 2) stream.push_back(0);
    return losslessWebPFile(stream);
}

Bytes losslessWebPFile(const Bytes& stream) {
    Bytes out = {'R', 'I', 'F', 'F'};
    // The RIFF size counts "WEBP", the 8-byte chunk header and the stream, for example 4 + 8 + 10
    // = 22.
    put32le(out, static_cast<uint32_t>(4 + 8 + stream.size()));
    out.insert(out.end(), {'W', 'E', 'B', 'P', 'V', 'P', '8', 'L'});
    put32le(out, static_cast<uint32_t>(stream.size()));
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

Bytes handMadeJPEG(const HandMadeJpeg& spec) {
    // The number of 8 x 8 blocks, each dimension rounded up. For example, 1024 x 1024 gives 128 *
    // 128 = 16384.
    const uint32_t blocks = ((spec.width + 7) / 8) * ((spec.height + 7) / 8);
    Bytes out = {0xFF, 0xD8};
    jpegSegment(out, 0xDB, [] {
        // The first byte (0) makes this table 0 with 8-bit steps, followed by the 64 steps.
        Bytes table(65, 1);  // table 0: every step 1
        table[0] = 0;
        return table;
    }());
    Bytes frame = {8,
                   static_cast<unsigned char>(spec.height >> 8),
                   static_cast<unsigned char>(spec.height),
                   static_cast<unsigned char>(spec.width >> 8),
                   static_cast<unsigned char>(spec.width),
                   static_cast<unsigned char>(spec.components)};
    // Each component takes its number as its id, sampling 0x11 (1 x 1) and quantisation table 0.
    for (unsigned c = 1; c <= spec.components; ++c) frame.insert(frame.end(), {static_cast<unsigned char>(c), 0x11, 0});
    jpegSegment(out, spec.progressive ? 0xC2 : 0xC0, frame);
    if (spec.restartInterval > 0) {
        jpegSegment(
            out, 0xDD,
            {static_cast<unsigned char>(spec.restartInterval >> 8), static_cast<unsigned char>(spec.restartInterval)});
    }
    // Every component is at full resolution, so a scan of any of them has one MCU a block.
    const auto putScan = [&](Bytes& to, const std::function<void(JpegBits&, uint32_t)>& putMCUs) {
        JpegBits bits(to);
        // Without a restart interval, the whole scan is one interval.
        const uint32_t interval = spec.restartInterval > 0 ? spec.restartInterval : blocks;
        for (uint32_t done = 0, restart = 0; done < blocks; ++restart) {
            // Restart markers go between intervals, never before the first, and cycle from 0xD0 to
            // 0xD7. They are appended straight to `to`, after finish has padded the previous byte,
            // so they are not stuffed. For example, 10 blocks at an interval of 4 give runs of 4,
            // 4 and 2, with markers 0xD0 and 0xD1 between them.
            if (done > 0) to.insert(to.end(), {0xFF, static_cast<unsigned char>(0xD0 + restart % 8)});
            const uint32_t count = std::min(interval, blocks - done);
            putMCUs(bits, count);
            bits.finish();
            done += count;
        }
    };
    // DC differences of 0 in a 1-bit code; in one scan, each block's AC coefficients end at once (a
    // 1-bit end of block).
    jpegSegment(out, 0xC4, huffmanTable(0x00, {1}, {0x00}));
    if (!spec.progressive) jpegSegment(out, 0xC4, huffmanTable(0x10, {1}, {0x00}));
    Bytes header = {static_cast<unsigned char>(spec.components)};
    for (unsigned c = 1; c <= spec.components; ++c) header.insert(header.end(), {static_cast<unsigned char>(c), 0x00});
    // The spectral range is 0 to 63 in one baseline scan, or 0 to 0 (DC only) when progressive,
    // followed by no successive approximation.
    header.insert(header.end(), {0, static_cast<unsigned char>(spec.progressive ? 0 : 63), 0});
    jpegSegment(out, 0xDA, header);
    putScan(out, [&](JpegBits& bits, uint32_t mcus) {
        for (uint64_t bit = 0; bit < static_cast<uint64_t>(mcus) * spec.components; ++bit) {
            // Per block and component, a baseline scan writes a 1-bit DC code and a 1-bit end of
            // block, while a progressive DC scan writes only the DC code. For example, 16 x 16
            // grey baseline takes 4 * 2 bits, one 0x00 byte.
            bits.put(0, spec.progressive ? 1 : 2);
        }
    });
    if (spec.progressive && spec.acScans > 0) {
        std::vector<int> lengths(15, 5);
        lengths[0] = 1;
        Bytes symbols = {kLongestRunClass << 4};
        // Symbols in the order of the lengths: the longest run class with the 1-bit code, then
        // classes 0 to 13 with codes 0x10 to 0x1D, as putEndOfBandRun writes them.
        for (unsigned char runClass = 0; runClass < kLongestRunClass; ++runClass) symbols.push_back(runClass << 4);
        jpegSegment(out, 0xC4, huffmanTable(0x10, lengths, symbols));
        Bytes scan;
        // One component (id 1, tables 0), coefficients 1 to 63.
        jpegSegment(scan, 0xDA, {1, 1, 0x00, 1, 63, 0});
        // A run of blocks that end their band does not pass a restart.
        putScan(scan, [](JpegBits& bits, uint32_t mcus) {
            for (uint32_t left = mcus; left > 0;) {
                // 32767 is the longest run one symbol can carry, so 40000 blocks are written as
                // 32767 then 7233. At 1024 x 1024 there are 16384 blocks: 1 + 14 bits, 2 bytes
                // after a 10-byte header.
                const uint32_t run = std::min<uint32_t>(left, (2u << kLongestRunClass) - 1);
                putEndOfBandRun(bits, run);
                left -= run;
            }
        });
        // The scan is built once and copied. The 2 extra bytes are for the end marker.
        out.reserve(out.size() + scan.size() * spec.acScans + 2);
        for (unsigned i = 0; i < spec.acScans; ++i) out.insert(out.end(), scan.begin(), scan.end());
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

Bytes withSegmentFirst(Bytes jpeg, const Bytes& segment) {
    // Position 2 is just after the start-of-image marker.
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

Bytes withStrayMarkers(Bytes jpeg, unsigned every) {
    // The ends of the scans' headers; a hand-made JPEG holds no other 0xFF 0xDA.
    std::vector<size_t> headerEnds;
    for (size_t at = 0; at + 3 < jpeg.size(); ++at) {
        // The header ends where its length field says, counted from the length field itself.
        if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xDA) headerEnds.push_back(at + 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]));
    }
    std::vector<size_t> markers;  // where each goes, in the bytes as they will be
    for (size_t scan = 1; scan < headerEnds.size(); scan += every) {
        // Scan 0 is skipped, so the first marker goes after the second scan's header. Each marker
        // inserted earlier shifts this place by 4 bytes. For example, headers ending at 100 and
        // 200 give places 100 and 204.
        markers.push_back(headerEnds[scan] + 4 * markers.size());
    }
    // Where the end marker will be once every insertion is made.
    const size_t endMarker = jpeg.size() + 4 * markers.size() - 2;
    for (size_t i = 0; i < markers.size(); ++i) {
        const size_t next = i + 1 < markers.size() ? markers[i + 1] : endMarker;
        // The length field counts itself and everything up to the next marker. A marker at 100
        // with the next one at 204 gets 102, and the value is capped at 0xFFFF to fit 16 bits.
        const size_t jump = std::min<size_t>(next - (markers[i] + 2), 0xFFFF);
        // The places were computed for the final layout, so inserting them in increasing order
        // lands each one where intended.
        jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(markers[i]),
                    {0xFF, 0x02, static_cast<unsigned char>(jump >> 8), static_cast<unsigned char>(jump)});
    }
    return jpeg;
}

Bytes paddedJPEG(Bytes jpeg, size_t size) {
    // The filler goes before the last two bytes, the end marker, making the result exactly `size`
    // bytes. A smaller `size` leaves the JPEG as it is.
    if (size > jpeg.size()) jpeg.insert(jpeg.end() - 2, size - jpeg.size(), 0x11);
    return jpeg;
}

Bytes tiffDirectory(std::vector<TiffEntry> entries, const Bytes& tail) {
    // TIFF wants entries in increasing tag order. The sort is stable, so entries with equal tags
    // keep the order given.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
    // The 8-byte header, the 2-byte count, 12 bytes an entry and the 4-byte offset of the next
    // directory. For example, 9 entries put the tail at 122.
    const auto tailAt = static_cast<uint32_t>(8 + 2 + 12 * entries.size() + 4);
    // "II" for little-endian, then 42, then the directory's offset, 8.
    Bytes out = {'I', 'I', 42, 0};
    put32le(out, 8);
    put16le(out, static_cast<uint16_t>(entries.size()));
    for (TiffEntry& e : entries) {
        if (e.value == kTailAt) e.value = tailAt;
        put16le(out, e.tag);
        put16le(out, e.type);
        put32le(out, e.count);
        // A single 16-bit value sits in the first half of the 4-byte value field, with the second
        // half zero.
        if (e.type == kTiffShort && e.count == 1) {
            put16le(out, static_cast<uint16_t>(e.value));
            put16le(out, 0);
        } else {
            put32le(out, e.value);
        }
    }
    // A next-directory offset of 0 ends the file at one directory.
    put32le(out, 0);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

Bytes partsTIFF(const TiffLayout& layout, const std::vector<Bytes>& blocks, const std::vector<TiffPart>& parts) {
    const bool tiled = layout.tileWidth != 0;
    const auto count = static_cast<uint32_t>(parts.size());
    std::vector<TiffEntry> entries = {
        {256, kTiffLong, 1, layout.width},
        {257, kTiffLong, 1, layout.height},
        {258, kTiffShort, 1, 8},
        {259, kTiffShort, 1, layout.compression},
        {262, kTiffShort, 1, layout.photometric},
        {277, kTiffShort, 1, layout.samples},
        {284, kTiffShort, 1, PLANARCONFIG_CONTIG},
    };
    entries.insert(entries.end(), layout.extra.begin(), layout.extra.end());
    if (tiled) {
        entries.insert(entries.end(), {{322, kTiffLong, 1, layout.tileWidth}, {323, kTiffLong, 1, layout.tileHeight}});
    } else {
        // Rows per strip, rounded up so that `count` strips cover the picture. For example, 10
        // rows in 3 parts gives 4.
        entries.push_back({278, kTiffLong, 1, (layout.height + count - 1) / count});
    }
    // Strip offsets and byte counts, or tile offsets and byte counts.
    const uint16_t placesTag = tiled ? 324 : 273;
    const uint16_t bytesTag = tiled ? 325 : 279;
    const auto bytesOf = [&](const TiffPart& part) {
        return part.bytes != 0 ? part.bytes : static_cast<uint32_t>(blocks[part.block].size());
    };
    // A single part pointing at block 0 fits in the entries themselves, with only blocks[0]
    // stored, in the tail.
    if (count == 1 && parts[0].block == 0) {
        entries.insert(entries.end(),
                       {{placesTag, kTiffLong, 1, kTailAt}, {bytesTag, kTiffLong, 1, bytesOf(parts[0])}});
        return tiffDirectory(entries, blocks[0]);
    }
    // The blocks follow the directory, then the places and the byte counts.
    const auto blocksAt = static_cast<uint32_t>(8 + 2 + 12 * (entries.size() + 2) + 4);
    Bytes tail;
    std::vector<uint32_t> blockAt;
    for (const Bytes& block : blocks) {
        blockAt.push_back(blocksAt + static_cast<uint32_t>(tail.size()));
        tail.insert(tail.end(), block.begin(), block.end());
    }
    const auto placesAt = blocksAt + static_cast<uint32_t>(tail.size());
    const uint16_t type = layout.shortArrays ? kTiffShort : kTiffLong;
    const uint32_t valueSize = layout.shortArrays ? 2 : 4;
    // The byte counts follow the places. For example, 3 parts of 4-byte values put them 12 bytes
    // after.
    entries.insert(entries.end(),
                   {{placesTag, type, count, placesAt}, {bytesTag, type, count, placesAt + valueSize * count}});
    const auto put = [&](uint32_t value) {
        if (layout.shortArrays) {
            put16le(tail, static_cast<uint16_t>(value));
        } else {
            put32le(tail, value);
        }
    };
    for (const TiffPart& part : parts) put(blockAt[part.block]);
    for (const TiffPart& part : parts) put(bytesOf(part));
    return tiffDirectory(entries, tail);
}

Bytes blockTIFF(const TiffLayout& layout, const Bytes& block) {
    // Tiles across times tiles down, each rounded up. For example, 100 x 100 in 16 x 16 tiles
    // gives 7 * 7 = 49.
    const uint32_t tiles = layout.tileWidth == 0 ? 1
                                                 : ((layout.width + layout.tileWidth - 1) / layout.tileWidth) *
                                                       ((layout.height + layout.tileHeight - 1) / layout.tileHeight);
    // Every part points at block 0 with a byte count of 0, so each one holds the whole block.
    return partsTIFF(layout, {block}, std::vector<TiffPart>(tiles, TiffPart{0, 0}));
}

Bytes bilevelTIFF(uint16_t compression, const Bytes& strip) {
    // 8 x 8 pixels at 1 bit, one strip of 8 rows whose data is the tail.
    return tiffDirectory({{256, kTiffLong, 1, 8},
                          {257, kTiffLong, 1, 8},
                          {258, kTiffShort, 1, 1},
                          {259, kTiffShort, 1, compression},
                          {262, kTiffShort, 1, PHOTOMETRIC_MINISWHITE},
                          {273, kTiffLong, 1, kTailAt},
                          {277, kTiffShort, 1, 1},
                          {278, kTiffLong, 1, 8},
                          {279, kTiffLong, 1, static_cast<uint32_t>(strip.size())}},
                         strip);
}

Bytes jbigStream(uint32_t width, uint32_t height) {
    // The header fields are 4 single bytes, followed by big-endian 32-bit fields.
    Bytes stream = {0, 0, 1, 0};  // the lowest and highest resolution layers, one plane
    put32be(stream, width);
    put32be(stream, height);
    put32be(stream, 128);                       // rows a stripe
    stream.insert(stream.end(), {0, 0, 0, 0});  // no adaptive template, default order and options
    // 20 header bytes plus these 16 make 36.
    stream.resize(stream.size() + 16, 0);
    return stream;
}

long peakResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // VmHWM is in kB. strtol skips the spaces before the number and stops at " kB", so "VmHWM:
        // 204800 kB" gives 200 after dividing by 1024, rounded down.
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10) / 1024;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Used when /proc has no VmHWM line. On Linux, ru_maxrss is in kilobytes too.
    return usage.ru_maxrss / 1024;
}

void resetPeakResident() {
    // On Linux, writing 5 to clear_refs resets the peak resident size. The stream is a temporary,
    // and a failed open or write goes unnoticed.
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace engine::test
