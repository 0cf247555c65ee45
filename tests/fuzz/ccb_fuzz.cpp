// Scene files (.ccbi) read with the engine's default loaders into nodes, as a screen reads them.
#include "CCBReader.h"
#include "CCData.h"
#include "CCNodeLoaderLibrary.h"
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
    if (!engine::fuzz::setUpGLWorld()) return 0;
    engine::fuzz::InputScope scope;
    using namespace engine::extension;
    auto* reader = new CCBReader(CCNodeLoaderLibrary::createWithDefaultLoaders());
    auto* bytes = new CCData(const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
    reader->readNodeGraphFromData(bytes, nullptr, engine::CCSize(320, 480));
    bytes->release();
    reader->release();
    return 0;
}
