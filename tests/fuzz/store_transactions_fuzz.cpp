// The store's kept transactions ("store-transactions.json" in the data folder) read through the
// store's own start: each one is handed over (one whose product cannot be read too), every other
// one is finished (the store writes the file back), and a second start reads what the first one
// left.
#include "FuzzSupport.h"
#include "HostFiles.h"
#include "HostMainQueue.h"
#include "SimulatedStore.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::fuzz::setUpProcess();
    engine::host::makeDirectories(engine::host::userDataDirectory());
    engine::host::writeFileAtomically(engine::SimulatedStore::filePath(), data, size);
    engine::SimulatedStore& store = engine::SimulatedStore::sharedManager();
    std::vector<engine::SimulatedStore::Transaction> handed;
    store.setRestorationHandler([&handed](const std::vector<engine::SimulatedStore::Restored>& transactions) {
        for (const engine::SimulatedStore::Restored& t : transactions) handed.push_back(t.transaction);
    });
    for (int start = 0; start < 2; ++start) {
        store.reset();
        handed.clear();
        store.start();
        engine::host::drainMainQueue();
        for (size_t i = 0; i < handed.size(); i += 2) store.finishTransaction(handed[i]);
    }
    store.reset();
    store.setRestorationHandler(nullptr);
    return 0;
}
