// Entry point. Until the game's screens land, it opens the GL surface and draws a slowly changing
// clear colour; headless, it draws a few frames, writes the last one to a PNG and exits.
#include <engine.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <GLES2/gl2.h>

int main(int argc, char** argv) {
    engine::host::SurfaceOptions options;
    options.width = 640;
    options.height = 960;
    options.title = "Match Three";
    std::string screenshot = "game-frame.png";
    int frameLimit = -1;  // headless runs stop after 60 frames unless told otherwise
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0) options.forceHeadless = true;
        else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) screenshot = argv[++i];
        else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) frameLimit = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--bundle") == 0 && i + 1 < argc) engine::host::setBundleDirectory(argv[++i]);
    }
    auto surface = engine::host::HostGLSurface::create(options);
    if (!surface) {
        std::fprintf(stderr, "cannot open a GL surface\n");
        return 1;
    }
    if (frameLimit < 0 && surface->isHeadless()) frameLimit = 60;
    bool running = true;
    int frame = 0;
    const auto frameInterval = std::chrono::microseconds(16667);
    auto next = std::chrono::steady_clock::now();
    while (running) {
        surface->pollEvents([&running](const engine::host::HostEvent& e) {
            if (e.type == engine::host::HostEvent::Type::Quit) running = false;
        });
        const float t = static_cast<float>(frame) / 60.0f;
        glViewport(0, 0, surface->width(), surface->height());
        glClearColor(0.25f + 0.1f * std::sin(t), 0.55f, 0.85f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        ++frame;
        if (frameLimit >= 0 && frame >= frameLimit) {
            // Read before presenting: the back buffer is undefined after a swap.
            engine::host::writeFramebufferPNG(screenshot, surface->width(), surface->height());
            std::printf("%s: drew %d frames, wrote %s\n", surface->isHeadless() ? "headless" : "window", frame,
                        screenshot.c_str());
            running = false;
        }
        surface->swapBuffers();
        if (!surface->isHeadless()) {
            next += frameInterval;
            std::this_thread::sleep_until(next);
        }
    }
    return 0;
}
