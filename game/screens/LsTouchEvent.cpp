// Finding the touched node among the registered ones.
#include "screens/LsTouchEvent.h"

#include "CCArray.h"
#include "GameLog.h"
#include "screens/LsTouch.h"

#include <vector>

LsTouchEvent::LsTouchEvent() : m_pLsTouches(engine::CCArray::create()) {
    m_pLsTouches->retain();
    gameLog("LsTouchEvent()");
}

LsTouchEvent::~LsTouchEvent() {
    gameLog("LsTouchEvent().~()");
    m_pLsTouches->release();
}

void LsTouchEvent::addLsTouch(LsTouch* touch, int id) {
    if (!touch) return;
    touch->setEventId(id);
    m_pLsTouches->addObject(touch);
}

void LsTouchEvent::sendTouchMessage(engine::CCTouch* touch, int type) {
    LsTouch* candidate = nullptr;
    for (unsigned int i = 0; i < m_pLsTouches->count(); ++i) {
        auto* node = static_cast<LsTouch*>(m_pLsTouches->objectAtIndex(i));
        if (!node->isTouchInside(touch)) continue;
        candidate = candidate ? getPriorTouch(candidate, node) : node;
    }
    touchEventAction(candidate, type);
}

LsTouch* LsTouchEvent::getPriorTouch(LsTouch* a, LsTouch* b) {
    // The path from a up to the top, a first.
    std::vector<engine::CCNode*> pathA;
    for (engine::CCNode* n = a; n; n = n->getParent()) pathA.push_back(n);
    // Climb from b until the path of a is met: that node is the nearest common ancestor, and the
    // node below it on each side is the branch that decides.
    engine::CCNode* branchB = nullptr;
    for (engine::CCNode* n = b; n; branchB = n, n = n->getParent()) {
        for (size_t i = 0; i < pathA.size(); ++i) {
            if (pathA[i] != n) continue;
            if (i == 0) return b;    // a holds b: b is drawn over it
            if (!branchB) return a;  // b holds a
            engine::CCNode* branchA = pathA[i - 1];
            if (branchA->getZOrder() != branchB->getZOrder()) {
                return branchA->getZOrder() > branchB->getZOrder() ? a : b;
            }
            engine::CCArray* siblings = n->getChildren();
            return siblings->indexOfObject(branchA) > siblings->indexOfObject(branchB) ? a : b;
        }
    }
    return b;
}
