// How nodes named in a scene file, and the custom properties of a node, reach their owner.
#pragma once

#include "CCObject.h"

namespace engine {
class CCNode;
}

namespace engine::extension {

class CCBValue;

class CCBMemberVariableAssigner {
public:
    virtual ~CCBMemberVariableAssigner() {}

    // Keeps pNode under pMemberVariableName; true when the name was known.
    virtual bool assignMemberVariable(CCObject* pTarget, const char* pMemberVariableName, CCNode* pNode) = 0;
    // Takes a custom property of the node being read; true when handled. None by default.
    virtual bool assignCustomProperty(CCObject* pTarget, const char* pMemberVariableName, CCBValue* pCCBValue) {
        (void)pTarget;
        (void)pMemberVariableName;
        (void)pCCBValue;
        return false;
    }
};

}  // namespace engine::extension
