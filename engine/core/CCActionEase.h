// The base of the easing actions: wraps an interval action, runs for its duration and hands it a
// reshaped progress f(t). The plain wrapper passes t unchanged.
#pragma once

#include "CCActionInterval.h"

namespace engine {

class CCActionEase : public CCActionInterval {
public:
    CCActionEase();
    // Releases the inner action.
    ~CCActionEase() override;

    // The plain wrapper around pAction, autoreleased; null when pAction is null.
    static CCActionEase* create(CCActionInterval* pAction);

    // The interval init with the inner action's duration, then retains it. False (logged) when
    // pAction is null.
    bool initWithAction(CCActionInterval* pAction);

    // The wrapped action.
    virtual CCActionInterval* getInnerAction();

    // Rebuilds the wrapper around a copy of the inner action.
    CCObject* copyWithZone(CCZone* pZone) override;
    // Starts the inner action on the node.
    void startWithTarget(CCNode* pTarget) override;
    // Stops the inner action, then this one.
    void stop() override;
    // Hands t to the inner action unchanged.
    void update(float t) override;
    // The plain wrapper around the inner action's reverse; null when it has none.
    CCActionInterval* reverse() override;

protected:
    // The inner action's reverse as an interval action, or null (logged) when it has none.
    CCActionInterval* reversedInner();

    CCActionInterval* m_pInner;  // retained
};

}  // namespace engine
