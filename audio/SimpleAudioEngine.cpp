// The engine side of the audio facade.
#include "SimpleAudioEngine.h"

#include <cctype>
#include <cstdint>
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
    // Hash of the class's mangled type name: each step multiplies by 16777619 (32-bit wrap) and
    // xors in the next character, upper-cased.
    static const long id = [] {
        uint32_t hash = 0;
        for (const char* c = "N5audio17SimpleAudioEngineE"; *c; ++c) {
            const auto upper = static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(*c)));
            hash = (hash * 16777619u) ^ upper;
        }
        return static_cast<long>(hash);
    }();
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
