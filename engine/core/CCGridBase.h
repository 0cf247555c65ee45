// The base of grid effects: an active grid redirects its node's drawing into a texture before the
// subtree is drawn and draws that texture back, through the effect's mesh, afterwards.
#pragma once

#include "CCObject.h"

namespace engine {

class CCGridGrabber;
class CCNode;
class CCTexture2D;

class CCGridBase : public CCObject {
public:
    CCGridBase();
    ~CCGridBase() override;

    // A node's visit calls the hooks below only while its grid is active.
    bool isActive() const { return m_bActive; }
    virtual void setActive(bool bActive);

    // The texture the node is drawn into (retained) and the grabber that binds it as a frame
    // buffer (retained). A concrete effect sets both up; without a grabber nothing is redirected.
    CCTexture2D* getTexture() const { return m_pTexture; }
    void setTexture(CCTexture2D* texture);
    CCGridGrabber* getGrabber() const { return m_pGrabber; }
    void setGrabber(CCGridGrabber* grabber);

    // An orthographic projection over the window in pixels, the model-view set to identity: the
    // grid texture is filled pixel for pixel.
    void set2DProjection();

    // Called by the node's visit before its transform and subtree are drawn.
    virtual void beforeDraw();
    // Called at the end of the node's visit, with the node.
    virtual void afterDraw(CCNode* pTarget);
    // Draws the grabbed texture as the effect's mesh; every concrete effect has its own.
    virtual void blit();

protected:
    bool m_bActive;
    CCTexture2D* m_pTexture;    // retained
    CCGridGrabber* m_pGrabber;  // retained
};

}  // namespace engine
