// PVR textures (versions 2 and 3), plain, gzip-wrapped or in a CCZ container (the first byte of
// the input chooses), unpacked and uploaded.
#include "CCTexturePVR.h"
#include "FuzzSupport.h"

// The GL world is made before the first input: compiling the shaders takes longer than one
// input may.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::fuzz::setUpProcess();
    engine::fuzz::setUpGLWorld();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::fuzz::setUpProcess();
    if (!engine::fuzz::setUpGLWorld() || size == 0) return 0;
    static const char* const kNames[] = {"input.pvr", "input.pvr.gz", "input.pvr.ccz"};
    const std::string path = engine::fuzz::writeInput(kNames[data[0] % 3], data + 1, size - 1);
    engine::fuzz::InputScope scope;
    auto* texture = new engine::CCTexturePVR();
    // A failed initialisation releases the object itself.
    if (texture->initWithContentsOfFile(path.c_str())) texture->release();
    return 0;
}
