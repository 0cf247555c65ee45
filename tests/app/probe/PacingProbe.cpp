// The game program on the real clock with its frames timed: it plays a script (as --script does)
// and reports how the frame loop paced the frames on the board screen. For each frame it notes
// when the frame started (its per-frame updates, right after the loop's wait; only the action
// manager's step comes first) and when its work ended (the frame's autorelease pool drained, after
// the swap); a frame whose work took longer than the frame period is late. Figures: the board's
// frames and late frames, the time from a late frame's end to the next frame's start (the loop's
// sleep, if any, and its own short work between frames: events, notifications), the median frame
// work, and the board's frame rate against what its work allows.
//
//   pacing_probe --play SCRIPT [--late-every N] [--check] [game options]
//
// --late-every N makes every Nth board frame late on any machine: it works 1.5 frame periods
// longer. --check exits 1 unless at least 5 board frames were late, the median time after a late
// frame is under 2 ms, and the board ran at no less than 0.9 x the rate its work allows (each
// frame taking its work or a period, whichever is longer) and no faster than 60 frames a second.
// The other options are the game's (--help lists them); run it without --virtual-clock.
#include "CCArray.h"
#include "CCDirector.h"
#include "CCScene.h"
#include "CCScheduler.h"
#include "GameProgram.h"
#include "GameScript.h"
#include "ScriptRunner.h"
#include "app/AppDelegate.h"
#include "screens/GameScene.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace engine;
using Clock = std::chrono::steady_clock;

struct ProbeOptions {
    std::string script;
    std::string screenshots;  // the game's --screenshots, for the script's pictures
    int lateEvery = 0;        // 0: no frame made late
    bool check = false;
};

ProbeOptions g_options;

struct FrameRecord {
    unsigned number = 0;  // the director's frames drawn before this one
    double period = 0;    // seconds
    bool board = false;   // the board screen ran
    Clock::time_point start;
    Clock::time_point end;
    bool ended = false;
};

std::vector<FrameRecord> g_frames;

bool boardRuns() {
    CCScene* scene = CCDirector::sharedDirector()->getRunningScene();
    CCArray* children = scene != nullptr ? scene->getChildren() : nullptr;
    for (unsigned i = 0; children != nullptr && i < children->count(); ++i) {
        if (dynamic_cast<GameScene*>(static_cast<CCNode*>(children->objectAtIndex(i))) != nullptr) {
            return true;
        }
    }
    return false;
}

// Autoreleased at a frame's start: the director drains the frame's pool after the swap, so this
// dies when the frame's work ends.
class FrameEnd : public CCObject {
public:
    explicit FrameEnd(size_t record) : m_record(record) {}
    ~FrameEnd() override {
        g_frames[m_record].end = Clock::now();
        g_frames[m_record].ended = true;
    }

private:
    size_t m_record;
};

// Scheduled for per-frame updates at the system priority: after the action manager's, before the
// game's.
class FrameTimer : public CCObject {
public:
    explicit FrameTimer(GameProgram& program) : m_program(program) {}
    void update(float) override {
        FrameRecord record;
        record.start = Clock::now();
        record.number = CCDirector::sharedDirector()->getTotalFrames();
        record.period = m_program.framePeriod();
        record.board = boardRuns();
        g_frames.push_back(record);
        (new FrameEnd(g_frames.size() - 1))->autorelease();
        if (record.board && g_options.lateEvery > 0 && ++m_boardFrames % g_options.lateEvery == 0) {
            const auto until = record.start + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(1.5 * record.period));
            while (Clock::now() < until) {
            }
        }
    }

