// The interface of nodes that draw one texture: its blend function and the texture itself.
#pragma once

#include "CCBlendProtocol.h"

namespace engine {

class CCTexture2D;

class CCTextureProtocol : public CCBlendProtocol {
public:
    virtual CCTexture2D* getTexture() = 0;
    virtual void setTexture(CCTexture2D* texture) = 0;

protected:
    ~CCTextureProtocol() = default;
};

}  // namespace engine
