// Busiest board frame benchmark: the game's board screen (GameScene, read from its scene file) on
// the headless 640x960 surface, driven through the director's frame loop on the virtual clock
// (1/60 s a frame). A level, a seed and a few swipes are chosen so that the last swipe sets off
// specials (line and cross clears) and a long cascade full of particles on a full board; every
// frame from that swipe until the move has ended and its last particle is gone is measured:
//   - the CPU time of the frame's update and visit (the scheduler, the actions, the particles, the
//     scene's traversal and the GL calls it issues, up to the swap), as thread CPU time, so that
//     waiting for a core on a busy machine is left out; the wall time of the same span beside it;
//   - the whole frame's wall time, GPU work included (headless the swap is a glFinish);
//   - the frame's draw calls and the bytes it gave GL: vertex buffers (atlases, particles),
//     vertex data drawn from client memory, and texture images.
// Each round opens the level afresh on the same seed, so every round plays the same frames; a
// first round warms the caches (textures, particle definitions) and is not counted.
// --no-backdrop-cache: the board's still bottom drawn every frame (CachedBackdrop::setCaching), for comparison.
#include "BoardMapLoader.h"
#include "BoardModel.h"
#include "CCApplication.h"
#include "CCArray.h"
#include "CCDirector.h"
#include "CCEGLViewProtocol.h"
#include "CCFileUtils.h"
#include "CCParticleSystem.h"
#include "CCScene.h"
#include "GameAnalyticsRecorder.h"
#include "GameData.h"
#include "GameLog.h"
#include "HostClock.h"
#include "HostFiles.h"
#include "HostGLSurface.h"
#include "HostRandom.h"
#include "LinuxGLView.h"
#include "MemoryUserDefaults.h"
#include "VirtualAnimator.h"
#include "app/AppDelegate.h"
#include "ccDrawCallCount.h"
#include "detail/CommandLine.h"
#include "detail/GameBenchSupport.h"
#include "detail/QuietTerminal.h"
#include "detail/TerminalLines.h"
#include "screens/CachedBackdrop.h"
#include "screens/GameScene.h"

#include <GLES2/gl2.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

// Heap blocks asked for by the measuring thread, counted for --verbose: outside the sanitizers the
// C library's allocation entry points are wrapped here (the sanitizers have their own).
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define BOARD_BENCH_NO_ALLOC_COUNT 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BOARD_BENCH_NO_ALLOC_COUNT 1
#endif

namespace {
thread_local unsigned long long t_allocations = 0;
}  // namespace

#ifndef BOARD_BENCH_NO_ALLOC_COUNT
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* malloc(size_t size) {
    ++t_allocations;
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    ++t_allocations;
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
    ++t_allocations;
    return __libc_realloc(block, size);
}
}
constexpr bool kAllocationsCounted = true;
#else
constexpr bool kAllocationsCounted = false;
#endif

