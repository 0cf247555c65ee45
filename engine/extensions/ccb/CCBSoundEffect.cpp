// The instant step of a sequence's sound channel.
#include "CCBSoundEffect.h"

#include "SimpleAudioEngine.h"
#include "ccMacros.h"

namespace engine::extension {

// The defaults are pitch 1, pan 0 and gain 1, which a reused copy zone object carries until
// initWithSoundFile sets them.
CCBSoundEffect::CCBSoundEffect() : m_fPitch(1.0f), m_fPan(0.0f), m_fGain(1.0f) {}

CCBSoundEffect::~CCBSoundEffect() = default;

CCBSoundEffect* CCBSoundEffect::create(const char* pSoundFile, float fPitch, float fPan, float fGain) {
    CCBSoundEffect* pRet = new CCBSoundEffect();
    pRet->initWithSoundFile(pSoundFile, fPitch, fPan, fGain);
    pRet->autorelease();
    return pRet;
}

bool CCBSoundEffect::initWithSoundFile(const char* pSoundFile, float fPitch, float fPan, float fGain) {
    // A null file name is stored as an empty string, so c_str() in update never reads from null.
    m_sSoundFile = pSoundFile != nullptr ? pSoundFile : "";
    m_fPitch = fPitch;
    m_fPan = fPan;
    m_fGain = fGain;
    return true;
}

CCObject* CCBSoundEffect::copyWithZone(CCZone* pZone) {
    CCZone* pNewZone = nullptr;
    CCBSoundEffect* pCopy = nullptr;
    if (pZone != nullptr && pZone->m_pCopyObject != nullptr) {
        pCopy = static_cast<CCBSoundEffect*>(pZone->m_pCopyObject);
    } else {
        pCopy = new CCBSoundEffect();
        pZone = pNewZone = new CCZone(pCopy);
    }
    CCActionInstant::copyWithZone(pZone);
    // All four values go to the copy; c_str() is read before the copy owns its own string.
    pCopy->initWithSoundFile(m_sSoundFile.c_str(), m_fPitch, m_fPan, m_fGain);
    delete pNewZone;
    return pCopy;
}

void CCBSoundEffect::update(float t) {
    // The instant action has no progress to use; the sound is played at the single moment the step
    // runs.
    CC_UNUSED_PARAM(t);
    // The facade reports a file it cannot play through its own marker and log.
    audio::SimpleAudioEngine::sharedEngine()->playEffect(m_sSoundFile.c_str(), false);
}

}  // namespace engine::extension
