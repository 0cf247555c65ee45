// A separate process for the values store's kill tests (defaults_writer_kills.py), which kill it
// with strace at its writer thread's fsync and rename calls.
//   DefaultsWriterProbe write <file> <rounds> : for each round n from 1, sets "step" and the keys
//       k0 to k19 to n as one change and flushes, so each round is one write; prints "done"
//   DefaultsWriterProbe read <file>           : opens the store as a new start does (removing the
//       temporaries of killed writes) and prints "step <n> whole" when every key holds the step's
//       value, else what it found
//   DefaultsWriterProbe exit <folder>         : locks and declares the data folder as the game does,
//       sets "coins" to 1 and then 2 in the shared store, and ends with exit(3) at once, as a fatal
//       error in the middle of a run ends the game: the last value must still reach the folder
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "HostDefaultsStore.h"
#include "HostFiles.h"
#include "HostFolderLock.h"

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

int exitWithAWritePending(const std::string& folder) {
    // Held until the process ends, as the game holds its folder.
    auto* lock = new engine::host::FolderLock;
    if (lock->lock(folder) != engine::host::FolderLock::Result::Taken) {
        std::printf("cannot lock '%s': %s\n", folder.c_str(), lock->problem().c_str());
        return 1;
    }
    engine::host::setUserDataDirectory(folder);
    engine::host::declareDataFolder(engine::host::userDataDirectory(), lock->folderDescriptor());
    engine::host::defaultsStore().setInteger("coins", 1);
    engine::host::defaultsStore().setInteger("coins", 2);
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
