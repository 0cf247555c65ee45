// Runs two actions one after the other; longer lists are chains of pairs.
#include "CCSequence.h"

#include "CCArray.h"
#include "ExtraAction.h"
#include "ccMacros.h"
#include "detail/ActionChain.h"

#include <cstdarg>

namespace engine {

// m_last starts at -1 so that the first update knows neither action has been started.
CCSequence::CCSequence() : m_pActions{nullptr, nullptr}, m_split(0.0f), m_last(-1) {}

CCSequence::~CCSequence() {
    CC_SAFE_RELEASE(m_pActions[0]);
    CC_SAFE_RELEASE(m_pActions[1]);
}

CCSequence* CCSequence::createWithTwoActions(CCFiniteTimeAction* pActionOne, CCFiniteTimeAction* pActionTwo) {
    // Fails before allocating anything, so a null argument leaks nothing.
    CC_FAIL_IF(pActionOne == nullptr || pActionTwo == nullptr, nullptr,
               "the %s action is null; a sequence needs two actions", pActionOne == nullptr ? "first" : "second");
    CCSequence* pSequence = new CCSequence();
    pSequence->initWithTwoActions(pActionOne, pActionTwo);
    pSequence->autorelease();
    return pSequence;
}

CCSequence* CCSequence::create(CCFiniteTimeAction* pAction1, ...) {
    va_list params;
    va_start(params, pAction1);
    // For example, create(a, b, c, nullptr) yields Sequence(Sequence(a, b), c).
    CCSequence* pRet = detail::chainActions<CCSequence>(pAction1, params);
    va_end(params);
    return pRet;
}

CCSequence* CCSequence::createWithArray(CCArray* arrayOfActions) {
    CC_FAIL_IF(arrayOfActions == nullptr || arrayOfActions->count() == 0, nullptr,
               "no actions to put in sequence; pass an array holding at least one action");
    const unsigned int count = arrayOfActions->count();
    CCFiniteTimeAction* pPrev = nullptr;
    for (unsigned int i = 0; i < count; ++i) {
        // dynamic_cast gives null for an element of any other class, which the check below turns
        // into a logged failure.
        auto* pNow = dynamic_cast<CCFiniteTimeAction*>(arrayOfActions->objectAtIndex(i));
        CC_FAIL_IF(pNow == nullptr, nullptr,
                   "element %u is not a finite-time action; only such actions can follow "
                   "each other",
                   i);
        // Left fold: for [a, b, c], pPrev becomes a, then Sequence(a, b), then
        // Sequence(Sequence(a, b), c).
        pPrev = pPrev == nullptr ? pNow : createWithTwoActions(pPrev, pNow);
    }
    // With one element pPrev is still the bare action, so it is paired here. The static_cast below
    // holds only because two or more elements guarantee pPrev came from createWithTwoActions.
    if (count == 1) {
        return createWithTwoActions(pPrev, ExtraAction::create());
    }
    return static_cast<CCSequence*>(pPrev);
}

bool CCSequence::initWithTwoActions(CCFiniteTimeAction* pActionOne, CCFiniteTimeAction* pActionTwo) {
    initWithDuration(pActionOne->getDuration() + pActionTwo->getDuration());
    // Retaining the new actions before releasing the old ones keeps re-initialising with the same
    // actions from freeing them.
    pActionOne->retain();
    pActionTwo->retain();
    CC_SAFE_RELEASE(m_pActions[0]);
    CC_SAFE_RELEASE(m_pActions[1]);
    m_pActions[0] = pActionOne;
    m_pActions[1] = pActionTwo;
    return true;
}

CCObject* CCSequence::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCSequence* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCSequence*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCSequence();
        // Without a zone, a temporary zone wraps the new copy so the base class can copy its
        // fields into it. Only the temporary zone is deleted afterwards, and the copy goes to the
        // caller.
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCActionInterval::copyWithZone(pZone);
    // Each child copy is autoreleased, so the retain in initWithTwoActions becomes its lasting
    // reference.
    pCopy->initWithTwoActions(static_cast<CCFiniteTimeAction*>(m_pActions[0]->copy()->autorelease()),
                              static_cast<CCFiniteTimeAction*>(m_pActions[1]->copy()->autorelease()));
    delete pNewZone;
    return pCopy;
}

void CCSequence::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    // For example, actions of 1 s and 3 s give a 4 s sequence and a split of 0.25.
    m_split = m_pActions[0]->getDuration() / m_fDuration;
    // Resetting m_last lets the same sequence be started again and replay from its first action.
    m_last = -1;
}

void CCSequence::stop() {
    // Only the action updated last can still be running; the other has already been stopped by
    // update or was never started.
    if (m_last != -1) {
        m_pActions[m_last]->stop();
    }
    CCActionInterval::stop();
}

void CCSequence::update(float t) {
    int found = 0;
    float new_t = 0.0f;

    // Maps t to the chosen action's own progress. With split 0.25, t = 0.1 gives the first action
    // 0.4, and t = 0.625 gives the second (0.625 - 0.25) / 0.75 = 0.5. A split of 0 or 1 is
    // special-cased so there is no division by zero.
    if (t < m_split) {
        found = 0;
        new_t = m_split != 0.0f ? t / m_split : 1.0f;
    } else {
        found = 1;
        new_t = m_split == 1.0f ? 1.0f : (t - m_split) / (1.0f - m_split);
    }

    if (found == 1) {
        if (m_last == -1) {
            // The first action was skipped entirely (a zero-length first action, or one large
            // step): it still runs, start to end, before the second one begins.
            m_pActions[0]->startWithTarget(m_pTarget);
            m_pActions[0]->update(1.0f);
            m_pActions[0]->stop();
        } else if (m_last == 0) {
            m_pActions[0]->update(1.0f);
            m_pActions[0]->stop();
        }
    } else if (m_last == 1) {
        // Time went backwards into the first action.
        m_pActions[1]->update(0.0f);
        m_pActions[1]->stop();
    }

    // Further updates that land in an action already done are dropped, so it is not driven past
    // its end.
    if (found == m_last && m_pActions[found]->isDone()) {
        return;
    }
    // Only a change of action starts one; starting it again on every frame would restart its
    // state.
    if (found != m_last) {
        m_pActions[found]->startWithTarget(m_pTarget);
    }
    m_pActions[found]->update(new_t);
    m_last = found;
}

CCSequence* CCSequence::reverse() {
    // Reversed order: Sequence(a, b) becomes Sequence(b reversed, a reversed).
    CCFiniteTimeAction* pSecondReversed = m_pActions[1]->reverse();
    CCFiniteTimeAction* pFirstReversed = m_pActions[0]->reverse();
    CC_FAIL_IF(pSecondReversed == nullptr || pFirstReversed == nullptr, nullptr,
               "the %s action has no reverse, so neither has the sequence",
               pFirstReversed == nullptr ? "first" : "second");
    return createWithTwoActions(pSecondReversed, pFirstReversed);
}

}  // namespace engine
