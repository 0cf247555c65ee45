// The program's own files (its log, the previous run's log, the services journal) run for real:
// whatever is planted at their names, the program starts and ends at once, touches no outside
// file and none of the game's data files; an old journal of any size costs nothing at start.
#include "ProgramOptions.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

using namespace engine;

namespace {

// A start that waits on nothing ends in about a second on a quiet machine under the sanitizers,
// and takes tens of seconds on one loaded to several times its cores (the program loads the GL
// driver and compiles its shaders): no limit on its whole time fits both. So the limit restarts
// whenever the program uses the processor: a busy machine slows a start, it does not stop it. A
// start blocked for ever (a FIFO opened at one of its files' names) uses none, and is killed this
// long after it last did; the margin covers a slow disk's waits.
constexpr double kStalledSeconds = 20;
// A start still working after this long never ends (it loops): three times the slowest start seen
// beside a load of six times the cores.
constexpr double kLongestStart = 180;

struct RunResult {
    bool ended = false;  // false: killed, for the reason in `killed`
    std::string killed;
    int status = -1;
    double seconds = 0;
    long maxResidentKiB = 0;
    std::string output;
    std::string errors;
};

// The processor time a process has used so far, all its threads together, in clock ticks; -1 when
// it cannot be read.
long processorTicks(pid_t process) {
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string line;
    std::getline(stat, line);
    // "pid (command) state ...": the command may hold spaces, so the fields are counted after the
    // last ')'; user and system time are the 14th and 15th.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(line.substr(close + 1));
    std::string skipped;
    for (int field = 3; field < 14; ++field) fields >> skipped;
    long user = 0;
    long system = 0;
    if (!(fields >> user >> system)) return -1;
    return user + system;
}

// Runs the program with the stand-in application object, headless on the virtual clock, for a
// two-frame script, with its output and errors in files of `work`; as a player, it runs as a user
// other than root (nobody, when the tests run as root, since root opens any file whatever its mode).
RunResult runProgram(const std::string& work, const std::string& bundle, const std::string& data,
                     const std::vector<std::string>& extra, bool asPlayer = false) {
    const std::string script = work + "two-frames.script";
    test::writeTextFile(script, "frames 2\n");
    std::vector<std::string> args = {STAND_IN_GAME, "--headless", "--virtual-clock", "--seed", "1", "--bundle", bundle,
                                     "--data",      data,         "--script",        script};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string outFile = work + "out.txt";
    const std::string errFile = work + "err.txt";

    RunResult result;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (asPlayer && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(126);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    long lastTicks = -1;
    double lastWork = 0;
    for (;;) {
        const pid_t done = ::wait4(child, &status, WNOHANG, &usage);
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (done == child) {
            result.ended = true;
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            result.maxResidentKiB = usage.ru_maxrss;
            break;
        }
        if (const long ticks = processorTicks(child); ticks != lastTicks) {
            lastTicks = ticks;
            lastWork = result.seconds;
        }
        if (result.seconds - lastWork > kStalledSeconds) {
            result.killed = "it used no processor time for " + std::to_string(result.seconds - lastWork) + " s";
        } else if (result.seconds > kLongestStart) {
            result.killed = "it was still working";
        }
        if (!result.killed.empty()) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    result.output = test::readTextFile(outFile).value_or("");
    result.errors = test::readTextFile(errFile).value_or("");
    return result;
}

std::string describe(const RunResult& run) {
    std::ostringstream text;
    text << (run.ended ? "status " + std::to_string(run.status) : "killed (" + run.killed + ")") << " after "
         << run.seconds << " s\n--- output:\n"
         << run.output << "--- errors:\n"
         << run.errors;
    return text.str();
}

// The file's contents when it is a regular file: a FIFO left in place would block the test itself.
std::optional<std::string> readRegularFile(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return test::readTextFile(path);
}

// A work folder: a bundle the program accepts (the stand-in opens no scene file), a data folder
// holding the game's data files, and an outside file that nothing may change.
class ProgramFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::writeTextFile(bundle() + "Published-iOS/MainScene.ccbi", "ibcc"));
        ::mkdir(data().c_str(), 0755);
        for (const auto& [name, contents] : dataFiles()) {
            ASSERT_TRUE(test::writeTextFile(data() + name, contents));
        }
        ASSERT_TRUE(test::writeTextFile(outside(), "outside text\n"));
    }

