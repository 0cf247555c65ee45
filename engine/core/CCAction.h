// The contract of every action: started on a node, stepped once per frame by the action manager
// until it is done, then stopped.
#pragma once

#include "CCObject.h"

namespace engine {

class CCNode;

// The tag of an action that has none.
constexpr int kCCActionTagInvalid = -1;

class CCAction : public CCObject {
public:
    CCAction();
    ~CCAction() override;

    // Copies the tag only: targets and run state are not copied, so a copy can run on another node.
    CCObject* copyWithZone(CCZone* pZone) override;

    // Applies the action at progress t (0 to 1); nothing here.
    void update(float t) override;
    virtual bool isDone();
    // Binds the action to a node; the action does not retain it.
    virtual void startWithTarget(CCNode* pTarget);
    // Unbinds it: the target becomes null, the original target is kept.
    virtual void stop();
    // One frame of dt seconds; nothing here.
    virtual void step(float dt);

    CCNode* getTarget() const { return m_pTarget; }
    void setTarget(CCNode* pTarget) { m_pTarget = pTarget; }
    CCNode* getOriginalTarget() const { return m_pOriginalTarget; }
    void setOriginalTarget(CCNode* pOriginalTarget) { m_pOriginalTarget = pOriginalTarget; }
    int getTag() const { return m_nTag; }
    void setTag(int nTag) { m_nTag = nTag; }

protected:
    CCNode* m_pOriginalTarget;  // weak: the node the action was last started on; kept after stop
    CCNode* m_pTarget;          // weak: the node the action runs on; null after stop
    int m_nTag;
};

}  // namespace engine
