// The user-defaults store's own file: read when the store is made, then written by a set (on the
// store's writer thread, at the latest when the store ends).
#include "FuzzSupport.h"
#include "HostDefaultsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::fuzz::setUpProcess();
    const std::string path = engine::fuzz::writeInput("UserDefaults.plist", data, size);
    engine::host::FileDefaultsStore store(path);
    store.get("level");
    store.get("music");
    store.setInteger("coins", 7);
    store.remove("level");
    return 0;
}
