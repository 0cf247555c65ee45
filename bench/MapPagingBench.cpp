// Level map paging benchmark: the game's level map on the headless 640x960 surface, paged by
// swipes through the GL view's touch entry, one page at a time to the last page and back. Every
// frame is timed from the start of the director's frame to the end of its GPU work (glFinish), on
// the virtual clock (1/60 s a frame), so the page animation is the same in every run. The frames
// of the map at rest, drawn in the same run before the paging, are its peer.
#include "CCApplication.h"
#include "CCArray.h"
#include "CCDirector.h"
#include "CCEGLViewProtocol.h"
#include "CCPoolManager.h"
#include "CCScene.h"
#include "GameData.h"
#include "GameLog.h"
#include "HostClock.h"
#include "HostFiles.h"
#include "HostGLSurface.h"
#include "LinuxGLView.h"
#include "MemoryUserDefaults.h"
#include "PlatformSimpleAudioEngine.h"
#include "PluginManager.h"
#include "app/AppDelegate.h"
#include "detail/CommandLine.h"
#include "detail/GameBenchSupport.h"
#include "detail/QuietTerminal.h"
#include "detail/TerminalLines.h"
#include "screens/LevelLayer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

using Clock = std::chrono::steady_clock;

const char kUsage[] =
    "usage: map_paging_bench [--bundle DIR] [--rest N] [--sweeps N] [--pages N]\n"
    "The level map's frames (headless, to the end of their GPU work) while swipes\n"
    "turn its pages one by one to the last and back, beside the map at rest.\n"
    "  --bundle DIR   the game's bundle (default: this build's)\n"
    "  --rest N       frames of the map at rest (default 120)\n"
    "  --sweeps N     sweeps to the last page and back (default 2)\n"
    "  --pages N      page turns each way in a sweep, 1 to 10 (default 10)\n"
    "  -h, --help     print this help and exit\n"
    "Figures are worth reading from a Release build without the sanitizers\n"
    "(bench/README.md). Exit status: 0 done, 1 the run failed, 2 bad arguments.\n";

host::VirtualClock g_clock;
constexpr double kFramePeriod = 1.0 / 60.0;

// One frame on the virtual clock, timed to the end of its GPU work, in ms.
double frame() {
    g_clock.advanceSeconds(kFramePeriod);
    const Clock::time_point start = Clock::now();
    CCDirector::sharedDirector()->mainLoop();
    glFinish();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
    double median = 0, p95 = 0, max = 0;
};

Figures figures(std::vector<double> values) {
    Figures f;
    if (values.empty()) return f;
    std::sort(values.begin(), values.end());
    f.median = values[values.size() / 2];
    f.p95 = values[std::min(values.size() - 1, values.size() * 95 / 100)];
    f.max = values.back();
    return f;
}

// A swipe of 120 points across the middle of the map over 12 frames, then 40 frames for the page
// to settle; every frame's time goes into `times`.
void swipe(float direction, std::vector<double>& times) {
    const float from = direction < 0 ? 220.f : 100.f;
    bench::touchAtDesignPoint(host::HostEvent::Type::TouchBegan, from, 240.f);
    times.push_back(frame());
    for (int i = 1; i <= 12; ++i) {
        bench::touchAtDesignPoint(host::HostEvent::Type::TouchMoved, from + direction * 10.f * static_cast<float>(i),
                                  240.f);
        times.push_back(frame());
    }
    bench::touchAtDesignPoint(host::HostEvent::Type::TouchEnded, from + direction * 120.f, 240.f);
    for (int i = 0; i < 40; ++i) times.push_back(frame());
}

}  // namespace

int main(int argc, char** argv) {
    std::string bundle = MAP_PAGING_BENCH_BUNDLE;
    int restFrames = 120;
    int sweeps = 2;
    int pages = 10;  // page turns each way in a sweep: the map has 11 pages
    bench::CommandLine line("map_paging_bench", kUsage, argc, argv);
    while (line.next()) {
        const char* value = nullptr;
        if (line.option("--bundle", value)) {
            bundle = value;
        } else if (line.option("--rest", value)) {
            restFrames = std::max(1, std::atoi(value));
        } else if (line.option("--sweeps", value)) {
            sweeps = std::max(1, std::atoi(value));
        } else if (line.option("--pages", value)) {
            pages = std::clamp(std::atoi(value), 1, 10);
        } else {
            line.refuse();
        }
    }
    if (line.ends()) return line.status();
    bench::chooseSilentSound();
    bench::QuietTerminal terminal;
    host::setBundleDirectory(bundle);
    host::setClock(&g_clock);
    bench::QuietLog quiet;
    setGameLog(&quiet);
    MemoryUserDefaults store;  // a new player; the map opens on its first page
    store.setBoolForKey("music", false);
    store.setBoolForKey("sound", false);
    GameData::sharedGameData()->setStore(&store);

    if (!bench::openHeadlessView()) return 1;
    AppDelegate app;
    if (!bench::launchGame()) return 1;
    CCDirector* director = CCDirector::sharedDirector();
    frame();
    director->replaceScene(LevelLayer::scene());
    for (int i = 0; i < 30; ++i) frame();  // the map is on the screen, its textures loaded

    std::vector<double> rest;
    for (int i = 0; i < restFrames; ++i) rest.push_back(frame());

    // Page by page towards the last page and back, `sweeps` times.
    LevelLayer* map = nullptr;
    if (CCScene* scene = director->getRunningScene()) {
        CCArray* children = scene->getChildren();
        for (unsigned i = 0; children && i < children->count() && !map; ++i) {
            map = dynamic_cast<LevelLayer*>(static_cast<CCNode*>(children->objectAtIndex(i)));
        }
    }
    if (map == nullptr) {
        std::fprintf(stderr, "the level map is not on the screen\n");
        return 1;
    }
    std::vector<double> paging;
    int turns = 0;
    for (int s = 0; s < sweeps; ++s) {
        for (int direction : {-1, 1}) {
            for (int page = 0; page < pages; ++page) {
                const int before = map->getCurPage();
                swipe(static_cast<float>(direction), paging);
                if (map->getCurPage() != before) ++turns;
            }
        }
    }
    if (turns == 0) {
        std::fprintf(stderr, "no swipe turned a page\n");
        return 1;
    }
    const Figures r = figures(rest);
    const Figures p = figures(paging);
    // What was measured, then its figures on a line of their own: within 80 columns.
    bench::printWrapped(terminal.out(), 2, "level map at rest: %zu frames,", rest.size());
    bench::printWrapped(terminal.out(), 4, "  median %.3f ms, p95 %.3f ms, max %.3f ms", r.median, r.p95, r.max);
    bench::printWrapped(terminal.out(), 2, "level map paging: %zu frames over %d page turns,", paging.size(), turns);
    bench::printWrapped(terminal.out(), 4, "  median %.3f ms, p95 %.3f ms, max %.3f ms", p.median, p.p95, p.max);
    std::fflush(terminal.out());

    bench::shutDownGame();
    host::setClock(nullptr);
    return 0;
}
