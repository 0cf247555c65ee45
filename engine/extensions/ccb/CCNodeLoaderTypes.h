// The callback types a scene file binds, and the two records a callback property is decoded into.
#pragma once

#include "CCInvocation.h"
#include "CCMenuItem.h"
#include "CCObject.h"

namespace engine::extension {

// A resolved menu-item callback. Made by the parse operation with new and deleted by the property
// walk right after its handler.
struct CCBMenuCallbackBinding {
    MenuHandler selector = nullptr;
    CCObject* target = nullptr;  // weak: the owner or the file's root node
};

// A resolved control callback, made and deleted like CCBMenuCallbackBinding.
struct CCBControlCallbackBinding {
    ControlEventHandler selector = nullptr;
    CCObject* target = nullptr;  // weak: the owner or the file's root node
    unsigned int controlEvents = 0;
};

}  // namespace engine::extension
