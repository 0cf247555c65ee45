// One keyframe of a timeline track.
#include "CCBKeyframe.h"

#include "ccMacros.h"

namespace engine::extension {

CCBKeyframe::CCBKeyframe() : m_pValue(nullptr), m_fTime(0.0f), m_nEasingType(0), m_fEasingOpt(0.0f) {}

CCBKeyframe::~CCBKeyframe() {
    CC_SAFE_RELEASE(m_pValue);
}

void CCBKeyframe::setValue(CCObject* pValue) {
    CC_SAFE_RETAIN(pValue);
    CC_SAFE_RELEASE(m_pValue);
    m_pValue = pValue;
}

}  // namespace engine::extension
