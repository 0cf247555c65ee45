// The scene-file loader of the title screen, registered under "MainScene".
#pragma once

#include "CCLayerLoader.h"

class MainSceneLoader : public engine::extension::CCLayerLoader {
public:
    ~MainSceneLoader() override = default;
    // Autoreleased.
    static MainSceneLoader* create();
    // A new MainScene (autoreleased).
    engine::CCNode* createNode(engine::CCNode* parent, engine::extension::CCBReader* reader) override;
};
