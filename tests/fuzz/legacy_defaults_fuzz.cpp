// The legacy defaults file ("UserDefault.xml" in the cache folder), whose entries move into the
// store the first time their key is read or written.
#include <sys/stat.h>

#include "CCUserDefault.h"
#include "FuzzSupport.h"
#include "HostDefaultsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::fuzz::setUpProcess();
    static engine::host::MemoryDefaultsStore* store = [] {
        ::mkdir((engine::fuzz::scratchFolder() + "cache").c_str(), 0700);
        auto* memory = new engine::host::MemoryDefaultsStore();
        engine::host::setDefaultsStore(memory);
        return memory;
    }();
    (void)store;
    engine::fuzz::writeInput("cache/UserDefault.xml", data, size);
    engine::CCUserDefault* defaults = engine::CCUserDefault::sharedUserDefault();
    defaults->getIntegerForKey("level", 1);
    defaults->getBoolForKey("music", true);
    defaults->setIntegerForKey("coins", 3);
    defaults->getIntegerForKey("life");
    defaults->setBoolForKey("sound", false);
    engine::CCUserDefault::purgeSharedUserDefault();
    return 0;
}
