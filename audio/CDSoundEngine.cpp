// The OpenAL effects engine.
#include "CDSoundEngine.h"

#include <algorithm>

#include "CCArray.h"
#include "CCInteger.h"
#include "CDAsynchBufferLoader.h"
#include "CDBufferLoadRequest.h"
#include "CDSoundSource.h"
#include "CDUtilities.h"
#include "HostAudioFile.h"
#include "HostLog.h"
#include "HostMainQueue.h"
#include "detail/AudioNotifications.h"

namespace al = engine::host::al;

namespace audio {

const char* const kCDN_BadAlContext = "kCDN_BadAlContext";
const char* const kCDN_AsynchLoadComplete = "kCDN_AsynchLoadComplete";

namespace {

// Read only when an engine opens OpenAL, so a new rate takes effect for engines whose init runs
// after setMixerSampleRate.
float g_mixerSampleRate = 44100.0f;

// Bytes per frame relative to a byte: mono 8-bit 1, mono 16-bit and stereo 8-bit 2, stereo 16 4.
float frameFactor(int format) {
    // Duration is bytes divided by rate, times this factor. For example, 176400 bytes of stereo
    // 16-bit audio at 44100 Hz gives 176400 / 44100 * 0.25 = 1 second. An unknown format gives 0,
    // so its duration reads as 0.
    switch (format) {
        case al::kFormatMono8:
            return 1.0f;
        case al::kFormatMono16:
        case al::kFormatStereo8:
            return 0.5f;
        case al::kFormatStereo16:
            return 0.25f;
        default:
            return 0.0f;
    }
}

}  // namespace

void CDSoundEngine::setMixerSampleRate(float sampleRate) {
    g_mixerSampleRate = sampleRate;
}

CDSoundEngine::CDSoundEngine() = default;

bool CDSoundEngine::init() {
    asynchLoadProgress_ = 0.0f;
    bufferTotal_ = kInitialBufferTotal;
    // Every entry starts empty with OpenAL name 0. Real names are made later by initOpenAL, so
    // they stay 0 when OpenAL does not come up.
    _bufferInfo.assign(static_cast<size_t>(bufferTotal_), bufferInfo{});
    if (initOpenAL()) {
        // One group holding every voice.
        const int all = sourceTotal_;
        // Until defineSourceGroups is called, group 0 round-robins over all usable voices, and any
        // other group id is invalid.
        setUpSourceGroups(&all, 1);
        functioning_ = true;
        // Taken while unmuted, so it is the gain that a later unmute restores.
        _preMuteGain = al::listenerGain();
        mute_ = false;
        enabled_ = true;
        // Some back ends ignore gain changes; find out once on the first voice.
        if (sourceTotal_ > 0) {
            // Sets 0 and then 0.7, and reads the value back. Only a back end that stores the
            // change returns 0.7, which is what getGainWorks_ records. The voice is then left at
            // full gain.
            const unsigned int first = _sourceInfo[0].sourceId;
            al::sourceSetGain(first, 0.0f);
            al::sourceSetGain(first, 0.7f);
            getGainWorks_ = al::sourceGain(first) == 0.7f;
            al::sourceSetGain(first, 1.0f);
        }
        // Discards any error left by the probe so that it is not mistaken for the error of a later
        // call.
        al::getError();
    } else {
        // While not functioning, play, pause, resume, load and sound-source requests return early.
        functioning_ = false;
        engine::host::hostLog("audio: OpenAL did not come up; sound effects stay silent");
    }
    return true;
}

bool CDSoundEngine::initOpenAL() {
    context_ = nullptr;
    device_ = al::acquireDevice();
    if (!device_) return false;
    // The context is made at the mixer rate truncated to whole hertz, for example 44100.
    context_ = al::createContext(device_, static_cast<int>(g_mixerSampleRate));
    if (!context_) {
        // Without a context the device is given back, so the destructor has nothing to release.
        al::releaseDevice(device_);
        device_ = nullptr;
        return false;
    }
    // Buffer and source names are generated in the current context, so it must be current first.
    al::makeContextCurrent(context_);
    generateBuffers(0, bufferTotal_ - 1);
    generateSources();
    al::getError();
    return true;
}

void CDSoundEngine::generateBuffers(int first, int last) {
    for (int i = first; i <= last; ++i) {
        bufferInfo& info = _bufferInfo[static_cast<size_t>(i)];
        // Clears any stale error so that the check after genBuffer reflects only this generation.
        al::getError();
        al::genBuffer(&info.bufferId);
        const int error = al::getError();
        if (error != al::kNoError) {
            lastErrorCode_ = error;
            // A failed entry can still be loaded later. The load goes through unloadBuffer, which
            // deletes the name and generates it again.
            info.bufferState = kCDBufferStateFailed;
        } else {
            info.bufferState = kCDBufferStateEmpty;
        }
    }
}

void CDSoundEngine::generateSources() {
    // Resets every voice to unusable with name 0 before generation starts.
    _sourceInfo.assign(kVoiceTotal, sourceInfo{});
    sourceTotal_ = 0;
    for (int i = 0; i < kVoiceTotal; ++i) {
        sourceInfo& voice = _sourceInfo[static_cast<size_t>(i)];
        al::getError();
        al::genSource(&voice.sourceId);
        const int error = al::getError();
        if (error != al::kNoError) {
            lastErrorCode_ = error;
            // Every voice from the failing one on stays unusable.
            for (int j = i; j < kVoiceTotal; ++j) _sourceInfo[static_cast<size_t>(j)].usable = false;
            // After the first failure no further voice is made. This keeps voices 0 to
            // sourceTotal_-1 usable and contiguous, which the loops bounded by sourceTotal_ rely
            // on.
            break;
        }
        // Starts each voice with no buffer attached.
        al::sourceSetBuffer(voice.sourceId, 0);
        voice.usable = true;
        ++sourceTotal_;
    }
}

CDSoundEngine::~CDSoundEngine() {
    // Stops voices only when OpenAL came up, because the voice names are valid only then.
    if (functioning_) stopAllSounds();
    freeSourceGroups();
    if (context_) {
        // The voices and buffers belong to our context: make it current to delete them even
        // when an interruption left none current.
        al::Context* previous = al::currentContext();
        al::makeContextCurrent(context_);
        for (sourceInfo& voice : _sourceInfo) {
            if (!voice.usable) continue;
            al::sourceSetBuffer(voice.sourceId, 0);
            al::deleteSource(voice.sourceId);
        }
        for (bufferInfo& info : _bufferInfo) al::deleteBuffer(info.bufferId);
        al::getError();
        // Puts back the context that was current before. If ours was current, none is made
        // current, because ours is about to be destroyed.
        al::makeContextCurrent(previous == context_ ? nullptr : previous);
        al::destroyContext(context_);
        context_ = nullptr;
    }
    if (device_) al::releaseDevice(device_);
}

unsigned int CDSoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop) {
    unsigned int bufferName = 0;
    {
        // The buffer state and name are read under the lock, so a load on the loader thread cannot
        // change them midway.
        std::lock_guard<std::recursive_mutex> lock(bufferLoadLock_);
        if (!enabled_ || !functioning_ || soundId < 0 || soundId >= bufferTotal_ ||
            _bufferInfo[static_cast<size_t>(soundId)].bufferState != kCDBufferStateLoaded)
            return kCDSoundNotPlayed;
        bufferName = _bufferInfo[static_cast<size_t>(soundId)].bufferId;
    }
    // A group whose enabled flag is set is blocked and plays nothing. An invalid group is caught
    // by the voice lookup below.
    if (validSourceGroup(sourceGroupId) && _sourceGroup[static_cast<size_t>(sourceGroupId)].enabled)
        return kCDSoundNotPlayed;

    // The voice is taken round-robin from the group, skipping held voices and, for
    // non-interruptible groups, voices still playing.
    const int sourceIndex = _getSourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == static_cast<int>(kCDNoVoice)) return kCDNoVoice;

    sourceInfo& voice = _sourceInfo[static_cast<size_t>(sourceIndex)];
    const unsigned int source = voice.sourceId;
    al::getError();
    // A playing voice is stopped before its buffer is swapped.
    if (al::sourceState(source) == al::kStatePlaying) al::sourceStop(source);
    al::sourceSetBuffer(source, bufferName);
    al::sourceSetPitch(source, pitch);
    al::sourceSetLooping(source, loop);
    al::sourceSetGain(source, gain);
    // Pan is the x position of the voice, with y and z held at 0.
    al::sourceSetPosition(source, pan, 0.0f, 0.0f);
    // Clears errors from the setup calls, so success or failure depends only on sourcePlay.
    al::getError();
    al::sourcePlay(source);
    const int error = al::getError();
    if (error == al::kNoError) {
        // Recorded so that unloadBuffer can find and detach voices using this buffer.
        voice.attachedBufferId = bufferName;
        return source;
    }
    lastErrorCode_ = error;
    // With no current context the failure is posted as kCDN_BadAlContext, so the context can be
    // restored.
    if (!al::currentContext()) detail::postAudioNotification(kCDN_BadAlContext);
    return kCDNoVoice;
}

