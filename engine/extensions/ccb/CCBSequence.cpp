// A named timeline of a scene file.
#include "CCBSequence.h"

#include "CCBSequenceProperty.h"
#include "ccMacros.h"

namespace engine::extension {

// Both channels start null, which the destructor's release and the setters' release of the old
// channel accept.
CCBSequence::CCBSequence()
    : m_fDuration(0.0f),
      m_nSequenceId(0),
      m_nChainedSequenceId(0),
      m_pCallbackChannel(nullptr),
      m_pSoundChannel(nullptr) {}

CCBSequence::~CCBSequence() {
    CC_SAFE_RELEASE(m_pCallbackChannel);
    CC_SAFE_RELEASE(m_pSoundChannel);
}

void CCBSequence::setCallbackChannel(CCBSequenceProperty* pCallbackChannel) {
    // The new channel is retained before the old is released, so setting the channel it already
    // holds does not free it in between.
    CC_SAFE_RETAIN(pCallbackChannel);
    CC_SAFE_RELEASE(m_pCallbackChannel);
    m_pCallbackChannel = pCallbackChannel;
}

void CCBSequence::setSoundChannel(CCBSequenceProperty* pSoundChannel) {
    CC_SAFE_RETAIN(pSoundChannel);
    CC_SAFE_RELEASE(m_pSoundChannel);
    m_pSoundChannel = pSoundChannel;
}

}  // namespace engine::extension
