// One voice of the sound engine held for the caller: play, pause, stop and shape it directly.
// While the source lives, the engine's play requests skip its voice.
#pragma once

#include "CCObject.h"
#include "CDAudioInterruptProtocol.h"

namespace audio {

class CDSoundEngine;

class CDSoundSource : public engine::CCObject, public CDAudioInterruptProtocol {
public:
    CDSoundSource() = default;
    ~CDSoundSource() override;
    // Keeps the voice's OpenAL name and index; retains the engine so the voice outlives the caller's
    // use of it.
    bool init(unsigned int sourceId, int sourceIndex, CDSoundEngine* engine);

    void setPitch(float pitch);
    void setGain(float gain);
    // The x position of the voice: -1 left, 0 centre, 1 right.
    void setPan(float pan);
    void setLooping(bool looping);
    float pitch();
    float gain();
    float pan();
    bool looping();
    bool isPlaying();

    // Each is true when OpenAL reported no error.
    bool play();
    bool stop();
    bool pause();
    bool rewind();

    // Attaches another buffer through the engine.
    void setSoundId(int soundId);
    int soundId() const { return _soundId; }
    float durationInSeconds();

    bool mute() override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() override { return enabled_; }
    void setEnabled(bool enabled) override;
    int lastError() const { return lastError_; }
    unsigned int sourceId() const { return _sourceId; }

private:
    friend class CDSoundEngine;
    int storeError();

    int lastError_ = 0;  // the last OpenAL error of any call of this source
    unsigned int _sourceId = 0;
    int _sourceIndex = -1;
    CDSoundEngine* _engine = nullptr;  // retained
    int _soundId = -1;
    float _preMuteGain = 1.0f;
    bool enabled_ = true;
    bool mute_ = false;
};

}  // namespace audio
