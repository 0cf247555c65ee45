// A clean engine world for each test: a fresh director with the engine-side GL view over the test
// program's headless surface (640 x 960 pixels, a 320 x 480 design at scale 2, the game's fixed
// width), a registered application and its frame driver, and a virtual clock. At the end the
// director is ended and purged through one frame, as the game's end does, and every object the
// test made must be gone.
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

    host::VirtualClock clock;
    CCDirector* director = nullptr;
    CCEGLView* view = nullptr;

private:
    std::unique_ptr<LinuxGLView> m_platformView;
    std::unique_ptr<WorldApplication> m_application;
    unsigned int m_liveAtStart = 0;
};

}  // namespace engine::test
