// The colour and opacity cascade shared by the two classes that carry colour of their own,
// CCNodeRGBA and CCLayerRGBA (a layer cannot inherit from both).
#pragma once

#include "CCGL.h"
#include "ccColorTypes.h"

namespace engine {
class CCArray;
class CCNode;
}  // namespace engine

namespace engine::detail {

// real x parent / 255 in double precision, truncated.
GLubyte cascadeChannel(GLubyte real, GLubyte parent);

// What a node cascades from its parent: the parent's displayed value when the parent carries
// colour and cascades it, white or full opacity otherwise.
GLubyte parentDisplayedOpacity(CCNode* parent);
ccColor3B parentDisplayedColor(CCNode* parent);

// Hands a displayed value on to every child that carries colour.
void cascadeOpacityToChildren(CCArray* children, GLubyte displayedOpacity);
void cascadeColorToChildren(CCArray* children, const ccColor3B& displayedColor);

}  // namespace engine::detail
