// The loader of image menu items.
#pragma once

#include "CCMenuItemLoader.h"

namespace engine::extension {

class CCMenuItemImageLoader : public CCMenuItemLoader {
public:
    // Autoreleased.
    static CCMenuItemImageLoader* create();

    // A new autoreleased CCMenuItemImage without images.
    CCNode* createNode(CCNode* pParent, CCBReader* pCCBReader) override;

protected:
    // "normalSpriteFrame", "selectedSpriteFrame", "disabledSpriteFrame"; a frame that could not
    // be found leaves that state's image as it is.
    void handleSpriteFrameProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                   CCSpriteFrame* pSpriteFrame, CCBReader* pCCBReader) override;
};

}  // namespace engine::extension
