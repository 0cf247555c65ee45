// The loader of nine-slice sprites.
#include "CCScale9SpriteLoader.h"

#include "CCScale9Sprite.h"

#include <string>

namespace engine::extension {

CCScale9SpriteLoader* CCScale9SpriteLoader::create() {
    CCScale9SpriteLoader* ret = new CCScale9SpriteLoader();
    ret->autorelease();
    return ret;
}

// The parent and reader are not used; the sprite starts empty and gets its frame from the
// "spriteFrame" property.
CCNode* CCScale9SpriteLoader::createNode(CCNode* pParent, CCBReader* pCCBReader) {
    (void)pParent;
    (void)pCCBReader;
    return CCScale9Sprite::create();
}

void CCScale9SpriteLoader::handleSpriteFrameProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                     CCSpriteFrame* pSpriteFrame, CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "spriteFrame") {
        // A null frame is skipped, so the sprite keeps what it had. Because the base is not called
        // either, a null frame is neither applied nor logged.
        if (pSpriteFrame != nullptr) {
            static_cast<CCScale9Sprite*>(pNode)->setSpriteFrame(pSpriteFrame);
        }
    } else {
        CCNodeLoader::handleSpriteFrameProperty(pNode, pParent, pPropertyName, pSpriteFrame, pCCBReader);
    }
}

void CCScale9SpriteLoader::handleSizeProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCSize size,
                                              CCBReader* pCCBReader) {
    const std::string name = pPropertyName;
    // "preferedSize" must match the scene file's spelling exactly; the correctly spelled
    // "preferredSize" would fall through to the base handler.
    if (name == "preferedSize") {
        static_cast<CCScale9Sprite*>(pNode)->setPreferredSize(size);
    } else if (name == "contentSize") {
        // The preferred size sets the content size.
    } else {
        // Because "contentSize" stops above, the base handler never applies a content size to this
        // node.
        CCNodeLoader::handleSizeProperty(pNode, pParent, pPropertyName, size, pCCBReader);
    }
}

void CCScale9SpriteLoader::handleFloatProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float value,
                                               CCBReader* pCCBReader) {
    const std::string name = pPropertyName;
    auto* sprite = static_cast<CCScale9Sprite*>(pNode);
    // Each inset is set on its own, in the order the properties appear in the file.
    if (name == "insetLeft") {
        sprite->setInsetLeft(value);
    } else if (name == "insetTop") {
        sprite->setInsetTop(value);
    } else if (name == "insetRight") {
        sprite->setInsetRight(value);
    } else if (name == "insetBottom") {
        sprite->setInsetBottom(value);
    } else {
        CCNodeLoader::handleFloatProperty(pNode, pParent, pPropertyName, value, pCCBReader);
    }
}

void CCScale9SpriteLoader::handleColor3Property(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                ccColor3B color, CCBReader* pCCBReader) {
    // Only the exact name "color" is applied to the sprite; other colour names go to the base.
    if (std::string(pPropertyName) == "color") {
        static_cast<CCScale9Sprite*>(pNode)->setColor(color);
    } else {
        CCNodeLoader::handleColor3Property(pNode, pParent, pPropertyName, color, pCCBReader);
    }
}

void CCScale9SpriteLoader::handleByteProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                              unsigned char value, CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "opacity") {
        // The byte covers the full opacity range from 0 to 255.
        static_cast<CCScale9Sprite*>(pNode)->setOpacity(value);
    } else {
        CCNodeLoader::handleByteProperty(pNode, pParent, pPropertyName, value, pCCBReader);
    }
}

void CCScale9SpriteLoader::handleBlendFuncProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                   ccBlendFunc blendFunc, CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "blendFunc") {
        // Accepted and dropped.
    } else {
        // Only names other than "blendFunc" get here. Its value has already been read from the
        // stream, so dropping it keeps the reader in step.
        CCNodeLoader::handleBlendFuncProperty(pNode, pParent, pPropertyName, blendFunc, pCCBReader);
    }
}

}  // namespace engine::extension
