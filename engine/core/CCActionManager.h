// The running actions of every node, advanced once per frame. Actions may add and remove actions
// (their own included) while they step; the action being stepped and its node's element stay
// alive until its step returns.
#pragma once

#include "CCObject.h"

#include <vector>

namespace engine {

class CCAction;
class CCNode;

namespace detail {
struct ActionHashElement;
}

class CCActionManager : public CCObject {
public:
    CCActionManager();
    ~CCActionManager() override;

    // Appends the action to the target's actions (retaining both) and starts it on the target.
    // `bPaused` applies only to a target that has no actions yet. An action can run on one target
    // at a time: adding one that is already running is refused.
    void addAction(CCAction* pAction, CCNode* pTarget, bool bPaused);

    void removeAllActionsFromTarget(CCNode* pTarget);
    void removeAction(CCAction* pAction);
    // The first action of the target with that tag.
    void removeActionByTag(int nTag, CCNode* pTarget);

    // The first action of the target with that tag, or null.
    CCAction* getActionByTag(int nTag, CCNode* pTarget);
    unsigned int numberOfRunningActionsInTarget(CCNode* pTarget);

    // A paused target's actions are not stepped and keep their elapsed time.
    void pauseTarget(CCNode* pTarget);
    void resumeTarget(CCNode* pTarget);

    // One frame: steps every action of every target that is not paused, and stops and removes
    // the actions that are done.
    void update(float dt) override;

private:
    void removeActionAtIndex(unsigned int uIndex, detail::ActionHashElement* pElement);
    void deleteHashElement(detail::ActionHashElement* pElement);
    void releaseTarget(CCNode* pTarget);

    detail::ActionHashElement* m_pTargets;        // owned; each element retains its target
    detail::ActionHashElement* m_pCurrentTarget;  // weak: the element being advanced
    bool m_bCurrentTargetSalvaged;                // the current element lost its last action meanwhile
    bool m_bUpdating;                             // true while update walks the elements
    std::vector<CCNode*> m_deferredReleases;      // targets let go during update, released when it ends
};

}  // namespace engine
