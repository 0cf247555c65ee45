// The loader of colour layers.
#pragma once

#include "CCLayerLoader.h"

namespace engine::extension {

// Builds colour layers. createNode makes a CCLayerColor, and the handlers set its colour, opacity
// and blend function. Every other name goes to CCLayerLoader, so the touch and accelerometer
// switches and the generic node properties still apply.
class CCLayerColorLoader : public CCLayerLoader {
public:
    // Autoreleased.
    static CCLayerColorLoader* create();

    // A new autoreleased CCLayerColor.
    CCNode* createNode(CCNode* pParent, CCBReader* pCCBReader) override;

protected:
    // "color"
    void handleColor3Property(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccColor3B color,
                              CCBReader* pCCBReader) override;
    // "opacity"
    void handleByteProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, unsigned char value,
                            CCBReader* pCCBReader) override;
    // "blendFunc"
    void handleBlendFuncProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccBlendFunc blendFunc,
                                 CCBReader* pCCBReader) override;
};

}  // namespace engine::extension
