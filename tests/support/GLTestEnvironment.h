// A headless GL context shared by every test of one test program, made on first use, and the
// pixel-reading helper of the GL tests.
#pragma once

#include "HostGLSurface.h"

#include <array>
#include <cstdint>
#include <string>

namespace engine::test {

// Width and height in pixels of the test surface: a phone at content scale 2.
constexpr int kSurfaceWidth = 640;
constexpr int kSurfaceHeight = 960;

// The shared headless surface, current on the calling thread; null when no GL is available
// (tests then fail with the reason logged by the host layer).
host::HostGLSurface* glSurface();

// One RGBA8 pixel at (x, y) in GL window coordinates (origin at the bottom left).
std::array<uint8_t, 4> readPixel(int x, int y);

// Matches a pixel against an expected colour within a tolerance per channel.
bool pixelNear(const std::array<uint8_t, 4>& actual, const std::array<uint8_t, 4>& expected, int tolerance = 1);

// Loads an orthographic projection of one point per pixel over the whole surface (origin at the
// bottom left, the given depth range) and an identity model-view; leaves the model-view matrix
// current. The viewport is the caller's.
void loadPixelProjection(float zNear = -1024.0f, float zFar = 1024.0f);

// Writes the whole surface to <name>.png in the working directory, for a person to look at.
void saveScreenshot(const std::string& name);

}  // namespace engine::test
