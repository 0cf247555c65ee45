// A program that closes its GL surface, as every program does before it ends, lets the GL libraries
// close their display and unload its driver; it must still end through the leak check at exit with
// status 0, while a leak of its own made in the window's event delivery still fails it. Run by
// gl_surface_close.sh with the stand-in driver of StandInDriver.cpp, which keeps a table for the
// life of the process as the system's driver does on some machines.
//
// host_gl_surface_close_test window|headless [leak]
#include "HostGLSurface.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using engine::host::HostEvent;
using engine::host::HostGLSurface;

// The program's own leak: 128 bytes, the size of the driver's table, so that only where each was
// allocated tells them apart.
void leakOnTouch(const HostEvent& event) {
    if (event.type != HostEvent::Type::TouchBegan) return;
    void* volatile kept = std::malloc(128);
    std::memset(kept, 1, 128);
    kept = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    const bool window = argc >= 2 && std::strcmp(argv[1], "window") == 0;
    const bool headless = argc >= 2 && std::strcmp(argv[1], "headless") == 0;
    const bool leak = argc == 3 && std::strcmp(argv[2], "leak") == 0;
    if ((!window && !headless) || (argc == 3 && !leak) || argc > 3) {
        std::fprintf(stderr, "usage: %s window|headless [leak]\n", argc > 0 ? argv[0] : "test");
        return 2;
    }
    std::unique_ptr<HostGLSurface> surface;
    if (window) {
        engine::host::SurfaceOptions options;
        options.width = 32;
        options.height = 32;
        options.title = "surface close test";
        surface = HostGLSurface::createWindow(options);
    } else {
        surface = HostGLSurface::createHeadless(32, 32);
    }
    if (!surface) {
        std::fprintf(stderr, "no %s GL surface\n", argv[1]);
        return 1;
    }
    std::printf("%s surface through %s\n", argv[1], surface->contextPath());
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    surface->swapBuffers();
    if (leak) {
        if (!surface->queueMouseButton(true, 4.f, 4.f)) {
            std::fprintf(stderr, "cannot queue a touch in the %s surface\n", argv[1]);
            return 1;
        }
        surface->pollEvents(&leakOnTouch);
    }
    surface.reset();
    std::printf("surface closed\n");
    return 0;
}
