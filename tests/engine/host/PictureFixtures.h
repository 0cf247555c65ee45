// Pictures made by the decoder's tests and by its benchmark: encoded with the picture libraries
// themselves from rows made on the fly, or written byte by byte where no encoder would write them
// (a JPEG of thousands of scans, a TIFF whose tiles all point at one block). Also the process's
// peak memory, which decoding them is measured by. No library header is needed to use them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace engine::test {

using Bytes = std::vector<unsigned char>;

void put16le(Bytes& out, uint16_t v);
void put32le(Bytes& out, uint32_t v);
void put32be(Bytes& out, uint32_t v);

// Fills one row of a picture's samples, row 0 at the top, in the order and size the encoder takes.
using RowMaker = std::function<void(unsigned row, unsigned char* samples)>;

// Rows copied from `pixels` (which must outlive the maker), `rowBytes` bytes each.
RowMaker rowsOf(const Bytes& pixels, size_t rowBytes);

// ---- encoded by the libraries ----------------------------------------------------------------

// A PNG of 1 (grey), 2 (grey and alpha), 3 (RGB) or 4 (RGBA) channels of 8 or 16 bits (16-bit
// samples most significant byte first), Adam7-interlaced or not.
struct PngSpec {
    unsigned width = 1;
    unsigned height = 1;
    unsigned channels = 4;
    unsigned bits = 8;
    bool interlaced = false;
};
Bytes encodePNG(const PngSpec& spec, const RowMaker& rows);

// How a JPEG is written beyond its pixels: in one scan or in the encoder's standard progression,
// with colour at half the resolution of brightness (as by default) or at full resolution.
struct JpegScans {
    bool progressive = false;
    bool fullColour = false;
};

// A JPEG of 1 (grey) or 3 (RGB) components, with Huffman tables optimised for the picture when
// `optimised` (as an encoder that makes files small does).
Bytes encodeJPEG(unsigned width, unsigned height, int components, const RowMaker& rows, JpegScans scans = {},
                 int quality = 100, bool optimised = false);
Bytes encodeJPEG(const Bytes& pixels, unsigned width, unsigned height, int components, JpegScans scans = {});

// A TIFF of 8- or 16-bit samples (16-bit ones in the machine's order), or of 1-bit grey ones (a
// row's bits most significant first, each row starting a byte), in strips of `rowsPerStrip` rows
// (0: the whole picture in one). RGB takes 3 samples, grey 1, and alpha of `alphaKind` one more;
// YCbCr with JPEG compression takes RGB rows, turned into YCbCr at half resolution by the encoder.
struct TiffSpec {
    unsigned width = 1;
    unsigned height = 1;
    bool alpha = false;
    uint16_t alphaKind = 0;  // EXTRASAMPLE_*
    uint16_t bits = 8;
    uint16_t compression = 1;  // COMPRESSION_NONE
    uint16_t photometric = 2;  // PHOTOMETRIC_RGB
    unsigned rowsPerStrip = 0;
};
Bytes encodeTIFF(const TiffSpec& spec, const RowMaker& rows);

// A WebP of RGBA pixels, lossless or lossy at quality 75.
Bytes encodeWebP(const Bytes& rgba, int width, int height, bool lossless = true);

// ---- written byte by byte ----------------------------------------------------------------------

// A JPEG of one flat grey (every coefficient 0), each component at full resolution, its entropy
// data the fewest bits that say so. Baseline: one interleaved scan. Progressive: one interleaved
// scan of the DC coefficients, then `acScans` identical scans of the first component's AC
// coefficients (end-of-band runs: 12 bytes a scan at 1024 x 1024), so 1 + acScans scans in all.
// Components: 1 grey, 3 YCbCr, 4 CMYK. With a restart interval, every scan has a restart marker
// after each `restartInterval` blocks (at most 65535).
struct HandMadeJpeg {
    unsigned width = 16;
    unsigned height = 16;
    unsigned components = 1;
    bool progressive = true;
    unsigned acScans = 0;
    unsigned restartInterval = 0;
};
Bytes handMadeJPEG(const HandMadeJpeg& spec);

// The same JPEG with a marker segment (its marker and length field, and whatever follows) just
// after its start of image.
Bytes withSegmentFirst(Bytes jpeg, const Bytes& segment);

