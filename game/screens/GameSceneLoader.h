// The scene-file loader that makes the board screen for the class name "GameScene".
#pragma once

#include "CCLayerLoader.h"

class GameSceneLoader : public engine::extension::CCLayerLoader {
public:
    // Autoreleased.
    static GameSceneLoader* create();
    ~GameSceneLoader() override;

    // A new GameScene (autoreleased).
    engine::CCNode* createNode(engine::CCNode* parent, engine::extension::CCBReader* reader) override;
};
