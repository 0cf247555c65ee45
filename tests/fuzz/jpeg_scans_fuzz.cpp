// JPEG pictures through the image class beside libjpeg's own reading of the same bytes, which
// knows no bound of ours. The decoder's verdict must agree with libjpeg's count of the scans: a
// picture libjpeg reads in more scans than the decoder allows must not be decoded, and one libjpeg
// reads to its end within them must not be refused for its scans (as a count of the decoder's own
// that strayed from libjpeg's would refuse it). Either is a finding, and ends the run with both
// counts. The limits are lowered as in image_fuzz (1024 pixels a side, 1 Mi pixels).
#include "CCImage.h"
#include "FuzzSupport.h"
#include "HostImageDecoder.h"
#include "HostLog.h"

#include <cstdio>  // jpeglib.h needs FILE declared first

#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned kSide = 1024;
constexpr uint64_t kPixels = 1u << 20;

bool g_refusedForScans = false;
void watchRefusals(const char* line) {
    if (std::strstr(line, "scans allowed") != nullptr) g_refusedForScans = true;
}

// What libjpeg read of the bytes.
struct Reading {
    bool comparable = false;  // a JPEG within the limits, whose scans libjpeg went on to read
    int scans = 0;            // the scans it started, up to one past the decoder's bound
    bool whole = false;       // it read to the end marker without an error
};

struct Errors {
    jpeg_error_mgr base;  // first, so the library's pointer converts back
    std::jmp_buf jump;
};

extern "C" void jumpBack(j_common_ptr info) {
    std::longjmp(reinterpret_cast<Errors*>(info->err)->jump, 1);
}

extern "C" void dropMessage(j_common_ptr, int) {}

// libjpeg's reading in buffered-image mode: jpeg_consume_input reads the stream on, and the
// decompressor's `input_scan_number` counts the scans it has started.
Reading libjpegReading(const uint8_t* data, size_t size) {
    jpeg_decompress_struct info;
    Errors errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jumpBack;
    errors.base.emit_message = dropMessage;
    // Read again after a jump, so kept out of registers.
    volatile bool readingScans = false;
    if (setjmp(errors.jump)) {
        const Reading reading{readingScans, info.input_scan_number, false};
        jpeg_destroy_decompress(&info);
        return reading;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // The decoder refuses these from the header, before it reads any scan.
    if (info.image_width > kSide || info.image_height > kSide ||
        static_cast<uint64_t>(info.image_width) * info.image_height > kPixels) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    info.buffered_image = TRUE;
    readingScans = true;
    jpeg_start_decompress(&info);
    int status = JPEG_REACHED_SOS;
    while (status != JPEG_REACHED_EOI && info.input_scan_number <= static_cast<int>(engine::host::kMaxJpegScans)) {
        status = jpeg_consume_input(&info);
    }
    const Reading reading{true, info.input_scan_number, status == JPEG_REACHED_EOI};
    jpeg_destroy_decompress(&info);
    return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::fuzz::setUpProcess();
    engine::host::setLogSink(watchRefusals);
    engine::host::setImageLimits({kSide, kPixels});
    const Reading reading = libjpegReading(data, size);
    g_refusedForScans = false;
    auto* image = new engine::CCImage();
    const bool decoded = image->initWithImageData(data, static_cast<int>(size), engine::kCCImageFormatUnknown);
    image->release();
    if (!reading.comparable) return 0;
    const int bound = static_cast<int>(engine::host::kMaxJpegScans);
    if (decoded && reading.scans > bound) {
        std::fprintf(stderr, "jpeg_scans_fuzz: decoded a picture libjpeg reads in more than %d scans\n", bound);
        std::abort();
    }
    if (g_refusedForScans && reading.whole && reading.scans <= bound) {
        std::fprintf(stderr, "jpeg_scans_fuzz: refused for its scans a picture libjpeg reads whole in %d\n",
                     reading.scans);
        std::abort();
    }
    return 0;
}
