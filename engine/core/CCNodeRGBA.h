// A node with a colour and an opacity that can cascade down to its RGBA children: the base of
// sprites, menu items, the progress timer and the atlas node.
#pragma once

#include "CCNode.h"
#include "CCRGBAProtocol.h"

namespace engine {

class CCNodeRGBA : public CCNode, public CCRGBAProtocol {
public:
    CCNodeRGBA();
    ~CCNodeRGBA() override;

    // A new node after init, autoreleased; null when init fails.
    static CCNodeRGBA* create();

    // White, fully opaque, cascading off.
    bool init() override;

    // The order of these declarations fixes the node's own slots after CCNode's.
    GLubyte getOpacity() override;
    GLubyte getDisplayedOpacity() override;
    // Sets the real and displayed opacity, then, when cascading, recomputes from the parent's
    // displayed opacity (when the parent cascades too) and passes the result down.
    void setOpacity(GLubyte opacity) override;
    // displayed = real x parent / 255, truncated; passed to the RGBA children when cascading.
    void updateDisplayedOpacity(GLubyte parentOpacity) override;
    bool isCascadeOpacityEnabled() override;
    // Only stores the flag: nothing is recomputed until the next setOpacity.
    void setCascadeOpacityEnabled(bool cascadeOpacityEnabled) override;

    const ccColor3B& getColor() override;
    const ccColor3B& getDisplayedColor() override;
    // As setOpacity, channel by channel.
    void setColor(const ccColor3B& color) override;
    void updateDisplayedColor(const ccColor3B& parentColor) override;
    bool isCascadeColorEnabled() override;
    // Only stores the flag: nothing is recomputed until the next setColor.
    void setCascadeColorEnabled(bool cascadeColorEnabled) override;

    // A plain RGBA node never premultiplies: the setter does nothing and the answer is false.
    void setOpacityModifyRGB(bool bValue) override;
    bool isOpacityModifyRGB() override;

protected:
    GLubyte m_cDisplayedOpacity;
    GLubyte m_cRealOpacity;
    ccColor3B m_tDisplayedColor;
    ccColor3B m_tRealColor;
    bool m_bCascadeColorEnabled;
    bool m_bCascadeOpacityEnabled;
};

}  // namespace engine
