// The file-name lookup dictionary ("fileLookup.plist"): read as the game reads it at start-up,
// then every name it maps (and a name it does not) is looked up through it, and the table and the
// cache are emptied again so that one input cannot change what the next one sees.
#include "CCArray.h"
#include "CCDictionary.h"
#include "CCFileUtils.h"
#include "CCString.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::fuzz::setUpProcess();
    const std::string path = engine::fuzz::writeInput("fileLookup.plist", data, size);
    engine::fuzz::InputScope scope;
    engine::CCFileUtils* files = engine::CCFileUtils::sharedFileUtils();
    files->loadFilenameLookupDictionaryFromFile(path.c_str());
    files->fullPathForFilename("not-mapped.png");
    if (engine::CCDictionary* table = engine::CCDictionary::createWithContentsOfFile(path.c_str())) {
        if (auto* names = dynamic_cast<engine::CCDictionary*>(table->objectForKey("filenames"))) {
            engine::CCArray* keys = names->allKeys();
            for (unsigned int i = 0; keys != nullptr && i < keys->count(); ++i) {
                const auto* name = static_cast<engine::CCString*>(keys->objectAtIndex(i));
                files->fullPathForFilename(name->getCString());
                files->fullPathFromRelativeFile(name->getCString(), path.c_str());
            }
        }
    }
    files->setFilenameLookupDictionary(engine::CCDictionary::create());
    files->purgeCachedEntries();
    return 0;
}
