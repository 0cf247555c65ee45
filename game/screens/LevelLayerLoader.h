// The scene-file loader of the level map, registered under "LevelLayer".
#pragma once

#include "CCLayerLoader.h"

class LevelLayerLoader : public engine::extension::CCLayerLoader {
public:
    ~LevelLayerLoader() override = default;
    // Autoreleased.
    static LevelLayerLoader* create();
    // A new LevelLayer (autoreleased).
    engine::CCNode* createNode(engine::CCNode* parent, engine::extension::CCBReader* reader) override;
};
