// How a scene file's callback names become member functions of the object they are bound to.
#pragma once

#include "CCCallFunc.h"
#include "CCNodeLoaderTypes.h"

namespace engine::extension {

class CCBSelectorResolver {
public:
    virtual ~CCBSelectorResolver() {}

    // The member function of pTarget named by a menu item's callback, or null when unknown.
    virtual MenuHandler resolveMenuItemSelector(CCObject* pTarget, const char* pSelectorName) = 0;
    // The member function named by a timeline's callback keyframe; none by default.
    virtual CallFuncNHandler resolveCallFuncSelector(CCObject* pTarget, const char* pSelectorName) {
        (void)pTarget;
        (void)pSelectorName;
        return nullptr;
    }
    // The member function named by a control's callback, or null when unknown.
    virtual ControlEventHandler resolveControlSelector(CCObject* pTarget, const char* pSelectorName) = 0;
};

}  // namespace engine::extension
