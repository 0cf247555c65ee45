// CCFloat: a single-precision number boxed as an object, so that it can sit in the engine's containers.
#pragma once

#include "CCDataVisitor.h"
#include "CCObject.h"

namespace engine {

class CCFloat : public CCObject {
public:
    explicit CCFloat(float v) : m_fValue(v) {}

    // A new object holding v, autoreleased.
    static CCFloat* create(float v) {
        CCFloat* pRet = new CCFloat(v);
        pRet->autorelease();
        return pRet;
    }

    float getValue() const { return m_fValue; }

    void acceptVisitor(CCDataVisitor& visitor) override { visitor.visit(this); }

private:
    float m_fValue;
};

}  // namespace engine
