// The instant step of a sequence's sound channel: plays one sound file once through the audio
// facade.
#pragma once

#include "CCActionInstant.h"

#include <string>

namespace engine::extension {

class CCBSoundEffect : public CCActionInstant {
public:
    CCBSoundEffect();
    ~CCBSoundEffect() override;

    // Autoreleased. Pitch, pan and gain are kept with the keyframe but the facade plays every
    // effect at its own defaults, so they change nothing that is heard.
    static CCBSoundEffect* create(const char* pSoundFile, float fPitch, float fPan, float fGain);
    // Always true.
    bool initWithSoundFile(const char* pSoundFile, float fPitch, float fPan, float fGain);

    const std::string& getSoundFile() const { return m_sSoundFile; }
    float getPitch() const { return m_fPitch; }
    float getPan() const { return m_fPan; }
    float getGain() const { return m_fGain; }

    // A copy with the same file, pitch, pan and gain.
    CCObject* copyWithZone(CCZone* pZone) override;
    // Plays the file once (no loop).
    void update(float t) override;

private:
    std::string m_sSoundFile;  // bundle-relative, as the facade takes it
    float m_fPitch;
    float m_fPan;
    float m_fGain;
};

}  // namespace engine::extension
