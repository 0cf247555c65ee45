// One registration of a game callback for answers from the platform side: the answer name it
// receives, the group it is removed with, and the member function to run on its target.
#pragma once

#include "CCCallFunc.h"

#include <string>

namespace engine {

class CCObject;

class NDKCallback {
public:
    NDKCallback(CallFuncNDHandler selector, const char* name, const char* group, CCObject* target);

    std::string getName() const { return name_; }
    std::string getGroup() const { return group_; }
    CallFuncNDHandler getSelector() const { return selector_; }
    CCObject* getTarget() const { return target_; }

private:
    CallFuncNDHandler selector_;
    std::string name_;
    std::string group_;
    CCObject* target_;  // weak: a node owned by the game; its records go when it is destroyed
};

}  // namespace engine
