// Particle definitions: a property list read into a quad particle system (with its embedded
// texture data), which then runs a few steps.
#include "CCParticleSystemQuad.h"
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
    const std::string path = engine::fuzz::writeInput("input.plist", data, size);
    engine::fuzz::InputScope scope;
    if (engine::CCParticleSystemQuad* system = engine::CCParticleSystemQuad::createWithFile(path.c_str())) {
        for (int i = 0; i < 3; ++i) system->update(0.1f);
        system->unscheduleUpdate();
    }
    return 0;
}