void CDSoundEngine::pauseSound(unsigned int sourceId) {
    if (!functioning_) return;
    al::sourcePause(sourceId);
}

void CDSoundEngine::resumeSound(unsigned int sourceId) {
    if (!functioning_) return;
    // Only a paused voice is resumed. Stopped or playing voices are left as they are.
    if (al::sourceState(sourceId) == al::kStatePaused) al::sourcePlay(sourceId);
}

void CDSoundEngine::stopSound(unsigned int sourceId) {
    if (!functioning_) return;
    al::sourceStop(sourceId);
}

void CDSoundEngine::pauseAllSounds() {
    if (!functioning_) return;
    for (int i = 0; i < sourceTotal_; ++i) al::sourcePause(_sourceInfo[static_cast<size_t>(i)].sourceId);
}

void CDSoundEngine::resumeAllSounds() {
    if (!functioning_) return;
    for (int i = 0; i < sourceTotal_; ++i) resumeSound(_sourceInfo[static_cast<size_t>(i)].sourceId);
}

void CDSoundEngine::stopAllSounds() {
    // This loop has no functioning check. If OpenAL did not come up, sourceTotal_ is 0 and the
    // loop does nothing.
    for (int i = 0; i < sourceTotal_; ++i) al::sourceStop(_sourceInfo[static_cast<size_t>(i)].sourceId);
}

