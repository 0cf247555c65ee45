// Opening a URL hands it to xdg-open without waiting for it: an opener that takes its time (a
// browser starting) must not hold the main thread, and it is reaped once it ends. It begins with
// the signals of a program started from a shell, not with the game's.
#include "SimulatedURLOpener.h"

#include "HostChildProcess.h"
#include "ServicesConfig.h"
#include "ServicesJournal.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

namespace {

using engine::SimulatedURLOpener;
using namespace std::chrono_literals;

// The processes whose parent is this one (running or not yet reaped).
int childProcesses() {
    int count = 0;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return -1;
    while (dirent* entry = readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat("/proc/" + name + "/stat");
        std::string line;
        std::getline(stat, line);
        // "pid (command) state ppid ...": the command may hold spaces, so read after the last ')'.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        long parent = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) == 2 && parent == getpid()) ++count;
    }
    closedir(proc);
    return count;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// An xdg-open of the test's own, with the services configured to start it; the PATH that finds it
// first is path().
class StandInOpener : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string config = dir.path() + "services.json";
        std::ofstream(config) << R"({"urls": {"open": true}})";
        engine::host::ServicesConfig::setPath(config);
        engine::host::ServicesJournal::setPath(dir.path() + "journal.jsonl");
        const char* oldPath = std::getenv("PATH");
        path = dir.path() + ":" + (oldPath != nullptr ? oldPath : "");
    }
    void TearDown() override {
        engine::host::ServicesConfig::setPath("");
        engine::host::ServicesJournal::setPath("");
    }
    // The opener: a script of `shell` with this body.
    void writeOpener(const std::string& body, const char* shell = "/bin/sh") {
        const std::string opener = dir.path() + "xdg-open";
        std::ofstream(opener) << "#!" << shell << "\n" << body;
        ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
    }

    engine::test::TemporaryDirectory dir;
    const std::string opened = dir.path() + "opened";  // the file the opener leaves when done
    std::string path;
};

TEST_F(StandInOpener, ASlowOpenerIsStartedWithoutWaitingAndReapedWhenItEnds) {
    // It takes two seconds, then notes its URL.
    writeOpener("sleep 2\nprintf '%s' \"$1\" > '" + opened + "'\n");

    ASSERT_EQ(childProcesses(), 0);
    {
        const engine::test::ScopedEnvironment firstOnPath("PATH", path.c_str());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(SimulatedURLOpener::openURL("https://example.com/game?x=1"));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "the main thread waited for the opener";
    }

    EXPECT_TRUE(waitUntil([&] { return std::ifstream(opened).good() && childProcesses() == 0; }, 20s))
        << "the opener did not run, or was left unreaped";
    std::string url;
    std::getline(std::ifstream(opened), url);
    EXPECT_EQ(url, "https://example.com/game?x=1");
}

// What the opener (and a browser it starts) prints goes neither to the log, which is this
// process's standard output, nor to its standard error: a chatty browser would fill the log long
// after the game ended.
TEST_F(StandInOpener, WhatTheOpenerPrintsReachesNeitherTheLogNorTheTerminal) {
    // It prints, and leaves a browser behind that prints a second later, then notes that it has.
    writeOpener(
        "echo 'opener on stdout'\necho 'opener on stderr' >&2\n"
        "(sleep 1; echo 'browser on stdout'; echo 'browser on stderr' >&2; touch '" +
        opened + "') &\n");

    // This process's standard output and error both go to the log file while the URL is opened,
    // and until what the opener left running has ended.
    const std::string log = dir.path() + "game.log";
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = dup(STDOUT_FILENO);
    const int savedErr = dup(STDERR_FILENO);
    const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_TRUE(savedOut >= 0 && savedErr >= 0 && logFd >= 0);
    dup2(logFd, STDOUT_FILENO);
    dup2(logFd, STDERR_FILENO);
    close(logFd);
    bool accepted = false;
    bool ended = false;
    {
        const engine::test::ScopedEnvironment firstOnPath("PATH", path.c_str());
        accepted = SimulatedURLOpener::openURL("https://example.com/game");
        ended = waitUntil([&] { return std::ifstream(opened).good(); }, 20s);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, STDOUT_FILENO);
    dup2(savedErr, STDERR_FILENO);
    close(savedOut);
    close(savedErr);

    EXPECT_TRUE(accepted);
    ASSERT_TRUE(ended) << "the opener did not run";
    // The browser's echo lines were written before its file: none of them is in the log.
    const std::string text = engine::test::readTextFile(log).value_or("");
    for (const char* printed : {"opener on stdout", "opener on stderr", "browser on stdout", "browser on stderr"}) {
        EXPECT_EQ(text.find(printed), std::string::npos) << printed << " reached the log:\n" << text;
    }
    EXPECT_TRUE(waitUntil([] { return childProcesses() == 0; }, 20s)) << "the opener was left unreaped";
}

