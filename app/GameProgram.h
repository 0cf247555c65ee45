// The game program: it reads its options, sets up the host (bundle, data folder, device, clock,
// random source, services configuration and journal), launches the game through the application
// controller, and runs it in a window, headless, or driven by a script.
#pragma once

#include "AppController.h"
#include "CCApplication.h"
#include "GameScript.h"
#include "HostClock.h"
#include "HostGLSurface.h"
#include "HostRandom.h"
#include "LogHistory.h"
#include "ProgramOptions.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class GameProgram {
public:
    // Makes the game's application object (it registers itself as the shared application).
    using DelegateFactory = std::function<std::unique_ptr<CCApplication>()>;
    // Drives a whole run in place of a script (a program of its own, such as a bot player): called
    // once the frame loop stands, it runs frames through runFrame and returns the exit status.
    using Driver = std::function<int(GameProgram&)>;

    // The whole program; returns the exit status: 0 after a clean end, 1 when a script's
    // expectation or command failed or a scripted run could not save the game's state, 2 for bad
    // options, a malformed script or services configuration, or a folder that is not the game's
    // bundle. With a driver, the driver runs the game (a --script is then refused as a bad
    // option).
    static int main(int argc, char** argv, const DelegateFactory& makeDelegate, const Driver& driver = {});

    // --- used by the script runner ---
    // One turn of the run loop: window events, the clock, one frame of the frame driver, and the
    // main-queue work when the director draws nothing. False once the program has ended.
    bool runFrame();
    bool hasEnded() const;
    int framesDrawn() const { return m_frames; }
    // Seconds between frames at the director's current interval.
    double framePeriod() const;
    // Null on the real clock.
    host::VirtualClock* virtualClock() { return m_virtualClock.get(); }
    AppController& controller() { return *m_controller; }
    // A touch event at a point of the design (the scene's points, origin bottom left), through the
    // GL view's entry as a window's touch would go.
    void sendTouch(host::HostEvent::Type type, float designX, float designY);
    // A left mouse button pressed or released at a design point, queued in the window's events
    // (so it comes through the window's own event path at the next frame); offscreen, where no
    // window exists, a touch sent to the GL view at once. False without a view.
    bool queueClick(bool pressed, float designX, float designY);
    // The mouse moved to a design point with the left button held, queued likewise (offscreen: a
    // touch move sent at once). False without a view.
    bool queueMouseMotion(float designX, float designY);
    // The window's close request, queued likewise (offscreen: the GL view's close event at once).
    void queueCloseRequest();
    // Sends one event to the GL view as if the window had reported it.
    void sendWindowEvent(const host::HostEvent& event);
    // The back key, as a phone's back button: the keypad dispatcher tells every registered layer.
    void pressBack();
    // Draws one frame and writes it to path as PNG; false when it could not.
    bool captureFrame(const std::string& path);
    // The engine log messages since the program started: the latest ones, and the count of those
    // holding each text of the script's log expectations.
    const LogHistory& logHistory() const { return m_log; }
    // The application's termination: the controller hears it, the director ends and purges.
    void terminate();

private:
    GameProgram() = default;
    int run(const ProgramOptions& options, const GameScript* script, const DelegateFactory& makeDelegate,
            const Driver& driver);
    void mainLoop();
    void onWindowEvent(const host::HostEvent& event);
    // The viewport of the next frame: one pixel (sparse) or the whole surface.
    void setDrawnArea(bool sparse);
    // A design point in a window's pixel coordinates (origin top left); false without a view.
    bool windowPoint(float designX, float designY, float& windowX, float& windowY) const;

    ProgramOptions m_options;
    const GameScript* m_script = nullptr;  // weak: main's
    Driver m_driver;
    std::unique_ptr<host::VirtualClock> m_virtualClock;
    std::unique_ptr<host::SeededRandom> m_random;
    std::unique_ptr<AppController> m_controller;
    LogHistory m_log;
    int m_frames = 0;
    int m_exitStatus = 0;
    bool m_terminating = false;
    // A headless script run: frames without a picture are drawn into one pixel (see runFrame).
    bool m_sparseDrawing = false;
    bool m_lastFrameSparse = false;
    // When the next frame is due on the real clock; none before the first frame.
    std::optional<std::chrono::steady_clock::time_point> m_nextFrameTime;
};

}  // namespace engine
