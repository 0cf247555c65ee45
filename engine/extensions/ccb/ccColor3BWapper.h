// A colour as an object, so that colour keyframes and base values fit in the engine's containers.
#pragma once

#include "CCObject.h"
#include "ccColorTypes.h"

namespace engine::extension {

class ccColor3BWapper : public CCObject {
public:
    // Autoreleased.
    static ccColor3BWapper* create(const ccColor3B& color);

    const ccColor3B& getColor() const { return color; }

private:
    ccColor3BWapper() = default;

    ccColor3B color{};
};

}  // namespace engine::extension
