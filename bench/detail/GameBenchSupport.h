// What the game's benchmarks share: a log that keeps nothing, touches as a mouse sends them, and the
// game's shutdown.
#pragma once

#include "GameLog.h"
#include "HostGLSurface.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class GameScene;
class MemoryUserDefaults;

namespace bench {

// The game's log lines would cost more than what is measured; a benchmark drops them.
class QuietLog : public GameLog {
public:
    void write(const std::string&) override {}
};

// The processor time of the calling thread, in milliseconds.
double threadCpuMs();

// A GL surface that marks the start and end of each swap: the director's frame is timed to the
// swap (update and visit) and to the swap's end (the whole frame, GPU work and presenting included).
class MarkedSurface final : public engine::host::HostGLSurface {
public:
    using Clock = std::chrono::steady_clock;

    explicit MarkedSurface(std::unique_ptr<engine::host::HostGLSurface> inner) : inner_(std::move(inner)) {}
    bool isHeadless() const override { return inner_->isHeadless(); }
    const char* contextPath() const override { return inner_->contextPath(); }
    int width() const override { return inner_->width(); }
    int height() const override { return inner_->height(); }
    bool makeCurrent() override { return inner_->makeCurrent(); }
    void swapBuffers() override;
    void pollEvents(const std::function<void(const engine::host::HostEvent&)>& handler) override {
        inner_->pollEvents(handler);
    }

    // With finishFirst the GPU work is finished before the swap, so that presenting is timed alone
    // (from finishedAt to swapEndAt).
    bool finishFirst = false;
    double swapCpuMs = 0;
    Clock::time_point swapAt;
    Clock::time_point finishedAt;
    Clock::time_point swapEndAt;

private:
    std::unique_ptr<engine::host::HostGLSurface> inner_;
};

// The board screen on the running scene, or null.
GameScene* runningBoard();

// A swipe on the board from cell (x1, y1) toward its neighbour (x2, y2), cells as column,row from
// the bottom left, as a mouse sends it: the press, a frame, the drag, a frame, the release.
// `frame` runs one frame.
void swipeOnBoard(GameScene* board, int x1, int y1, int x2, int y2, const std::function<void()>& frame);

// The value at fraction q (0.5: the median) of the sorted values; 0 for none.
double quantile(std::vector<double> values, double q);

// Ends the director (one last loop turn lets it tear its scene down) and every process-wide
// service the game started, so the leak check at exit sees nothing of the run.
void shutDownGame();

// Sends a touch at design point (x, y) through the platform view, as a window's mouse would.
void touchAtDesignPoint(engine::host::HostEvent::Type type, float x, float y);

// Makes the platform view on a headless 640x960 surface. The view is kept for the life of the
// process: closing its display unloads the GL driver. False, with a message, when no surface can
// be made.
bool openHeadlessView();

// A benchmark measures drawing and needs no sound device: unless the user chose the sound drivers
// (ALSOFT_DRIVERS, SDL_AUDIODRIVER), its sounds go to the silent ones. So it reaches no audio
// server, whose client would make its folders in the user's home, and its figures do not depend on
// one. Called before the game's launch.
void chooseSilentSound();

// Readies a benchmark to play the game's boards: a player past the guides with the sounds on and
// the music off in `store` (the game's store from now on; the caller keeps it for the run), the
// sounds played into the silent devices unless the user chose others (chooseSilentSound). Like
// every program that holds no data folder, a benchmark keeps no services journal.
void preparePlayerPastGuides(MemoryUserDefaults& store);

// Runs the application's launch (an application delegate must exist); false, with a message, when
// it fails.
bool launchGame();

}  // namespace bench
