// Menu item images made from sprite frames.
#include "CCMenuItemImage.h"

#include "CCSprite.h"

namespace engine {

CCMenuItemImage* CCMenuItemImage::create() {
    // The item is autoreleased only after init succeeds; otherwise it is deleted and null is
    // returned.
    auto* item = new CCMenuItemImage();
    if (!item->init()) {
        delete item;
        return nullptr;
    }
    item->autorelease();
    return item;
}

bool CCMenuItemImage::init() {
    // Leaves the item enabled with no images, target or selector. The result is true regardless of
    // what the call returns.
    initWithNormalSprite(nullptr, nullptr, nullptr, nullptr, nullptr);
    return true;
}

void CCMenuItemImage::setNormalSpriteFrame(CCSpriteFrame* frame) {
    // Each call makes a new sprite; setNormalImage removes the old one. The selected and disabled
    // setters below work the same way.
    setNormalImage(CCSprite::createWithSpriteFrame(frame));
}

void CCMenuItemImage::setSelectedSpriteFrame(CCSpriteFrame* frame) {
    setSelectedImage(CCSprite::createWithSpriteFrame(frame));
}

void CCMenuItemImage::setDisabledSpriteFrame(CCSpriteFrame* frame) {
    setDisabledImage(CCSprite::createWithSpriteFrame(frame));
}

}  // namespace engine