    std::string work() const { return folders_.root(); }
    std::string bundle() const { return work() + "bundle/"; }
    std::string data() const { return work() + "player/"; }
    std::string outside() const { return work() + "outside.txt"; }
    std::string log() const { return data() + "game.log"; }
    std::string journal() const { return data() + "services-journal.jsonl"; }

    static std::vector<std::pair<std::string, std::string>> dataFiles() {
        return {
            {"UserDefaults.plist",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>coins</key>"
             "<integer>77</integer></dict></plist>\n"},
            {"store-transactions.json", "{\"transactions\":[]}\n"},
            {"notifications.json", "{\"notifications\":[]}\n"},
        };
    }

    // Every data file as it was, the outside file too.
    void expectUntouched(const std::string& what) const {
        for (const auto& [name, contents] : dataFiles()) {
            EXPECT_EQ(test::readTextFile(data() + name).value_or("(missing)"), contents) << what << ": " << name;
        }
        EXPECT_EQ(test::readTextFile(outside()).value_or("(missing)"), "outside text\n") << what;
    }

    test::IsolatedUserFolders folders_;
    test::ScopedEnvironment noJournal_{"ENGINE_SERVICES_JOURNAL", nullptr};
};

// What is planted at one of the program's own files before it starts.
struct Planted {
    const char* name;
    // Plants it; the arguments the run takes.
    std::function<std::vector<std::string>(const std::string& data, const std::string& outside)> plant;
    // A part of the one warning the run gives, or null when it gives none.
    const char* warning;
    // The previous run's log is kept in place (it could not be moved aside).
    bool previousLogStays = false;
};

void plantSymbolicLink(const std::string& at, const std::string& to) {
    EXPECT_EQ(::symlink(to.c_str(), at.c_str()), 0) << at;
}
void plantHardLink(const std::string& at, const std::string& to) {
    EXPECT_EQ(::link(to.c_str(), at.c_str()), 0) << at;
}
void plantFifo(const std::string& at) {
    EXPECT_EQ(::mkfifo(at.c_str(), 0644), 0) << at;
}
void plantFolder(const std::string& at) {
    EXPECT_EQ(::mkdir(at.c_str(), 0755), 0) << at;
    EXPECT_TRUE(test::writeTextFile(at + "/inside.txt", "inside\n"));
}

using Args = std::vector<std::string>;

