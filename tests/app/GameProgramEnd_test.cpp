// The program's end, in the process that ran it: two runs one after the other on two data folders,
// as a program that plays on (a bot, a benchmark) makes them. When a run returns, its values are on
// disk and final and the values' writer is gone; its folder's lock is held until the last write
// has landed, so a second run that takes the folder then cannot have its values written over. And
// a scripted run whose writes failed says at its end what reached the disk.
#include "CCCommon.h"
#include "CCUserDefault.h"
#include "GameProgram.h"
#include "HostFiles.h"
#include "StandInDelegate.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace engine;

namespace {

// Whether another holder could take the folder's lock now (the run's own lock is on another open
// of the folder, so this process is refused too while it holds it).
bool lockable(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return taken;
}

// The state letter and the processor ticks of a thread of this process ("S" for one waiting).
std::pair<char, long> threadState(pid_t thread) {
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return {'?', -1};
    std::istringstream fields(line.substr(close + 2));
    char state = '?';
    fields >> state;
    std::string skipped;
    for (int field = 4; field < 14; ++field) fields >> skipped;
    long user = 0;
    long system = 0;
    fields >> user >> system;
    return {state, user + system};
}

int coinsIn(const std::string& folder) {
    const std::string text = test::readTextFile(folder + "UserDefaults.plist").value_or("");
    const size_t at = text.find("<key>coins</key>");
    if (at == std::string::npos) return -1;
    return std::atoi(text.c_str() + text.find("<integer>", at) + std::strlen("<integer>"));
}

// Watches the values file of one folder from the writer thread: the first write is held there
// until the run's end has let go of the folder's lock (what must not happen before the last
// write) or has plainly stopped to wait for the writer (its main thread asleep, using no
// processor, for half a second), so that the run's last write comes at its end. Each write notes
// whether the folder was still locked and which thread wrote it.
class EndWatch {
public:
    explicit EndWatch(std::string folder) : folder_(std::move(folder)) {
        host::setAtomicWriteObserver([this](const std::string& path) {
            if (path != folder_ + "UserDefaults.plist") return;
            const bool locked = !lockable(folder_);
            std::unique_lock<std::mutex> lock(mutex_);
            writes_.push_back({static_cast<pid_t>(::syscall(SYS_gettid)), locked, coinsIn(folder_)});
            if (writes_.size() == 1) {
                lock.unlock();
                written_.notify_all();
                holdUntilTheEnd();
            }
        });
    }
    ~EndWatch() { host::setAtomicWriteObserver(nullptr); }
    EndWatch(const EndWatch&) = delete;
    EndWatch& operator=(const EndWatch&) = delete;

