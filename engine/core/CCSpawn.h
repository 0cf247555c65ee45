// Runs two actions at the same time for the longer of their durations; the shorter one is padded
// with a delay. Longer lists become a left-nested chain of pairs.
#pragma once

#include "CCActionInterval.h"

namespace engine {

class CCSpawn : public CCActionInterval {
public:
    CCSpawn();
    // Releases both actions.
    ~CCSpawn() override;

    // A new spawn, autoreleased; null when either action is null.
    static CCSpawn* createWithTwoActions(CCFiniteTimeAction* pAction1, CCFiniteTimeAction* pAction2);
    // The actions up to the terminating null, folded from the left; a single action is paired with
    // an ExtraAction. Null when the first is null. Autoreleased.
    static CCSpawn* create(CCFiniteTimeAction* pAction1, ...) __attribute__((sentinel));

    // Takes the longer duration and pads the shorter action with a delay, so both end together;
    // retains both. False (logged) when either is null.
    bool initWithTwoActions(CCFiniteTimeAction* pAction1, CCFiniteTimeAction* pAction2);

    // Copies both actions.
    CCObject* copyWithZone(CCZone* pZone) override;
    // Starts both actions on the node.
    void startWithTarget(CCNode* pTarget) override;
    // Stops both actions, then this one.
    void stop() override;
    // Hands t to both actions.
    void update(float t) override;
    // The spawn of both reversed actions; null when either has no reverse.
    CCSpawn* reverse() override;

    CCFiniteTimeAction* getFirstAction() const { return m_pOne; }
    CCFiniteTimeAction* getSecondAction() const { return m_pTwo; }

protected:
    CCFiniteTimeAction* m_pOne;  // retained
    CCFiniteTimeAction* m_pTwo;  // retained
};

}  // namespace engine
