// A colour boxed as an object, so per-state colours can live in a dictionary.
#pragma once

#include "CCObject.h"
#include "ccColorTypes.h"

namespace engine::extension {

class CCColor3bObject : public CCObject {
public:
    explicit CCColor3bObject(const ccColor3B& value) : value(value) {}

    // A new boxed colour, autoreleased.
    static CCColor3bObject* create(const ccColor3B& value) {
        auto* object = new CCColor3bObject(value);
        object->autorelease();
        return object;
    }

    ccColor3B value;
};

}  // namespace engine::extension
