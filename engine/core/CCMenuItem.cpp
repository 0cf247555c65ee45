// Menu item states and activation.
#include "CCMenuItem.h"

namespace engine {

// An item starts disabled and unselected with no target; CCMenuItemSprite's init enables it.
CCMenuItem::CCMenuItem()
    : m_bSelected(false), m_bEnabled(false), m_pListener(nullptr), m_pfnSelector(nullptr), m_nScriptTapHandler(0) {}

CCMenuItem::~CCMenuItem() {
    unregisterScriptTapHandler();
}

void CCMenuItem::activate() {
    // A disabled item ignores activation. When enabled, the member function is called on the
    // listener with this item as sender.
    if (!m_bEnabled) return;
    if (m_pListener != nullptr && m_pfnSelector != nullptr) {
        (m_pListener->*m_pfnSelector)(this);
    }
}

void CCMenuItem::selected() {
    m_bSelected = true;
}

void CCMenuItem::unselected() {
    m_bSelected = false;
}

void CCMenuItem::registerScriptTapHandler(int nHandler) {
    // Any previous handler is forgotten before the new one is stored.
    unregisterScriptTapHandler();
    m_nScriptTapHandler = nHandler;
}

void CCMenuItem::unregisterScriptTapHandler() {
    // No script engine exists to release the handler from; forgetting it is all there is to do.
    m_nScriptTapHandler = 0;
}

bool CCMenuItem::isEnabled() {
    return m_bEnabled;
}

void CCMenuItem::setEnabled(bool value) {
    m_bEnabled = value;
}

bool CCMenuItem::isSelected() {
    return m_bSelected;
}

void CCMenuItem::setOpacityModifyRGB(bool) {}

bool CCMenuItem::isOpacityModifyRGB() {
    return false;
}

void CCMenuItem::setTarget(CCObject* target, MenuHandler selector) {
    // If either value is null, activate does nothing.
    m_pListener = target;
    m_pfnSelector = selector;
}

CCRect CCMenuItem::rect() {
    // Example: position (100, 50), size 40x20 and anchor (0.5, 0.5) give the rectangle (80, 40,
    // 40, 20).
    return CCRect(m_obPosition.x - m_obContentSize.width * m_obAnchorPoint.x,
                  m_obPosition.y - m_obContentSize.height * m_obAnchorPoint.y, m_obContentSize.width,
                  m_obContentSize.height);
}

}  // namespace engine
