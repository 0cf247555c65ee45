// The one clean engine world of the tests: a fresh director with the engine-side GL view over the
// test program's headless surface (640 x 960 pixels, a 320 x 480 design at scale 2, the game's
// fixed width), a registered application and its frame driver, and a virtual clock. Drawing tests
// switch to one point per pixel with usePixelDesign(). At the end the director is ended and purged
// through one frame, as the game's end does, the view's touch slots are reset, the content scale
// is put back as the test found it, and every object the test made must be gone.
#pragma once

#include "CCApplication.h"
#include "CCDirector.h"
#include "CCEGLView.h"
#include "HostClock.h"
#include "LinuxGLView.h"

#include <gtest/gtest.h>

#include <memory>

namespace engine::test {

// An application whose launch succeeds and whose life-cycle calls do nothing.
class WorldApplication : public CCApplication {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

class EngineWorld : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs n frames through the frame driver, each one frame period later on the virtual clock.
    // Stops early (and fails) when the driver stops.
    void runFrames(int n);
    // Ends the director and runs the purging frame now, for tests of the purge itself; TearDown
    // then only checks for leaks.
    void endNow();
    // Makes one point one pixel over the whole surface: the design is the surface itself at
    // content scale 1, the viewport covers the surface and the pixel projection is loaded.
    void usePixelDesign();
    // Ends this director and starts the test over on a fresh one without a view, for tests that
    // hand the director a view of their own (the director deletes the view it replaces, and the
    // world's view lives as long as the program) or that count what the view's statistics labels
    // register. `view` is then null.
    void startWithoutView();
    // Drains the current autorelease pool, as the end of a frame does.
    static void drainPool();

    host::VirtualClock clock;
    CCDirector* director = nullptr;
    CCEGLView* view = nullptr;

private:
    std::unique_ptr<LinuxGLView> m_platformView;
    std::unique_ptr<WorldApplication> m_application;
    unsigned int m_liveAtStart = 0;
    float m_contentScaleAtStart = 1.f;
};

}  // namespace engine::test
