// The shared headless GL surface of a test program.
#include "GLTestEnvironment.h"

#include "CCMatrix4.h"
#include "CCMatrixStack.h"

#include <GLES2/gl2.h>

#include <cstdlib>

namespace engine::test {

host::HostGLSurface* glSurface() {
    // Kept until the process ends: tearing the display down unloads the driver, and the leak
    // checker could then no longer tell the driver's own allocations from the engine's.
    static host::HostGLSurface* surface = host::HostGLSurface::createHeadless(kSurfaceWidth, kSurfaceHeight).release();
    if (surface) surface->makeCurrent();
    return surface;
}

std::array<uint8_t, 4> readPixel(int x, int y) {
    std::array<uint8_t, 4> pixel{};
    host::readFramebufferRGBA(x, y, 1, 1, pixel.data());
    return pixel;
}

bool pixelNear(const std::array<uint8_t, 4>& actual, const std::array<uint8_t, 4>& expected, int tolerance) {
    for (size_t i = 0; i < 4; ++i) {
        if (std::abs(static_cast<int>(actual[i]) - static_cast<int>(expected[i])) > tolerance) return false;
    }
    return true;
}

void loadPixelProjection(float zNear, float zFar) {
    Matrix4 ortho;
    matrix4OrthographicProjection(&ortho, 0.0f, static_cast<float>(kSurfaceWidth), 0.0f,
                                  static_cast<float>(kSurfaceHeight), zNear, zFar);
    matrixMode(GL_PROJECTION);
    matrixLoadIdentity();
    matrixMultiply(&ortho);
    matrixMode(GL_MODELVIEW);
    matrixLoadIdentity();
}

void saveScreenshot(const std::string& name) {
    if (glSurface()) host::writeFramebufferPNG(name + ".png", kSurfaceWidth, kSurfaceHeight);
}

}  // namespace engine::test