bool CDSoundEngine::loadBuffer(int soundId, const std::string& filePath) {
    const std::string path = CDUtilities::fullPathFromRelativePath(filePath);
    // An empty path is rejected before any file is read, and the buffer state is left untouched.
    if (path.empty()) return false;
    const std::optional<engine::host::PcmData> pcm = engine::host::CDReadAudioFile(path);
    // A file that fails to decode still goes through loadBufferFromData, which marks the id as
    // failed.
    if (!pcm) return loadBufferFromData(soundId, nullptr, 0, 0, 0);
    return loadBufferFromData(soundId, pcm->data.data(), pcm->format, static_cast<int>(pcm->data.size()),
                              pcm->frequency);
}

bool CDSoundEngine::growBuffersFor(int soundId) {
    // The table grows in steps of 16 until the id fits. For example, with 64 entries, id 90 grows
    // the table to 80 and then to 96, and the new names are generated.
    while (soundId >= bufferTotal_) {
        const int first = bufferTotal_;
        bufferTotal_ += kBufferGrowth;
        _bufferInfo.resize(static_cast<size_t>(bufferTotal_));
        generateBuffers(first, bufferTotal_ - 1);
    }
    return true;
}

bool CDSoundEngine::loadBufferFromData(int soundId, const void* soundData, int format, int size, int freq) {
    std::lock_guard<std::recursive_mutex> lock(bufferLoadLock_);
    if (!functioning_ || soundId < 0) return false;
    if (soundId >= bufferTotal_ && !growBuffersFor(soundId)) return false;
    bufferInfo& info = _bufferInfo[static_cast<size_t>(soundId)];
    // Missing or empty data marks the entry failed (even if it held a sound) and returns false.
    if (!soundData || size <= 0) {
        info.bufferState = kCDBufferStateFailed;
        return false;
    }
    // Any non-empty entry, whether loaded or failed, is unloaded first. Reloading therefore stores
    // into a freshly generated buffer name.
    if (info.bufferState != kCDBufferStateEmpty && !unloadBuffer(soundId)) return false;
    al::getError();
    al::bufferData(info.bufferId, format, soundData, size, freq);
    const int error = al::getError();
    // On failure the entry is marked failed, so playSound refuses it until a later load succeeds.
    if (error != al::kNoError) {
        lastErrorCode_ = error;
        info.bufferState = kCDBufferStateFailed;
        return false;
    }
    info.format = format;
    info.sizeInBytes = size;
    info.frequencyInHertz = freq;
    info.bufferState = kCDBufferStateLoaded;
    return true;
}

