// PNG, JPEG, TIFF and WebP through the image class: the platform path (recognised by content) and
// the WebP path. The limits are lowered to 1024 pixels a side and 1 Mi pixels, so an input cannot
// spend seconds on a large but valid picture; the header checks are the same at any limit.
#include "CCImage.h"
#include "FuzzSupport.h"
#include "HostImageDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::fuzz::setUpProcess();
    engine::host::setImageLimits({1024, 1u << 20});
    for (engine::CCImageFormat format : {engine::kCCImageFormatUnknown, engine::kCCImageFormatWEBP}) {
        auto* image = new engine::CCImage();
        image->initWithImageData(data, static_cast<int>(size), format);
        image->release();
    }
    return 0;
}
