// A named timeline of a scene file: its duration, its id, the sequence that follows it, and its
// callback and sound channels. The node tracks are kept by the timeline manager, per node.
#pragma once

#include "CCObject.h"

#include <string>

namespace engine::extension {

class CCBSequenceProperty;

class CCBSequence : public CCObject {
public:
    // Duration 0, empty name, ids 0 and no channels; owned by the caller (not autoreleased).
    CCBSequence();
    ~CCBSequence() override;

    // Seconds.
    float getDuration() const { return m_fDuration; }
    void setDuration(float fDuration) { m_fDuration = fDuration; }

    const char* getName() const { return m_sName.c_str(); }
    void setName(const char* pName) { m_sName = pName != nullptr ? pName : ""; }

    int getSequenceId() const { return m_nSequenceId; }
    void setSequenceId(int nSequenceId) { m_nSequenceId = nSequenceId; }

    // The sequence started when this one ends; -1 for none.
    int getChainedSequenceId() const { return m_nChainedSequenceId; }
    void setChainedSequenceId(int nChainedSequenceId) { m_nChainedSequenceId = nChainedSequenceId; }

    // Keyframes whose values are CCArray [selector name, target type as decimal text]; null when
    // the sequence calls nothing. The setter retains the new channel and releases the old.
    CCBSequenceProperty* getCallbackChannel() const { return m_pCallbackChannel; }
    void setCallbackChannel(CCBSequenceProperty* pCallbackChannel);

    // Keyframes whose values are CCArray [sound file, pitch, pan, gain as decimal texts]; null when
    // the sequence plays nothing. The setter retains the new channel and releases the old.
    CCBSequenceProperty* getSoundChannel() const { return m_pSoundChannel; }
    void setSoundChannel(CCBSequenceProperty* pSoundChannel);

private:
    float m_fDuration;  // seconds
    std::string m_sName;
    int m_nSequenceId;
    int m_nChainedSequenceId;
    CCBSequenceProperty* m_pCallbackChannel;  // retained, may be null
    CCBSequenceProperty* m_pSoundChannel;     // retained, may be null
};

}  // namespace engine::extension
