// A level's board map ("share/map/%d.tmx") read into the board description.
#include <string>

#include "BoardMapLoader.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::fuzz::setUpProcess();
    BoardMap map;
    std::string error;
    BoardMapLoader::fromText(std::string(reinterpret_cast<const char*>(data), size), &map, &error);
    return 0;
}
