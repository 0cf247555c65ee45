// The level map's loader.
#include "screens/LevelLayerLoader.h"

#include "screens/LevelLayer.h"

LevelLayerLoader* LevelLayerLoader::create() {
    auto* loader = new LevelLayerLoader();
    loader->autorelease();
    return loader;
}

// The parent and reader go unused: each request yields a new LevelLayer, or null when its init
// fails.
engine::CCNode* LevelLayerLoader::createNode(engine::CCNode*, engine::extension::CCBReader*) {
    return LevelLayer::create();
}
