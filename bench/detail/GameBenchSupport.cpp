#include "GameBenchSupport.h"

#include "CCDirector.h"
#include "CCPoolManager.h"
#include "GameData.h"
#include "PlatformSimpleAudioEngine.h"
#include "PluginManager.h"

using namespace engine;

namespace bench {

void shutDownGame() {
    CCDirector* director = CCDirector::sharedDirector();
    director->end();
    director->mainLoop();
    CCPoolManager::purgePoolManager();
    plugin::PluginManager::end();
    audio::platform::SimpleAudioEngine::end();
    setGameLog(nullptr);
    GameData::sharedGameData()->setStore(nullptr);
}

}  // namespace bench
