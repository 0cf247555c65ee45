// A full-screen layer that takes single touches before ordinary layers and hands them to the menu
// items among its children: an item is highlighted while the finger is on it and activated when
// the finger lifts there.
#pragma once

#include "CCLayerRGBA.h"

namespace engine {

class CCMenuItem;

enum {
    kCCMenuStateWaiting = 0,
    kCCMenuStateTrackingTouch = 1,
};

// Menus are offered touches before layers (0) and after dialogs (-129).
constexpr int kCCMenuTouchPriority = -128;

class CCMenu : public CCLayerRGBA {
public:
    CCMenu();
    ~CCMenu() override;

    // Each returns a new menu, autoreleased, or NULL when init fails.
    static CCMenu* create();
    // A NULL-terminated list of items.
    static CCMenu* createWithItems(CCMenuItem* item, ...);
    static CCMenu* createWithArray(CCArray* pArrayOfItems);

    bool init() override;
    // Items keep their array order as z-orders 0, 1, 2, ...
    bool initWithArray(CCArray* pArrayOfItems);

    void addChild(CCNode* child) override;
    void addChildWithZOrder(CCNode* child, int zOrder) override;
    void addChildWithZOrderAndTag(CCNode* child, int zOrder, int tag) override;
    // Removing the pressed item forgets it, so the touch's end reaches no freed item.
    void removeChildWithCleanup(CCNode* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void onExit() override;

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;
    void registerWithTouchDispatcher() override;

    void setOpacityModifyRGB(bool bValue) override;
    bool isOpacityModifyRGB() override;

    virtual bool isEnabled();
    virtual void setEnabled(bool value);

    int getState() const { return m_eState; }
    CCMenuItem* getSelectedItem() const { return m_pSelectedItem; }

    // The first visible, enabled item (in child order) whose rectangle holds the touch.
    CCMenuItem* itemForTouch(CCTouch* touch);

protected:
    bool m_bEnabled;
    int m_eState;
    CCMenuItem* m_pSelectedItem;  // weak: a child of this menu while set
};

}  // namespace engine
