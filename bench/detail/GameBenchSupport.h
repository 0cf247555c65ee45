// What the game's benchmarks share: a log that keeps nothing, touches as a mouse sends them, and the
// game's shutdown.
#pragma once

#include "GameLog.h"
#include "HostGLSurface.h"

#include <string>

namespace bench {

// The game's log lines would cost more than what is measured; a benchmark drops them.
class QuietLog : public GameLog {
public:
    void write(const std::string&) override {}
};

// Ends the director (one last loop turn lets it tear its scene down) and every process-wide
// service the game started, so the leak check at exit sees nothing of the run.
void shutDownGame();

// Sends a touch at design point (x, y) through the platform view, as a window's mouse would.
void touchAtDesignPoint(engine::host::HostEvent::Type type, float x, float y);

// Makes the platform view on a headless 640x960 surface. The view is kept for the life of the
// process: closing its display unloads the GL driver. False, with a message, when no surface can
// be made.
bool openHeadlessView();

// Runs the application's launch (an application delegate must exist); false, with a message, when
// it fails.
bool launchGame();

}  // namespace bench
