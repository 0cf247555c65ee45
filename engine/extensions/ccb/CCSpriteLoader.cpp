// The loader of sprites.
#include "CCSpriteLoader.h"

#include "CCSprite.h"

#include <string>

namespace engine::extension {

// The loader is autoreleased before it is returned, so a caller that keeps it must retain it.
CCSpriteLoader* CCSpriteLoader::create() {
    CCSpriteLoader* ret = new CCSpriteLoader();
    ret->autorelease();
    return ret;
}

CCNode* CCSpriteLoader::createNode(CCNode* pParent, CCBReader* pCCBReader) {
    (void)pParent;
    (void)pCCBReader;
    // The sprite starts with no texture; "displayFrame", when the file gives one, supplies its
    // image later through handleSpriteFrameProperty.
    return CCSprite::create();
}

void CCSpriteLoader::handleSpriteFrameProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                               CCSpriteFrame* pSpriteFrame, CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "displayFrame") {
        // A null frame is skipped instead of being passed on, so the sprite keeps whatever frame
        // it had.
        if (pSpriteFrame != nullptr) {
            static_cast<CCSprite*>(pNode)->setDisplayFrame(pSpriteFrame);
        }
    } else {
        CCNodeLoader::handleSpriteFrameProperty(pNode, pParent, pPropertyName, pSpriteFrame, pCCBReader);
    }
}

void CCSpriteLoader::handleFlipProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool* flip,
                                        CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "flip") {
        // The flip argument points to two flags: index 0 is the horizontal flip and index 1 the
        // vertical one, so the array must hold at least two entries.
        static_cast<CCSprite*>(pNode)->setFlipX(flip[0]);
        static_cast<CCSprite*>(pNode)->setFlipY(flip[1]);
    } else {
        CCNodeLoader::handleFlipProperty(pNode, pParent, pPropertyName, flip, pCCBReader);
    }
}

void CCSpriteLoader::handleColor3Property(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccColor3B color,
                                          CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "color") {
        // Colour, opacity and blend function go straight to the sprite; with any other name, each
        // of these handlers passes the value to the base loader unchanged.
        static_cast<CCSprite*>(pNode)->setColor(color);
    } else {
        CCNodeLoader::handleColor3Property(pNode, pParent, pPropertyName, color, pCCBReader);
    }
}

void CCSpriteLoader::handleByteProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, unsigned char value,
                                        CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "opacity") {
        static_cast<CCSprite*>(pNode)->setOpacity(value);
    } else {
        CCNodeLoader::handleByteProperty(pNode, pParent, pPropertyName, value, pCCBReader);
    }
}

void CCSpriteLoader::handleBlendFuncProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                             ccBlendFunc blendFunc, CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "blendFunc") {
        static_cast<CCSprite*>(pNode)->setBlendFunc(blendFunc);
    } else {
        CCNodeLoader::handleBlendFuncProperty(pNode, pParent, pPropertyName, blendFunc, pCCBReader);
    }
}

}  // namespace engine::extension
