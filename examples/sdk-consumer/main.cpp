// Uses the installed engine: opens a headless surface, clears it and reads the colour back.
#include <engine.h>

#include <GLES2/gl2.h>

#include <cstdio>

int main() {
    auto surface = engine::host::HostGLSurface::createHeadless(64, 64);
    if (!surface) {
        std::fprintf(stderr, "no GL surface\n");
        return 1;
    }
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    engine::host::readFramebufferRGBA(32, 32, 1, 1, pixel);
    std::printf("sdk consumer read %d %d %d %d\n", pixel[0], pixel[1], pixel[2], pixel[3]);
    return (pixel[2] == 255 && pixel[0] == 0) ? 0 : 1;
}
