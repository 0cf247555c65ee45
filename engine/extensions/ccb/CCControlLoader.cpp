// The properties every control has.
#include "CCControlLoader.h"

#include "CCControl.h"

#include <string>

namespace engine::extension {

// Only "enabled" and "selected" are handled here, and names must match exactly. Any other name
// goes to CCNodeLoader, so a control still takes its generic node properties. The cast relies on
// pNode coming from a subclass's createNode, which must make a CCControl.
void CCControlLoader::handleBoolProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool value,
                                         CCBReader* pCCBReader) {
    const std::string name = pPropertyName;
    if (name == "enabled") {
        static_cast<CCControl*>(pNode)->setEnabled(value);
    } else if (name == "selected") {
        static_cast<CCControl*>(pNode)->setSelected(value);
    } else {
        CCNodeLoader::handleBoolProperty(pNode, pParent, pPropertyName, value, pCCBReader);
    }
}

// The target, selector and event mask are handed to the control as they are. Any other callback
// name falls to CCNodeLoader.
void CCControlLoader::handleControlCallbackProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                    CCBControlCallbackBinding* pBinding, CCBReader* pCCBReader) {
    if (std::string(pPropertyName) == "ccControl") {
        static_cast<CCControl*>(pNode)->addTargetWithActionForControlEvents(pBinding->target, pBinding->selector,
                                                                            pBinding->controlEvents);
    } else {
        CCNodeLoader::handleControlCallbackProperty(pNode, pParent, pPropertyName, pBinding, pCCBReader);
    }
}

}  // namespace engine::extension
