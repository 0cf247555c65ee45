// Window frame benchmark: the game in a real 640x960 window (the display's X server, a virtual one
// under xvfb-run), drawn as fast as it can: no pacing, the game's clock virtual (1/60 s a frame), so
// every run draws the same frames. One play through three phases, all measured:
//   - opening: the board screen read and shown, until its candies have fallen in and it rests;
//   - cascade: two swipes, the first making specials and the second setting them off (line and
//     cross clears, a long cascade full of particles), the second being the level's last move with
//     its targets met;
//   - win: the finish banner, then the win dialog read from its scene file and opened, two seconds
//     of it.
// For each frame: the whole frame's wall time (events, update, visit, the GPU work, the swap and
// presenting), the GPU work left at the swap (finished before it) and the swap's own time
// (presenting). A first round warms the caches and is not counted. Figures:
// frames a second (frames over the summed frame times), the median and the worst frame, against
// 60 frames a second with no frame over 16.7 ms. The rasteriser's threads are the caller's
// (LP_NUM_THREADS); `--egl` makes the window's context through EGL instead of GLX, for comparison.
// Run it under xvfb-run -a -s "-screen 0 800x1100x24" where there is no display.
// --no-draw-shortcuts: sprites drawn without their shortcuts (CCSprite::setDrawShortcuts), for comparison.
// --no-backdrop-cache: the board's still bottom drawn every frame (CachedBackdrop::setCaching), for comparison.
// --check-pixels: at the board's rest, mid-cascade and in the win dialog, the window's pixels with the
//   board's still bottom copied from its texture (and in the frame that fills it) against the same
//   frame drawn without the copy; exits 1 when any pixel differs. The checks' extra frames are not
//   swapped, but they do disturb the timing around them.
// --quick: one round, no warm-up (to see that the play still runs; its figures mean nothing).
#include "BoardModel.h"
#include "CCArray.h"
#include "CCDirector.h"
#include "CCGL.h"
#include "CCMatrixStack.h"
#include "CCScene.h"
#include "CCSprite.h"
#include "GameData.h"
#include "HostClock.h"
#include "HostFiles.h"
#include "HostGLSurface.h"
#include "HostRandom.h"
#include "LinuxGLView.h"
#include "MemoryUserDefaults.h"
#include "app/AppDelegate.h"
#include "detail/CommandLine.h"
#include "detail/GameBenchSupport.h"
#include "detail/QuietTerminal.h"
#include "detail/TerminalLines.h"
#include "dialogs/GameWinLayer.h"
#include "screens/CachedBackdrop.h"
#include "screens/GameScene.h"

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

// The board benchmark's play (bench/README.md): level 19, seed 4; cells as column,row from the
// bottom left.
constexpr int kLevel = 19;
constexpr unsigned kSeed = 4;
struct Swipe {
    int x1, y1, x2, y2;
};
constexpr Swipe kSwipes[] = {{4, 2, 4, 3}, {3, 0, 4, 0}};

constexpr double kFramePeriod = 1.0 / 60.0;
constexpr double kFrameTargetMs = 1000.0 / 60.0;
constexpr int kDialogFrames = 120;  // two seconds of the win dialog

host::VirtualClock g_clock;
// Where the figures go: the terminal's standard output (bench::QuietTerminal).
std::FILE* g_out = stdout;
bench::MarkedSurface* g_surface = nullptr;  // weak: owned by the GL view, which lives for the process

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Frame {
    double wholeMs = 0;    // events, update, visit, the GPU work, the swap and presenting
    double gpuMs = 0;      // the rest of the frame's GPU work, finished before the swap
    double presentMs = 0;  // the swap alone
    // What the board's still bottom did (CachedBackdrop::Visit): 'c' copied from its texture,
    // 'f' drawn into it, 'd' drawn as usual, '-' no board.
    char backdrop = '-';
};

char backdropVisit() {
    GameScene* board = bench::runningBoard();
    CCArray* children = board ? board->getChildren() : nullptr;
    for (unsigned i = 0; children && i < children->count(); ++i) {
        if (auto* backdrop = dynamic_cast<CachedBackdrop*>(static_cast<CCNode*>(children->objectAtIndex(i)))) {
            switch (backdrop->lastVisit()) {
                case CachedBackdrop::Visit::Copied: return 'c';
                case CachedBackdrop::Visit::Filled: return 'f';
                case CachedBackdrop::Visit::Drawn: return 'd';
            }
        }
    }
    return '-';
}

enum Phase { kOpening, kCascade, kWin, kPhases };
const char* const kPhaseNames[kPhases] = {"opening", "cascade", "win"};

