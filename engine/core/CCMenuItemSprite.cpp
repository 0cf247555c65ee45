// Menu item images: which of the three is shown in each state.
#include "CCMenuItemSprite.h"

namespace engine {

CCMenuItemSprite::CCMenuItemSprite() : m_pNormalImage(nullptr), m_pSelectedImage(nullptr), m_pDisabledImage(nullptr) {}

CCMenuItemSprite::~CCMenuItemSprite() = default;

bool CCMenuItemSprite::initWithNormalSprite(CCNode* normalSprite, CCNode* selectedSprite, CCNode* disabledSprite,
                                            CCObject* target, MenuHandler selector) {
    // The item is enabled before the images are set, so each updateImagesVisibility run by the
    // setters shows the normal image.
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    setTarget(target, selector);
    m_bSelected = false;
    m_bEnabled = true;
    setNormalImage(normalSprite);
    setSelectedImage(selectedSprite);
    setDisabledImage(disabledSprite);
    if (m_pNormalImage != nullptr) {
        setContentSize(m_pNormalImage->getContentSize());
    }
    // Cascading is turned on so that the item's colour and opacity reach its image children.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void CCMenuItemSprite::replaceImage(CCNode*& slot, CCNode* pImage, int tag) {
    if (pImage != nullptr) {
        // The new image is added with a role tag before the old one is removed. A null image just
        // removes the old one, and the slot is updated last.
        addChildWithZOrderAndTag(pImage, 0, tag);
        // Anchoring at the bottom-left puts the image at the item's local origin, matching the (0,
        // 0, w, h) rectangle that CCMenu::itemForTouch tests.
        pImage->setAnchorPoint(CCPoint(0, 0));
    }
    if (slot != nullptr) {
        removeChildWithCleanup(slot, true);
    }
    slot = pImage;
}

CCNode* CCMenuItemSprite::getNormalImage() {
    return m_pNormalImage;
}

void CCMenuItemSprite::setNormalImage(CCNode* pImage) {
    // Setting the same image returns early; otherwise replaceImage would add it again and then
    // remove it.
    if (pImage == m_pNormalImage) return;
    replaceImage(m_pNormalImage, pImage, kCCMenuItemNormalTag);
    if (m_pNormalImage != nullptr) {
        // The item's size follows the normal image; a null image keeps the previous size.
        setContentSize(m_pNormalImage->getContentSize());
    }
    updateImagesVisibility();
}

CCNode* CCMenuItemSprite::getSelectedImage() {
    return m_pSelectedImage;
}

void CCMenuItemSprite::setSelectedImage(CCNode* pImage) {
    if (pImage == m_pSelectedImage) return;
    replaceImage(m_pSelectedImage, pImage, kCCMenuItemSelectedTag);
    updateImagesVisibility();
}

CCNode* CCMenuItemSprite::getDisabledImage() {
    return m_pDisabledImage;
}

void CCMenuItemSprite::setDisabledImage(CCNode* pImage) {
    if (pImage == m_pDisabledImage) return;
    replaceImage(m_pDisabledImage, pImage, kCCMenuItemDisabledTag);
    updateImagesVisibility();
}

void CCMenuItemSprite::updateImagesVisibility() {
    // The disabled image is shown only when the item is disabled and has one. A disabled item
    // without a disabled image keeps showing its normal image.
    if (m_bEnabled || m_pDisabledImage == nullptr) {
        if (m_pNormalImage != nullptr) m_pNormalImage->setVisible(true);
        if (m_pSelectedImage != nullptr) m_pSelectedImage->setVisible(false);
        if (m_pDisabledImage != nullptr) m_pDisabledImage->setVisible(false);
    } else {
        if (m_pNormalImage != nullptr) m_pNormalImage->setVisible(false);
        if (m_pSelectedImage != nullptr) m_pSelectedImage->setVisible(false);
        m_pDisabledImage->setVisible(true);
    }
}

void CCMenuItemSprite::selected() {
    CCMenuItem::selected();
    // Without a normal image, visibility is left alone. Without a selected image, the normal image
    // stays shown while pressed.
    if (m_pNormalImage == nullptr) return;
    if (m_pDisabledImage != nullptr) m_pDisabledImage->setVisible(false);
    if (m_pSelectedImage != nullptr) {
        m_pNormalImage->setVisible(false);
        m_pSelectedImage->setVisible(true);
    } else {
        m_pNormalImage->setVisible(true);
    }
}

void CCMenuItemSprite::unselected() {
    CCMenuItem::unselected();
    if (m_pNormalImage == nullptr) return;
    // Back to normal whatever the enabled state; setEnabled is what switches to the disabled
    // image.
    m_pNormalImage->setVisible(true);
    if (m_pSelectedImage != nullptr) m_pSelectedImage->setVisible(false);
    if (m_pDisabledImage != nullptr) m_pDisabledImage->setVisible(false);
}

void CCMenuItemSprite::setEnabled(bool bEnabled) {
    // An unchanged value returns early, skipping the visibility update.
    if (m_bEnabled == bEnabled) return;
    CCMenuItem::setEnabled(bEnabled);
    updateImagesVisibility();
}

}  // namespace engine
