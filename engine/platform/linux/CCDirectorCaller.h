// The frame driver that stands in for the display link: while it runs, it calls the director's
// mainLoop once every `interval` sixtieths of a second, on the main thread. In a window it paces
// frames on the real clock; tests step it frame by frame on a virtual clock.
#pragma once

#include "HostClock.h"

namespace engine {

class CCDirectorCaller {
public:
    // Made on first use.
    static CCDirectorCaller* sharedDirectorCaller();
    // Stops the driver and deletes it; nothing when there is none.
    static void destroy();
    // Whether a driver exists and runs.
    static bool isLooping();

    // (Re)starts the frame loop at the current interval.
    void startMainLoop();
    // interval := the whole sixtieths of a second in `seconds` (1/60 s gives 1, 0.25 s gives 15),
    // then the loop restarts.
    void setAnimationInterval(double seconds);
    // One frame: the director's mainLoop.
    void doCaller();

    int getInterval() const { return m_nInterval; }
    void setInterval(int interval) { m_nInterval = interval; }
    // Seconds between two frames; one sixtieth while the interval is still 0.
    double framePeriod() const;

    // Runs frames on the real clock, polling the view's window events between them, until the
    // driver is destroyed (the director's end does that).
    static void runOnRealClock();
    // Moves the clock on by one frame period and runs a frame. False (and nothing done) when no
    // driver runs.
    static bool advanceFrame(host::VirtualClock& clock);

private:
    CCDirectorCaller() = default;

    bool m_bRunning = false;  // a display link exists
    int m_nInterval = 0;      // sixtieths of a second between frames
};

}  // namespace engine
