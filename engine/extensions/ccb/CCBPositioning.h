// How positions, sizes and scales written in a scene file become absolute values: shared by the
// node loaders, which apply the file's values, and the timelines, which animate them.
#pragma once

#include "CCGeometry.h"

namespace engine {
class CCNode;
}

namespace engine::extension {

// The absolute point for a position of the given CCBPositionType in a container of that size.
// Percentages multiply first and then divide by 100, truncating toward zero; unknown types give
// (0, 0).
CCPoint resolvePosition(const CCPoint& pt, int nType, const CCSize& containerSize, const char* pPropName);
// Sets the node's scale, multiplying both values by the resolution scale for
// CCBScaleType::MultiplyResolution.
void applyScaleType(CCNode* pNode, float fScaleX, float fScaleY, int nType, const char* pPropName);

}  // namespace engine::extension
