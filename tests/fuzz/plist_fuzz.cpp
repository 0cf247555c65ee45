// Property lists read as a dictionary and as an array; a dictionary that reads is written back
// out and read again.
#include "CCArray.h"
#include "CCDictionary.h"
#include "CCFileUtils.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::fuzz::setUpProcess();
    const std::string path = engine::fuzz::writeInput("input.plist", data, size);
    engine::CCFileUtils* files = engine::CCFileUtils::sharedFileUtils();
    if (engine::CCDictionary* dict = files->createCCDictionaryWithContentsOfFile(path)) {
        const std::string copy = engine::fuzz::scratchFolder() + "copy.plist";
        if (files->writeToFile(dict, copy)) {
            if (engine::CCDictionary* again = files->createCCDictionaryWithContentsOfFile(copy)) again->release();
        }
        dict->release();
    }
    if (engine::CCArray* array = files->createCCArrayWithContentsOfFile(path)) array->release();
    return 0;
}
