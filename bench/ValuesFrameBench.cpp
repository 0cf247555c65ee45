// The frames that store the player's values: the game program plays a script (level 1 to a win,
// tests/e2e/shell/values_win.script) on the virtual clock with every frame drawn whole, each frame's work
// timed on the real clock (from its per-frame updates to its autorelease pool drained after the
// swap), and reports the longest frame at the level's first swap (a heart taken: its stored
// values change) and at the win's judging (the result, the next level and the heart stored), beside
// the median frame of the board. A frame that waits for the disk shows there, and in the part of
// its time the frame thread spent off the processor (its wall time less its thread CPU time: time
// waiting for the disk, or for a core on a busy machine).
//
//   values_frame_bench --play SCRIPT [game options]
//
// The other options are the game's (--help lists them); give --data a folder on the disk to be
// measured, with the guide marked seen in its values file (the README's command makes one). Its
// terminal is every benchmark's: its sounds go to the silent drivers, and it shows its figures and
// the warnings only.
#include "CCCommon.h"
#include "CCDirector.h"
#include "CCScheduler.h"
#include "GameProgram.h"
#include "GameScript.h"
#include "HostMainQueue.h"
#include "ProgramOptions.h"
#include "ScriptRunner.h"
#include "app/AppDelegate.h"
#include "detail/CommandLine.h"
#include "detail/GameBenchSupport.h"
#include "detail/QuietTerminal.h"
#include "detail/TerminalLines.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace engine;
using Clock = std::chrono::steady_clock;

using bench::threadCpuMs;

std::string g_script;

struct FrameRecord {
    bool board = false;  // the board screen ran
    Clock::time_point start;
    Clock::time_point end;
    double cpuStart = 0;  // thread CPU, ms
    double cpuEnd = 0;
    bool ended = false;
};

std::vector<FrameRecord> g_frames;
// The frames in which the first swap ended and the win was judged (their log lines); -1 before.
long g_swapEnded = -1;
long g_judged = -1;

// Autoreleased at a frame's start: the director drains the frame's pool after the swap, so this
// dies when the frame's work ends.
class FrameEnd : public CCObject {
public:
    explicit FrameEnd(size_t record) : m_record(record) {}
    ~FrameEnd() override {
        g_frames[m_record].end = Clock::now();
        g_frames[m_record].cpuEnd = threadCpuMs();
        g_frames[m_record].ended = true;
    }

private:
    size_t m_record;
};

// Scheduled for per-frame updates at the system priority: after the action manager's, before the
// game's.
class FrameTimer : public CCObject {
public:
    void update(float) override {
        FrameRecord record;
        record.start = Clock::now();
        record.cpuStart = threadCpuMs();
        record.board = bench::runningBoard() != nullptr;
        g_frames.push_back(record);
        (new FrameEnd(g_frames.size() - 1))->autorelease();
    }
};

double workMs(const FrameRecord& frame) {
    return frame.ended ? std::chrono::duration<double, std::milli>(frame.end - frame.start).count() : 0;
}

double offCpuMs(const FrameRecord& frame) {
    return frame.ended ? std::max(0.0, workMs(frame) - (frame.cpuEnd - frame.cpuStart)) : 0;
}

// The longest frame from `first` to `last` (clamped to the frames recorded): its time and the part
// of it off the processor, in milliseconds.
std::pair<double, double> longest(long first, long last) {
    std::pair<double, double> worst{0, 0};
    for (long i = std::max(0L, first); i <= last && i < static_cast<long>(g_frames.size()); ++i) {
        const FrameRecord& frame = g_frames[static_cast<size_t>(i)];
        if (workMs(frame) > worst.first) worst = {workMs(frame), offCpuMs(frame)};
    }
    return worst;
}

