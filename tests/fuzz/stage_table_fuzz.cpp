// The game's stage table ("share/stage.xml"), read into the stage items.
#include <string>

#include "FuzzSupport.h"
#include "GameData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::fuzz::setUpProcess();
    GameData game;
    game.loadStageItemsFromText(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
