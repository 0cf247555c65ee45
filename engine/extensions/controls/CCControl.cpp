// Control state, flags and the per-event dispatch of target-action records.
#include "CCControl.h"

#include "CCArray.h"
#include "CCDictionary.h"
#include "CCDirector.h"
#include "CCRGBAProtocol.h"
#include "CCTouch.h"
#include "CCTouchDispatcher.h"

namespace engine::extension {
namespace {

// Bits 0 to 8: the eight events controls send and one more that the dispatch still walks.
constexpr unsigned int kDispatchedEventBits = 9;

}  // namespace

// The control starts disabled and has no dispatch table; init is what enables it and creates the
// table.
CCControl::CCControl()
    : m_bIsOpacityModifyRGB(false),
      m_eState(CCControlState::Normal),
      m_bEnabled(false),
      m_bSelected(false),
      m_bHighlighted(false),
      m_pDispatchTable(nullptr) {}

CCControl::~CCControl() {
    // The table may not exist if neither init nor dispatchListForControlEvent ever ran.
    if (m_pDispatchTable != nullptr) {
        m_pDispatchTable->release();
    }
}

CCControl* CCControl::create() {
    auto* control = new CCControl();
    if (control->init()) {
        control->autorelease();
        return control;
    }
    delete control;
    return nullptr;
}

bool CCControl::init() {
    if (!CCLayerRGBA::init()) {
        return false;
    }
    m_eState = CCControlState::Normal;
    // Each of these setters calls the virtual needsLayout, so a subclass override already runs
    // here, during init, before the subclass has finished its own setup.
    setEnabled(true);
    setSelected(false);
    setHighlighted(false);
    setTouchPriority(1);
    // A second init releases the first table, together with its lists, before making a new one.
    if (m_pDispatchTable != nullptr) {
        m_pDispatchTable->release();
    }
    // The table is made with new and not create, so the control holds its only reference and the
    // destructor's release frees it.
    m_pDispatchTable = new CCDictionary();
    return true;
}

void CCControl::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), true);
}

void CCControl::setOpacityModifyRGB(bool bOpacityModifyRGB) {
    m_bIsOpacityModifyRGB = bOpacityModifyRGB;
    // A control with no children only stores the flag; children that are not colour nodes are
    // skipped.
    CCArray* children = getChildren();
    if (children == nullptr) {
        return;
    }
    for (unsigned int i = 0; i < children->count(); ++i) {
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(children->objectAtIndex(i))) {
            rgba->setOpacityModifyRGB(bOpacityModifyRGB);
        }
    }
}

bool CCControl::isOpacityModifyRGB() {
    return m_bIsOpacityModifyRGB;
}

CCControlState CCControl::getState() {
    return m_eState;
}

void CCControl::setEnabled(bool bEnabled) {
    m_bEnabled = bEnabled;
    m_eState = bEnabled ? CCControlState::Normal : CCControlState::Disabled;
    needsLayout();
}

bool CCControl::isEnabled() {
    return m_bEnabled;
}

void CCControl::setSelected(bool bSelected) {
    m_bSelected = bSelected;
    needsLayout();
}

bool CCControl::isSelected() {
    return m_bSelected;
}

void CCControl::setHighlighted(bool bHighlighted) {
    m_bHighlighted = bHighlighted;
    needsLayout();
}

bool CCControl::isHighlighted() {
    return m_bHighlighted;
}

void CCControl::needsLayout() {}

