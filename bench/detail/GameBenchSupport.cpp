/*
 * Gives the game's benchmarks their shared steps. They make a headless platform view, fill a
 * caller-owned store with a player past the guides and send sounds to silent drivers, then launch
 * the game and drive it with touches sent through the platform view. swipeOnBoard turns board
 * cells into design points, and touchAtDesignPoint turns those into window pixels. MarkedSurface
 * stamps each swap so a frame can be split into its parts, and quantile summarises the timings.
 * shutDownGame stops the director and the process-wide services, and unhooks the log and the
 * store.
 */
#include "GameBenchSupport.h"

#include "BoardModel.h"
#include "CCApplication.h"
#include "CCArray.h"
#include "CCDirector.h"
#include "CCEGLViewProtocol.h"
#include "CCPoolManager.h"
#include "CCScene.h"
#include "GameData.h"
#include "LinuxGLView.h"
#include "MemoryUserDefaults.h"
#include "PlatformSimpleAudioEngine.h"
#include "PluginManager.h"
#include "screens/GameScene.h"

#include <GLES2/gl2.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace engine;

namespace bench {

// Only the calling thread's CPU time is counted; for example, 2 s and 500000 ns give 2000.5 ms.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The CPU time and swapAt are taken before glFinish; without finishFirst, finishedAt falls right
// after swapAt.
void MarkedSurface::swapBuffers() {
    swapCpuMs = threadCpuMs();
    swapAt = Clock::now();
    if (finishFirst) glFinish();
    finishedAt = Clock::now();
    inner_->swapBuffers();
    swapEndAt = Clock::now();
}

// Only the running scene's direct children are searched, and the first one that casts to GameScene
// is returned.
GameScene* runningBoard() {
    CCScene* scene = CCDirector::sharedDirector()->getRunningScene();
    CCArray* children = scene ? scene->getChildren() : nullptr;
    for (unsigned i = 0; children && i < children->count(); ++i) {
        if (auto* board = dynamic_cast<GameScene*>(static_cast<CCNode*>(children->objectAtIndex(i)))) return board;
    }
    return nullptr;
}

// The press lands on the centre of cell (x1, y1): column 2 is 2.5 cell widths right of the board
// origin, in design points scaled by the board.
void swipeOnBoard(GameScene* board, int x1, int y1, int x2, int y2, const std::function<void()>& frame) {
    const float scale = board->boardScale();
    const CCPoint origin = board->boardOrigin();
    const float x = origin.x + (static_cast<float>(x1) + 0.5f) * BoardModel::kCellSize * scale;
    const float y = origin.y + (static_cast<float>(y1) + 0.5f) * BoardModel::kCellSize * scale;
    // Well past the board's 40-point swipe distance.
    const float dx = static_cast<float>(x2 - x1) * 60.0f;
    const float dy = static_cast<float>(y2 - y1) * 60.0f;
    // The press and the drag are each followed by a frame; after the release the caller runs the
    // next frame.
    touchAtDesignPoint(host::HostEvent::Type::TouchBegan, x, y);
    frame();
    touchAtDesignPoint(host::HostEvent::Type::TouchMoved, x + dx, y + dy);
    frame();
    touchAtDesignPoint(host::HostEvent::Type::TouchEnded, x + dx, y + dy);
}

// The vector is taken by value, so sorting leaves the caller's copy alone. The index is q times
// the count, rounded down and clamped: with 4 values, 0.5 picks index 2 and 1.0 is clamped to
// index 3.
double quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(q * static_cast<double>(values.size())))];
}

// The game log and the store are unhooked because both belong to the benchmark and may be gone
// once it returns.
void shutDownGame() {
    CCDirector* director = CCDirector::sharedDirector();
    director->end();
    director->mainLoop();
    CCPoolManager::purgePoolManager();
    plugin::PluginManager::end();
    audio::platform::SimpleAudioEngine::end();
    setGameLog(nullptr);
    GameData::sharedGameData()->setStore(nullptr);
}

// A design point is scaled and shifted by the viewport, then y is flipped against the view's
// height. With scale 2, origin 0 and height 960, design y 100 becomes 960 − 200 = 760.
void touchAtDesignPoint(host::HostEvent::Type type, float x, float y) {
    LinuxGLView* platformView = LinuxGLView::sharedEGLView();
    CCEGLViewProtocol* view = CCDirector::sharedDirector()->getOpenGLView();
    const CCRect& viewport = view->getViewPortRect();
    host::HostEvent event;
    event.type = type;
    event.x = x * view->getScaleX() + viewport.origin.x;
    event.y = static_cast<float>(platformView->getHeight()) - (y * view->getScaleY() + viewport.origin.y);
    platformView->handleEvent(event);
}

void chooseSilentSound() {
    // The last argument 0 keeps a value the user set.
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

// The store's address is kept by GameData, so the store must live for the whole run.
void preparePlayerPastGuides(MemoryUserDefaults& store) {
    chooseSilentSound();
    store.setBoolForKey("music", false);
    store.setBoolForKey("sound", true);
    store.setIntegerForKey("gl", 1000);
    GameData::sharedGameData()->setStore(&store);
}

bool openHeadlessView() {
    std::unique_ptr<host::HostGLSurface> surface = host::HostGLSurface::createHeadless(640, 960);
    if (!surface) {
        std::fprintf(stderr, "no headless GL surface could be made\n");
        return false;
    }
    // The static is initialised only on the first successful call, and the view is never deleted.
    static LinuxGLView* view = new LinuxGLView(std::move(surface));
    (void)view;
    return true;
}

bool launchGame() {
    if (!CCApplication::sharedApplication()->applicationDidFinishLaunching()) {
        std::fprintf(stderr, "the launch failed\n");
        return false;
    }
    return true;
}

}  // namespace bench
