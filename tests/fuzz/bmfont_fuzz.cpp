// Bitmap-font descriptions (.fnt): common line, pages, characters and kerning pairs.
#include "CCBMFontConfiguration.h"
#include "CCLabelBMFont.h"
#include "CCPoolManager.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::fuzz::setUpProcess();
    const std::string path = engine::fuzz::writeInput("input.fnt", data, size);
    // A pool of its own collects whatever the configuration autoreleases, and the pop below
    // releases it, so nothing from one input outlives that input.
    engine::CCPoolManager::sharedPoolManager()->push();
    engine::CCBMFontConfiguration::create(path.c_str());
    engine::CCPoolManager::sharedPoolManager()->pop();
    // Cached font data is dropped as well, since every input is written to the same path.
    engine::CCLabelBMFont::purgeCachedData();
    return 0;
}
