// The effects engine: an OpenAL device and context, a table of buffers (decoded sounds) and a
// table of 32 voices organised in source groups. A play request takes the next voice of its group
// round robin and returns the voice's OpenAL source name, or a marker when nothing could play.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "CCObject.h"
#include "CDAudioInterruptProtocol.h"
#include "HostOpenAL.h"

namespace engine {
class CCArray;
}

namespace audio {

class CDSoundSource;

// Returned instead of a voice when nothing was played: the engine is disabled or not working,
// the buffer is not loaded, the file could not be loaded, or the group is blocked.
constexpr unsigned int kCDSoundNotPlayed = 0xFEEDBAB;  // 267312043
// Returned when no voice could be taken from the group, or the voice failed to start.
constexpr unsigned int kCDNoVoice = 0xFEEDFAC;  // 267313068

// Posted when an OpenAL call failed with no context current; the audio manager restores it.
extern const char* const kCDN_BadAlContext;
// Posted on the main thread when an asynchronous buffer load has finished.
extern const char* const kCDN_AsynchLoadComplete;

// Buffer states.
constexpr int kCDBufferStateEmpty = 0;
constexpr int kCDBufferStateLoaded = 1;
constexpr int kCDBufferStateFailed = 2;

class CDSoundEngine : public engine::CCObject, public CDAudioInterruptProtocol {
public:
    static constexpr int kInitialBufferTotal = 64;
    static constexpr int kBufferGrowth = 16;
    static constexpr int kVoiceTotal = 32;

    // The mixer rate of engines created later, in Hz (44100 unless set).
    static void setMixerSampleRate(float sampleRate);

    CDSoundEngine();
    ~CDSoundEngine() override;
    // Opens OpenAL and makes every voice and the first buffers; always true. Whether OpenAL came up
    // is told by functioning().
    bool init();

    // The OpenAL source name of the voice now playing the buffer, or kCDSoundNotPlayed / kCDNoVoice.
    unsigned int playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    // By OpenAL source name; nothing while not functioning.
    void pauseSound(unsigned int sourceId);
    // Plays again only a paused voice.
    void resumeSound(unsigned int sourceId);
    void stopSound(unsigned int sourceId);
    void pauseAllSounds();
    void resumeAllSounds();
    void stopAllSounds();

    // Decodes the file (a path relative to the bundle, or absolute) into the buffer.
    bool loadBuffer(int soundId, const std::string& filePath);
    // Stores PCM in the buffer, growing the table when the id lies beyond it.
    bool loadBufferFromData(int soundId, const void* soundData, int format, int size, int freq);
    bool unloadBuffer(int soundId);
    bool validateBufferId(int soundId);
    // -1.0 / -1 for an invalid id.
    float bufferDurationInSeconds(int soundId);
    int bufferSizeInBytes(int soundId);
    int bufferFrequencyInHertz(int soundId);
    int bufferState(int soundId);
    int bufferTotal() const { return bufferTotal_; }

    // The OpenAL listener gain (the remembered gain while muted).
    float masterGain();
    void setMasterGain(float gain);

    bool mute() override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() override { return enabled_; }
    void setEnabled(bool enabled) override;

    // Replaces the source groups: group i gets definitions[i] voices, taken in order.
    void defineSourceGroups(const int* definitions, int total);
    // The same from an array of integers; an element that is not one counts 0.
    void defineSourceGroups(engine::CCArray* definitions);
    // While non-interruptible, a group skips voices that are still playing.
    void setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible);
    // While "enabled" is true the group is blocked and plays nothing; blocking stops its voices.
    void setSourceGroupEnabled(int sourceGroupId, bool enabled);
    bool sourceGroupEnabled(int sourceGroupId);
    void stopSourceGroup(int sourceGroupId);

    // A voice of the group held for the caller with the buffer attached, autoreleased; null when
    // none can be had. Play requests skip the voice until the source is released.
    CDSoundSource* soundSourceForSound(int soundId, int sourceGroupId);

    // Loads the requests (CDBufferLoadRequest) on a background thread; progress goes from 0 to 1
    // and kCDN_AsynchLoadComplete follows on the main thread.
    void loadBuffersAsynchronously(engine::CCArray* loadRequests);

    engine::host::al::Context* openALContext() const { return context_; }
    int lastErrorCode() const { return lastErrorCode_; }
    bool functioning() const { return functioning_; }
    float asynchLoadProgress() const { return asynchLoadProgress_.load(); }
    void setAsynchLoadProgress(float progress) { asynchLoadProgress_.store(progress); }
    bool getGainWorks() const { return getGainWorks_; }
    int sourceTotal() const { return sourceTotal_; }
    unsigned int sourceGroupTotal() const { return sourceGroupTotal_; }

    // The voice index behind the next play of the group, or kCDNoVoice; advances the group.
    int _getSourceIndexForSourceGroup(int sourceGroupId);
    // Used by sound sources: hold or free a voice, attach a buffer, and give the voice back.
    void _lockSource(int sourceIndex, bool lock);
    bool _soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId);
    void _soundSourcePreRelease(CDSoundSource* soundSource);
    unsigned int _sourceIdAtIndex(int sourceIndex) const;

private:
    struct bufferInfo {
        unsigned int bufferId = 0;
        int bufferState = kCDBufferStateEmpty;
        int format = 0;
        int sizeInBytes = 0;
        int frequencyInHertz = 0;
    };
    struct sourceInfo {
        bool usable = false;
        unsigned int sourceId = 0;
        unsigned int attachedBufferId = 0;
    };
    struct sourceGroup {
        int startIndex = 0;
        int currentIndex = 0;
        int totalSources = 0;
        bool enabled = false;
        bool nonInterruptible = false;
        // Voice index shifted left by one; bit 0 set while a sound source holds the voice.
        std::vector<int> sourceStatuses;
    };

    bool initOpenAL();
    void generateBuffers(int first, int last);
    void generateSources();
    bool growBuffersFor(int soundId);
    void setUpSourceGroups(const int* definitions, int total);
    void freeSourceGroups();
    bool validSourceGroup(int sourceGroupId) const;

    std::vector<bufferInfo> _bufferInfo;
    std::vector<sourceInfo> _sourceInfo;
    std::vector<sourceGroup> _sourceGroup;
    engine::host::al::Device* device_ = nullptr;    // one use of the shared output device
    engine::host::al::Context* context_ = nullptr;  // owned
    unsigned int sourceGroupTotal_ = 0;
    // Serialises buffer storage between the main thread and the asynchronous loader; recursive
    // because storing may unload first.
    std::recursive_mutex bufferLoadLock_;
    bool mute_ = false;
    bool enabled_ = true;
    float _preMuteGain = 1.0f;
    int lastErrorCode_ = 0;
    bool functioning_ = false;
    std::atomic<float> asynchLoadProgress_{0.0f};
    bool getGainWorks_ = false;
    int sourceTotal_ = 0;
    int bufferTotal_ = 0;
};

}  // namespace audio
