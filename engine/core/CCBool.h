// CCBool: a boolean boxed as an object, so that it can sit in the engine's containers.
#pragma once

#include "CCDataVisitor.h"
#include "CCObject.h"

namespace engine {

class CCBool : public CCObject {
public:
    explicit CCBool(bool v) : m_bValue(v) {}

    // A new object holding v, autoreleased.
    static CCBool* create(bool v) {
        CCBool* pRet = new CCBool(v);
        pRet->autorelease();
        return pRet;
    }

    bool getValue() const { return m_bValue; }

    void acceptVisitor(CCDataVisitor& visitor) override { visitor.visit(this); }

private:
    bool m_bValue;
};

}  // namespace engine
