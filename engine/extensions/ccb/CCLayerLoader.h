// The loader of layers, and the base of every screen's own loader.
#pragma once

#include "CCNodeLoader.h"

namespace engine::extension {

class CCLayerLoader : public CCNodeLoader {
public:
    // Autoreleased.
    static CCLayerLoader* create();

    // A new autoreleased CCLayer.
    CCNode* createNode(CCNode* pParent, CCBReader* pCCBReader) override;

protected:
    // "isTouchEnabled" and "isAccelerometerEnabled" switch the layer's input; "isMouseEnabled" and
    // "isKeyboardEnabled" have no meaning here and are dropped.
    void handleBoolProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool value,
                            CCBReader* pCCBReader) override;
};

}  // namespace engine::extension