bool CDSoundEngine::unloadBuffer(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(bufferLoadLock_);
    if (soundId < 0 || soundId >= bufferTotal_) return false;
    bufferInfo& info = _bufferInfo[static_cast<size_t>(soundId)];
    // A buffer still attached to a voice cannot be deleted.
    for (int i = 0; i < sourceTotal_; ++i) {
        sourceInfo& voice = _sourceInfo[static_cast<size_t>(i)];
        // Only voices recorded with this buffer's name are stopped and detached.
        if (voice.attachedBufferId != info.bufferId) continue;
        al::getError();
        al::sourceStop(voice.sourceId);
        al::sourceSetBuffer(voice.sourceId, 0);
        // The voice's record is cleared only when the detach succeeded, so a failed detach is
        // tried again on the next unload.
        if (al::getError() == al::kNoError) voice.attachedBufferId = 0;
    }
    al::getError();
    al::deleteBuffer(info.bufferId);
    int error = al::getError();
    if (error != al::kNoError) {
        lastErrorCode_ = error;
        info.bufferState = kCDBufferStateFailed;
        return false;
    }
    // A new name is generated at once, so the entry can be loaded into again without growing the
    // table.
    al::genBuffer(&info.bufferId);
    error = al::getError();
    if (error != al::kNoError) {
        lastErrorCode_ = error;
        info.bufferState = kCDBufferStateFailed;
        return false;
    }
    info.bufferState = kCDBufferStateEmpty;
    return true;
}

bool CDSoundEngine::validateBufferId(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(bufferLoadLock_);
    return soundId >= 0 && soundId < bufferTotal_ &&
           _bufferInfo[static_cast<size_t>(soundId)].bufferState == kCDBufferStateLoaded;
}

float CDSoundEngine::bufferDurationInSeconds(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(bufferLoadLock_);
    // The recursive lock lets validateBufferId lock again on this thread. Ids that are out of
    // range or not loaded give -1.
    if (!validateBufferId(soundId)) return -1.0f;
    const bufferInfo& info = _bufferInfo[static_cast<size_t>(soundId)];
    return static_cast<float>(info.sizeInBytes) / static_cast<float>(info.frequencyInHertz) * frameFactor(info.format);
}

int CDSoundEngine::bufferSizeInBytes(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(bufferLoadLock_);
    return validateBufferId(soundId) ? _bufferInfo[static_cast<size_t>(soundId)].sizeInBytes : -1;
}

int CDSoundEngine::bufferFrequencyInHertz(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(bufferLoadLock_);
    return validateBufferId(soundId) ? _bufferInfo[static_cast<size_t>(soundId)].frequencyInHertz : -1;
}

int CDSoundEngine::bufferState(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(bufferLoadLock_);
    // Unlike the other queries, this one reports the state of failed and empty entries too. Only
    // out-of-range ids give -1.
    if (soundId < 0 || soundId >= bufferTotal_) return -1;
    return _bufferInfo[static_cast<size_t>(soundId)].bufferState;
}

float CDSoundEngine::masterGain() {
    // While muted, the listener gain is 0, so the remembered gain is returned instead.
    return mute_ ? _preMuteGain : al::listenerGain();
}

void CDSoundEngine::setMasterGain(float gain) {
    if (mute_) {
        // While muted, the new gain is only stored. Unmuting applies it.
        _preMuteGain = gain;
    } else {
        al::setListenerGain(gain);
    }
}

void CDSoundEngine::setMute(bool mute) {
    if (mute == mute_) return;
    mute_ = mute;
    if (mute) {
        // The current listener gain is saved before zeroing, so unmuting restores it.
        _preMuteGain = al::listenerGain();
        al::setListenerGain(0.0f);
    } else {
        al::setListenerGain(_preMuteGain);
    }
}

void CDSoundEngine::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Disabling stops every voice. Enabling again does not restart anything.
    if (!enabled) stopAllSounds();
}

