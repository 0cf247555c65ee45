// A separate process for the values store's kill tests (defaults_writer_kills.py), which kill it
// with strace at its writer thread's fsync and rename calls.
//   DefaultsWriterProbe write <file> <rounds> : for each round n from 1, sets "step" and the keys
//       k0 to k19 to n as one change and flushes, so each round is one write; prints "done"
//   DefaultsWriterProbe read <file>           : opens the store as a new start does (removing the
//       temporaries of killed writes) and prints "step <n> whole" when every key holds the step's
//       value, else what it found
//   DefaultsWriterProbe exit <folder>         : locks and declares the data folder as the game does
//       and opens its log there ("probe.log": the host's lines go to standard output, which the
//       log takes, as the game's log does), saves "coins" 1 in the shared store, sets it to 2 while
//       the disk is full (a file size limit), gives the room back and ends with exit(3) at once, as
//       a fatal error in the middle of a run ends the game: the store's second try at the exit must
//       write 2 into the folder and say so in the log, which the program made before its values
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "HostDefaultsStore.h"
#include "HostFiles.h"
#include "HostFolderLock.h"
#include "HostLog.h"
#include "HostLogRoute.h"

namespace {

constexpr int kKeys = 20;

int write(const std::string& path, int rounds) {
    engine::host::FileDefaultsStore store(path);
    for (int round = 1; round <= rounds; ++round) {
        std::vector<std::pair<std::string, int64_t>> values = {{"step", round}};
        for (int key = 0; key < kKeys; ++key) values.emplace_back("k" + std::to_string(key), round);
        store.setIntegers(values);
        if (!store.flush()) {
            std::printf("round %d not written\n", round);
            return 1;
        }
    }
    std::printf("done\n");
    return 0;
}

int read(const std::string& path) {
    engine::host::FileDefaultsStore store(path);
    const auto step = store.get("step");
    if (!step) {
        std::printf("no step\n");
        return 0;
    }
    for (int key = 0; key < kKeys; ++key) {
        const auto value = store.get("k" + std::to_string(key));
        if (!value || value->number != step->number) {
            std::printf("step %lld mixed: k%d is %s\n", static_cast<long long>(step->number), key,
                        value ? std::to_string(value->number).c_str() : "missing");
            return 0;
        }
    }
    std::printf("step %lld whole\n", static_cast<long long>(step->number));
    return 0;
}

void logLine(const char* message) {
    std::printf("%s\n", message);
    std::fflush(stdout);
}

int exitWithAWritePending(const std::string& folder) {
    // Held until the process ends, as the game holds its folder.
    auto* lock = new engine::host::FolderLock;
    if (lock->lock(folder) != engine::host::FolderLock::Result::Taken) {
        std::printf("cannot lock '%s': %s\n", folder.c_str(), lock->problem().c_str());
        return 1;
    }
    engine::host::setUserDataDirectory(folder);
    engine::host::declareDataFolder(engine::host::userDataDirectory(), lock->folderDescriptor());
    // The program's log, made before the values' store is first used: the exit ends it only after
    // the store's last write, which the store's own end at the exit guarantees (and which a store
    // ended with the process's globals, in the order they were made, would come after).
    static engine::host::LogRoute log;
    const std::string problem = log.open(engine::host::userDataDirectory() + "probe.log", {});
    if (!problem.empty()) {
        std::fprintf(stderr, "cannot open the log: %s\n", problem.c_str());
        return 1;
    }
    engine::host::setLogSink(logLine);
    engine::host::DefaultsStore& store = engine::host::defaultsStore();
    store.setInteger("coins", 1);
    if (!store.flush()) return 1;
    // The disk full: no file of the process grows past a few bytes.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit room{};
    ::getrlimit(RLIMIT_FSIZE, &room);
    rlimit full = room;
    full.rlim_cur = 16;
    if (::setrlimit(RLIMIT_FSIZE, &full) != 0) return 1;
    store.setInteger("coins", 2);
    const bool written = store.flush();
    ::setrlimit(RLIMIT_FSIZE, &room);
    if (written) {
        std::fprintf(stderr, "the full disk took the write\n");
        return 1;
    }
    std::exit(3);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "write") == 0) return write(argv[2], std::atoi(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "read") == 0) return read(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "exit") == 0) return exitWithAWritePending(argv[2]);
    std::fprintf(stderr, "usage: %s write <file> <rounds> | read <file> | exit <folder>\n", argv[0]);
    return 2;
}
