// The board screen's scene-file loader.
#include "GameSceneLoader.h"

#include "GameScene.h"

GameSceneLoader* GameSceneLoader::create() {
    auto* loader = new GameSceneLoader();
    loader->autorelease();
    return loader;
}

GameSceneLoader::~GameSceneLoader() = default;

// Ignores the parent and the reader: each node the scene file names GameScene becomes a fresh
// GameScene::create().
engine::CCNode* GameSceneLoader::createNode(engine::CCNode*, engine::extension::CCBReader*) {
    return GameScene::create();
}