void CDSoundEngine::setUpSourceGroups(const int* definitions, int total) {
    // A negative total yields no groups, so every group id becomes invalid.
    _sourceGroup.assign(static_cast<size_t>(std::max(total, 0)), sourceGroup{});
    sourceGroupTotal_ = static_cast<unsigned int>(_sourceGroup.size());
    int offset = 0;
    for (int i = 0; i < total; ++i) {
        // Voices are dealt out in order. For example, with 32 voices, definitions {10, 30} give
        // group 0 voices 0–9 and group 1 the remaining 22. Any group after that gets 0 voices and
        // can never play.
        int count = std::max(definitions[i], 0);
        // Voices are shared out in order; a group asking for more than is left gets what is left.
        if (offset + count > sourceTotal_) {
            engine::host::hostLog("audio: source group %d asks for %d voices but only %d are left of %d; it gets %d", i,
                                  count, sourceTotal_ - offset, sourceTotal_, sourceTotal_ - offset);
            count = sourceTotal_ - offset;
        }
        sourceGroup& group = _sourceGroup[static_cast<size_t>(i)];
        group.totalSources = count;
        group.sourceStatuses.resize(static_cast<size_t>(count));
        // Each status is the voice index shifted left by one, with the hold bit clear. For
        // example, voices 3 and 4 are stored as 6 and 8.
        for (int j = 0; j < count; ++j) group.sourceStatuses[static_cast<size_t>(j)] = (offset + j) << 1;
        offset += count;
    }
}

void CDSoundEngine::freeSourceGroups() {
    _sourceGroup.clear();
    sourceGroupTotal_ = 0;
}

void CDSoundEngine::defineSourceGroups(const int* definitions, int total) {
    // All voices stop before the groups are rebuilt. In the new groups every voice starts unheld.
    stopAllSounds();
    freeSourceGroups();
    setUpSourceGroups(definitions, total);
}

void CDSoundEngine::defineSourceGroups(engine::CCArray* definitions) {
    std::vector<int> values;
    if (definitions) {
        for (unsigned int i = 0; i < definitions->count(); ++i) {
            // A null array or a missing element gives zero groups or a zero count, respectively.
            auto* number = dynamic_cast<engine::CCInteger*>(definitions->objectAtIndex(i));
            values.push_back(number ? number->getValue() : 0);
        }
    }
    defineSourceGroups(values.data(), static_cast<int>(values.size()));
}

bool CDSoundEngine::validSourceGroup(int sourceGroupId) const {
    return sourceGroupId >= 0 && static_cast<unsigned int>(sourceGroupId) < sourceGroupTotal_;
}

void CDSoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible) {
    if (!validSourceGroup(sourceGroupId)) return;
    _sourceGroup[static_cast<size_t>(sourceGroupId)].nonInterruptible = isNonInterruptible;
}

void CDSoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled) {
    if (!validSourceGroup(sourceGroupId)) return;
    _sourceGroup[static_cast<size_t>(sourceGroupId)].enabled = enabled;
    // Setting the flag blocks the group, so whatever it is playing is stopped.
    if (enabled) stopSourceGroup(sourceGroupId);
}

bool CDSoundEngine::sourceGroupEnabled(int sourceGroupId) {
    return validSourceGroup(sourceGroupId) && _sourceGroup[static_cast<size_t>(sourceGroupId)].enabled;
}

void CDSoundEngine::stopSourceGroup(int sourceGroupId) {
    if (!functioning_ || !validSourceGroup(sourceGroupId)) return;
    for (int status : _sourceGroup[static_cast<size_t>(sourceGroupId)].sourceStatuses)
        al::sourceStop(_sourceInfo[static_cast<size_t>(status >> 1)].sourceId);
}

int CDSoundEngine::_getSourceIndexForSourceGroup(int sourceGroupId) {
    if (!validSourceGroup(sourceGroupId)) return static_cast<int>(kCDNoVoice);
    sourceGroup& group = _sourceGroup[static_cast<size_t>(sourceGroupId)];
    if (group.totalSources == 0) return static_cast<int>(kCDNoVoice);
    // The scan starts where the last successful pick left off and goes around the group once at
    // most.
    group.currentIndex = group.startIndex;
    do {
        const int status = group.sourceStatuses[static_cast<size_t>(group.currentIndex)];
        // Voices held by a sound source (bit 0 set) are never handed out.
        if ((status & 1) == 0) {
            const int sourceIndex = status >> 1;
            if (!group.nonInterruptible ||
                al::sourceState(_sourceInfo[static_cast<size_t>(sourceIndex)].sourceId) != al::kStatePlaying) {
                // The next scan begins after the chosen voice. For example, with 3 voices and a
                // start of 1, if voice 1 is held and voice 2 is picked, the start becomes 0.
                group.startIndex = (group.currentIndex + 1) % group.totalSources;
                return sourceIndex;
            }
        }
        group.currentIndex = (group.currentIndex + 1) % group.totalSources;
    } while (group.currentIndex != group.startIndex);
    return static_cast<int>(kCDNoVoice);
}

