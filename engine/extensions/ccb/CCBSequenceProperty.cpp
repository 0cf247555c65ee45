// One track of a sequence.
#include "CCBSequenceProperty.h"

#include "CCArray.h"
#include "ccMacros.h"

namespace engine::extension {

CCBSequenceProperty::CCBSequenceProperty() : m_nType(0), m_pKeyframes(nullptr) {
    init();
}

CCBSequenceProperty::~CCBSequenceProperty() {
    CC_SAFE_RELEASE(m_pKeyframes);
}

// The old list is released first, so calling init again swaps the keyframes for an empty list; the
// list made by new is held by the track until its destructor.
bool CCBSequenceProperty::init() {
    CC_SAFE_RELEASE(m_pKeyframes);
    m_pKeyframes = new CCArray();
    return true;
}

}  // namespace engine::extension