    struct Write {
        pid_t thread;
        bool locked;
        int coins;
    };
    std::vector<Write> writes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return writes_;
    }
    // Waits until the first write is held: a value set after that comes in a write of its own,
    // where a writer slow to start would have written both at once.
    bool waitForTheFirstWrite() {
        std::unique_lock<std::mutex> lock(mutex_);
        return written_.wait_for(lock, std::chrono::seconds(60), [this] { return !writes_.empty(); });
    }

private:
    void holdUntilTheEnd() {
        const auto start = std::chrono::steady_clock::now();
        auto idleSince = start;
        long lastTicks = -1;
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60) && !lockable(folder_)) {
            const auto [state, ticks] = threadState(::getpid());
            const auto now = std::chrono::steady_clock::now();
            if (state != 'S' || ticks != lastTicks) idleSince = now;
            lastTicks = ticks;
            if (now - idleSince > std::chrono::milliseconds(500)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    const std::string folder_;
    std::mutex mutex_;
    std::condition_variable written_;
    std::vector<Write> writes_;
};

// One run of the game program with the shell's stand-in scene, headless on the virtual clock, on
// the data folder `data`: the driver sets the coins twice (a write, then, once `watch` holds that
// write, a change made while it is held) and ends the run.
int runOn(const std::string& work, const std::string& data, int coins, EndWatch* watch = nullptr) {
    std::vector<std::string> args = {"game", "--headless", "--virtual-clock",     "--seed",
                                     "1",    "--bundle",   GAME_BUNDLE,           "--data",
                                     data,   "--journal",  work + "journal.jsonl"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    return GameProgram::main(
        static_cast<int>(argv.size()), argv.data(),
        [] { return std::unique_ptr<CCApplication>(std::make_unique<StandInDelegate>()); },
        [coins, watch](GameProgram& program) {
            program.runFrame();
            CCUserDefault::sharedUserDefault()->setIntegerForKey("coins", coins);
            program.runFrame();
            if (watch != nullptr) EXPECT_TRUE(watch->waitForTheFirstWrite()) << "the first value was never written";
            CCUserDefault::sharedUserDefault()->setIntegerForKey("coins", coins + 1);
            program.runFrame();
            return 0;
        });
}

bool threadAlive(pid_t thread) {
    return ::syscall(SYS_tgkill, ::getpid(), thread, 0) == 0 || errno != ESRCH;
}

// What the process writes to standard error while it stands, read from a pipe: a file would take
// the size limit of a full disk (test::FullDisk) too.
class ErrorCapture {
public:
    ErrorCapture() {
        int ends[2];
        if (::pipe(ends) != 0) return;
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(ends[1], STDERR_FILENO);
        ::close(ends[1]);
        reader_ = std::thread([this, from = ends[0]] {
            char buffer[4096];
            for (ssize_t got; (got = ::read(from, buffer, sizeof buffer)) > 0;) text_.append(buffer, got);
            ::close(from);
        });
    }
    ~ErrorCapture() { finish(); }
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    // Standard error back where it was; all that was written meanwhile.
    const std::string& finish() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            saved_ = -1;
            reader_.join();
        }
        return text_;
    }

private:
    int saved_ = -1;
    std::thread reader_;
    std::string text_;
};

struct ScriptedEnd {
    bool filled = false;  // the disk filled as the script tapped
    int status = -1;
    std::string errors;  // what the run wrote to standard error
};

// A scripted run of the game program on the stand-in scene and the data folder `data`: a value is
// saved, then the disk fills as the script taps, and two more values are set, their writes refused.
// With `roomBack` the room comes back when the script has ended and every write of it has been
// tried (its last log line), before the run's own end: the values' second try at the end then
// writes them. Otherwise the disk stays full until the run has returned.
ScriptedEnd runScriptOn(const std::string& work, const std::string& data, bool roomBack) {
    const std::string script = work + "full-disk.script";
    EXPECT_TRUE(test::writeTextFile(script,
                                    "frames 2\n"
                                    "set value coins 10\n"
                                    "tap 160 240\n"
                                    "set value coins 650\n"
                                    "set value level 2\n"));
    std::vector<std::string> args = {
        "game", "--headless", "--virtual-clock",      "--seed",   "1",   "--bundle", GAME_BUNDLE, "--data",
        data,   "--journal",  work + "journal.jsonl", "--script", script};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    std::optional<test::FullDisk> full;
    ScriptedEnd end;
    // The hook sees each log line as it is written, on the thread that writes it.
    const CCLogHook previous = CCLogSetHook([&full, &end, roomBack](const char* message) {
        if (std::strstr(message, "stand-in: touch") != nullptr && !full) {
            end.filled = full.emplace().made();
        } else if (roomBack && std::strstr(message, "script: data files written") != nullptr) {
            full.reset();
        }
    });
    {
        ErrorCapture errors;
        end.status = GameProgram::main(static_cast<int>(argv.size()), argv.data(), [] {
            return std::unique_ptr<CCApplication>(std::make_unique<StandInDelegate>());
        });
        full.reset();
        end.errors = errors.finish();
    }
    CCLogSetHook(previous);
    return end;
}

}  // namespace