namespace {

using Clock = std::chrono::steady_clock;

// The default play: found by `--search 1-30 --seeds 5` (see bench/README.md).
constexpr int kDefaultLevel = 19;
constexpr unsigned kDefaultSeed = 4;
const char* const kDefaultMoves = "4,2,4,3;3,0,4,0";

constexpr double kFramePeriod = 1.0 / 60.0;
constexpr double kCpuTargetMs = 2.0;
constexpr double kFrameTargetMs = 1000.0 / 60.0;

host::VirtualClock g_clock;

// Where the figures go: the terminal's standard output (bench::QuietTerminal).
std::FILE* g_out = stdout;

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

bench::MarkedSurface* g_surface = nullptr;  // weak: owned by the GL view, which lives for the process

struct Frame {
    double cpuMs = 0;    // update + visit, thread CPU
    double visitMs = 0;  // update + visit, wall
    double wholeMs = 0;  // the whole frame, to the end of its GPU work
    unsigned long draws = 0;
    unsigned long long bufferBytes = 0, clientBytes = 0, textureBytes = 0;
    int systems = 0, particles = 0;      // particle systems and live particles after the frame
    int started = 0;                     // particle systems first seen after this frame
    long faults = 0;                     // page faults of the measuring thread in the frame
    unsigned long long allocations = 0;  // heap blocks the measuring thread asked for in the frame
    unsigned long long bytes() const { return bufferBytes + clientBytes + textureBytes; }
};

long threadFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

Frame frame() {
    g_clock.advanceSeconds(kFramePeriod);
    const long faults = threadFaults();
    const unsigned long long allocations = t_allocations;
    const unsigned long draws = ccDrawCallCount;
    const unsigned long long buffer = detail::g_vertexBytesUploaded;
    const unsigned long long client = detail::g_clientVertexBytes;
    const unsigned long long texture = detail::g_textureBytesUploaded;
    const double cpu = bench::threadCpuMs();
    const Clock::time_point start = Clock::now();
    CCDirector::sharedDirector()->mainLoop();
    const Clock::time_point end = Clock::now();
    Frame f;
    f.cpuMs = g_surface->swapCpuMs - cpu;
    f.visitMs = msBetween(start, g_surface->swapAt);
    f.wholeMs = msBetween(start, end);
    f.draws = ccDrawCallCount - draws;
    f.bufferBytes = detail::g_vertexBytesUploaded - buffer;
    f.clientBytes = detail::g_clientVertexBytes - client;
    f.textureBytes = detail::g_textureBytesUploaded - texture;
    f.faults = threadFaults() - faults;
    f.allocations = t_allocations - allocations;
    return f;
}

bool parseMoves(const std::string& text, std::vector<BoardSwap>& out) {
    out.clear();
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(';', at);
        if (end == std::string::npos) end = text.size();
        BoardSwap s{};
        char tail = 0;
        const std::string one = text.substr(at, end - at);
        if (std::sscanf(one.c_str(), "%d,%d,%d,%d%c", &s.x1, &s.y1, &s.x2, &s.y2, &tail) != 4 ||
            !BoardModel::onBoard(s.x1, s.y1) || !BoardModel::onBoard(s.x2, s.y2) ||
            std::abs(s.x1 - s.x2) + std::abs(s.y1 - s.y2) != 1) {
            return false;
        }
        out.push_back(s);
        at = end + 1;
    }
    return true;
}

std::string movesText(const std::vector<BoardSwap>& moves) {
    std::string text;
    for (const BoardSwap& s : moves) {
        if (!text.empty()) text += ";";
        text +=
            std::to_string(s.x1) + "," + std::to_string(s.y1) + "," + std::to_string(s.x2) + "," + std::to_string(s.y2);
    }
    return text;
}

// Counts what a move sets off, for the search and to check the chosen play on the screen.
struct MoveEffects {
    int bursts = 0;    // candies removed, each with its particle burst
    int specials = 0;  // line clears, crosses and colour clears
    int deepest = 0;   // the highest combo number of a run
    int score() const { return bursts + 12 * specials + 4 * deepest; }
};

// The board's rules alone (no drawing) on the board seed the screen would draw from `seed`: what
// the search plays, thousands of times faster than the screen.
class ModelPlay final : public BoardListener {
public:
    ModelPlay(const StageItem& stage, const BoardMap& map, unsigned seed) : random(host::SeededRandom(seed).next()) {
        store.setIntegerForKey("gl", 1000);
        BoardServices services;
        services.animator = &animator;
        services.listener = this;
        services.gameData = &data;
        services.analytics = &analytics;
        services.random = &random;
        board = std::make_unique<BoardModel>(services);
        loaded = board->loadLevel(stage, map);
        if (!loaded) return;
        board->onEnter();
        loaded = animator.runUntilIdle(60.0f) && board->hasShowIn;
    }
    // Plays one swipe to its rest; false when no swap started or the board never rests.
    bool play(const BoardSwap& s) {
        effects = MoveEffects();
        board->touchBegan(s.x1, s.y1);
        const float dx = static_cast<float>(s.x2 - s.x1) * 60.0f;
        const float dy = static_cast<float>(s.y2 - s.y1) * 60.0f;
        board->touchMoved(BoardPoint{100 + dx, 100 + dy}, BoardPoint{100, 100});
        if (!board->isFinish) return false;
        return animator.runUntilIdle(60.0f) && board->isSettled();
    }