Frame frame() {
    g_clock.advanceSeconds(kFramePeriod);
    const Clock::time_point start = Clock::now();
    LinuxGLView::sharedEGLView()->pollEvents();
    CCDirector::sharedDirector()->mainLoop();
    const Clock::time_point end = Clock::now();
    return Frame{msBetween(start, end), msBetween(g_surface->swapAt, g_surface->finishedAt),
                 msBetween(g_surface->finishedAt, g_surface->swapEndAt), backdropVisit()};
}

bool g_checkPixels = false;
int g_pixelMismatches = 0;

// The running scene drawn as the director's frame draws it, not swapped, and the window read back.
std::vector<unsigned char> drawUnswapped() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    matrixPush();
    CCDirector::sharedDirector()->getRunningScene()->visit();
    matrixPop();
    const int width = g_surface->width();
    const int height = g_surface->height();
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

int differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int count = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
        count += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2] || a[i + 3] != b[i + 3];
    }
    return count;
}

// The same frame drawn without the still bottom's copy, then with it: the frame that fills its
// texture and the copy after it must give the very same window pixels.
void checkPixels(const char* when) {
    if (!g_checkPixels) return;
    CachedBackdrop::setCaching(false);
    const std::vector<unsigned char> drawn = drawUnswapped();
    CachedBackdrop::setCaching(true);
    drawUnswapped();
    const std::vector<unsigned char> filled = drawUnswapped();
    const char filledVisit = backdropVisit();
    const std::vector<unsigned char> copied = drawUnswapped();
    const char copiedVisit = backdropVisit();
    const int a = differingPixels(filled, drawn);
    const int b = differingPixels(copied, drawn);
    bench::printWrapped(g_out, 2,
                        "pixels %s: the frame that filled the texture (%c) differs in %d, the copy (%c) in %d of %zu",
                        when, filledVisit, a, copiedVisit, b, drawn.size() / 4);
    if (a != 0 || b != 0 || filledVisit != 'f' || copiedVisit != 'c') ++g_pixelMismatches;
}

bool winDialogShown(GameScene* board) {
    CCArray* children = board->getChildren();
    for (unsigned i = 0; children && i < children->count(); ++i) {
        if (dynamic_cast<GameWinLayer*>(static_cast<CCNode*>(children->objectAtIndex(i)))) return true;
    }
    return false;
}

// Plays the level from its opening to two seconds of its win dialog; false (with a message) when
// the play does not go as planned.
bool playRound(std::vector<Frame> (&phases)[kPhases]) {
    host::SeededRandom random(kSeed);
    host::setRandom(&random);
    GameData::sharedGameData()->setLevel(kLevel);
    CCDirector::sharedDirector()->replaceScene(GameScene::scene());
    phases[kOpening].push_back(frame());
    GameScene* board = bench::runningBoard();
    BoardModel* model = board ? board->model() : nullptr;
    if (model == nullptr) {
        std::fprintf(stderr, "level %d did not open\n", kLevel);
        host::setRandom(nullptr);
        return false;
    }
    for (int i = 0; i < 600 && !(model->hasShowIn && model->isSettled()); ++i) phases[kOpening].push_back(frame());
    checkPixels("at the board's rest");

    for (size_t m = 0; m < std::size(kSwipes); ++m) {
        const Swipe& s = kSwipes[m];
        if (m + 1 == std::size(kSwipes)) {
            // The last swipe is the level's last move, with its targets met: the level is won.
            model->leftStep = 1;
            for (SlotItem& slot : model->slots) slot.collected = std::max(slot.collected, slot.required);
        }
        bench::swipeOnBoard(board, s.x1, s.y1, s.x2, s.y2, [&phases] { phases[kCascade].push_back(frame()); });
        if (m + 1 == std::size(kSwipes)) {
            for (int i = 0; i < 30; ++i) phases[kCascade].push_back(frame());
            checkPixels("mid-cascade");
        }
        if (!model->isFinish) {
            std::fprintf(stderr, "the swipe %d,%d -> %d,%d did not swap\n", s.x1, s.y1, s.x2, s.y2);
            host::setRandom(nullptr);
            return false;
        }
        // Until the move has ended, or (the last one) the level is judged.
        for (int i = 0; i < 1200 && !model->isSettled() && !model->poping; ++i) phases[kCascade].push_back(frame());
    }
    int dialogFrames = 0;
    for (int i = 0; i < 1200 && dialogFrames < kDialogFrames; ++i) {
        phases[kWin].push_back(frame());
        if (dialogFrames > 0 || winDialogShown(board)) ++dialogFrames;
        if (dialogFrames == kDialogFrames / 2) checkPixels("in the win dialog");
    }
    host::setRandom(nullptr);
    if (dialogFrames < kDialogFrames) {
        std::fprintf(stderr, "the win dialog did not open\n");
        return false;
    }
    return true;
}

