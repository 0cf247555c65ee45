// A colour as an object.
#include "ccColor3BWapper.h"

namespace engine::extension {

ccColor3BWapper* ccColor3BWapper::create(const ccColor3B& color) {
    ccColor3BWapper* ret = new ccColor3BWapper();
    ret->color = color;
    ret->autorelease();
    return ret;
}

}  // namespace engine::extension