    void showEffect(BoardEffect effect, BoardPoint, int) override {
        if (effect == BoardEffect::Burst) ++effects.bursts;
        if (effect == BoardEffect::PopLine || effect == BoardEffect::Beams) ++effects.specials;
    }
    void playEffect(const std::string& file) override {
        int n = 0;
        if (file == "sounds/cs.wav") ++effects.specials;
        if (std::sscanf(file.c_str(), "sounds/pop%d.wav", &n) == 1) effects.deepest = std::max(effects.deepest, n);
    }

    MemoryUserDefaults store;
    GameData data{&store};
    GameAnalyticsRecorder analytics{nullptr, "bench"};
    host::SeededRandom random;
    VirtualAnimator animator;
    std::unique_ptr<BoardModel> board;
    MoveEffects effects;
    bool loaded = false;
};

bool readMap(int level, BoardMap& map) {
    char file[64];
    std::snprintf(file, sizeof file, "share/map/%d.tmx", level);
    unsigned long size = 0;
    unsigned char* bytes = CCFileUtils::sharedFileUtils()->getFileData(file, "rb", &size);
    std::string error;
    const bool ok = bytes && BoardMapLoader::fromText(std::string(reinterpret_cast<char*>(bytes), size), &map, &error);
    delete[] bytes;
    return ok;
}

// Every one- and two-swipe play of levels first..last on seeds 1..seeds, ranked by what the last
// swipe sets off; prints the best ten.
int search(int first, int last, int seeds) {
    struct Found {
        int level;
        unsigned seed;
        std::vector<BoardSwap> moves;
        MoveEffects effects;
    };
    std::vector<Found> found;
    GameData* data = GameData::sharedGameData();
    for (int level = first; level <= last; ++level) {
        const StageItem* stage = data->getStageItem(level);
        BoardMap map;
        if (stage == nullptr || !readMap(level, map)) {
            std::fprintf(stderr, "level %d: no stage row or map\n", level);
            continue;
        }
        for (unsigned seed = 1; seed <= static_cast<unsigned>(seeds); ++seed) {
            ModelPlay start(*stage, map, seed);
            if (!start.loaded) continue;
            for (const BoardSwap& a : start.board->possibleSwaps()) {
                ModelPlay one(*stage, map, seed);
                if (!one.play(a)) continue;
                found.push_back({level, seed, {a}, one.effects});
                if (one.board->leftStep < 1) continue;
                for (const BoardSwap& b : one.board->possibleSwaps()) {
                    ModelPlay two(*stage, map, seed);
                    if (!two.play(a) || !two.play(b)) continue;
                    found.push_back({level, seed, {a, b}, two.effects});
                }
            }
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& x, const Found& y) { return x.effects.score() > y.effects.score(); });
    std::fprintf(g_out, "%zu plays tried; the best by what their last swipe sets off:\n", found.size());
    for (size_t i = 0; i < found.size() && i < 10; ++i) {
        const Found& f = found[i];
        bench::printWrapped(g_out, 4, "  --level %d --seed %u --moves '%s': %d specials, %d candies removed, combo %d",
                            f.level, f.seed, movesText(f.moves).c_str(), f.effects.specials, f.effects.bursts,
                            f.effects.deepest);
    }
    return found.empty() ? 1 : 0;
}

// The shuffle tips the board has shown so far.
size_t shuffleTips(const VirtualAnimator& animator) {
    return static_cast<size_t>(std::count_if(animator.sequences.begin(), animator.sequences.end(),
                                             [](const auto& q) { return q.sequence == BoardSequence::ShuffleTip; }));
}

