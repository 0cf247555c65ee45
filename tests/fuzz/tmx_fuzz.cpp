// Tile maps (TMX): the reader with its layers, tilesets, object groups and base64, zlib and gzip
// tile data.
#include "CCPoolManager.h"
#include "CCTMXMapInfo.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::fuzz::setUpProcess();
    const std::string path = engine::fuzz::writeInput("input.tmx", data, size);
    engine::CCPoolManager::sharedPoolManager()->push();
    engine::CCTMXMapInfo::formatWithTMXFile(path.c_str());
    engine::CCPoolManager::sharedPoolManager()->pop();
    return 0;
}
