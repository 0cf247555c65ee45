// The colour and opacity interface of nodes that have them: a real colour and opacity set on the
// node, and the displayed ones it draws with, into which a cascading parent multiplies its own.
#pragma once

#include "CCGL.h"
#include "ccColorTypes.h"

namespace engine {

class CCRGBAProtocol {
public:
    virtual void setColor(const ccColor3B& color) = 0;
    // The real colour.
    virtual const ccColor3B& getColor() = 0;
    virtual const ccColor3B& getDisplayedColor() = 0;
    virtual GLubyte getDisplayedOpacity() = 0;
    // The real opacity.
    virtual GLubyte getOpacity() = 0;
    virtual void setOpacity(GLubyte opacity) = 0;
    // Whether the opacity is multiplied into the colour channels (premultiplied drawing).
    virtual void setOpacityModifyRGB(bool bValue) = 0;
    virtual bool isOpacityModifyRGB() = 0;
    virtual bool isCascadeColorEnabled() = 0;
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled) = 0;
    // Recomputes the displayed colour from the parent's and passes it on when cascading.
    virtual void updateDisplayedColor(const ccColor3B& parentColor) = 0;
    virtual bool isCascadeOpacityEnabled() = 0;
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled) = 0;
    // Recomputes the displayed opacity from the parent's and passes it on when cascading.
    virtual void updateDisplayedOpacity(GLubyte parentOpacity) = 0;

protected:
    // Objects are destroyed through their node type, never through this interface.
    ~CCRGBAProtocol() = default;
};

}  // namespace engine