// Every opening and every first swipe of levels first..last on seeds 1..seeds (as the screen draws
// its board from the seed) after which the board is left without a move, so that it shows the tip
// and shuffles: the plays an end-to-end script of the shuffle can use.
int searchNoMove(int first, int last, int seeds) {
    int found = 0;
    size_t plays = 0;
    GameData* data = GameData::sharedGameData();
    for (int level = first; level <= last; ++level) {
        const StageItem* stage = data->getStageItem(level);
        BoardMap map;
        if (stage == nullptr || !readMap(level, map)) {
            std::fprintf(stderr, "level %d: no stage row or map\n", level);
            continue;
        }
        for (unsigned seed = 1; seed <= static_cast<unsigned>(seeds); ++seed) {
            ModelPlay start(*stage, map, seed);
            if (!start.loaded) continue;
            ++plays;
            if (shuffleTips(start.animator) > 0) {
                std::fprintf(g_out, "  --level %d --seed %u: the opening board has no move\n", level, seed);
                ++found;
                continue;
            }
            for (const BoardSwap& a : start.board->possibleSwaps()) {
                ModelPlay one(*stage, map, seed);
                ++plays;
                if (!one.play(a) || shuffleTips(one.animator) == 0) continue;
                bench::printWrapped(g_out, 4, "  --level %d --seed %u --moves '%s': no move left after it", level, seed,
                                    movesText({a}).c_str());
                ++found;
            }
        }
    }
    std::fprintf(g_out, "%zu plays tried; %d leave the board without a move\n", plays, found);
    return found > 0 ? 0 : 1;
}

// The log lines of the measured move that show its specials, counted (nothing is kept).
class CountingLog final : public GameLog {
public:
    void write(const std::string& line) override {
        if (line.compare(0, 3, "pop") == 0) ++specials;
    }
    int specials = 0;
};

// Counts the live systems and particles, and the systems not there after the frame before
// (`seen` holds those; a system's address may come again once it is gone, which counts it anew).
void countParticles(GameScene* board, Frame& f, std::vector<const CCParticleSystem*>& seen) {
    std::vector<const CCParticleSystem*> now;
    CCArray* children = board->getEffectLayer() ? board->getEffectLayer()->getChildren() : nullptr;
    for (unsigned i = 0; children && i < children->count(); ++i) {
        if (auto* system = dynamic_cast<CCParticleSystem*>(static_cast<CCNode*>(children->objectAtIndex(i)))) {
            ++f.systems;
            f.particles += static_cast<int>(system->getParticleCount());
            if (std::find(seen.begin(), seen.end(), system) == seen.end()) ++f.started;
            now.push_back(system);
        }
    }
    seen = std::move(now);
}

struct Round {
    std::vector<Frame> frames;
    int specials = 0;
    std::string finalBoard;  // the rules' board line after the last move
    bool ok = false;
};

// Opens the level on the seed, plays the moves before the last unmeasured, then measures every
// frame from the last swipe until the move has ended and no particle is left.
Round playRound(int level, unsigned seed, const std::vector<BoardSwap>& moves, CountingLog& log, double introStep) {
    Round round;
    host::SeededRandom random(seed);
    host::setRandom(&random);
    GameData::sharedGameData()->setLevel(level);
    CCDirector::sharedDirector()->replaceScene(GameScene::scene());
    frame();
    GameScene* board = bench::runningBoard();
    if (board == nullptr || board->model() == nullptr) {
        host::setRandom(nullptr);
        std::fprintf(stderr, "level %d did not open\n", level);
        return round;
    }
    BoardModel* model = board->model();
    for (int i = 0; i < 600 && !(model->hasShowIn && model->isSettled()); ++i) {
        g_clock.advanceSeconds(introStep - kFramePeriod);
        frame();
    }
    for (size_t m = 0; m < moves.size(); ++m) {
        const BoardSwap& s = moves[m];
        const bool measured = m + 1 == moves.size();
        log.specials = 0;
        std::vector<Frame> frames;
        bench::swipeOnBoard(board, s.x1, s.y1, s.x2, s.y2, [&frames] { frames.push_back(frame()); });
        if (!model->isFinish) {
            std::fprintf(stderr, "the swipe %s did not swap\n", movesText({s}).c_str());
            host::setRandom(nullptr);
            return round;
        }
        // Until the move has ended (the combo word included) and the last particle is gone.
        std::vector<const CCParticleSystem*> seen;
        for (int i = 0; i < 1200; ++i) {
            Frame f = frame();
            countParticles(board, f, seen);
            frames.push_back(f);
            if (model->isSettled() && f.systems == 0) break;
        }
        if (!model->isSettled()) {
            std::fprintf(stderr, "the board did not come to rest after %s\n", movesText({s}).c_str());
            host::setRandom(nullptr);
            return round;
        }
        if (measured) {
            round.frames = std::move(frames);
            round.specials = log.specials;
        }
    }
    host::setRandom(nullptr);
    round.finalBoard = model->boardText();
    round.ok = true;
    return round;
}

