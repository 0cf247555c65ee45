// The platform side of the audio facade.
#include "PlatformSimpleAudioEngine.h"

#include <mutex>

#include "CDAudioManager.h"
#include "CDBufferManager.h"
#include "CDSoundEngine.h"
#include "CDSoundSource.h"

namespace audio::platform {
namespace {

// The class lock around the first creation.
std::recursive_mutex g_classLock;
SimpleAudioEngine* g_sharedEngine = nullptr;  // owned until end
CDAudioManager* g_manager = nullptr;          // weak: the shared manager
CDSoundEngine* g_soundEngine = nullptr;       // weak: the manager's
CDBufferManager* g_bufferManager = nullptr;   // owned

}  // namespace

// Returns the one instance, creating it and running init on the first call; the recursive lock
// lets the same thread lock it again from inside without deadlocking.
SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    std::lock_guard<std::recursive_mutex> lock(g_classLock);
    if (!g_sharedEngine) {
        g_sharedEngine = new SimpleAudioEngine();
        g_sharedEngine->init();
    }
    return g_sharedEngine;
}

// Clears the manager pointer before ending the shared manager, so music calls made afterwards fall
// through their null checks; the destructor clears the remaining pointers.
void SimpleAudioEngine::end() {
    std::lock_guard<std::recursive_mutex> lock(g_classLock);
    g_manager = nullptr;
    CDAudioManager::end();
    if (g_bufferManager) g_bufferManager->release();
    g_bufferManager = nullptr;
    if (g_sharedEngine) g_sharedEngine->release();
    g_sharedEngine = nullptr;
}

// Borrows the shared manager and its sound engine, replaces any earlier buffer manager with a new
// one bound to that engine, and resets mute and enabled to their defaults; it always returns true.
bool SimpleAudioEngine::init() {
    g_manager = CDAudioManager::sharedManager();
    g_soundEngine = g_manager->soundEngine();
    if (g_bufferManager) g_bufferManager->release();
    g_bufferManager = new CDBufferManager();
    g_bufferManager->initWithEngine(g_soundEngine);
    mute_ = false;
    enabled_ = true;
    return true;
}

// Only clears the shared pointers and releases nothing itself; the buffer manager is released by
// end or by a later init.
SimpleAudioEngine::~SimpleAudioEngine() {
    g_manager = nullptr;
    g_soundEngine = nullptr;
    g_bufferManager = nullptr;
}

// Each music call forwards to the manager and does nothing once end has cleared it.
void SimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath) {
    if (g_manager) g_manager->preloadBackgroundMusic(filePath);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath) {
    playBackgroundMusic(filePath, true);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop) {
    if (g_manager) g_manager->playBackgroundMusic(filePath, loop);
}

void SimpleAudioEngine::stopBackgroundMusic() {
    if (g_manager) g_manager->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic() {
    if (g_manager) g_manager->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic() {
    if (g_manager) g_manager->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic() {
    if (g_manager) g_manager->rewindBackgroundMusic();
}

// False both when there is no manager and when the manager reports nothing playing.
bool SimpleAudioEngine::isBackgroundMusicPlaying() {
    return g_manager && g_manager->isBackgroundMusicPlaying();
}

bool SimpleAudioEngine::willPlayBackgroundMusic() {
    return g_manager && g_manager->willPlayBackgroundMusic();
}

// Defaults: pitch 1, centre pan 0, full gain 1.
unsigned int SimpleAudioEngine::playEffect(const std::string& filePath, bool loop) {
    return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

// Returns kCDSoundNotPlayed when the buffer manager or sound engine is missing or the buffer
// lookup gives -1; otherwise whatever playSound returns, the id the other effect calls take.
unsigned int SimpleAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain) {
    if (!g_bufferManager || !g_soundEngine) return kCDSoundNotPlayed;
    const int soundId = g_bufferManager->bufferForFile(filePath, true);
    if (soundId == -1) return kCDSoundNotPlayed;
    return g_soundEngine->playSound(soundId, 0, pitch, pan, gain, loop);
}

// Effect controls go straight to the sound engine with the id from playEffect and are skipped when
// the engine pointer is null.
void SimpleAudioEngine::stopEffect(unsigned int soundId) {
    if (g_soundEngine) g_soundEngine->stopSound(soundId);
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId) {
    if (g_soundEngine) g_soundEngine->pauseSound(soundId);
}

void SimpleAudioEngine::resumeEffect(unsigned int soundId) {
    if (g_soundEngine) g_soundEngine->resumeSound(soundId);
}

void SimpleAudioEngine::pauseAllEffects() {
    if (g_soundEngine) g_soundEngine->pauseAllSounds();
}

void SimpleAudioEngine::resumeAllEffects() {
    if (g_soundEngine) g_soundEngine->resumeAllSounds();
}

void SimpleAudioEngine::stopAllEffects() {
    if (g_soundEngine) g_soundEngine->stopAllSounds();
}

// The same bufferForFile call that playEffect makes, with its result dropped.
void SimpleAudioEngine::preloadEffect(const std::string& filePath) {
    if (g_bufferManager) g_bufferManager->bufferForFile(filePath, true);
}

void SimpleAudioEngine::unloadEffect(const std::string& filePath) {
    if (g_bufferManager) g_bufferManager->releaseBufferForFile(filePath);
}

// The cached flag filters repeats: setting the same value twice reaches the manager only once.
void SimpleAudioEngine::setMute(bool mute) {
    if (mute == mute_) return;
    mute_ = mute;
    if (g_manager) g_manager->setMute(mute);
}

void SimpleAudioEngine::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (g_manager) g_manager->setEnabled(enabled);
}

// 0 when there is no manager.
float SimpleAudioEngine::backgroundMusicVolume() {
    return g_manager ? g_manager->backgroundMusic()->volume() : 0.0f;
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    if (g_manager) g_manager->backgroundMusic()->setVolume(volume);
}

// The sound engine's master gain, 0 when there is no engine.
float SimpleAudioEngine::effectsVolume() {
    return g_soundEngine ? g_soundEngine->masterGain() : 0.0f;
}

void SimpleAudioEngine::setEffectsVolume(float volume) {
    if (g_soundEngine) g_soundEngine->setMasterGain(volume);
}

// The same lookup as playEffect, but it returns a source for the buffer instead of playing it;
// null when the engine or buffer manager is missing or the lookup gives -1.
CDSoundSource* SimpleAudioEngine::soundSourceForFile(const std::string& filePath) {
    if (!g_bufferManager || !g_soundEngine) return nullptr;
    const int soundId = g_bufferManager->bufferForFile(filePath, true);
    if (soundId == -1) return nullptr;
    return g_soundEngine->soundSourceForSound(soundId, 0);
}

}  // namespace audio::platform
