// Menu touch tracking: claim a touch that begins on an item, follow it across items, activate the
// item it ends on.
#include "CCMenu.h"

#include "CCArray.h"
#include "CCDirector.h"
#include "CCMenuItem.h"
#include "CCTouch.h"
#include "CCTouchDispatcher.h"

#include <cstdarg>

namespace engine {

// Starts disabled and waiting with no selected item; initWithArray enables it.
CCMenu::CCMenu() : m_bEnabled(false), m_eState(kCCMenuStateWaiting), m_pSelectedItem(nullptr) {}

CCMenu::~CCMenu() = default;

CCMenu* CCMenu::create() {
    // A null first item makes createWithItems pass a null array, so the menu starts empty.
    return createWithItems(nullptr);
}

CCMenu* CCMenu::createWithItems(CCMenuItem* item, ...) {
    // Reading stops at the first null argument, so the caller must end the list with null. A null
    // first item yields no array at all.
    CCArray* items = nullptr;
    if (item != nullptr) {
        items = CCArray::create();
        items->addObject(item);
        va_list args;
        va_start(args, item);
        for (CCMenuItem* next = va_arg(args, CCMenuItem*); next != nullptr; next = va_arg(args, CCMenuItem*)) {
            items->addObject(next);
        }
        va_end(args);
    }
    return createWithArray(items);
}

CCMenu* CCMenu::createWithArray(CCArray* pArrayOfItems) {
    auto* menu = new CCMenu();
    if (!menu->initWithArray(pArrayOfItems)) {
        delete menu;
        return nullptr;
    }
    menu->autorelease();
    return menu;
}

bool CCMenu::init() {
    return initWithArray(nullptr);
}

bool CCMenu::initWithArray(CCArray* pArrayOfItems) {
    if (!CCLayer::init()) return false;
    // The priority and one-by-one mode are set before touches are enabled, so they are in place
    // when the menu registers.
    setTouchPriority(kCCMenuTouchPriority);
    setTouchMode(kCCTouchesOneByOne);
    setTouchEnabled(true);
    m_bEnabled = true;
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    const CCSize size = CCDirector::sharedDirector()->getWinSize();
    setContentSize(size);
    // Centred on the window at its current size.
    setPosition(CCPoint(size.width / 2, size.height / 2));
    if (pArrayOfItems != nullptr) {
        for (unsigned int i = 0; i < pArrayOfItems->count(); ++i) {
            // Index i becomes the z-order, so the array order is kept among the children.
            addChildWithZOrder(static_cast<CCNode*>(pArrayOfItems->objectAtIndex(i)), static_cast<int>(i));
        }
    }
    // Resetting the tracking state means a re-init starts out waiting with nothing pressed.
    m_pSelectedItem = nullptr;
    m_eState = kCCMenuStateWaiting;
    // Cascading is turned on so that tinting or fading the menu reaches its items.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void CCMenu::addChild(CCNode* child) {
    CCNode::addChild(child);
}

void CCMenu::addChildWithZOrder(CCNode* child, int zOrder) {
    CCNode::addChildWithZOrder(child, zOrder);
}

void CCMenu::addChildWithZOrderAndTag(CCNode* child, int zOrder, int tag) {
    CCNode::addChildWithZOrderAndTag(child, zOrder, tag);
}

void CCMenu::removeChildWithCleanup(CCNode* child, bool cleanup) {
    // The weak pointer is cleared only when the removed child is the pressed one, so touch
    // handling never calls a removed item.
    if (child != nullptr && child == m_pSelectedItem) {
        m_pSelectedItem = nullptr;
    }
    CCNode::removeChildWithCleanup(child, cleanup);
}

void CCMenu::removeAllChildrenWithCleanup(bool cleanup) {
    m_pSelectedItem = nullptr;
    CCNode::removeAllChildrenWithCleanup(cleanup);
}

void CCMenu::onExit() {
    // Leaving the scene mid-touch unhighlights the pressed item and returns to waiting, so a later
    // touch can still be claimed.
    if (m_eState == kCCMenuStateTrackingTouch) {
        if (m_pSelectedItem != nullptr) {
            m_pSelectedItem->unselected();
            m_pSelectedItem = nullptr;
        }
        m_eState = kCCMenuStateWaiting;
    }
    CCLayer::onExit();
}

void CCMenu::registerWithTouchDispatcher() {
    // The last argument asks the dispatcher to swallow touches the menu claims, so they are not
    // offered to lower-priority handlers.
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), true);
}