private:
    GameProgram& m_program;
    int m_boardFrames = 0;
};

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The figures over the board's frames; 1 when --check finds them wanting.
int report() {
    int frames = 0;
    int late = 0;
    double intervals = 0;  // milliseconds from the first frame's start to the last's, over the pairs
    double allowed = 0;    // the same had each frame taken its work or a period, the longer
    double period = 1 / 60.0;
    std::vector<double> work;
    std::vector<double> afterLate;
    for (size_t i = 0; i + 1 < g_frames.size(); ++i) {
        const FrameRecord& frame = g_frames[i];
        const FrameRecord& next = g_frames[i + 1];
        // Two frames drawn one after the other on the board, both timed to their end.
        if (!frame.board || !next.board || !frame.ended || next.number != frame.number + 1) {
            continue;
        }
        ++frames;
        period = frame.period;
        const double workMs = ms(frame.end - frame.start);
        work.push_back(workMs);
        intervals += ms(next.start - frame.start);
        allowed += std::max(workMs, frame.period * 1000);
        if (workMs > frame.period * 1000) {
            ++late;
            afterLate.push_back(ms(next.start - frame.end));
        }
    }
    const double workMedian = median(work);
    const double rate = intervals > 0 ? frames * 1000 / intervals : 0;
    const double allowedRate = allowed > 0 ? frames * 1000 / allowed : 0;
    const double fullRate = 1 / period;
    const double medianRate = std::min(fullRate, workMedian > 0 ? 1000 / workMedian : fullRate);
    const double afterLateMedian = median(afterLate);
    const double afterLateWorst = afterLate.empty() ? 0 : *std::max_element(afterLate.begin(), afterLate.end());
    std::printf("pacing: %d board frames, %d of them late (work over the %.1f ms period)\n", frames, late,
                period * 1000);
    std::printf("pacing: from a late frame's end to the next frame's start: median %.2f ms, worst %.2f ms\n",
                afterLateMedian, afterLateWorst);
    const double workMean =
        work.empty() ? 0 : std::accumulate(work.begin(), work.end(), 0.0) / static_cast<double>(work.size());
    std::printf("pacing: frame work median %.2f ms, mean %.2f ms\n", workMedian, workMean);
    std::printf(
        "pacing: board rate %.1f fps; its work allows %.1f fps (each frame its work or a period); "
        "min(%.0f, 1000 / median work) = %.1f fps, 0.9 x that = %.1f fps\n",
        rate, allowedRate, fullRate, medianRate, 0.9 * medianRate);
    if (!g_options.check) {
        return 0;
    }
    int status = 0;
    auto fail = [&](const char* what) {
        std::fprintf(stderr, "pacing: %s\n", what);
        status = 1;
    };
    if (late < 5) {
        fail("fewer than 5 late board frames: nothing to judge");
    }
    if (afterLateMedian >= 2.0) {
        fail("a late frame is not followed at once: the median time to the next frame is 2 ms or more");
    }
    if (rate < 0.9 * allowedRate) {
        fail("the board runs slower than 0.9 x what its work allows");
    }
    // A little over 60: the frames' start times are read on the same clock a little apart from
    // their deadlines.
    if (rate > fullRate * 1.02) {
        fail("the board runs faster than the frame period lets it");
    }
    return status;
}

int drive(GameProgram& program) {
    GameScript script;
    if (!script.load(g_options.script)) {
        std::fprintf(stderr, "%s:%s\n", g_options.script.c_str(), script.error().c_str());
        return 2;
    }
    CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
    auto* timer = new FrameTimer(program);
    scheduler->scheduleUpdateForTarget(timer, kCCPrioritySystem, false);
    int status = 0;
    {
        ScriptRunner runner(program, script, g_options.script, g_options.screenshots);
        status = runner.run();
    }
    if (!program.hasEnded()) {
        scheduler->unscheduleUpdateForTarget(timer);
    }
    timer->release();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // The probe's own options come out; the rest are the game's.
    std::vector<char*> rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--play") == 0 && hasValue) {
            g_options.script = argv[++i];
        } else if (std::strcmp(argv[i], "--late-every") == 0 && hasValue) {
            g_options.lateEvery = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--check") == 0) {
            g_options.check = true;
        } else {
            if (std::strcmp(argv[i], "--screenshots") == 0 && hasValue) {
                g_options.screenshots = argv[i + 1];
            }
            rest.push_back(argv[i]);
        }
    }
    if (g_options.script.empty()) {
        std::fprintf(stderr, "%s: give --play SCRIPT\n", argv[0]);
        return 2;
    }
    rest.push_back(nullptr);
    const int status =
        GameProgram::main(static_cast<int>(rest.size()) - 1, rest.data(), &AppDelegate::createApplication, &drive);
    // After the run, when the program's terminal is its own again (a player's run keeps its
    // output in its log file).
    if (g_frames.empty()) {
        return status;  // the program did not run: bad options, --help
    }
    const int checked = report();
    return status != 0 ? status : checked;
}
