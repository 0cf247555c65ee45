// Positions and scales written in a scene file, made absolute.
#include "CCBPositioning.h"

#include "CCBPropertyTypes.h"
#include "CCBReader.h"
#include "CCNode.h"

#include <cmath>

namespace engine::extension {

namespace {

// Scales first, then truncates toward zero: 33 percent of 50 is 1650 / 100 = 16.5, which becomes
// 16.
float percentOf(float value, float length) {
    return std::trunc(value * length / 100.0f);
}

}  // namespace

CCPoint resolvePosition(const CCPoint& pt, int nType, const CCSize& containerSize, const char* pPropName) {
    (void)pPropName;
    const float cw = containerSize.width;
    const float ch = containerSize.height;
    // Each corner type measures from its named edges: TopRight (10, 20) in a 480 by 320 container
    // resolves to (470, 300).
    switch (static_cast<CCBPositionType>(nType)) {
        case CCBPositionType::BottomLeft:
            return pt;
        case CCBPositionType::TopLeft:
            return CCPointMake(pt.x, ch - pt.y);
        case CCBPositionType::TopRight:
            return CCPointMake(cw - pt.x, ch - pt.y);
        case CCBPositionType::BottomRight:
            return CCPointMake(cw - pt.x, pt.y);
        case CCBPositionType::Percent:
            return CCPointMake(percentOf(pt.x, cw), percentOf(pt.y, ch));
        case CCBPositionType::MultiplyResolution: {
            const float s = CCBReader::getResolutionScale();
            return CCPointMake(pt.x * s, pt.y * s);
        }
    }
    // Reached only for a type number outside the enum.
    return CCPointMake(0, 0);
}

void applyScaleType(CCNode* pNode, float fScaleX, float fScaleY, int nType, const char* pPropName) {
    (void)pPropName;
    // Only MultiplyResolution changes the values: a scale of 0.5 with resolution scale 2 becomes 1
    // on both axes; every other type applies them as given.
    if (nType == static_cast<int>(CCBScaleType::MultiplyResolution)) {
        const float s = CCBReader::getResolutionScale();
        fScaleX *= s;
        fScaleY *= s;
    }
    pNode->setScaleX(fScaleX);
    pNode->setScaleY(fScaleY);
}

}  // namespace engine::extension