void CDSoundEngine::_lockSource(int sourceIndex, bool lock) {
    // Groups take disjoint voice ranges, so a voice index appears at most once. The first match is
    // the only one.
    for (sourceGroup& group : _sourceGroup) {
        for (int& status : group.sourceStatuses) {
            if ((status >> 1) != sourceIndex) continue;
            status = lock ? (status | 1) : (status & ~1);
            return;
        }
    }
}

unsigned int CDSoundEngine::_sourceIdAtIndex(int sourceIndex) const {
    // Indices outside the usable voices give name 0.
    return sourceIndex >= 0 && sourceIndex < sourceTotal_ ? _sourceInfo[static_cast<size_t>(sourceIndex)].sourceId : 0;
}

bool CDSoundEngine::_soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId) {
    unsigned int bufferName = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(bufferLoadLock_);
        // Only the id's range is checked. An empty or failed entry is still attached by its
        // current name.
        if (soundId < 0 || soundId >= bufferTotal_) return false;
        bufferName = _bufferInfo[static_cast<size_t>(soundId)].bufferId;
    }
    const int sourceIndex = soundSource->_sourceIndex;
    if (sourceIndex < 0 || sourceIndex >= sourceTotal_) return false;
    sourceInfo& voice = _sourceInfo[static_cast<size_t>(sourceIndex)];
    al::getError();
    // A playing voice is stopped before the swap, as in playSound.
    if (al::sourceState(voice.sourceId) == al::kStatePlaying) al::sourceStop(voice.sourceId);
    al::sourceSetBuffer(voice.sourceId, bufferName);
    const int error = al::getError();
    if (error != al::kNoError) {
        lastErrorCode_ = error;
        return false;
    }
    // Records the new buffer for unloadBuffer and keeps the source's sound id in step, only on
    // success.
    voice.attachedBufferId = bufferName;
    soundSource->_soundId = soundId;
    return true;
}

void CDSoundEngine::_soundSourcePreRelease(CDSoundSource* soundSource) {
    _lockSource(soundSource->_sourceIndex, false);
}

CDSoundSource* CDSoundEngine::soundSourceForSound(int soundId, int sourceGroupId) {
    if (!functioning_) return nullptr;
    const int sourceIndex = _getSourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == static_cast<int>(kCDNoVoice)) return nullptr;
    auto* source = new CDSoundSource();
    source->init(_sourceInfo[static_cast<size_t>(sourceIndex)].sourceId, sourceIndex, this);
    // The voice is held before the buffer is attached. If attaching fails, the release path calls
    // _soundSourcePreRelease, which frees the voice again.
    _lockSource(sourceIndex, true);
    if (!_soundSourceAttachToBuffer(source, soundId)) {
        source->release();
        return nullptr;
    }
    // Each new source starts at pitch 1, centred, at full gain and not looping, whatever the voice
    // held before.
    source->setPitch(1.0f);
    source->setPan(0.0f);
    source->setGain(1.0f);
    source->setLooping(false);
    source->autorelease();
    return source;
}

void CDSoundEngine::loadBuffersAsynchronously(engine::CCArray* loadRequests) {
    // A static mutex shared by every engine. It serialises only the starting of loads, not the
    // loads themselves.
    static std::mutex engineLock;
    std::lock_guard<std::mutex> lock(engineLock);
    // Progress is reset before the loader starts, so readers never see the 1 left by the previous
    // load.
    setAsynchLoadProgress(0.0f);
    auto* loader = new CDAsynchBufferLoader();
    loader->init(loadRequests, this);
    // The loader releases itself on the main thread when done.
    engine::host::runOnOperationQueue([loader] { loader->main(); });
}

}  // namespace audio