struct Summary {
    double cpuMedian = 0, cpuP95 = 0, cpuP99 = 0, cpuWorst = 0, visitMedian = 0, visitWorst = 0;
    size_t cpuOverTarget = 0;  // frames whose update + visit took the target or more
    double wholeMedian = 0, wholeP95 = 0, wholeWorst = 0;
    double drawsMedian = 0, bytesMedian = 0;
    unsigned long drawsMax = 0;
    unsigned long long bytesMax = 0, bufferMax = 0, clientMax = 0, textureMax = 0;
    int systemsMax = 0, particlesMax = 0;
    long faults = 0, faultsMax = 0;  // page faults of the measuring thread: all frames, most in one
};

Summary summarise(const std::vector<Frame>& frames) {
    Summary s;
    std::vector<double> cpu, visit, whole, draws, bytes;
    for (const Frame& f : frames) {
        cpu.push_back(f.cpuMs);
        visit.push_back(f.visitMs);
        whole.push_back(f.wholeMs);
        draws.push_back(static_cast<double>(f.draws));
        bytes.push_back(static_cast<double>(f.bytes()));
        s.cpuWorst = std::max(s.cpuWorst, f.cpuMs);
        if (f.cpuMs >= kCpuTargetMs) ++s.cpuOverTarget;
        s.visitWorst = std::max(s.visitWorst, f.visitMs);
        s.wholeWorst = std::max(s.wholeWorst, f.wholeMs);
        s.drawsMax = std::max(s.drawsMax, f.draws);
        s.bytesMax = std::max(s.bytesMax, f.bytes());
        s.bufferMax = std::max(s.bufferMax, f.bufferBytes);
        s.clientMax = std::max(s.clientMax, f.clientBytes);
        s.textureMax = std::max(s.textureMax, f.textureBytes);
        s.systemsMax = std::max(s.systemsMax, f.systems);
        s.particlesMax = std::max(s.particlesMax, f.particles);
        s.faults += f.faults;
        s.faultsMax = std::max(s.faultsMax, f.faults);
    }
    s.cpuMedian = bench::quantile(cpu, 0.5);
    s.cpuP95 = bench::quantile(cpu, 0.95);
    s.cpuP99 = bench::quantile(cpu, 0.99);
    s.visitMedian = bench::quantile(visit, 0.5);
    s.wholeMedian = bench::quantile(whole, 0.5);
    s.wholeP95 = bench::quantile(whole, 0.95);
    s.drawsMedian = bench::quantile(draws, 0.5);
    s.bytesMedian = bench::quantile(bytes, 0.5);
    return s;
}

