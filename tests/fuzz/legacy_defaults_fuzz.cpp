// The legacy defaults file ("UserDefault.xml" in the cache folder), whose entries move into the
// store at the first key read or written, and then leave the file.
#include "CCUserDefault.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::fuzz::setUpProcess();
    engine::fuzz::writeLegacyDefaults(data, size);
    engine::CCUserDefault* defaults = engine::CCUserDefault::sharedUserDefault();
    defaults->getIntegerForKey("level", 1);
    defaults->getBoolForKey("music", true);
    defaults->setIntegerForKey("coins", 3);
    defaults->getIntegerForKey("life");
    defaults->setBoolForKey("sound", false);
    engine::CCUserDefault::purgeSharedUserDefault();
    return 0;
}
