// The legacy defaults file ("UserDefault.xml" in the cache folder), whose entries move into the
// store the first time their key is read or written.
#include "CCUserDefault.h"
#include "FuzzSupport.h"
#include "HostDefaultsStore.h"
#include "HostFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::fuzz::setUpProcess();
    // The legacy file lives in the cache folder, which the set-up put inside the private folder.
    static const std::string legacyPath = engine::host::userCacheDirectory() + "UserDefault.xml";
    static engine::host::MemoryDefaultsStore* store = [] {
        engine::host::makeDirectories(engine::host::userCacheDirectory());
        auto* memory = new engine::host::MemoryDefaultsStore();
        engine::host::setDefaultsStore(memory);
        return memory;
    }();
    (void)store;
    engine::fuzz::writeInput(legacyPath.substr(engine::fuzz::scratchFolder().size()), data, size);
    engine::CCUserDefault* defaults = engine::CCUserDefault::sharedUserDefault();
    defaults->getIntegerForKey("level", 1);
    defaults->getBoolForKey("music", true);
    defaults->setIntegerForKey("coins", 3);
    defaults->getIntegerForKey("life");
    defaults->setBoolForKey("sound", false);
    engine::CCUserDefault::purgeSharedUserDefault();
    return 0;
}
