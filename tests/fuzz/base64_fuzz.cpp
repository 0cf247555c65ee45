// Base64 text as tile maps and particle definitions carry it.
#include "FuzzSupport.h"
#include "base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::fuzz::setUpProcess();
    unsigned char* out = nullptr;
    engine::base64Decode(data, static_cast<unsigned int>(size), &out);
    delete[] out;
    return 0;
}
