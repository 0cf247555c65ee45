// The audio facade that the game and the scene files call: background music and sound effects by
// bundle-relative file name ("sounds/bg1.mp3"). It keeps no state of its own and forwards every
// call, with the name resolved to a full path, to the platform side of the audio engine.
#pragma once

#include "TypeInfo.h"

namespace audio {

// The class-identifier interface, shared with the engine's singletons.
using TypeInfo = engine::TypeInfo;

class SimpleAudioEngine : public TypeInfo {
public:
    // The one instance, made on the first call and kept for the life of the process.
    static SimpleAudioEngine* sharedEngine();

    // A 32-bit hash of the class's type name.
    long getClassTypeInfo() override;

    // Plays the file as background music, endlessly when loop is set. Playing the file that is
    // already loaded starts it again from the beginning; another file replaces it.
    void playBackgroundMusic(const char* pszFilePath, bool bLoop = false);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    // Only a paused track plays on.
    void resumeBackgroundMusic();

    // The OpenAL source name now playing the effect, 267312043 when the file cannot be loaded or
    // the sound engine plays nothing, 267313068 when no voice could be used.
    unsigned int playEffect(const char* pszFilePath, bool bLoop = false);
    void pauseAllEffects();
    void resumeAllEffects();

protected:
    SimpleAudioEngine() = default;
    virtual ~SimpleAudioEngine() = default;
};

}  // namespace audio
