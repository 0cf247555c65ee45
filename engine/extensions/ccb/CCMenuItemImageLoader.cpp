// The loader of image menu items.
#include "CCMenuItemImageLoader.h"

#include "CCMenuItemImage.h"

#include <string>

namespace engine::extension {

CCMenuItemImageLoader* CCMenuItemImageLoader::create() {
    CCMenuItemImageLoader* ret = new CCMenuItemImageLoader();
    ret->autorelease();
    return ret;
}

// The item is made without images; its three state images come later from
// handleSpriteFrameProperty.
CCNode* CCMenuItemImageLoader::createNode(CCNode* pParent, CCBReader* pCCBReader) {
    (void)pParent;
    (void)pCCBReader;
    return CCMenuItemImage::create();
}

// Each of the three names sets only its own state. A null frame is skipped and is not forwarded,
// so the item keeps whatever image that state had. Names other than these three go to
// CCMenuItemLoader and from there to the node loader.
void CCMenuItemImageLoader::handleSpriteFrameProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                      CCSpriteFrame* pSpriteFrame, CCBReader* pCCBReader) {
    const std::string name = pPropertyName;
    auto* item = static_cast<CCMenuItemImage*>(pNode);
    if (name == "normalSpriteFrame") {
        if (pSpriteFrame != nullptr) item->setNormalSpriteFrame(pSpriteFrame);
    } else if (name == "selectedSpriteFrame") {
        if (pSpriteFrame != nullptr) item->setSelectedSpriteFrame(pSpriteFrame);
    } else if (name == "disabledSpriteFrame") {
        if (pSpriteFrame != nullptr) item->setDisabledSpriteFrame(pSpriteFrame);
    } else {
        CCMenuItemLoader::handleSpriteFrameProperty(pNode, pParent, pPropertyName, pSpriteFrame, pCCBReader);
    }
}

}  // namespace engine::extension
