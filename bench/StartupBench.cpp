// Start-up benchmark: the game's cold start up to the first drawn frame of the title screen (a
// headless GL surface, the view, the game's launch, one frame finished on the GPU), then building
// the level map (its scene file, 121 level buttons with their labels and stars) first with the
// stage table and sheets still to load and then warm, each run a number of times. Reports the wall
// times, the process's CPU time (all its threads: on a loaded machine the wall time also holds the
// waits for a core) and its peak resident memory after each phase.
#include "CCApplication.h"
#include "CCArray.h"
#include "CCDirector.h"
#include "CCPoolManager.h"
#include "CCScene.h"
#include "GameData.h"
#include "GameLog.h"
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
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

using Clock = std::chrono::steady_clock;

const char kUsage[] =
    "usage: startup_bench [--bundle DIR] [--runs N] [--music-off]\n"
    "The game's cold start to the first drawn frame of its title screen (headless),\n"
    "then the level map built cold and warm: the wall and CPU times, page faults\n"
    "and peak memory of each phase.\n"
    "  --bundle DIR   the game's bundle (default: this build's)\n"
    "  --runs N       warm builds of the level map (default 20)\n"
    "  --music-off    no title music decoded at launch\n"
    "  -h, --help     print this help and exit\n"
    "Figures are worth reading from a Release build without the sanitizers\n"
    "(bench/README.md). Exit status: 0 done, 1 the run failed, 2 bad arguments.\n";

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Pages the process has touched for the first time so far (minor faults). Unlike the times, the
// count hardly depends on the machine's load, and on a virtual machine each fault is costly.
long pageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// CPU time of the whole process so far (every thread, the GL driver's too), in milliseconds.
double cpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Peak resident set of the process so far, in MiB (VmHWM).
double peakMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const Clock::time_point processStart = Clock::now();
    std::string bundle = STARTUP_BENCH_BUNDLE;
    int runs = 20;
    bool music = true;
    bench::CommandLine line("startup_bench", kUsage, argc, argv);
    while (line.next()) {
        const char* value = nullptr;
        if (line.option("--bundle", value)) {
            bundle = value;
        } else if (line.flag("--music-off")) {
            music = false;
        } else if (line.option("--runs", value)) {
            runs = std::max(1, std::atoi(value));
        } else {
            line.refuse();
        }
    }
    if (line.ends()) return line.status();
    bench::chooseSilentSound();
    bench::QuietTerminal terminal;
    std::FILE* out = terminal.out();
    host::setBundleDirectory(bundle);
    bench::QuietLog quiet;
    setGameLog(&quiet);
    MemoryUserDefaults store;  // a fresh player: level 1 open, nothing won
    // The title music is decoded at launch; without it the launch shows what the screen costs.
    if (!music) store.setBoolForKey("music", false);
    GameData::sharedGameData()->setStore(&store);

    // Cold start: everything the program does before its first frame is on the screen.
    std::unique_ptr<host::HostGLSurface> surface = host::HostGLSurface::createHeadless(640, 960);
    if (!surface) {
        std::fprintf(stderr, "no headless GL surface could be made\n");
        return 1;
    }
    const double surfaceMs = millisecondsSince(processStart);
    const double surfaceCpu = cpuMilliseconds();
    const long surfaceFaults = pageFaults();
    static LinuxGLView* view = new LinuxGLView(std::move(surface));
    (void)view;
    AppDelegate app;
    if (!CCApplication::sharedApplication()->applicationDidFinishLaunching()) {
        std::fprintf(stderr, "the launch failed\n");
        return 1;
    }
    const double launchedMs = millisecondsSince(processStart);
    const double launchedCpu = cpuMilliseconds();
    const long launchedFaults = pageFaults();
    CCDirector* director = CCDirector::sharedDirector();
    director->mainLoop();
    glFinish();
    const double coldStartMs = millisecondsSince(processStart);
    const double coldCpu = cpuMilliseconds();
    const long coldFaults = pageFaults();
    const double coldPeak = peakMiB();

    // The level map, first cold (stage table, level sheet, character map and star pictures to load)
    // and then warm, each build drained like the end of a frame.
    Clock::time_point start = Clock::now();
    const double mapCpuStart = cpuMilliseconds();
    LevelLayer* map = LevelLayer::createFromCcbi();
    const double firstMapMs = millisecondsSince(start);
    const double firstMapCpu = cpuMilliseconds() - mapCpuStart;
    const long firstMapFaults = pageFaults() - coldFaults;
    if (!map || map->getLsTouches()->count() != 121) {
        std::fprintf(stderr, "the level map was not built\n");
        return 1;
    }
    // A map that is never shown still has its light's action running: stop it so the map can go.
    map->cleanup();
    CCPoolManager::sharedPoolManager()->pop();
    std::vector<double> warm;
    for (int i = 0; i < runs; ++i) {
        start = Clock::now();
        LevelLayer* again = LevelLayer::createFromCcbi();
        warm.push_back(millisecondsSince(start));
        if (!again) return 1;
        again->cleanup();
        CCPoolManager::sharedPoolManager()->pop();
    }
    const double mapPeak = peakMiB();

    // Each sentence in lines within 80 columns: the figures of a loaded machine are wider.
    bench::printWrapped(out, 2,
                        "cold start to the first drawn frame of the title screen: %.1f ms, CPU %.1f ms, %ld page "
                        "faults (peak RSS %.1f MiB)",
                        coldStartMs, coldCpu, coldFaults, coldPeak);
    bench::printWrapped(out, 4,
                        "  of which: GL surface %.1f ms (CPU %.1f, %ld faults), launch and title screen read %.1f ms "
                        "(CPU %.1f, %ld faults), first frame %.1f ms (CPU %.1f, %ld faults)",
                        surfaceMs, surfaceCpu, surfaceFaults, launchedMs - surfaceMs, launchedCpu - surfaceCpu,
                        launchedFaults - surfaceFaults, coldStartMs - launchedMs, coldCpu - launchedCpu,
                        coldFaults - launchedFaults);
    bench::printWrapped(out, 2,
                        "level map, first build: %.2f ms (CPU %.2f ms, %ld faults); warm builds: median %.2f ms, max "
                        "%.2f ms over %d (peak RSS %.1f MiB)",
                        firstMapMs, firstMapCpu, firstMapFaults, median(warm),
                        *std::max_element(warm.begin(), warm.end()), runs, mapPeak);
    std::fflush(out);

    bench::shutDownGame();
    return 0;
}
