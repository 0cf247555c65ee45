// One element per target node in a hash kept in insertion order; each holds the node's running
// actions in the order they were added.
#include "CCActionManager.h"

#include "CCAction.h"
#include "CCArray.h"
#include "CCNode.h"
#include "ccMacros.h"

#include <uthash.h>

#include <cstdlib>

namespace engine {
namespace detail {

struct ActionHashElement {
    ccArray* actions;            // owned; made with capacity 4 for the first action, doubled when full
    CCNode* target;              // retained by the manager
    int actionIndex;             // position of the action being stepped
    CCAction* currentAction;     // weak
    bool currentActionSalvaged;  // the stepping action was removed; it is released when its step returns
    bool paused;
    UT_hash_handle hh;
};

}  // namespace detail

using detail::ActionHashElement;

CCActionManager::CCActionManager()
    : m_pTargets(nullptr), m_pCurrentTarget(nullptr), m_bCurrentTargetSalvaged(false), m_bUpdating(false) {}

CCActionManager::~CCActionManager() {
    for (ActionHashElement* pElement = m_pTargets; pElement != nullptr;) {
        ActionHashElement* pNext = static_cast<ActionHashElement*>(pElement->hh.next);
        removeAllActionsFromTarget(pElement->target);
        pElement = pNext;
    }
}

void CCActionManager::releaseTarget(CCNode* pTarget) {
    // Releasing a node may destroy it and, through its destructor, other nodes; while update
    // walks the elements that waits until the walk has ended.
    if (m_bUpdating) {
        m_deferredReleases.push_back(pTarget);
    } else {
        pTarget->release();
    }
}

void CCActionManager::deleteHashElement(ActionHashElement* pElement) {
    CCNode* pTarget = pElement->target;
    ccArrayFree(pElement->actions);
    HASH_DEL(m_pTargets, pElement);
    std::free(pElement);
    releaseTarget(pTarget);
}

void CCActionManager::removeActionAtIndex(unsigned int uIndex, ActionHashElement* pElement) {
    CCAction* pAction = static_cast<CCAction*>(pElement->actions->arr[uIndex]);
    if (pAction == pElement->currentAction && !pElement->currentActionSalvaged) {
        // It is stepping now: keep it alive until its step returns.
        pElement->currentAction->retain();
        pElement->currentActionSalvaged = true;
    }

    ccArrayRemoveObjectAtIndex(pElement->actions, uIndex, true);

    // Keeps the running loop from skipping the action that moved into this place.
    if (pElement->actionIndex >= static_cast<int>(uIndex)) {
        --pElement->actionIndex;
    }

    if (pElement->actions->num == 0) {
        if (m_pCurrentTarget == pElement) {
            m_bCurrentTargetSalvaged = true;
        } else {
            deleteHashElement(pElement);
        }
    }
}

void CCActionManager::pauseTarget(CCNode* pTarget) {
    ActionHashElement* pElement = nullptr;
    HASH_FIND_PTR(m_pTargets, &pTarget, pElement);
    if (pElement != nullptr) {
        pElement->paused = true;
    }
}

void CCActionManager::resumeTarget(CCNode* pTarget) {
    ActionHashElement* pElement = nullptr;
    HASH_FIND_PTR(m_pTargets, &pTarget, pElement);
    if (pElement != nullptr) {
        pElement->paused = false;
    }
}

void CCActionManager::addAction(CCAction* pAction, CCNode* pTarget, bool bPaused) {
    CC_FAIL_IF_VOID(pAction == nullptr || pTarget == nullptr,
                    "an action needs an action and a target (action %p, target %p); nothing added",
                    static_cast<void*>(pAction), static_cast<void*>(pTarget));

    ActionHashElement* pElement = nullptr;
    HASH_FIND_PTR(m_pTargets, &pTarget, pElement);
    if (pElement == nullptr) {
        pElement = static_cast<ActionHashElement*>(std::calloc(1, sizeof(ActionHashElement)));
        pElement->paused = bPaused;
        pElement->target = pTarget;
        pTarget->retain();
        HASH_ADD_PTR(m_pTargets, target, pElement);
    }

    if (pElement->actions == nullptr) {
        pElement->actions = ccArrayNew(4);
    } else {
        // Two entries of one action would step it twice a frame and bind it to one target twice.
        CC_FAIL_IF_VOID(ccArrayContainsObject(pElement->actions, pAction),
                        "action %p is already running on target %p; run a copy instead", static_cast<void*>(pAction),
                        static_cast<void*>(pTarget));
        if (pElement->actions->num == pElement->actions->max) {
            ccArrayDoubleCapacity(pElement->actions);
        }
    }

    ccArrayAppendObject(pElement->actions, pAction);
    pAction->startWithTarget(pTarget);
}

void CCActionManager::removeAllActionsFromTarget(CCNode* pTarget) {
    if (pTarget == nullptr) {
        return;
    }
    ActionHashElement* pElement = nullptr;
    HASH_FIND_PTR(m_pTargets, &pTarget, pElement);
    if (pElement == nullptr) {
        return;
    }

    if (pElement->currentAction != nullptr && !pElement->currentActionSalvaged &&
        ccArrayContainsObject(pElement->actions, pElement->currentAction)) {
        pElement->currentAction->retain();
        pElement->currentActionSalvaged = true;
    }
    ccArrayRemoveAllObjects(pElement->actions);
    if (m_pCurrentTarget == pElement) {
        m_bCurrentTargetSalvaged = true;
    } else {
        deleteHashElement(pElement);
    }
}

void CCActionManager::removeAction(CCAction* pAction) {
    if (pAction == nullptr) {
        return;
    }
    CCNode* pTarget = pAction->getOriginalTarget();
    ActionHashElement* pElement = nullptr;
    HASH_FIND_PTR(m_pTargets, &pTarget, pElement);
    if (pElement == nullptr) {
        return;
    }
    unsigned int uIndex = ccArrayGetIndexOfObject(pElement->actions, pAction);
    if (uIndex != UINT_MAX) {
        removeActionAtIndex(uIndex, pElement);
    }
}

void CCActionManager::removeActionByTag(int nTag, CCNode* pTarget) {
    ActionHashElement* pElement = nullptr;
    HASH_FIND_PTR(m_pTargets, &pTarget, pElement);
    if (pElement == nullptr) {
        return;
    }
    for (unsigned int i = 0; i < pElement->actions->num; ++i) {
        CCAction* pAction = static_cast<CCAction*>(pElement->actions->arr[i]);
        if (pAction->getTag() == nTag && pAction->getOriginalTarget() == pTarget) {
            removeActionAtIndex(i, pElement);
            return;
        }
    }
}

CCAction* CCActionManager::getActionByTag(int nTag, CCNode* pTarget) {
    ActionHashElement* pElement = nullptr;
    HASH_FIND_PTR(m_pTargets, &pTarget, pElement);
    if (pElement == nullptr || pElement->actions == nullptr) {
        return nullptr;
    }
    for (unsigned int i = 0; i < pElement->actions->num; ++i) {
        CCAction* pAction = static_cast<CCAction*>(pElement->actions->arr[i]);
        if (pAction->getTag() == nTag) {
            return pAction;
        }
    }
    return nullptr;
}

unsigned int CCActionManager::numberOfRunningActionsInTarget(CCNode* pTarget) {
    ActionHashElement* pElement = nullptr;
    HASH_FIND_PTR(m_pTargets, &pTarget, pElement);
    if (pElement == nullptr || pElement->actions == nullptr) {
        return 0;
    }
    return pElement->actions->num;
}

void CCActionManager::update(float dt) {
    m_bUpdating = true;
    for (ActionHashElement* pElement = m_pTargets; pElement != nullptr;) {
        m_pCurrentTarget = pElement;
        m_bCurrentTargetSalvaged = false;

        if (!pElement->paused) {
            // The count is read again before every action: an action added to this node while
            // it steps takes its first step in this same frame.
            for (pElement->actionIndex = 0; pElement->actionIndex < static_cast<int>(pElement->actions->num);
                 ++pElement->actionIndex) {
                pElement->currentAction = static_cast<CCAction*>(pElement->actions->arr[pElement->actionIndex]);
                if (pElement->currentAction == nullptr) {
                    continue;
                }
                pElement->currentActionSalvaged = false;
                pElement->currentAction->step(dt);

                if (pElement->currentActionSalvaged) {
                    // Removed during its own step: only this reference is left.
                    pElement->currentAction->release();
                } else if (pElement->currentAction->isDone()) {
                    pElement->currentAction->stop();
                    CCAction* pAction = pElement->currentAction;
                    // Cleared first, so the removal releases the action instead of salvaging it.
                    pElement->currentAction = nullptr;
                    removeAction(pAction);
                }
                pElement->currentAction = nullptr;
            }
        }

        ActionHashElement* pNext = static_cast<ActionHashElement*>(pElement->hh.next);
        if (m_bCurrentTargetSalvaged && pElement->actions->num == 0) {
            deleteHashElement(pElement);
        }
        pElement = pNext;
    }
    m_pCurrentTarget = nullptr;
    m_bUpdating = false;

    std::vector<CCNode*> released;
    released.swap(m_deferredReleases);
    for (CCNode* pTarget : released) {
        pTarget->release();
    }
}

}  // namespace engine
