// CCInteger: an integer boxed as an object, so that it can sit in the engine's containers.
#pragma once

#include "CCDataVisitor.h"
#include "CCObject.h"

namespace engine {

class CCInteger : public CCObject {
public:
    explicit CCInteger(int v) : m_nValue(v) {}

    // A new object holding v, autoreleased.
    static CCInteger* create(int v) {
        CCInteger* pRet = new CCInteger(v);
        pRet->autorelease();
        return pRet;
    }

    int getValue() const { return m_nValue; }

    void acceptVisitor(CCDataVisitor& visitor) override { visitor.visit(this); }

private:
    int m_nValue;
};

}  // namespace engine
