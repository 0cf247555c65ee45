// The blend-function interface of nodes that blend what they draw.
#pragma once

#include "ccVertexTypes.h"

namespace engine {

class CCBlendProtocol {
public:
    virtual void setBlendFunc(ccBlendFunc blendFunc) = 0;
    virtual ccBlendFunc getBlendFunc() = 0;

protected:
    // Objects are destroyed through their node type, never through this interface.
    ~CCBlendProtocol() = default;
};

}  // namespace engine
