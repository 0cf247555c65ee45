// The loader of gradient layers.
#pragma once

#include "CCLayerLoader.h"

namespace engine::extension {

// Builds gradient layers. createNode makes a CCLayerGradient, and the handlers set its two end
// colours, two end opacities, direction vector and blend function. Unmatched names go to
// CCLayerLoader, so layer input switches and generic node properties still reach the node. The
// handlers cast pNode, so it must come from this loader's createNode.
class CCLayerGradientLoader : public CCLayerLoader {
public:
    // Autoreleased.
    static CCLayerGradientLoader* create();

    // A new autoreleased CCLayerGradient.
    CCNode* createNode(CCNode* pParent, CCBReader* pCCBReader) override;

protected:
    // "startColor", "endColor"
    void handleColor3Property(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccColor3B color,
                              CCBReader* pCCBReader) override;
    // "startOpacity", "endOpacity"
    void handleByteProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, unsigned char value,
                            CCBReader* pCCBReader) override;
    // "vector"
    void handlePointProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCPoint point,
                             CCBReader* pCCBReader) override;
    // "blendFunc"
    void handleBlendFuncProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccBlendFunc blendFunc,
                                 CCBReader* pCCBReader) override;
};

}  // namespace engine::extension
