// The engine side of the audio facade.
#include "SimpleAudioEngine.h"

#include <string>

#include "PlatformSimpleAudioEngine.h"
#include "detail/AudioPaths.h"

namespace audio {
namespace {

// Created on first use and never freed; main thread only.
SimpleAudioEngine* g_sharedEngine = nullptr;

// The platform side always gets a full path, so it never searches the bundle itself.
std::string fullPath(const char* path) {
    return detail::fullPathForFilename(path ? path : "");
}

}  // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    if (!g_sharedEngine) g_sharedEngine = new SimpleAudioEngine();
    return g_sharedEngine;
}

long SimpleAudioEngine::getClassTypeInfo() {
    static const long id = engine::detail::typeNameHash("N5audio17SimpleAudioEngineE");
    return id;
}

void SimpleAudioEngine::playBackgroundMusic(const char* pszFilePath, bool bLoop) {
    platform::SimpleAudioEngine::sharedEngine()->playBackgroundMusic(fullPath(pszFilePath), bLoop);
}

void SimpleAudioEngine::stopBackgroundMusic() {
    platform::SimpleAudioEngine::sharedEngine()->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic() {
    platform::SimpleAudioEngine::sharedEngine()->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic() {
    platform::SimpleAudioEngine::sharedEngine()->resumeBackgroundMusic();
}

unsigned int SimpleAudioEngine::playEffect(const char* pszFilePath, bool bLoop) {
    return platform::SimpleAudioEngine::sharedEngine()->playEffect(fullPath(pszFilePath), bLoop);
}

void SimpleAudioEngine::pauseAllEffects() {
    platform::SimpleAudioEngine::sharedEngine()->pauseAllEffects();
}

void SimpleAudioEngine::resumeAllEffects() {
    platform::SimpleAudioEngine::sharedEngine()->resumeAllEffects();
}

}  // namespace audio
