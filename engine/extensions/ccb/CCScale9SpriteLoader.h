// The loader of nine-slice sprites.
#pragma once

#include "CCNodeLoader.h"

namespace engine::extension {

class CCScale9SpriteLoader : public CCNodeLoader {
public:
    // Autoreleased.
    static CCScale9SpriteLoader* create();

    // A new autoreleased CCScale9Sprite without a frame.
    CCNode* createNode(CCNode* pParent, CCBReader* pCCBReader) override;

protected:
    // "spriteFrame"; a frame that could not be found leaves the sprite as it is.
    void handleSpriteFrameProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                   CCSpriteFrame* pSpriteFrame, CCBReader* pCCBReader) override;
    // "preferedSize" sets the size; "contentSize" is dropped, since the preferred size decides it.
    void handleSizeProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCSize size,
                            CCBReader* pCCBReader) override;
    // "insetLeft", "insetTop", "insetRight", "insetBottom"
    void handleFloatProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float value,
                             CCBReader* pCCBReader) override;
    // "color"
    void handleColor3Property(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccColor3B color,
                              CCBReader* pCCBReader) override;
    // "opacity"
    void handleByteProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, unsigned char value,
                            CCBReader* pCCBReader) override;
    // "blendFunc" is dropped: the slices draw with their own blending.
    void handleBlendFuncProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccBlendFunc blendFunc,
                                 CCBReader* pCCBReader) override;
};

}  // namespace engine::extension
