// A program with a GL surface ends through the address sanitizer's leak check even when a dynamic
// TLS block of its main thread starts 16 bytes past a page boundary, where the sanitizer would
// take the allocator's own chunk header for a TLS header and scan from a wild address (see
// __asan_default_options in HostGLSurface.cpp). The program opens the headless surface as the game
// does, then loads copies of a small module with a thread-local block from the main thread until
// one block lands there, and returns: the leak check at exit must let it end with status 0.
//
// host_gl_surface_exit_test <module> <scratch folder>
#include "HostGLSurface.h"

#include <GLES2/gl2.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <module> <scratch folder>\n", argc > 0 ? argv[0] : "test");
        return 2;
    }
    std::unique_ptr<engine::host::HostGLSurface> surface = engine::host::HostGLSurface::createHeadless(16, 16);
    if (!surface) {
        std::fprintf(stderr, "no headless GL surface\n");
        return 1;
    }
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();

    const fs::path scratch = argv[2];
    std::error_code error;
    fs::remove_all(scratch, error);
    fs::create_directories(scratch, error);
    // A module is loaded once per file, so every block needs its own copy. A block is a 16-byte
    // allocation: about one in 128 starts 16 bytes past a page, so 4096 copies always find one.
    constexpr int kCopies = 4096;
    for (int i = 0; i < kCopies; ++i) {
        const fs::path copy = scratch / ("module-" + std::to_string(i) + ".so");
        if (!fs::copy_file(argv[1], copy, fs::copy_options::overwrite_existing, error)) {
            std::fprintf(stderr, "cannot copy %s to %s: %s\n", argv[1], copy.c_str(), error.message().c_str());
            return 1;
        }
        void* module = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
        fs::remove(copy, error);
        if (module == nullptr) {
            std::fprintf(stderr, "cannot load %s: %s\n", copy.c_str(), dlerror());
            return 1;
        }
        auto block = reinterpret_cast<void* (*)()>(dlsym(module, "engineTestThreadBlock"));
        if (block == nullptr) {
            std::fprintf(stderr, "%s has no engineTestThreadBlock\n", argv[1]);
            return 1;
        }
        const auto address = reinterpret_cast<std::uintptr_t>(block());
        if (address % 4096 == 16) {
            // The modules stay loaded: the leak check at exit reads this thread's block records.
            std::printf("copy %d: the main thread's block starts at %#lx, 16 bytes past a page\n", i,
                        static_cast<unsigned long>(address));
            fs::remove_all(scratch, error);
            return 0;
        }
    }
    std::fprintf(stderr, "no block of %d module copies started 16 bytes past a page\n", kCopies);
    return 1;
}
