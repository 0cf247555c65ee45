// The registration of a delegate that receives whole sets of touches.
#pragma once

#include "CCTouchHandler.h"

namespace engine {

class CCStandardTouchHandler : public CCTouchHandler {
public:
    // Autoreleased; null when the delegate cannot be registered.
    static CCStandardTouchHandler* handlerWithDelegate(CCTouchDelegate* pDelegate, int nPriority);
};

}  // namespace engine
