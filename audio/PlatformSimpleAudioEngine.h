// The platform side of the audio facade: a thin object over the audio manager (music, session)
// and the sound engine with its buffer manager (effects). It shares its class name with the
// engine-side facade, so it lives in audio::platform and its file says which side it is.
#pragma once

#include <string>

#include "CCObject.h"
#include "CDAudioInterruptProtocol.h"

namespace audio {
class CDSoundSource;
}

namespace audio::platform {

class SimpleAudioEngine : public engine::CCObject, public CDAudioInterruptProtocol {
public:
    // Made on the first call (with the audio manager and the sound engine beneath it).
    static SimpleAudioEngine* sharedEngine();
    // Releases the manager, the buffer manager and the shared instance.
    static void end();

    SimpleAudioEngine() = default;
    ~SimpleAudioEngine() override;
    bool init();

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath);  // loops
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying();
    // False when the session lets other programs' audio go on and ours stays silent.
    bool willPlayBackgroundMusic();

    // The OpenAL source name playing the effect, or kCDSoundNotPlayed / kCDNoVoice.
    unsigned int playEffect(const std::string& filePath, bool loop);
    unsigned int playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain);
    void stopEffect(unsigned int soundId);
    void pauseEffect(unsigned int soundId);
    void resumeEffect(unsigned int soundId);
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);

    bool mute() override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() override { return enabled_; }
    void setEnabled(bool enabled) override;

    // 0.0 to 1.0: the music channel's own volume.
    float backgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    // The effects' master gain (the OpenAL listener gain of the effects only).
    float effectsVolume();
    void setEffectsVolume(float volume);

    // A held voice for the file, autoreleased; null when the file cannot be loaded or no voice is free.
    CDSoundSource* soundSourceForFile(const std::string& filePath);

private:
    bool mute_ = false;
    bool enabled_ = true;
};

}  // namespace audio::platform
