// A menu item that shows one of three image nodes: normal, selected (while pressed) and disabled.
#pragma once

#include "CCMenuItem.h"

namespace engine {

enum {
    kCCMenuItemNormalTag = 1,
    kCCMenuItemSelectedTag = 2,
    kCCMenuItemDisabledTag = 3,
};

class CCMenuItemSprite : public CCMenuItem {
public:
    CCMenuItemSprite();
    ~CCMenuItemSprite() override;

    // Any image may be NULL. The target is not retained.
    bool initWithNormalSprite(CCNode* normalSprite, CCNode* selectedSprite, CCNode* disabledSprite, CCObject* target,
                              MenuHandler selector);

    virtual CCNode* getNormalImage();
    // The item's content size follows the normal image.
    virtual void setNormalImage(CCNode* pImage);
    virtual CCNode* getSelectedImage();
    virtual void setSelectedImage(CCNode* pImage);
    virtual CCNode* getDisabledImage();
    virtual void setDisabledImage(CCNode* pImage);
    // Shows the disabled image while disabled (when there is one), else the normal one.
    virtual void updateImagesVisibility();

    void selected() override;
    void unselected() override;
    void setEnabled(bool bEnabled) override;

protected:
    // Each image is also a child of the item: the child list owns it.
    CCNode* m_pNormalImage;    // weak: owned by the child list
    CCNode* m_pSelectedImage;  // weak: owned by the child list
    CCNode* m_pDisabledImage;  // weak: owned by the child list

private:
    // Replaces one of the three images, which is a child tagged `tag`.
    void replaceImage(CCNode*& slot, CCNode* pImage, int tag);
};

}  // namespace engine
