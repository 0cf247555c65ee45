// The element of the scene graph. The action manager and the scheduler hold nodes as their
// targets; a node is a reference-counted object like every other target.
#pragma once

#include "CCObject.h"

namespace engine {

class CCNode : public CCObject {
public:
    CCNode() = default;
    ~CCNode() override = default;
};

}  // namespace engine