TEST_F(ProgramFiles, WhateverIsPlantedAtItsOwnFilesTheProgramStartsAndTouchesNoOtherFile) {
    const std::vector<Planted> atTheLog = {
        {"a symbolic link to an outside file",
         [](auto& d, auto& o) { return plantSymbolicLink(d + "game.log", o), Args{}; },
         "game.log' (it is a symbolic link)"},
        {"a hard link to an outside file", [](auto& d, auto& o) { return plantHardLink(d + "game.log", o), Args{}; },
         "game.log' (it has other names (a hard link))"},
        {"a FIFO", [](auto& d, auto&) { return plantFifo(d + "game.log"), Args{}; }, "game.log' (it is a FIFO)"},
        {"a folder", [](auto& d, auto&) { return plantFolder(d + "game.log"), Args{}; }, "game.log' (it is a folder)"},
        {"the values file, by --log",
         [](auto& d, auto&) {
             return Args{"--log", d + "UserDefaults.plist"};
         },
         "UserDefaults.plist' (it is the file '"},
        {"the store's file, by --log",
         [](auto& d, auto&) {
             return Args{"--log", d + "store-transactions.json"};
         },
         "store-transactions.json' (it is the file '"},
        {"a symbolic link to the notifications file",
         [](auto& d, auto&) { return plantSymbolicLink(d + "game.log", d + "notifications.json"), Args{}; },
         "game.log' (it is a symbolic link)"},
        {"the journal, by --log",
         [](auto& d, auto&) {
             return Args{"--log", d + "services-journal.jsonl"};
         },
         "services-journal.jsonl' (it is also the services journal)"},
        {"the data folder's lock, by --log",
         [](auto& d, auto&) {
             return Args{"--log", d + "data.lock"};
         },
         "data.lock' (it is the file '"},
    };
    // The previous run's log is moved aside over whatever holds its name, unless that is a folder
    // or one of the game's files; nothing is written through what was there.
    const std::vector<Planted> atThePreviousLog = {
        {"a symbolic link to an outside file",
         [](auto& d, auto& o) { return plantSymbolicLink(d + "game.log.1", o), Args{}; }, nullptr},
        {"a hard link to an outside file", [](auto& d, auto& o) { return plantHardLink(d + "game.log.1", o), Args{}; },
         nullptr},
        {"a FIFO", [](auto& d, auto&) { return plantFifo(d + "game.log.1"), Args{}; }, nullptr},
        {"a folder", [](auto& d, auto&) { return plantFolder(d + "game.log.1"), Args{}; },
         "cannot keep the previous log as '", true},
        {"a hard link to the values file",
         [](auto& d, auto&) { return plantHardLink(d + "game.log.1", d + "UserDefaults.plist"), Args{}; },
         "the previous log's name '", true},
    };
    const std::vector<Planted> atTheJournal = {
        {"a symbolic link to an outside file",
         [](auto& d, auto& o) { return plantSymbolicLink(d + "services-journal.jsonl", o), Args{}; },
         "services-journal.jsonl' (it is a symbolic link)"},
        {"a hard link to an outside file",
         [](auto& d, auto& o) { return plantHardLink(d + "services-journal.jsonl", o), Args{}; },
         "services-journal.jsonl' (it has other names (a hard link))"},
        {"a FIFO", [](auto& d, auto&) { return plantFifo(d + "services-journal.jsonl"), Args{}; },
         "services-journal.jsonl' (it is a FIFO)"},
        {"a folder", [](auto& d, auto&) { return plantFolder(d + "services-journal.jsonl"), Args{}; },
         "services-journal.jsonl' (it is a folder)"},
        {"the values file, by --journal",
         [](auto& d, auto&) {
             return Args{"--journal", d + "UserDefaults.plist"};
         },
         "UserDefaults.plist' given with --journal (it is the file '"},
        {"the store's file, by --journal",
         [](auto& d, auto&) {
             return Args{"--journal", d + "store-transactions.json"};
         },
         "store-transactions.json' given with --journal (it is the file '"},
        // Neither is written then: the log of the previous run stays.
        {"the log, by --journal",
         [](auto& d, auto&) {
             return Args{"--journal", d + "game.log"};
         },
         "game.log' (it is also the services journal)", true},
    };

    const std::string previousLog = "Engine: the previous run's last line\n";
    auto runCase = [&](const std::string& file, const Planted& planted) {
        const std::string what = file + " is " + planted.name;
        SCOPED_TRACE(what);
        // A fresh data folder for each case, with the log of a previous run.
        const std::string caseFolder = work() + "case/";
        std::filesystem::remove_all(caseFolder);
        std::filesystem::remove_all(data());
        std::filesystem::remove(outside());
        SetUp();
        ::mkdir(caseFolder.c_str(), 0755);
        if (file != "game.log") {
            ASSERT_TRUE(test::writeTextFile(log(), previousLog));
        }
        const Args extra = planted.plant(data(), outside());

        const RunResult run = runProgram(caseFolder, bundle(), data(), extra);
        ASSERT_TRUE(run.ended) << describe(run);
        EXPECT_EQ(run.status, 0) << describe(run);
        expectUntouched(what);
        const int warnings = test::linesWith(run.errors, "warning: ");
        if (planted.warning != nullptr) {
            EXPECT_EQ(warnings, 1) << describe(run);
            EXPECT_EQ(test::linesWith(run.errors, planted.warning), 1) << describe(run);
        } else {
            EXPECT_EQ(warnings, 0) << describe(run);
        }
        // The previous run's log is kept, whole.
        struct stat info {};
        const std::string kept = planted.previousLogStays ? log() : log() + ".1";
        if (::lstat(log().c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
            !planted.previousLogStays) {
            // This run's log: the engine's lines, no journal line in it.
            const std::string text = test::readTextFile(log()).value_or("");
            EXPECT_NE(text.find("Engine: "), std::string::npos) << what;
            EXPECT_EQ(text.find("{\"seq\""), std::string::npos) << what;
        }
        if (file != "game.log") {
            EXPECT_EQ(readRegularFile(kept).value_or("(missing)").substr(0, previousLog.size()), previousLog);
        }
        // A journal holds journal lines only.
        for (const std::string& name : {std::string("services-journal.jsonl"), std::string("game.log.1")}) {
            const std::optional<std::string> text = readRegularFile(data() + name);
            if (text && text->find("{\"seq\"") == 0) {
                EXPECT_EQ(text->find("Engine: "), std::string::npos) << name << ":\n" << *text;
            }
        }
    };
    for (const Planted& planted : atTheLog) runCase("game.log", planted);
    for (const Planted& planted : atThePreviousLog) runCase("game.log.1", planted);
    for (const Planted& planted : atTheJournal) runCase("services-journal.jsonl", planted);
}

// A start that cannot lock its data folder (here one the player may write in but not read) is
// refused in one line with status 2 and makes nothing in it: going on would let a second run share
// the folder and overwrite the first one's purchases.
TEST_F(ProgramFiles, AStartThatCannotLockItsDataFolderIsRefusedInOneLine) {
    ASSERT_EQ(::chmod(work().c_str(), 0755), 0);
    const std::string unreadable = work() + "unreadable/";
    const std::string caseFolder = work() + "case/";
    ASSERT_EQ(::mkdir(unreadable.c_str(), 0300), 0);
    ASSERT_EQ(::chown(unreadable.c_str(), ::geteuid() == 0 ? 65534 : ::geteuid(), static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::mkdir(caseFolder.c_str(), 0755), 0);

    const RunResult run = runProgram(caseFolder, bundle(), unreadable, {}, true);
    ASSERT_TRUE(run.ended) << describe(run);
    EXPECT_EQ(run.status, 2) << describe(run);
    EXPECT_EQ(run.errors, "game: cannot lock the data folder '" + unreadable +
                              "' (Permission denied), so a second run could not be kept out of it: let this user "
                              "read and write it, or give another --data DIR\n")
        << describe(run);
    EXPECT_TRUE(std::filesystem::is_empty(unreadable));
}

// Another run of the game holds the folder, and data.lock names a process: the refusal names it
// only while a process of that number lives and runs this same program. A number left by a run
// that has ended, or one that another program has (this test, alive; process 1, always alive), says
// nothing of who holds the folder, and naming it would send the player to close a stranger.
TEST_F(ProgramFiles, ARefusalNamesTheProcessInTheLockFileOnlyWhileARunOfTheGameHasIt) {
    // The holder: a run of the same program on the real clock, which waits without working.
    const std::string script = work() + "hold.script";
    ASSERT_TRUE(test::writeTextFile(script, "wait 600\n"));
    std::vector<std::string> args = {STAND_IN_GAME, "--headless", "--seed", "1",        "--bundle",
                                     bundle(),      "--data",     data(),   "--script", script};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string holderOutput = work() + "holder.txt";
    const pid_t holder = ::fork();
    if (holder == 0) {
        const int out = ::open(holderOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ASSERT_GT(holder, 0);
    // It holds the folder once its lock file names it (written right after the folder's lock).
    const std::string self = std::to_string(holder) + "\n";
    const auto start = std::chrono::steady_clock::now();
    bool holding = false;
    while (!holding && std::chrono::steady_clock::now() - start < std::chrono::duration<double>(kLongestStart) &&
           ::waitpid(holder, nullptr, WNOHANG) == 0) {
        holding = test::readTextFile(data() + "data.lock").value_or("") == self;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);

    struct Case {
        const char* what;
        pid_t written;
        std::string named;
    };
    const Case cases[] = {
        {"the holder, a run of the game", holder, " (process " + std::to_string(holder) + ")"},
        {"a run that has ended", ended, ""},
        {"another program, alive", ::getpid(), ""},
        {"process 1", 1, ""},
    };
    for (const Case& c : cases) {
        if (!holding) break;
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(test::writeTextFile(data() + "data.lock", std::to_string(c.written) + "\n"));
        const RunResult run = runProgram(work(), bundle(), data(), {});
        ASSERT_TRUE(run.ended) << describe(run);
        EXPECT_EQ(run.status, 2) << describe(run);
        EXPECT_EQ(run.errors, "game: the data folder '" + data() + "' is in use by another run of the game" + c.named +
                                  ": close that one first, or give another --data DIR\n")
            << describe(run);
    }
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_TRUE(holding) << "the holder never took the folder:\n" << test::readTextFile(holderOutput).value_or("");
}

// A journal left from before it was bounded starts the program as fast and as small as an empty
// one; its last part is kept as the earlier journal and the rest is gone.
TEST_F(ProgramFiles, AHugeOldJournalCostsNothingAtStart) {
    ::mkdir((work() + "empty/").c_str(), 0755);
    ::mkdir((work() + "huge/").c_str(), 0755);
    const RunResult empty =
        runProgram(work() + "empty/", bundle(), data(), {"--journal", work() + "empty/journal.jsonl"});
    ASSERT_TRUE(empty.ended && empty.status == 0) << describe(empty);

    // 512 MiB without taking the disk space: a hole, then the last lines of the old journal.
    const std::string hugeJournal = work() + "huge/journal.jsonl";
    const off_t hole = off_t{512} << 20;
    const std::string lastLines =
        "{\"seq\":8,\"service\":\"store\",\"call\":\"buy\",\"args\":{}}\n"
        "{\"seq\":9,\"service\":\"store\",\"call\":\"restore\",\"args\":{}}\n";
    {
        const int fd = ::open(hugeJournal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, lastLines.data(), lastLines.size(), hole), static_cast<ssize_t>(lastLines.size()));
        ::close(fd);
    }
    const RunResult huge = runProgram(work() + "huge/", bundle(), data(), {"--journal", hugeJournal});
    ASSERT_TRUE(huge.ended && huge.status == 0) << describe(huge);

    EXPECT_LT(huge.maxResidentKiB, empty.maxResidentKiB + 64 * 1024)
        << "resident KiB: " << huge.maxResidentKiB << " with the old journal, " << empty.maxResidentKiB << " with none";
    EXPECT_LT(huge.seconds, empty.seconds * 2 + 3) << huge.seconds << " s against " << empty.seconds << " s";
    // The old journal's last part, from a whole line, is the earlier journal; the journal goes on
    // with this run's lines.
    struct stat info {};
    ASSERT_EQ(::stat((hugeJournal + ".1").c_str(), &info), 0);
    EXPECT_LE(info.st_size, off_t{4} << 20);
    const std::string earlier = test::readTextFile(hugeJournal + ".1").value_or("");
    EXPECT_EQ(earlier.substr(earlier.size() - std::min(earlier.size(), lastLines.size())), lastLines);
    ASSERT_EQ(::stat(hugeJournal.c_str(), &info), 0);
    EXPECT_LT(info.st_size, off_t{1} << 20);
    EXPECT_EQ(test::readTextFile(hugeJournal).value_or("").find("{\"seq\":1,"), 0u);
}

// A bad option stops the program with status 2 and an answer of two lines on standard error: the
// reason and where the options are listed, not the whole usage, which would push the reason off the
// screen. --help prints the whole usage on standard output.
TEST_F(ProgramFiles, ABadOptionIsTheReasonAndAPointerToHelp) {
    const struct {
        Args arguments;
        const char* reason;
    } cases[] = {
        {{"--fly"}, "unknown option '--fly'"},
        {{"--seed"}, "option --seed needs a value"},
        {{"--seed", "many"}, "seed 'many' is not a whole number from 0 to 4294967295"},
        {{"--clock-start", "1.5"}, "clock start '1.5' is not a whole number of seconds since 1970"},
        {{"--device", "watch"}, "unknown device 'watch' (phone, phone-tall or pad)"},
        {{"--headless=yes"}, "option --headless takes no value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const RunResult run = runProgram(work(), bundle(), data(), c.arguments);
        ASSERT_TRUE(run.ended) << describe(run);
        EXPECT_EQ(run.status, 2) << describe(run);
        EXPECT_EQ(run.output, "") << describe(run);
        // Two whole lines: the reason, and where the options are listed.
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 2) << describe(run);
        EXPECT_EQ(run.errors.empty() ? '\0' : run.errors.back(), '\n') << describe(run);
        EXPECT_EQ(test::linesWith(run.errors, c.reason), 1) << describe(run);
        EXPECT_EQ(test::linesWith(run.errors, "--help"), 1) << describe(run);
        expectUntouched(c.reason);
    }
    const RunResult help = runProgram(work(), bundle(), data(), {"--help"});
    ASSERT_TRUE(help.ended) << describe(help);
    EXPECT_EQ(help.status, 0) << describe(help);
    // Named by its base name, whatever path it was started by.
    EXPECT_EQ(help.output, ProgramOptionsParser::usage("stand_in_game")) << describe(help);
    EXPECT_EQ(help.errors, "") << describe(help);
}

}  // namespace
