// A node that draws its content and children only where its stencil node draws (or, inverted,
// only where it does not), through one bit of the GL stencil buffer per nesting level.
#pragma once

#include "CCNode.h"

namespace engine {

class CCGLProgram;

class CCClippingNode : public CCNode {
public:
    CCClippingNode();
    ~CCClippingNode() override;

    // New node clipping to `stencil` (may be NULL), autoreleased; NULL when init fails.
    static CCClippingNode* create(CCNode* stencil);

    bool init() override;
    // Retains the stencil; threshold 1, not inverted. The first call in the process reads how
    // many stencil bits the GL surface has, so the GL context must be current.
    virtual bool initWithStencil(CCNode* pStencil);

    // The stencil runs its life cycle with this node although it is not one of its children.
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void visit() override;

    CCNode* getStencil() const { return m_pStencil; }
    void setStencil(CCNode* pStencil);
    float getAlphaThreshold() const { return m_fAlphaThreshold; }
    void setAlphaThreshold(float fAlphaThreshold) { m_fAlphaThreshold = fAlphaThreshold; }
    bool isInverted() const { return m_bInverted; }
    void setInverted(bool bInverted) { m_bInverted = bInverted; }

    // Gives `program` to the node and every node below it.
    static void setProgramRecursively(CCNode* node, CCGLProgram* program);

    // The surface's stencil bits as read by the first init (-1 before), and the bit of the
    // clipping node being visited (-1 outside every visit).
    static int getStencilBits();
    static int getStencilLayer();

private:
    CCNode* m_pStencil;  // retained; not a child
    float m_fAlphaThreshold;
    bool m_bInverted;
};

}  // namespace engine