void CCMenu::setOpacityModifyRGB(bool) {}

bool CCMenu::isOpacityModifyRGB() {
    return false;
}

bool CCMenu::isEnabled() {
    return m_bEnabled;
}

void CCMenu::setEnabled(bool value) {
    m_bEnabled = value;
}

// The touch location is converted into each item's node space and tested against (0, 0, w, h).
// Example: for a 100x40 item, local point (50, 20) hits and (-1, 20) misses. Children that are not
// menu items are skipped, and a null entry ends the search.
CCMenuItem* CCMenu::itemForTouch(CCTouch* touch) {
    const CCPoint location = touch->getLocation();
    if (m_pChildren == nullptr) return nullptr;
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        CCObject* object = m_pChildren->objectAtIndex(i);
        if (object == nullptr) break;
        auto* item = dynamic_cast<CCMenuItem*>(object);
        if (item == nullptr || !item->isVisible() || !item->isEnabled()) continue;
        const CCPoint local = item->convertToNodeSpace(location);
        const CCSize& size = item->getContentSize();
        if (CCRect(0, 0, size.width, size.height).containsPoint(local)) return item;
    }
    return nullptr;
}

bool CCMenu::ccTouchBegan(CCTouch* touch, CCEvent*) {
    // Only one touch is tracked at a time: a second finger is refused while the menu is tracking.
    if (m_eState != kCCMenuStateWaiting || !m_bVisible || !m_bEnabled) return false;
    // A hidden ancestor makes the menu refuse the touch even when the menu itself is visible.
    for (CCNode* ancestor = m_pParent; ancestor != nullptr; ancestor = ancestor->getParent()) {
        if (!ancestor->isVisible()) return false;
    }
    m_pSelectedItem = itemForTouch(touch);
    // Returning false leaves an unclaimed touch to other handlers.
    if (m_pSelectedItem == nullptr) return false;
    m_eState = kCCMenuStateTrackingTouch;
    m_pSelectedItem->selected();
    return true;
}

void CCMenu::ccTouchMoved(CCTouch* touch, CCEvent*) {
    CCMenuItem* item = itemForTouch(touch);
    // The selection changes only when the item under the finger changes. Moving off every item
    // leaves nothing selected, and moving back reselects the item.
    if (item == m_pSelectedItem) return;
    if (m_pSelectedItem != nullptr) m_pSelectedItem->unselected();
    m_pSelectedItem = item;
    if (m_pSelectedItem != nullptr) m_pSelectedItem->selected();
}

void CCMenu::ccTouchEnded(CCTouch*, CCEvent*) {
    // The item's handler may remove the item or this menu: both stay alive until it returns.
    retain();
    // A null item means the finger lifted outside every item, so nothing is activated.
    CCMenuItem* item = m_pSelectedItem;
    if (item != nullptr) {
        item->retain();
        // The item is unselected before activate, so it shows its normal state when its handler
        // runs.
        item->unselected();
        item->activate();
        item->release();
    }
    // m_pSelectedItem is left set here; the next ccTouchBegan overwrites it.
    m_eState = kCCMenuStateWaiting;
    release();
}

void CCMenu::ccTouchCancelled(CCTouch*, CCEvent*) {
    // A cancelled touch unhighlights the item without activating it.
    if (m_pSelectedItem != nullptr) m_pSelectedItem->unselected();
    m_eState = kCCMenuStateWaiting;
}

}  // namespace engine
