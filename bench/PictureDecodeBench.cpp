// Picture decoding benchmark: for each decoder (JPEG in one scan and progressive, PNG, WebP,
// TIFF), the slowest picture under 1 MB we could make beside a healthy picture of the same pixels,
// the slowest progressive JPEG refused for its scans (by libjpeg's count, after the scans allowed),
// and the pictures that once held the decoding thread for up to minutes: those of the fault reports
// and one found beside them (a TIFF read again for each tile). Each is decoded through the
// engine's decoder (the path every image file takes to a texture) a number of times; each row
// shows the median wall and processor time of a decode and the most memory one added to the
// process's peak. The pictures are made in memory before they are timed: the healthy ones by the
// picture libraries' encoders, the others byte by byte (tests/engine/host/PictureFixtures).
#include "HostImageDecoder.h"
#include "HostLog.h"
#include "PictureFixtures.h"
#include "detail/CommandLine.h"
#include "detail/QuietTerminal.h"
#include "detail/TerminalLines.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using engine::test::Bytes;
using engine::test::RowMaker;

namespace {

const char kUsage[] =
    "usage: picture_decode_bench [--runs N] [--only LIST] [--quick]\n"
    "For each picture decoder, the slowest picture under 1 MB we could make beside\n"
    "a healthy picture of the same pixels, each decoded through the engine's\n"
    "decoder: the wall and processor time of a decode and the memory it added to\n"
    "the peak, and whether it was decoded or refused (with the reason).\n"
    "  --runs N      decodes of each picture, the median shown (default 3)\n"
    "  --only LIST   decoders, comma-separated: jpeg, progressive, png, webp, tiff\n"
    "  --quick       pictures of 1024 x 1024 and one run: to see that it runs\n"
    "  -h, --help    print this help and exit\n"
    "Figures are worth reading from a Release build without the sanitizers\n"
    "(bench/README.md). Exit status: 0 done, 1 a picture was not decoded or\n"
    "refused as expected, 2 bad arguments.\n";

// Values of the picture libraries' tags that the pictures below are written with.
constexpr uint16_t kTiffDeflate = 8;
constexpr uint16_t kTiffJpeg = 7;
constexpr uint16_t kTiffMinIsBlack = 1;
constexpr uint16_t kTiffRGB = 2;
constexpr uint16_t kTiffSeparated = 5;       // CMYK
constexpr uint16_t kTiffExtraSamples = 338;  // with 2: the fourth sample is alpha, not premultiplied
constexpr uint16_t kTiffJbig = 34661;

struct Picture {
    const char* decoder;  // as the table says it
    const char* group;    // as --only names it
    std::string name;
    bool decodes;  // what the decoder must do with it
    std::function<Bytes()> make;
};

struct Figures {
    size_t bytes = 0;
    bool decoded = false;
    double wallMs = 0;
    double cpuMs = 0;
    long peakMiB = 0;
    std::string said;  // the decoder's last message
};

std::string g_lastMessage;
void keepMessage(const char* message) {
    g_lastMessage = message;
}

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A picture with what a photograph has and a flat one lacks: slow gradients in every channel and
// a texture of finer detail, so its encoded size and decoding work are a real picture's.
RowMaker photograph(unsigned width, unsigned channels) {
    return [width, channels](unsigned row, unsigned char* samples) {
        for (unsigned x = 0; x < width; ++x) {
            const double detail = 40.0 * std::sin(x / 7.0) * std::cos(row / 11.0);
            const unsigned char values[4] = {
                static_cast<unsigned char>((x / 32 + row / 64) & 0xFF),
                static_cast<unsigned char>(std::clamp(128.0 + detail, 0.0, 255.0)),
                static_cast<unsigned char>((row / 32) & 0xFF),
                255,
            };
            std::copy_n(values, channels, samples + static_cast<size_t>(x) * channels);
        }
    };
}

RowMaker flat(unsigned rowBytes) {
    return [rowBytes](unsigned, unsigned char* samples) { std::fill_n(samples, rowBytes, 0x80); };
}

std::vector<Picture> pictures(unsigned side) {
    using namespace engine::test;
    const std::string size = std::to_string(side) + "x" + std::to_string(side);
    // The pictures of the fault report ("reported") and the one found beside them ("found") keep
    // their sizes; a quick run makes smaller ones of the same kind.
    const bool full = side >= 8192;
    const unsigned tileRows = side * 15 / 16;  // 245,760 tiles of 16 x 16 at 8192 a side
    const std::string tiled = std::to_string(side) + "x" + std::to_string(tileRows);
    const unsigned underHalf = side * 125 / 256;  // 4000 at 8192 a side: 62,500 tiles, under 1 MB
    const std::string quarter = std::to_string(underHalf) + "x" + std::to_string(underHalf);
    // The most rows of colour at full resolution whose coefficients the decoding bound holds.
    const unsigned colourRows = side * 675 / 1024;  // 5,400 at 8192 a side
    const auto tilesOfOneJPEG = [=](HandMadeJpeg tile) {
        return [=] {
            return blockTIFF({side, tileRows, 1, kTiffJpeg, kTiffMinIsBlack, 16, 16, true, {}}, handMadeJPEG(tile));
        };
    };
    std::vector<Picture> list = {
        {"JPEG", "jpeg", "healthy: " + size + " colour, quality 90, one scan", true,
         [=] {
             return encodeJPEG(side, side, 3, photograph(side, 3), {false, false}, 90, true);
         }},
        {"JPEG", "jpeg", "slowest: " + tiled + " CMYK 4:4:4, 2 bits a block", true,
         [=] {
             return handMadeJPEG({side, tileRows, 4, false, 0});
         }},
        {"JPEG progressive", "progressive", "healthy: " + size + " colour, quality 90, 10 scans", true,
         [=] {
             return encodeJPEG(side, side, 3, photograph(side, 3), {true, false}, 90, true);
         }},
        {"JPEG progressive", "progressive",
         "slowest: " + size + " grey, " + std::to_string(engine::host::kMaxJpegScans) + " scans (the most allowed)",
         true,
         [=] {
             return handMadeJPEG({side, side, 1, true, engine::host::kMaxJpegScans - 1});
         }},
        {"JPEG progressive", "progressive",
         "slowest refused: " + std::to_string(side) + "x" + std::to_string(colourRows) + " colour 4:4:4, 100 scans",
         false,
         [=] {
             return handMadeJPEG({side, colourRows, 3, true, 99});
         }},
        {"JPEG progressive", "progressive",
         "reported: " + std::string(full ? "1024x1024" : "256x256") + " grey, one scan 80,000 times", false,
         [=] {
             return handMadeJPEG({full ? 1024u : 256u, full ? 1024u : 256u, 1, true, 80000});
         }},
        {"JPEG progressive", "progressive",
         "reported: " + size + " grey, one scan " + (full ? "7,000" : "500") + " times", false,
         [=] {
             return handMadeJPEG({side, side, 1, true, full ? 7000u : 500u});
         }},
        {"JPEG progressive", "progressive",
         "reported: " + std::string(full ? "1024x1024" : "256x256") + " grey, 80,000 scans, a COM of length 1", false,
         [=] {
             return withSegmentFirst(handMadeJPEG({full ? 1024u : 256u, full ? 1024u : 256u, 1, true, 80000}),
                                     {0xFF, 0xFE, 0x00, 0x01});
         }},
        {"JPEG progressive", "progressive", "reported: " + size + " grey, 1,000 scans, an APP1 of length 0", false,
         [=] {
             return withSegmentFirst(handMadeJPEG({side, side, 1, true, 1000}), {0xFF, 0xE1, 0x00, 0x00});
         }},
        {"JPEG progressive", "progressive", "reported: " + size + " grey, 1,000 scans, restarts, stray markers", false,
         [=] {
             return withStrayMarkers(handMadeJPEG({side, side, 1, true, 1000, 32766}), 300);
         }},
        {"PNG", "png", "healthy: " + size + " RGBA, 8 bits", true,
         [=] {
             return encodePNG({side, side, 4, 8, false}, photograph(side, 4));
         }},
        {"PNG", "png", "slowest: " + size + " RGBA, 16 bits, interlaced, flat", true,
         [=] {
             return encodePNG({side, side, 4, 16, true}, flat(side * 8));
         }},
        {"PNG", "png", "reported: " + size + " grey, flat, in IDAT chunks of 2 bytes", true,
         [=] {
             return rechunkPNG(encodePNG({side, side, 1, 8, false}, flat(side)), 2);
         }},
        {"WebP", "webp", "healthy: " + size + " lossy, quality 75", true,
         [=] {
             Bytes rgba(static_cast<size_t>(side) * side * 4);
             const RowMaker rows = photograph(side, 4);
             for (unsigned y = 0; y < side; ++y) rows(y, rgba.data() + static_cast<size_t>(y) * side * 4);
             return encodeWebP(rgba, static_cast<int>(side), static_cast<int>(side), false);
         }},
        {"WebP", "webp", "slowest: " + size + " lossless, no bit a pixel", true,
         [=] { return handMadeWebP(side, side); }},
        {"TIFF", "tiff", "healthy: " + size + " RGB, deflated, strips of 64 rows", true,
         [=] {
             return encodeTIFF({side, side, false, 0, 8, kTiffDeflate, kTiffRGB, 64}, photograph(side, 3));
         }},
        {"TIFF", "tiff", "slowest: " + size + " RGBA, one deflated strip, flat", true,
         [=] {
             return blockTIFF(
                 {side, side, 4, kTiffDeflate, kTiffRGB, 0, 0, false, {{kTiffExtraSamples, kTiffShort, 1, 2}}},
                 deflatedZeros(static_cast<size_t>(side) * side * 4));
         }},
        {"TIFF", "tiff", "reported: " + size + " CMYK, one strip of progressive JPEG", false,
         [=] {
             return blockTIFF({side, side, 4, kTiffJpeg, kTiffSeparated, 0, 0, false, {}},
                              handMadeJPEG({side, side, 4, true, 0}));
         }},
        {"TIFF", "tiff", tiled + " grey, every 16x16 tile one JPEG", true, tilesOfOneJPEG({16, 16, 1, false, 0})},
        {"TIFF", "tiff", "found: " + quarter + " grey, every 16x16 tile one JPEG of 480 KB", false,
         [=] {
             return blockTIFF({underHalf, underHalf, 1, kTiffJpeg, kTiffMinIsBlack, 16, 16, false, {}},
                              paddedJPEG(handMadeJPEG({16, 16, 1, false, 0}), 480000));
         }},
        {"TIFF", "tiff", "reported: " + tiled + " grey, every 16x16 tile one JPEG of 99 scans", false,
         tilesOfOneJPEG({16, 16, 1, true, 98})},
        {"TIFF", "tiff", "reported: 8x8 bilevel, JBIG claiming 2^31 - 1 pixels a side", false,
         [] { return bilevelTIFF(kTiffJbig, jbigStream(0x7FFFFFFF, 0x7FFFFFFF)); }},
    };
    return list;
}

Figures measure(const Bytes& data, int runs) {
    Figures figures;
    figures.bytes = data.size();
    std::vector<double> wall, cpu;
    for (int run = 0; run < runs; ++run) {
        engine::test::resetPeakResident();
        const long peakBefore = engine::test::peakResidentMiB();
        g_lastMessage.clear();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuMs();
        engine::host::DecodedImage image;
        figures.decoded = engine::host::imageDecoder().decodePicture(data.data(), data.size(), image);
        cpu.push_back(threadCpuMs() - cpuStart);
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        figures.peakMiB = std::max(figures.peakMiB, engine::test::peakResidentMiB() - peakBefore);
        figures.said = g_lastMessage;
    }
    figures.wallMs = median(wall);
    figures.cpuMs = median(cpu);
    return figures;
}

const char* const kGroups[] = {"jpeg", "progressive", "png", "webp", "tiff"};

bool listed(const std::string& list, const std::string& name) {
    return ("," + list + ",").find("," + name + ",") != std::string::npos;
}

// Whether every name of the list is a decoder's.
bool knownGroups(const std::string& list) {
    size_t from = 0;
    for (size_t comma; from <= list.size(); from = comma + 1) {
        comma = std::min(list.find(',', from), list.size());
        const std::string name = list.substr(from, comma - from);
        if (std::find(std::begin(kGroups), std::end(kGroups), name) == std::end(kGroups)) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    unsigned side = 8192;
    std::string only;
    bench::CommandLine line("picture_decode_bench", kUsage, argc, argv);
    while (line.next()) {
        const char* value = nullptr;
        if (line.option("--runs", value)) {
            runs = std::max(1, std::atoi(value));
        } else if (line.option("--only", value)) {
            only = value;
            if (!knownGroups(only)) line.refuse("--only takes jpeg, progressive, png, webp or tiff, comma-separated");
        } else if (line.flag("--quick")) {
            side = 1024;
            runs = 1;
        } else {
            line.refuse();
        }
    }
    if (line.ends()) return line.status();
    bench::QuietTerminal terminal;
    std::FILE* out = terminal.out();
    // The decoder's refusals are part of the figures, not warnings for whoever runs this.
    engine::host::setLogSink(keepMessage);
    // Each picture in two lines, its name then its figures, and a refusal's reason in lines of its
    // own: every line within 80 columns.
    std::fprintf(out, "picture decoding: %d run%s of each picture, the median shown;\n", runs, runs == 1 ? "" : "s");
    std::fprintf(out, "peak: the most memory a decode added\n");
    std::fprintf(out, "%-16s  %s\n", "decoder", "picture");
    std::fprintf(out, "%18s%9s  %-7s  %9s  %9s  %8s\n", "", "bytes", "result", "wall ms", "CPU ms", "peak MiB");
    int status = 0;
    for (const Picture& picture : pictures(side)) {
        if (!only.empty() && !listed(only, picture.group)) continue;
        const Bytes data = picture.make();
        const Figures figures = measure(data, runs);
        std::fprintf(out, "%-16s  %s\n", picture.decoder, picture.name.c_str());
        std::fprintf(out, "%18s%9zu  %-7s  %9.1f  %9.1f  %8ld\n", "", figures.bytes,
                     figures.decoded ? "decoded" : "refused", figures.wallMs, figures.cpuMs, figures.peakMiB);
        if (!figures.decoded) bench::printWrapped(out, 18, "%18s(%s)", "", figures.said.c_str());
        std::fflush(out);
        if (figures.decoded != picture.decodes) {
            std::fprintf(stderr, "picture_decode_bench: %s \"%s\" was %s, not %s\n", picture.decoder,
                         picture.name.c_str(), figures.decoded ? "decoded" : "refused",
                         picture.decodes ? "decoded" : "refused");
            status = 1;
        }
    }
    engine::host::setLogSink(nullptr);
    return status;
}
