// The colour and opacity cascade shared by CCNodeRGBA and CCLayerRGBA.
#include "detail/RGBACascade.h"

#include "CCArray.h"
#include "CCNode.h"
#include "CCNodeRGBA.h"
#include "ccMacros.h"

namespace engine::detail {

// Example: real 200 under parent 128 gives 200 * 128 / 255.0 = 100.39, truncated to 100.
GLubyte cascadeChannel(GLubyte real, GLubyte parent) {
    return static_cast<GLubyte>(real * parent / 255.0);
}

// A null parent, or one without colour, fails the cast and passes on full opacity.
GLubyte parentDisplayedOpacity(CCNode* parent) {
    auto* rgba = dynamic_cast<CCRGBAProtocol*>(parent);
    return (rgba != nullptr && rgba->isCascadeOpacityEnabled()) ? rgba->getDisplayedOpacity() : 255;
}

ccColor3B parentDisplayedColor(CCNode* parent) {
    auto* rgba = dynamic_cast<CCRGBAProtocol*>(parent);
    return (rgba != nullptr && rgba->isCascadeColorEnabled()) ? rgba->getDisplayedColor() : ccWHITE;
}

// Children without the protocol are skipped, and the walk stops at the first null element.
void cascadeOpacityToChildren(CCArray* children, GLubyte displayedOpacity) {
    CCObject* child = nullptr;
    CCARRAY_FOREACH(children, child) {
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(child)) rgba->updateDisplayedOpacity(displayedOpacity);
    }
}

void cascadeColorToChildren(CCArray* children, const ccColor3B& displayedColor) {
    CCObject* child = nullptr;
    CCARRAY_FOREACH(children, child) {
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(child)) rgba->updateDisplayedColor(displayedColor);
    }
}

}  // namespace engine::detail