// A round's figures, a block of lines within 80 columns whose figures line up from one round's
// block to the next.
void printSummary(const char* label, const Summary& s, size_t frames) {
    bench::printWrapped(g_out, 2, "%s: %zu frames", label, frames);
    bench::printWrapped(g_out, 4, "  CPU update+visit  median %7.3f ms, p95 %7.3f ms, worst %7.3f ms", s.cpuMedian,
                        s.cpuP95, s.cpuWorst);
    bench::printWrapped(g_out, 4, "  its wall time     median %7.3f ms,               worst %7.3f ms", s.visitMedian,
                        s.visitWorst);
    bench::printWrapped(g_out, 4, "  whole frame       median %7.3f ms, p95 %7.3f ms, worst %7.3f ms", s.wholeMedian,
                        s.wholeP95, s.wholeWorst);
    bench::printWrapped(g_out, 4, "  draws median %.0f, max %lu; bytes median %.0f, max %llu", s.drawsMedian,
                        s.drawsMax, s.bytesMedian, s.bytesMax);
    bench::printWrapped(g_out, 4, "  particles %d in %d systems at most", s.particlesMax, s.systemsMax);
}

// A board's rules line, one row of cells a line.
std::string boardRows(const std::string& board, const char* indent) {
    std::string rows = indent;
    for (const char c : board) rows += c == '/' ? std::string("/\n") + indent : std::string(1, c);
    return rows;
}

const char kUsage[] =
    "usage: board_frame_bench [options]\n"
    "The busiest board frame: the board screen (headless, on the virtual clock)\n"
    "through a play whose last swipe sets off specials and a long cascade. Every\n"
    "frame from that swipe on is measured: the CPU time of update and visit, the\n"
    "whole frame to the end of its GPU work, its draw calls and bytes.\n"
    "  --bundle DIR          the game's bundle (default: this build's)\n"
    "  --level N             the level played (default 19)\n"
    "  --seed S              the board's seed (default 4)\n"
    "  --moves X1,Y1,X2,Y2[;...]\n"
    "                        the swipes, cells as column,row from the bottom left\n"
    "                        (default 4,2,4,3;3,0,4,0)\n"
    "  --rounds N            rounds measured after a warm-up (default 5)\n"
    "  --quick               one round, no warm-up: the figures mean nothing\n"
    "  --verbose             the figures of every frame\n"
    "  --no-backdrop-cache   the board's still bottom drawn every frame\n"
    "  --search A-B          instead, the plays of levels A to B whose last swipe\n"
    "                        sets off the most (on the rules alone)\n"
    "  --search-no-move A-B  instead, the plays of levels A to B that leave the\n"
    "                        board without a move\n"
    "  --seeds N             seeds of each level searched (default 5)\n"
    "  -h, --help            print this help and exit\n"
    "Figures are worth reading from a Release build without the sanitizers\n"
    "(bench/README.md). Exit status: 0 done, 1 the run failed, 2 bad arguments.\n";

}  // namespace

