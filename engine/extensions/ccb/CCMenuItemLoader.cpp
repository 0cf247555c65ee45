// The properties every menu item has.
#include "CCMenuItemLoader.h"

#include "CCMenuItem.h"

#include <string>

namespace engine::extension {

// A null binding under "block" is dropped and not forwarded, which leaves the item with no target.
// Other callback names go to CCNodeLoader.
void CCMenuItemLoader::handleMenuCallbackProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                  CCBMenuCallbackBinding* pBinding, CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "block") {
        if (pBinding != nullptr) {
            static_cast<CCMenuItem*>(pNode)->setTarget(pBinding->target, pBinding->selector);
        }
    } else {
        CCNodeLoader::handleMenuCallbackProperty(pNode, pParent, pPropertyName, pBinding, pCCBReader);
    }
}

// Menu items read "isEnabled", while controls read "enabled"; any other boolean goes to
// CCNodeLoader.
void CCMenuItemLoader::handleBoolProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool value,
                                          CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "isEnabled") {
        static_cast<CCMenuItem*>(pNode)->setEnabled(value);
    } else {
        CCNodeLoader::handleBoolProperty(pNode, pParent, pPropertyName, value, pCCBReader);
    }
}

}  // namespace engine::extension
