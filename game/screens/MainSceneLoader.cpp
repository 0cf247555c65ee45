// The title screen's loader.
#include "screens/MainSceneLoader.h"

#include "screens/MainScene.h"

MainSceneLoader* MainSceneLoader::create() {
    auto* loader = new MainSceneLoader();
    loader->autorelease();
    return loader;
}

// Both arguments go unused: each call returns a new MainScene regardless of the parent or reader.
engine::CCNode* MainSceneLoader::createNode(engine::CCNode*, engine::extension::CCBReader*) {
    return MainScene::create();
}
