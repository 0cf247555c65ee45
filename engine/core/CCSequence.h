// Runs actions one after the other. A sequence holds exactly two actions; longer lists become a
// left-nested chain of pairs, and a single action is paired with an ExtraAction.
#pragma once

#include "CCActionInterval.h"

namespace engine {

class CCArray;

class CCSequence : public CCActionInterval {
public:
    CCSequence();
    // Releases both actions.
    ~CCSequence() override;

    // A new sequence lasting both durations together, autoreleased; null when either is null.
    static CCSequence* createWithTwoActions(CCFiniteTimeAction* pActionOne, CCFiniteTimeAction* pActionTwo);
    // The actions up to the terminating null, folded from the left; a single action is paired with
    // an ExtraAction. Null when the first is null. Autoreleased.
    static CCSequence* create(CCFiniteTimeAction* pAction1, ...) __attribute__((sentinel));
    // The same over the actions of an array; null for a null or empty array, or for an element
    // that is not a finite-time action.
    static CCSequence* createWithArray(CCArray* arrayOfActions);

    // Copies both actions.
    CCObject* copyWithZone(CCZone* pZone) override;
    // Computes the split: the share of the duration that the first action takes.
    void startWithTarget(CCNode* pTarget) override;
    // Stops the action that ran last, then this one.
    void stop() override;
    // Hands t to the action whose part of the duration it falls in; an action that is left
    // behind is finished with update(1) and stopped before the next one starts.
    void update(float t) override;
    // The sequence of the reversed actions in the opposite order; null when either action has no
    // reverse.
    CCSequence* reverse() override;

    CCFiniteTimeAction* getFirstAction() const { return m_pActions[0]; }
    CCFiniteTimeAction* getSecondAction() const { return m_pActions[1]; }
    float getSplit() const { return m_split; }

protected:
    // Retains both (neither may be null) and takes their total duration; true.
    bool initWithTwoActions(CCFiniteTimeAction* pActionOne, CCFiniteTimeAction* pActionTwo);

    CCFiniteTimeAction* m_pActions[2];  // retained
    float m_split;                      // progress at which the second action takes over
    int m_last;                         // index of the action updated last; -1 before the first update
};

}  // namespace engine