void CCControl::sendActionsForControlEvents(unsigned int controlEvents) {
    // A handler may release the last outside reference to this control (a dialog closing itself).
    retain();
    // For example, controlEvents = TouchDown | TouchUpInside (1 | 32) runs bit 0 first and then
    // bit 5. Each lookup goes through dispatchListForControlEvent, so an event with no handlers
    // gets an empty list stored in the table.
    for (unsigned int i = 0; i < kDispatchedEventBits; ++i) {
        const unsigned int bit = 1u << i;
        if ((controlEvents & bit) == 0) {
            continue;
        }
        // A snapshot, so a handler that adds or removes invocations does not disturb this walk.
        CCArray* current = dispatchListForControlEvent(bit);
        CCArray* list = CCArray::createWithCapacity(current->count());
        for (unsigned int j = 0; j < current->count(); ++j) {
            list->addObject(current->objectAtIndex(j));
        }
        // The walk reads the copy, so an invocation that a handler removes during this send still
        // runs, and one added during it waits for the next send.
        for (unsigned int j = 0; j < list->count(); ++j) {
            static_cast<CCInvocation*>(list->objectAtIndex(j))->invoke(this);
        }
    }
    // This balances the retain above. If it was the last reference, the control may be freed here,
    // so nothing may touch members after this call.
    release();
}

void CCControl::addTargetWithActionForControlEvents(CCObject* target, ControlEventHandler action,
                                                    unsigned int controlEvents) {
    for (unsigned int i = 0; i < kDispatchedEventBits; ++i) {
        const unsigned int bit = 1u << i;
        if ((controlEvents & bit) != 0) {
            // Each bit gets its own invocation, which carries only that bit. Adding the same
            // target and action twice makes two entries, and the handler then runs twice.
            dispatchListForControlEvent(bit)->addObject(CCInvocation::create(target, action, bit));
        }
    }
}

void CCControl::removeTargetWithActionForControlEvents(CCObject* target, ControlEventHandler action,
                                                       unsigned int controlEvents) {
    for (unsigned int i = 0; i < kDispatchedEventBits; ++i) {
        const unsigned int bit = 1u << i;
        if ((controlEvents & bit) != 0) {
            removeTargetWithActionForControlEvent(target, action, bit);
        }
    }
}

void CCControl::removeTargetWithActionForControlEvent(CCObject* target, ControlEventHandler action,
                                                      unsigned int controlEvent) {
    CCArray* list = dispatchListForControlEvent(controlEvent);
    // Passing both as null clears the list; when only one is null, it matches anything in the loop
    // below.
    if (target == nullptr && action == nullptr) {
        list->removeAllObjects();
        return;
    }
    // From the back, so neighbours that both match are all removed.
    for (unsigned int i = list->count(); i-- > 0;) {
        auto* invocation = static_cast<CCInvocation*>(list->objectAtIndex(i));
        const bool targetMatches = target == nullptr || invocation->getTarget() == target;
        const bool actionMatches = action == nullptr || invocation->getAction() == action;
        if (targetMatches && actionMatches) {
            list->removeObjectAtIndex(i);
        }
    }
}

CCArray* CCControl::dispatchListForControlEvent(unsigned int controlEvent) {
    if (m_pDispatchTable == nullptr) {
        // Before init: a table of our own, so lists still live as long as the control.
        m_pDispatchTable = new CCDictionary();
    }
    // The event bit itself is the key; for example, TouchUpInside uses key 32.
    const int key = static_cast<int>(controlEvent);
    auto* list = static_cast<CCArray*>(m_pDispatchTable->objectForKey(key));
    if (list == nullptr) {
        list = CCArray::createWithCapacity(1);
        // The list is stored at once, so later calls for the same bit get this same array.
        m_pDispatchTable->setObject(list, key);
    }
    return list;
}

CCPoint CCControl::getTouchLocation(CCTouch* touch) {
    return convertToNodeSpace(touch->getLocation());
}

bool CCControl::isTouchInside(CCTouch* touch) {
    // boundingBox is in the parent's space, so the touch is converted there and not into node
    // space. A control with no parent compares the location unconverted.
    CCPoint location = touch->getLocation();
    if (CCNode* parent = getParent()) {
        location = parent->convertToNodeSpace(location);
    }
    return boundingBox().containsPoint(location);
}

bool CCControl::hasVisibleParents() {
    // The walk starts at the parent; callers such as ccTouchBegan check the control's own
    // visibility separately.
    for (CCNode* node = getParent(); node != nullptr; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
    }
    return true;
}

}  // namespace engine::extension
