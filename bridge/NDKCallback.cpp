// The callback record of the message bridge.
#include "NDKCallback.h"

namespace engine {

NDKCallback::NDKCallback(CallFuncNDHandler selector, const char* name, const char* group, CCObject* target)
    : selector_(selector), name_(name != nullptr ? name : ""), group_(group != nullptr ? group : ""), target_(target) {}

}  // namespace engine
