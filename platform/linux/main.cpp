// Entry point. Until the game's start-up exists, it runs a small scene drawn by the director: a
// colour layer under a gradient. Headless, it draws a few frames, writes the last one to a PNG and
// ends; in a window it runs until the window closes (or for --frames frames).
#include <engine.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Visited after the running scene on every frame: after the last frame wanted, it saves the frame
// (before it is presented: the back buffer is undefined after a swap) and ends the director.
class FrameCounter : public engine::CCNode {
public:
    FrameCounter(int limit, std::string screenshot, bool headless)
        : m_limit(limit), m_screenshot(std::move(screenshot)), m_headless(headless) {}

    void visit() override {
        ++m_frames;
        if (m_limit >= 0 && m_frames == m_limit) {
            engine::host::HostGLSurface* surface = engine::LinuxGLView::sharedEGLView()->getSurface();
            engine::host::writeFramebufferPNG(m_screenshot, surface->width(), surface->height());
            std::printf("%s: drew %d frames, wrote %s\n", m_headless ? "headless" : "window", m_frames,
                        m_screenshot.c_str());
            std::fflush(stdout);
            engine::CCDirector::sharedDirector()->end();
        }
    }

private:
    int m_limit;  // -1: no limit
    int m_frames = 0;
    std::string m_screenshot;
    bool m_headless;
};

class DemoApplication : public engine::CCApplication {
public:
    DemoApplication(int frameLimit, std::string screenshot, bool headless)
        : m_frameLimit(frameLimit), m_screenshot(std::move(screenshot)), m_headless(headless) {}

    bool applicationDidFinishLaunching() override {
        using namespace engine;
        CCDirector* director = CCDirector::sharedDirector();
        CCEGLView* view = CCEGLView::sharedOpenGLView();
        director->setOpenGLView(view);
        view->setDesignResolutionSize(320, 480, kResolutionFixedWidth);
        director->setContentScaleFactor(2.0f);
        director->setAnimationInterval(1.0 / 60);

        auto* counter = new FrameCounter(m_frameLimit, m_screenshot, m_headless);
        director->setNotificationNode(counter);
        counter->release();

        CCScene* scene = CCScene::create();
        scene->addChild(CCLayerColor::createWithColor(ccc4(40, 140, 215, 255)));
        const CCSize size = director->getWinSize();
        CCLayerGradient* gradient = CCLayerGradient::create(ccc4(255, 200, 80, 255), ccc4(255, 90, 160, 0));
        gradient->setContentSize(CCSize(size.width, size.height / 2));
        scene->addChild(gradient);
        director->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override { engine::CCDirector::sharedDirector()->stopAnimation(); }
    void applicationWillEnterForeground() override { engine::CCDirector::sharedDirector()->startAnimation(); }

private:
    int m_frameLimit;
    std::string m_screenshot;
    bool m_headless;
};

}  // namespace

int main(int argc, char** argv) {
    // The GL driver allocates and frees large blocks every frame: keep them in the process, so a
    // frame's cost does not depend on what was freed before it (see HostAllocator.cpp).
    engine::host::keepLargeBlocksForReuse();
    const engine::DeviceProfile& device = engine::CCDevice::getProfile();
    engine::host::SurfaceOptions options;
    options.width = device.widthInPixels();
    options.height = device.heightInPixels();
    options.title = "Match Three";
    std::string screenshot = "game-frame.png";
    int frameLimit = -1;  // headless runs stop after 60 frames unless told otherwise
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0) {
            options.forceHeadless = true;
        } else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            screenshot = argv[++i];
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frameLimit = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--bundle") == 0 && i + 1 < argc) {
            engine::host::setBundleDirectory(argv[++i]);
        }
    }
    auto surface = engine::host::HostGLSurface::create(options);
    if (!surface) {
        std::fprintf(stderr, "cannot open a GL surface\n");
        return 1;
    }
    const bool headless = surface->isHeadless();
    if (frameLimit < 0 && headless) frameLimit = 60;

    // Kept for the life of the process: closing the display unloads the GL driver, and the leak
    // checker could then no longer tell the driver's own allocations from the engine's.
    static engine::LinuxGLView* glView = new engine::LinuxGLView(std::move(surface));
    (void)glView;
    DemoApplication application(frameLimit, screenshot, headless);
    return application.run();
}