// The same hand-made JPEG with a marker of code 0x02 and a length field inside the data of its
// second scan and of every `every`th scan after it, just after the scan's header. Each length
// field holds the distance to the next such marker (or to the end marker), so that a reading of
// the bytes alone that takes it for a segment passes over the scans between. libjpeg, in a picture
// with a restart interval, drops such a marker at the next restart and reads on.
Bytes withStrayMarkers(Bytes jpeg, unsigned every);

// A PNG chunk of `type` holding `data`, with its checksum.
void pngChunk(Bytes& out, const char* type, const Bytes& data);

// The same PNG with its compressed pixel data cut into IDAT chunks of `chunkBytes` bytes each.
Bytes rechunkPNG(const Bytes& png, size_t chunkBytes);

// `size` zero bytes deflated (zlib's format) as tightly as zlib can.
Bytes deflatedZeros(size_t size);

// A lossless (VP8L) bitstream in the container of a WebP file, as it is: a stream of an odd size
// is not padded.
Bytes losslessWebPFile(const Bytes& stream);

// A lossless WebP of width x height pixels of opaque black whose every prefix code has one
// symbol, so that no pixel takes a bit: some 30 bytes at any size.
Bytes handMadeWebP(unsigned width, unsigned height);

// The same JPEG made `size` bytes long by bytes that are no picture before its end marker, which
// a decoder passes over byte by byte.
Bytes paddedJPEG(Bytes jpeg, size_t size);

constexpr uint16_t kTiffShort = 3;
constexpr uint16_t kTiffLong = 4;

struct TiffEntry {
    uint16_t tag, type;
    uint32_t count, value;  // a count above 1: the value is where the values are
};

// A TIFF header and one directory of these entries (written in the order of their tags), which
// must fit in their entry (no value stored apart, two 16-bit values packed low first), followed by
// `tail`; a value of kTailAt is the tail's place in the file.
constexpr uint32_t kTailAt = 0xFFFFFFFF;
Bytes tiffDirectory(std::vector<TiffEntry> entries, const Bytes& tail = {});

// A TIFF of width x height pixels of `samples` samples of 8 bits, whose data is `block`: in one
// strip, or in tiles of tileWidth x tileHeight pixels that all point at it. `extra` entries (such
// as the YCbCr subsampling) are added to the directory. With `shortArrays` the tiles' places and
// byte counts are 16-bit values, 4 bytes a tile where 8 would not keep a file of many small tiles
// under 1 MB.
struct TiffLayout {
    uint32_t width = 1;
    uint32_t height = 1;
    uint16_t samples = 1;
    uint16_t compression = 1;  // COMPRESSION_NONE
    uint16_t photometric = 1;  // PHOTOMETRIC_MINISBLACK
    uint32_t tileWidth = 0;    // 0: one strip
    uint32_t tileHeight = 0;
    bool shortArrays = false;
    std::vector<TiffEntry> extra;
};
Bytes blockTIFF(const TiffLayout& layout, const Bytes& block);

// One strip or tile of a TIFF: the block it points at, and how many of that block's bytes it
// holds (0: all of them).
struct TiffPart {
    uint32_t block = 0;
    uint32_t bytes = 0;
};

// A TIFF of that layout whose blocks are each stored once and whose strips (as many as `parts`,
// of equal rows) or tiles (as many as the layout has) are the parts, in order.
Bytes partsTIFF(const TiffLayout& layout, const std::vector<Bytes>& blocks, const std::vector<TiffPart>& parts);

// An 8 x 8 bilevel TIFF (0 white) in one strip holding `strip`, in the given compression.
Bytes bilevelTIFF(uint16_t compression, const Bytes& strip);

// A JBIG stream's header (one plane of width x height pixels, in stripes of 128 rows at one
// resolution) followed by 16 zero bytes: 36 bytes, whatever size it claims.
Bytes jbigStream(uint32_t width, uint32_t height);

// ---- memory ----------------------------------------------------------------------------------

// The process's peak resident memory, in MiB: since the last resetPeakResident, or since it began.
long peakResidentMiB();

// Brings the peak down to the memory resident now, so that what follows is measured alone. Where
// the kernel does not let it, the peak stays the process's so far.
void resetPeakResident();

}  // namespace engine::test
