// The properties every control has; its subclasses make the controls.
#pragma once

#include "CCNodeLoader.h"

namespace engine::extension {

class CCControlLoader : public CCNodeLoader {
public:
    // No node of its own: only a subclass knows which control to make.
    CCNode* createNode(CCNode* pParent, CCBReader* pCCBReader) override = 0;

protected:
    // "enabled", "selected"
    void handleBoolProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool value,
                            CCBReader* pCCBReader) override;
    // "ccControl": the resolved member function hears the control's events.
    void handleControlCallbackProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                       CCBControlCallbackBinding* pBinding, CCBReader* pCCBReader) override;
};

}  // namespace engine::extension
