// The base of grid effects: an active grid redirects its node's drawing into a texture before the
// subtree is drawn and draws that texture back, through the effect's mesh, afterwards.
#pragma once

#include "CCObject.h"

namespace engine {

class CCNode;

class CCGridBase : public CCObject {
public:
    CCGridBase();
    ~CCGridBase() override;

    // A node's visit calls the hooks below only while its grid is active.
    bool isActive() const { return m_bActive; }
    virtual void setActive(bool bActive);

    // Called by the node's visit before its transform and subtree are drawn.
    virtual void beforeDraw();
    // Called at the end of the node's visit, with the node.
    virtual void afterDraw(CCNode* pTarget);
    // Draws the grabbed texture as the effect's mesh; every concrete effect has its own.
    virtual void blit();

protected:
    bool m_bActive;
};

}  // namespace engine