TEST(GameProgramEnd, ARunEndsWithItsValuesOnDiskBeforeItsFolderCanBeTaken) {
    test::TemporaryDirectory work;
    const std::string first = work.path() + "first/";
    const std::string second = work.path() + "second/";
    std::vector<EndWatch::Write> firstWrites;
    {
        EndWatch watch(first);
        ASSERT_EQ(runOn(work.path(), first, 10, &watch), 0);
        firstWrites = watch.writes();
        // When the run has returned its values are on disk and its writer is gone: nothing more is
        // written into its folder, which it still holds.
        EXPECT_EQ(coinsIn(first), 11);
        ASSERT_FALSE(firstWrites.empty());
        EXPECT_FALSE(threadAlive(firstWrites.back().thread)) << "the values' writer outlived its run";
        EXPECT_FALSE(lockable(first)) << "the folder was let go at the run's end";
    }
    ASSERT_GE(firstWrites.size(), 2u) << "the run's last write did not come at its end";
    for (const EndWatch::Write& write : firstWrites) {
        EXPECT_TRUE(write.locked) << "the values (" << write.coins
                                  << " coins) were written after the folder's lock went";
    }
    EXPECT_EQ(firstWrites.back().coins, 11);

    // A second run on another folder takes the first one's lock away: its values go to its own
    // folder, and the first folder keeps the first run's.
    ASSERT_EQ(runOn(work.path(), second, 20), 0);
    EXPECT_EQ(coinsIn(second), 21);
    EXPECT_EQ(coinsIn(first), 11);
    EXPECT_TRUE(lockable(first));
}

// What a scripted run says at its end follows what is on disk then: the values whose writes the
// full disk refused, written by the end's second try once room is back, are saved (status 0, and
// the words say the end wrote them); still refused, they are not, and the words say which values
// are missing from which file (status 1).
TEST(GameProgramEnd, AScriptedRunSaysWhatItsEndSaved) {
    struct Case {
        const char* folder;
        bool roomBack;
        int status;
        std::string said;  // after "game: " and before the count of failed writes, which varies
        std::string notSaid;
        int coins;
    };
    test::IsolatedUserFolders users;
    test::TemporaryDirectory work;
    const std::string back = work.path() + "back/";
    const std::string full = work.path() + "full/";
    const Case cases[] = {
        {"back/", true, 0,
         " writes of the game's state in '" + back +
             "' failed during the run; the end of the run wrote it all again: nothing is lost\n",
         "could not save", 650},
        {"full/", false, 1,
         "game: the run could not save the game's state in '" + full +
             "': the player's latest values are not in 'UserDefaults.plist' (",
         "nothing is lost", 10},
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(expected.roomBack ? "room back before the end" : "still full at the end");
        const std::string data = work.path() + expected.folder;
        const ScriptedEnd end = runScriptOn(work.path(), data, expected.roomBack);
        ASSERT_TRUE(end.filled) << "the disk did not fill at the script's tap";
        EXPECT_EQ(end.status, expected.status) << end.errors;
        EXPECT_NE(end.errors.find(expected.said), std::string::npos) << end.errors;
        EXPECT_EQ(end.errors.find(expected.notSaid), std::string::npos) << end.errors;
        EXPECT_EQ(coinsIn(data), expected.coins);
    }
}

// A screenshot is the script's file, not the player's: one that cannot be written fails the script,
// which names it, and is none of the game's state, whose words the end keeps for the data folder.
TEST(GameProgramEnd, AScreenshotThatCannotBeWrittenIsNotTheGamesState) {
    test::TemporaryDirectory work;
    const std::string script = work.path() + "shot.script";
    ASSERT_TRUE(test::writeTextFile(script, "frames 2\nset value coins 10\nscreenshot shot\n"));
    // A folder at the picture's name: the picture cannot replace it.
    const std::string shots = work.path() + "shots";
    ASSERT_EQ(::mkdir(shots.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((shots + "/shot.png").c_str(), 0755), 0);
    const std::string data = work.path() + "data/";
    std::vector<std::string> args = {"game",
                                     "--headless",
                                     "--virtual-clock",
                                     "--seed",
                                     "1",
                                     "--bundle",
                                     GAME_BUNDLE,
                                     "--data",
                                     data,
                                     "--journal",
                                     work.path() + "journal.jsonl",
                                     "--screenshots",
                                     shots,
                                     "--script",
                                     script};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    int status = -1;
    std::string errors;
    {
        ErrorCapture capture;
        status = GameProgram::main(static_cast<int>(argv.size()), argv.data(),
                                   [] { return std::unique_ptr<CCApplication>(std::make_unique<StandInDelegate>()); });
        errors = capture.finish();
    }
    EXPECT_EQ(status, 1) << errors;
    EXPECT_NE(errors.find("cannot write " + shots + "/shot.png"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("game's state"), std::string::npos) << errors;
    EXPECT_EQ(coinsIn(data), 10);
}
