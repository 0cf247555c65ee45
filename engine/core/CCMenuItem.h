// The base of menu items: enabled and selected states and the call on a target object when the
// item is activated.
#pragma once

#include "CCNodeRGBA.h"

namespace engine {

// A member function of a CCObject subclass taking the activated item. Written as
// static_cast<MenuHandler>(&MyLayer::onMenuClicked).
using MenuHandler = void (CCObject::*)(CCObject* sender);

class CCMenuItem : public CCNodeRGBA {
public:
    CCMenuItem();
    ~CCMenuItem() override;

    // Calls the selector on the target with this item, when enabled and both are set.
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual void registerScriptTapHandler(int nHandler);
    virtual void unregisterScriptTapHandler();
    virtual bool isEnabled();
    virtual void setEnabled(bool value);
    virtual bool isSelected();

    void setOpacityModifyRGB(bool bValue) override;
    bool isOpacityModifyRGB() override;

    // The target is not retained: it must outlive the item or clear itself.
    void setTarget(CCObject* target, MenuHandler selector);

    // The item's rectangle in its parent's space.
    CCRect rect();

    int getScriptTapHandler() const { return m_nScriptTapHandler; }

protected:
    bool m_bSelected;
    bool m_bEnabled;
    CCObject* m_pListener;  // weak: not retained
    MenuHandler m_pfnSelector;
    int m_nScriptTapHandler;  // 0: no script engine is ever installed
};

}  // namespace engine
