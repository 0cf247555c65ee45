// The base of the user-interface controls: a colour layer with a control state, enabled, selected
// and highlighted flags, and per control event an ordered list of target-action records that are
// called when the control sends that event.
#pragma once

#include "CCInvocation.h"
#include "CCLayerRGBA.h"

namespace engine {
class CCArray;
class CCDictionary;
class CCTouch;
}  // namespace engine

namespace engine::extension {

// One state at a time.
enum class CCControlState : int {
    Normal = 1,
    Highlighted = 2,
    Disabled = 4,
};

// Bits of an unsigned set of control events. The dispatch operations also walk the ninth bit
// (256), which no control sends; higher bits are ignored.
struct CCControlEvent {
    enum : unsigned int {
        TouchDown = 1,
        DragInside = 2,
        DragOutside = 4,
        DragEnter = 8,
        DragExit = 16,
        TouchUpInside = 32,
        TouchUpOutside = 64,
        TouchCancel = 128,
    };
};

class CCControl : public CCLayerRGBA {
public:
    CCControl();
    // Releases the dispatch table, and with it every invocation.
    ~CCControl() override;

    // A new control after init, autoreleased; null when init fails.
    static CCControl* create();

    // The layer's init, then state Normal, enabled, not selected, not highlighted, touch priority 1
    // and an empty dispatch table. Touch stays off: controls that take touches switch it on.
    bool init() override;
    // A targeted delegate at the control's touch priority that swallows the touches it claims.
    void registerWithTouchDispatcher() override;

    // Stores the flag and passes it to every child with a colour.
    void setOpacityModifyRGB(bool bOpacityModifyRGB) override;
    bool isOpacityModifyRGB() override;

    virtual CCControlState getState();
    // True makes the state Normal, false Disabled (whatever the control was showing); then lays out.
    virtual void setEnabled(bool bEnabled);
    virtual bool isEnabled();
    virtual void setSelected(bool bSelected);
    virtual bool isSelected();
    virtual void setHighlighted(bool bHighlighted);
    virtual bool isHighlighted();
    // Nothing here; subclasses lay themselves out.
    virtual void needsLayout();
    // Walks the set bits from the lowest up, calling each bit's invocations in the order they were
    // added; each hears only its own bit.
    virtual void sendActionsForControlEvents(unsigned int controlEvents);
    // Appends one invocation per set bit.
    virtual void addTargetWithActionForControlEvents(CCObject* target, ControlEventHandler action,
                                                     unsigned int controlEvents);
    virtual void removeTargetWithActionForControlEvents(CCObject* target, ControlEventHandler action,
                                                        unsigned int controlEvents);
    // The touch's location in this control's node space.
    virtual CCPoint getTouchLocation(CCTouch* touch);
    // The touch's location in the parent's space lies inside the bounding box, edges included.
    virtual bool isTouchInside(CCTouch* touch);

    // For one bit: a null target and a null action empty its list; otherwise every invocation whose
    // target equals the given one (when given) and whose action equals the given one (when given)
    // goes.
    void removeTargetWithActionForControlEvent(CCObject* target, ControlEventHandler action, unsigned int controlEvent);
    // The bit's list of invocations, made and stored on first use; owned by the control.
    CCArray* dispatchListForControlEvent(unsigned int controlEvent);
    // False when any ancestor is invisible.
    bool hasVisibleParents();

protected:
    bool m_bIsOpacityModifyRGB;
    CCControlState m_eState;
    bool m_bEnabled;
    bool m_bSelected;
    bool m_bHighlighted;
    CCDictionary* m_pDispatchTable;  // retained; keyed by event bit, each value a CCArray of CCInvocation
};

}  // namespace engine::extension