// The figures, on the terminal's standard output.
void report(std::FILE* out) {
    std::vector<double> work;
    std::vector<double> off;
    for (const FrameRecord& frame : g_frames) {
        if (!frame.board || !frame.ended) continue;
        work.push_back(workMs(frame));
        off.push_back(offCpuMs(frame));
    }
    if (g_swapEnded < 0 || g_judged < 0) {
        std::fprintf(out, "values frames: the script has no swap or no win\n");
        return;
    }
    // The heart is taken as the swap begins; its end is logged a swap's time (0.2 s, 12 frames)
    // later: the 20 frames before it hold the beginning. The judging's frame stores the win.
    const auto swap = longest(g_swapEnded - 20, g_swapEnded);
    const auto win = longest(g_judged - 1, g_judged + 1);
    std::fprintf(out, "values frames: first swap: longest %.2f ms (%.2f off the processor)\n", swap.first, swap.second);
    std::fprintf(out, "values frames: win judged: longest %.2f ms (%.2f off the processor)\n", win.first, win.second);
    std::fprintf(out, "values frames: board median %.2f ms (%.2f off the processor) over %zu frames\n",
                 bench::quantile(work, 0.5), bench::quantile(off, 0.5), work.size());
}

int drive(GameProgram& program) {
    GameScript script;
    if (!script.load(g_script)) {
        std::fprintf(stderr, "%s:%s\n", g_script.c_str(), script.error().c_str());
        return 2;
    }
    CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
    auto* timer = new FrameTimer;
    scheduler->scheduleUpdateForTarget(timer, kCCPrioritySystem, false);
    int status = 0;
    {
        ScriptRunner runner(program, script, g_script, "");
        status = runner.run();
    }
    if (!program.hasEnded()) {
        scheduler->unscheduleUpdateForTarget(timer);
    }
    timer->release();
    return status;
}

constexpr const char* kUsage =
    "usage: values_frame_bench --play SCRIPT [game options]\n"
    "\n"
    "Plays SCRIPT (a level to a win) and prints the longest frame at the level's\n"
    "first swap and at the win's judging, with its time off the processor, and\n"
    "the board's median frame. The other options are the game's (game --help):\n"
    "give --headless --virtual-clock, and --data a folder on the disk measured.\n";

}  // namespace

int main(int argc, char** argv) {
    // The bench's own options come out; the rest are the game's.
    std::vector<char*> rest = {argv[0]};
    bench::CommandLine line("values_frame_bench", kUsage, argc, argv);
    while (line.next()) {
        const char* value = nullptr;
        if (line.option("--play", value)) {
            g_script = value;
        } else if (!line.ends()) {
            rest.push_back(const_cast<char*>(line.argument()));
        }
    }
    if (line.ends()) return line.status();
    // The game's options are read by the game's own parser first, so that an option neither takes
    // is named before anything is asked for.
    ProgramOptionsParser parser;
    if (parser.parse(std::vector<std::string>(rest.begin() + 1, rest.end())) == ProgramOptionsParser::Result::Error) {
        bench::printWrapped(stderr, 2, "values_frame_bench: %s ('values_frame_bench --help' lists the options)",
                            parser.error().c_str());
        return 2;
    }
    if (g_script.empty()) {
        std::fputs("values_frame_bench: give --play SCRIPT (--help says more)\n", stderr);
        return 2;
    }
    rest.push_back(nullptr);
    bench::chooseSilentSound();
    // The engine's log and the program's own lines (the frames drawn, the clock's end) go to the game's
    // log file only; the terminal keeps the figures and the warnings.
    bench::QuietTerminal terminal;
    // The log lines that mark the moments measured, chained after the program's own hook. They are
    // the frame thread's, logged inside the frame being timed. This hook stands in for the quiet
    // terminal's: the program's hook shows the warnings on standard error itself.
    CCLogSetHook([](const char* message) {
        if (g_frames.empty() || !host::isMainThread()) return;
        const long frame = static_cast<long>(g_frames.size()) - 1;
        if (g_swapEnded < 0 && std::strstr(message, "onSwapEnd") != nullptr) g_swapEnded = frame;
        if (g_judged < 0 && std::strstr(message, "judgeFinish") != nullptr) g_judged = frame;
    });
    const int status =
        GameProgram::main(static_cast<int>(rest.size()) - 1, rest.data(), &AppDelegate::createApplication, &drive);
    if (!g_frames.empty()) report(terminal.out());
    return status;
}