// The game ignores SIGPIPE for itself and catches the stops; the opener, and a browser it starts,
// begin with the default action for each and with nothing blocked, as when started from a shell:
// its `yes | head -n 1` ends quietly, without "Broken pipe". A signal ignored from the game's own
// start (SIGHUP under nohup) stays ignored there too, as the one who started the game chose.
TEST_F(StandInOpener, TheOpenerBeginsWithTheSignalsOfAProgramStartedFromAShell) {
    // The signal masks of a program the opener runs, then what a pipe's writer says when its reader
    // ends first; the file appears whole when done. Bash passes on what it was started with (the
    // ignored signals and the mask), where dash would clear the mask first.
    const std::string part = "'" + opened + ".part'";
    writeOpener("grep '^Sig' /proc/self/status > " + part + "\nyes 2>> " + part + " | head -n 1 > /dev/null\nmv " +
                    part + " '" + opened + "'\n",
                "/bin/bash");

    const int saved[] = {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGQUIT};
    struct sigaction before[std::size(saved)] = {};
    for (size_t i = 0; i < std::size(saved); ++i) sigaction(saved[i], nullptr, &before[i]);
    sigset_t blocked;
    sigset_t previousMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    bool accepted = false;
    {
        // As the game runs: SIGPIPE ignored, the stops caught; SIGHUP ignored from the start; a
        // signal blocked on the calling thread.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGHUP, &ignore, nullptr);
        engine::host::ChildProcess::ignoreInThisProgram(SIGPIPE);
        struct sigaction caught {};
        caught.sa_handler = [](int) {};
        for (const int stop : {SIGTERM, SIGINT, SIGQUIT}) sigaction(stop, &caught, nullptr);
        pthread_sigmask(SIG_BLOCK, &blocked, &previousMask);
        const engine::test::ScopedEnvironment firstOnPath("PATH", path.c_str());
        accepted = SimulatedURLOpener::openURL("https://example.com/rate");
        pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
        for (size_t i = 0; i < std::size(saved); ++i) sigaction(saved[i], &before[i], nullptr);
    }
    ASSERT_TRUE(accepted);
    ASSERT_TRUE(waitUntil([&] { return std::ifstream(opened).good(); }, 20s)) << "the opener did not run";

    const std::string report = engine::test::readTextFile(opened).value_or("");
    unsigned long long ignored = ~0ull;
    unsigned long long blockedInOpener = ~0ull;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        std::sscanf(line.c_str(), "SigIgn: %llx", &ignored);
        std::sscanf(line.c_str(), "SigBlk: %llx", &blockedInOpener);
    }
    const struct {
        int signal;
        const char* name;
        bool ignored;
    } expected[] = {
        {SIGPIPE, "SIGPIPE", false}, {SIGTERM, "SIGTERM", false}, {SIGINT, "SIGINT", false},
        {SIGQUIT, "SIGQUIT", false}, {SIGHUP, "SIGHUP", true},
    };
    for (const auto& signal : expected) {
        EXPECT_EQ((ignored >> (signal.signal - 1) & 1) != 0, signal.ignored)
            << signal.name << (signal.ignored ? " is not" : " is") << " ignored in the opener:\n"
            << report;
    }
    EXPECT_EQ(blockedInOpener, 0u) << "signals blocked in the opener:\n" << report;
    EXPECT_EQ(report.find("Broken pipe"), std::string::npos) << report;
    EXPECT_TRUE(waitUntil([] { return childProcesses() == 0; }, 20s)) << "the opener was left unreaped";
}

}  // namespace