int main(int argc, char** argv) {
    std::string bundle = BOARD_FRAME_BENCH_BUNDLE;
    int level = kDefaultLevel;
    unsigned seed = kDefaultSeed;
    std::string movesArg = kDefaultMoves;
    int rounds = 5;
    bool quick = false;
    bool verbose = false;
    int searchFirst = 0, searchLast = 0, searchSeeds = 5;
    bool searchNoMoves = false;
    bench::CommandLine line("board_frame_bench", kUsage, argc, argv);
    while (line.next()) {
        const char* value = nullptr;
        if (line.option("--bundle", value)) {
            bundle = value;
        } else if (line.option("--level", value)) {
            level = std::atoi(value);
        } else if (line.option("--seed", value)) {
            seed = static_cast<unsigned>(std::strtoul(value, nullptr, 10));
        } else if (line.option("--moves", value)) {
            movesArg = value;
        } else if (line.option("--rounds", value)) {
            rounds = std::max(1, std::atoi(value));
        } else if (line.flag("--no-backdrop-cache")) {
            CachedBackdrop::setCaching(false);
        } else if (line.flag("--quick")) {
            quick = true;
        } else if (line.flag("--verbose")) {
            verbose = true;
        } else if (line.flag("--search") || line.flag("--search-no-move")) {
            searchNoMoves = line.flag("--search-no-move");
            if (line.option(searchNoMoves ? "--search-no-move" : "--search", value) &&
                (std::sscanf(value, "%d-%d", &searchFirst, &searchLast) != 2 || searchFirst < 1 ||
                 searchLast < searchFirst)) {
                line.refuse("a search needs levels A-B with 1 <= A <= B, not '" + std::string(value) + "'");
            }
        } else if (line.option("--seeds", value)) {
            searchSeeds = std::max(1, std::atoi(value));
        } else {
            line.refuse();
        }
    }
    if (line.ends()) return line.status();
    std::vector<BoardSwap> moves;
    if (searchFirst == 0 && (!parseMoves(movesArg, moves) || moves.empty())) {
        std::fprintf(stderr, "--moves: expected X1,Y1,X2,Y2 of neighbouring cells, ';' between swipes\n");
        return 2;
    }
    bench::QuietTerminal terminal;
    g_out = terminal.out();
    host::setBundleDirectory(bundle);
    host::setClock(&g_clock);
    CountingLog log;
    setGameLog(&log);
    MemoryUserDefaults store;
    bench::preparePlayerPastGuides(store);

    std::unique_ptr<host::HostGLSurface> headless = host::HostGLSurface::createHeadless(640, 960);
    if (!headless) {
        std::fprintf(stderr, "no headless GL surface could be made\n");
        return 1;
    }
    auto marked = std::make_unique<bench::MarkedSurface>(std::move(headless));
    g_surface = marked.get();
    // Kept for the life of the process: closing the display unloads the GL driver.
    static LinuxGLView* view = new LinuxGLView(std::move(marked));
    (void)view;
    AppDelegate app;
    if (!bench::launchGame()) return 1;
    frame();
    GameData::sharedGameData()->loadStageItems("share/stage.xml");

    int status = 0;
    if (searchFirst != 0) {
        status = searchNoMoves ? searchNoMove(searchFirst, searchLast, searchSeeds)
                               : search(searchFirst, searchLast, searchSeeds);
    } else {
        const char* figuresNote = quick ? " (quick: the figures mean nothing)" : "";
        bench::printWrapped(g_out, 2, "board frame: level %d, seed %u, swipes %s; the last one measured%s", level, seed,
                            movesText(moves).c_str(), figuresNote);
        // The same play on the rules alone: the screen must end on the same board, or the seed and
        // the swipes do not mean on the screen what the search found.
        const StageItem* stage = GameData::sharedGameData()->getStageItem(level);
        BoardMap map;
        if (stage == nullptr || !readMap(level, map)) {
            std::fprintf(stderr, "level %d: no stage row or map\n", level);
            bench::shutDownGame();
            return 1;
        }
        ModelPlay expected(*stage, map, seed);
        for (const BoardSwap& s : moves) {
            if (!expected.loaded || !expected.play(s)) {
                std::fprintf(stderr, "the swipe %s is not a swap on level %d with seed %u\n", movesText({s}).c_str(),
                             level, seed);
                bench::shutDownGame();
                return 1;
            }
        }
        bench::printWrapped(g_out, 2, "the rules alone: the last swipe sets off %d specials,",
                            expected.effects.specials);
        bench::printWrapped(g_out, 4, "  removes %d candies, combo %d", expected.effects.bursts,
                            expected.effects.deepest);
        std::vector<Frame> all;
        const int warmup = quick ? 0 : 1;
        const int measured = quick ? 1 : rounds;
        const double introStep = quick ? 0.25 : kFramePeriod;
        int specials = -1;
        for (int r = 0; r < warmup + measured && status == 0; ++r) {
            Round round = playRound(level, seed, moves, log, introStep);
            if (!round.ok) {
                status = 1;
                break;
            }
            if (round.finalBoard != expected.board->boardText()) {
                std::fprintf(stderr,
                             "the screen ended on another board than the rules alone:\n  the screen's:\n%s\n"
                             "  the rules':\n%s\n",
                             boardRows(round.finalBoard, "    ").c_str(),
                             boardRows(expected.board->boardText(), "    ").c_str());
                status = 1;
                break;
            }
            if (specials < 0) specials = round.specials;
            const bool counted = r >= warmup;
            char label[32];
            std::snprintf(label, sizeof label, counted ? "round %d" : "warm-up", r - warmup + 1);
            printSummary(label, summarise(round.frames), round.frames.size());
            if (verbose) {
                for (size_t i = 0; i < round.frames.size(); ++i) {
                    const Frame& f = round.frames[i];
                    // Three lines a frame, each within 80 columns.
                    bench::printWrapped(g_out, 4, "  frame %3zu  cpu %6.3f  wall %6.3f  whole %7.3f  draws %3lu", i,
                                        f.cpuMs, f.visitMs, f.wholeMs, f.draws);
                    bench::printWrapped(g_out, 4, "    buffers %6llu  client %5llu  textures %6llu  faults %4ld",
                                        f.bufferBytes, f.clientBytes, f.textureBytes, f.faults);
                    bench::printWrapped(g_out, 4, "    particles %4d in %2d  started %2d  allocations %s", f.particles,
                                        f.systems, f.started,
                                        kAllocationsCounted ? std::to_string(f.allocations).c_str() : "-");
                }
            }
            if (counted) all.insert(all.end(), round.frames.begin(), round.frames.end());
        }
        if (status == 0) {
            const Summary s = summarise(all);
            printSummary("all", s, all.size());
            bench::printWrapped(g_out, 2, "the measured swipe set off %d specials; at most %d particles in %d systems",
                                specials, s.particlesMax, s.systemsMax);
            bench::printWrapped(g_out, 2,
                                "bytes a frame at most: %llu vertex buffers, %llu client vertex data, %llu texture "
                                "images",
                                s.bufferMax, s.clientMax, s.textureMax);
            // On a shared machine a lone slow frame can be the machine's: how many frames reach the
            // target, and the 99th percentile, tell one outlier from a kind of frame.
            bench::printWrapped(g_out, 2,
                                "CPU update+visit: %zu of %zu frames at %.0f ms or more; 99th percentile %.3f ms",
                                s.cpuOverTarget, all.size(), kCpuTargetMs, s.cpuP99);
            // A frame that grows the heap into pages never touched pays a fault a page (a
            // driver's 1 MiB buffer is 256 of them): the frames' faults tell that apart.
            bench::printWrapped(g_out, 2,
                                "page faults of the main thread in the measured frames: %ld, at most %ld in one frame",
                                s.faults, s.faultsMax);
            // The verdict, each measure on lines of its own, its target below it.
            std::fprintf(g_out, "busiest board frame:\n");
            bench::printWrapped(g_out, 4, "  CPU update+visit median %.3f ms, p95 %.3f ms, worst %.3f ms", s.cpuMedian,
                                s.cpuP95, s.cpuWorst);
            bench::printWrapped(g_out, 6, "    (target %.0f ms: %s);", kCpuTargetMs,
                                s.cpuWorst < kCpuTargetMs ? "met" : "NOT met");
            bench::printWrapped(g_out, 4, "  whole frame median %.3f ms, p95 %.3f ms, worst %.3f ms", s.wholeMedian,
                                s.wholeP95, s.wholeWorst);
            bench::printWrapped(g_out, 6, "    (target %.1f ms: %s);", kFrameTargetMs,
                                s.wholeWorst < kFrameTargetMs ? "met" : "NOT met");
            bench::printWrapped(g_out, 4, "  draws median %.0f, max %lu; bytes median %.0f, max %llu;", s.drawsMedian,
                                s.drawsMax, s.bytesMedian, s.bytesMax);
            bench::printWrapped(g_out, 4, "  %zu frames over %d rounds%s", all.size(), measured, figuresNote);
        }
    }
    std::fflush(g_out);
    bench::shutDownGame();
    host::setClock(nullptr);
    return status;
}
