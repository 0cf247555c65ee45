// Opening a URL hands it to xdg-open without waiting for it: an opener that takes its time (a
// browser starting) must not hold the main thread, and it is reaped once it ends.
#include "SimulatedURLOpener.h"

#include "ServicesConfig.h"
#include "ServicesJournal.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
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

TEST(SimulatedURLOpenerTest, ASlowOpenerIsStartedWithoutWaitingAndReapedWhenItEnds) {
    engine::test::TemporaryDirectory dir;
    // An xdg-open of the test's own, first on the PATH: it takes two seconds, then notes its URL.
    const std::string opener = dir.path() + "xdg-open";
    const std::string opened = dir.path() + "opened";
    std::ofstream(opener) << "#!/bin/sh\nsleep 2\nprintf '%s' \"$1\" > '" << opened << "'\n";
    ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
    const std::string config = dir.path() + "services.json";
    std::ofstream(config) << R"({"urls": {"open": true}})";
    engine::host::ServicesConfig::setPath(config);
    engine::host::ServicesJournal::setPath(dir.path() + "journal.jsonl");
    const char* oldPath = std::getenv("PATH");
    const std::string path = dir.path() + ":" + (oldPath != nullptr ? oldPath : "");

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
    engine::host::ServicesConfig::setPath("");
    engine::host::ServicesJournal::setPath("");
}

}  // namespace