struct Summary {
    size_t frames = 0;
    double fps = 0, medianMs = 0, p95Ms = 0, worstMs = 0, gpuMedianMs = 0, presentMedianMs = 0, presentWorstMs = 0;
    size_t overTarget = 0;
    size_t copied = 0, filled = 0, drawn = 0;  // the board's still bottom, frames of each kind
};

Summary summarise(const std::vector<Frame>& frames) {
    Summary s;
    std::vector<double> whole, gpu, present;
    double total = 0;
    for (const Frame& f : frames) {
        whole.push_back(f.wholeMs);
        gpu.push_back(f.gpuMs);
        present.push_back(f.presentMs);
        total += f.wholeMs;
        s.worstMs = std::max(s.worstMs, f.wholeMs);
        s.presentWorstMs = std::max(s.presentWorstMs, f.presentMs);
        if (f.wholeMs > kFrameTargetMs) ++s.overTarget;
        s.copied += f.backdrop == 'c';
        s.filled += f.backdrop == 'f';
        s.drawn += f.backdrop == 'd';
    }
    s.frames = frames.size();
    s.fps = total > 0 ? 1000.0 * static_cast<double>(frames.size()) / total : 0;
    s.medianMs = bench::quantile(whole, 0.5);
    s.p95Ms = bench::quantile(whole, 0.95);
    s.gpuMedianMs = bench::quantile(gpu, 0.5);
    s.presentMedianMs = bench::quantile(present, 0.5);
    return s;
}

// A phase's figures, a block of lines within 80 columns whose figures line up from one block to
// the next.
void printSummary(const char* label, const Summary& s) {
    bench::printWrapped(g_out, 2, "%s: %zu frames, %.1f fps", label, s.frames, s.fps);
    bench::printWrapped(g_out, 4, "  frame median %6.2f p95 %6.2f worst %7.2f ms, over %.1f ms: %zu", s.medianMs,
                        s.p95Ms, s.worstMs, kFrameTargetMs, s.overTarget);
    bench::printWrapped(g_out, 4, "  GPU median %6.2f ms, present median %5.2f worst %6.2f ms", s.gpuMedianMs,
                        s.presentMedianMs, s.presentWorstMs);
    bench::printWrapped(g_out, 4, "  bottom copied %zu, filled %zu, drawn %zu", s.copied, s.filled, s.drawn);
}

const char kUsage[] =
    "usage: window_frame_bench [options]\n"
    "The game in a real 640x960 window, drawn unpaced on a virtual clock: a level's\n"
    "opening, a cascade of specials and two seconds of the win dialog. Frames a\n"
    "second and the worst frame, against 60 a second with none over 16.7 ms.\n"
    "It needs a display: run it under xvfb-run -a -s \"-screen 0 800x1100x24\".\n"
    "  --bundle DIR          the game's bundle (default: this build's)\n"
    "  --rounds N            rounds measured after a warm-up (default 2)\n"
    "  --egl                 the window's context through EGL instead of GLX\n"
    "  --no-draw-shortcuts   sprites drawn without their shortcuts\n"
    "  --no-backdrop-cache   the board's still bottom drawn every frame\n"
    "  --check-pixels        the copied still bottom against the drawn one, pixel\n"
    "                        for pixel (exit 1 when any differs)\n"
    "  --quick               one round, no warm-up: the figures mean nothing\n"
    "  --verbose             a line for every frame\n"
    "  -h, --help            print this help and exit\n"
    "The rasteriser's threads are LP_NUM_THREADS's. Figures are worth reading from\n"
    "a Release build without the sanitizers (bench/README.md). Exit status: 0 done,\n"
    "1 the run failed, 2 bad arguments or no display.\n";

}  // namespace

