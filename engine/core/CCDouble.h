// CCDouble: a double-precision number boxed as an object, so that it can sit in the engine's containers.
#pragma once

#include "CCDataVisitor.h"
#include "CCObject.h"

namespace engine {

class CCDouble : public CCObject {
public:
    explicit CCDouble(double v) : m_dValue(v) {}

    // A new object holding v, autoreleased.
    static CCDouble* create(double v) {
        CCDouble* pRet = new CCDouble(v);
        pRet->autorelease();
        return pRet;
    }

    double getValue() const { return m_dValue; }

    void acceptVisitor(CCDataVisitor& visitor) override { visitor.visit(this); }

private:
    double m_dValue;
};

}  // namespace engine
