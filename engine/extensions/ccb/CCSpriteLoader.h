// The loader of sprites.
#pragma once

#include "CCNodeLoader.h"

namespace engine::extension {

class CCSpriteLoader : public CCNodeLoader {
public:
    // Autoreleased.
    static CCSpriteLoader* create();

    // A new autoreleased CCSprite without a texture.
    CCNode* createNode(CCNode* pParent, CCBReader* pCCBReader) override;

protected:
    // "displayFrame"; a frame that could not be found leaves the sprite as it is.
    void handleSpriteFrameProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                   CCSpriteFrame* pSpriteFrame, CCBReader* pCCBReader) override;
    // "flip"
    void handleFlipProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool* flip,
                            CCBReader* pCCBReader) override;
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
