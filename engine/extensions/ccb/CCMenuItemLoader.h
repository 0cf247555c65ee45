// The properties every menu item has; its subclasses make the items.
#pragma once

#include "CCNodeLoader.h"

namespace engine::extension {

class CCMenuItemLoader : public CCNodeLoader {
public:
    // No node of its own: only a subclass knows which item to make.
    CCNode* createNode(CCNode* pParent, CCBReader* pCCBReader) override = 0;

protected:
    // "block": the item calls the resolved member function of its target; an unresolved callback
    // leaves the item without one.
    void handleMenuCallbackProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                    CCBMenuCallbackBinding* pBinding, CCBReader* pCCBReader) override;
    // "isEnabled"
    void handleBoolProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool value,
                            CCBReader* pCCBReader) override;
};

}  // namespace engine::extension
