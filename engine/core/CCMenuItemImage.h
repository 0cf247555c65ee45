// The menu item that scene files create: a sprite item whose images come from sprite frames.
#pragma once

#include "CCMenuItemSprite.h"

namespace engine {

class CCSpriteFrame;

class CCMenuItemImage : public CCMenuItemSprite {
public:
    // New item with no images, target or selector, autoreleased; NULL when init fails.
    static CCMenuItemImage* create();

    bool init() override;

    // Each replaces the matching image by a new sprite showing the frame.
    void setNormalSpriteFrame(CCSpriteFrame* frame);
    void setSelectedSpriteFrame(CCSpriteFrame* frame);
    void setDisabledSpriteFrame(CCSpriteFrame* frame);
};

}  // namespace engine