int main(int argc, char** argv) {
    std::string bundle = WINDOW_FRAME_BENCH_BUNDLE;
    int rounds = 2;
    bool quick = false;
    bool verbose = false;
    bench::CommandLine line("window_frame_bench", kUsage, argc, argv);
    while (line.next()) {
        const char* value = nullptr;
        if (line.option("--bundle", value)) {
            bundle = value;
        } else if (line.option("--rounds", value)) {
            rounds = std::max(1, std::atoi(value));
        } else if (line.flag("--egl")) {
            // The environment's choice wins over the surface's own hint.
            setenv("SDL_OPENGL_ES_DRIVER", "1", 1);
        } else if (line.flag("--no-draw-shortcuts")) {
            CCSprite::setDrawShortcuts(false);
        } else if (line.flag("--no-backdrop-cache")) {
            CachedBackdrop::setCaching(false);
        } else if (line.flag("--check-pixels")) {
            g_checkPixels = true;
        } else if (line.flag("--quick")) {
            quick = true;
        } else if (line.flag("--verbose")) {
            verbose = true;
        } else {
            line.refuse();
        }
    }
    if (line.ends()) return line.status();
    if (host::HostGLSurface::headlessRequested()) {
        std::fprintf(stderr, "window_frame_bench needs a display (run it under xvfb-run) and ENGINE_HEADLESS unset\n");
        return 2;
    }
    bench::QuietTerminal terminal;
    g_out = terminal.out();
    host::setBundleDirectory(bundle);
    host::setClock(&g_clock);
    bench::QuietLog log;
    setGameLog(&log);
    MemoryUserDefaults store;
    bench::preparePlayerPastGuides(store);

    host::SurfaceOptions options;
    options.width = 640;
    options.height = 960;
    options.title = "window_frame_bench";
    std::unique_ptr<host::HostGLSurface> window = host::HostGLSurface::createWindow(options);
    if (!window) {
        std::fprintf(stderr, "no window could be made\n");
        return 1;
    }
    auto marked = std::make_unique<bench::MarkedSurface>(std::move(window));
    g_surface = marked.get();
    // The frame's drawing is finished before the swap, so the swap times presenting alone (the
    // driver would finish it in the swap anyway).
    g_surface->finishFirst = true;
    // Kept for the life of the process: closing the display unloads the GL driver.
    static LinuxGLView* view = new LinuxGLView(std::move(marked));
    AppDelegate app;
    if (!bench::launchGame()) return 1;
    frame();
    GameData::sharedGameData()->loadStageItems("share/stage.xml");

    const char* threads = std::getenv("LP_NUM_THREADS");
    bench::printWrapped(
        g_out, 2,
        "window frame: %dx%d window, context through %s, LP_NUM_THREADS=%s; level %d seed %u, two swipes "
        "(the last one wins the level), the win dialog",
        view->getWidth(), view->getHeight(), g_surface->contextPath(), threads ? threads : "(unset)", kLevel, kSeed);
    int status = 0;
    std::vector<Frame> all[kPhases];
    const int warmup = quick ? 0 : 1;
    if (quick) rounds = 1;
    for (int r = 1 - warmup; r <= rounds; ++r) {
        std::vector<Frame> phases[kPhases];
        if (!playRound(phases)) {
            status = 1;
            break;
        }
        for (int p = 0; p < kPhases; ++p) {
            char label[48];
            std::snprintf(label, sizeof label, "%s %s", r == 0 ? "warm-up" : ("round " + std::to_string(r)).c_str(),
                          kPhaseNames[p]);
            printSummary(label, summarise(phases[p]));
            if (verbose) {
                for (size_t i = 0; i < phases[p].size(); ++i) {
                    bench::printWrapped(g_out, 4, "  frame %4zu  whole %7.2f  GPU %7.2f  present %6.2f  backdrop %c", i,
                                        phases[p][i].wholeMs, phases[p][i].gpuMs, phases[p][i].presentMs,
                                        phases[p][i].backdrop);
                }
            }
            if (r > 0) all[p].insert(all[p].end(), phases[p].begin(), phases[p].end());
        }
    }
    if (status == 0) {
        std::vector<Frame> every;
        for (int p = 0; p < kPhases; ++p) {
            printSummary(kPhaseNames[p], summarise(all[p]));
            every.insert(every.end(), all[p].begin(), all[p].end());
        }
        const Summary s = summarise(every);
        printSummary("all", s);
        const bool met = s.fps >= 60.0 && s.worstMs <= kFrameTargetMs;
        // The verdict in lines of their own, the figures of a kind on each.
        bench::printWrapped(g_out, 2, "window frames: %s, LP_NUM_THREADS=%s: %.1f fps,", g_surface->contextPath(),
                            threads ? threads : "(unset)", s.fps);
        bench::printWrapped(g_out, 4, "  frame median %.2f ms, p95 %.2f ms, worst %.2f ms,", s.medianMs, s.p95Ms,
                            s.worstMs);
        bench::printWrapped(g_out, 4, "  %zu of %zu over %.1f ms; GPU median %.2f ms;", s.overTarget, s.frames,
                            kFrameTargetMs, s.gpuMedianMs);
        bench::printWrapped(g_out, 4, "  present median %.2f ms, worst %.2f ms", s.presentMedianMs, s.presentWorstMs);
        bench::printWrapped(g_out, 4, "  (target 60 fps, no frame over %.1f ms: %s); %d rounds", kFrameTargetMs,
                            met ? "met" : "NOT met", rounds);
        if (quick) bench::printWrapped(g_out, 4, "  (quick: the figures mean nothing)");
    }
    if (g_pixelMismatches > 0) {
        std::fprintf(g_out, "pixels: %d checks found the copied bottom unlike the drawn one\n", g_pixelMismatches);
        status = 1;
    }
    std::fflush(g_out);
    bench::shutDownGame();
    host::setClock(nullptr);
    return status;
}
