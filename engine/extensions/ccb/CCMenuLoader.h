// The loader of menus.
#pragma once

#include "CCLayerLoader.h"

namespace engine::extension {

class CCMenuLoader : public CCLayerLoader {
public:
    // Autoreleased.
    static CCMenuLoader* create();

    // A new autoreleased, empty CCMenu.
    CCNode* createNode(CCNode* pParent, CCBReader* pCCBReader) override;
};

}  // namespace engine::extension
