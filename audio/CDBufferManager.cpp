// Buffer ids for sound files.
#include "CDBufferManager.h"

#include "CDSoundEngine.h"

namespace audio {

// Empties the free-id stack and restarts ids at 0; the reserve makes room for 64 files before the
// map must rehash.
bool CDBufferManager::initWithEngine(CDSoundEngine* engine) {
    soundEngine = engine;
    loadedBuffers.reserve(64);
    freedBuffers.clear();
    nextBufferId = 0;
    return true;
}

// A file already loaded returns its id at once, even with create false. A new file takes the most
// recently freed id before a fresh one: after ids 0, 1 and 2 are handed out and 1 then 2 are
// released, the next new file gets 2.
int CDBufferManager::bufferForFile(const std::string& filePath, bool create) {
    const auto found = loadedBuffers.find(filePath);
    if (found != loadedBuffers.end()) return found->second;
    if (!create || !soundEngine) return -1;
    int soundId;
    if (!freedBuffers.empty()) {
        soundId = freedBuffers.back();
        freedBuffers.pop_back();
    } else {
        soundId = nextBufferId++;
    }
    if (soundEngine->loadBuffer(soundId, filePath)) {
        loadedBuffers.emplace(filePath, soundId);
        return soundId;
    }
    // A failed load puts its id back on the free stack, so failures use up no fresh ids.
    freedBuffers.push_back(soundId);
    return -1;
}

void CDBufferManager::releaseBufferForFile(const std::string& filePath) {
    const auto found = loadedBuffers.find(filePath);
    if (found == loadedBuffers.end()) return;
    const int soundId = found->second;
    if (soundEngine) soundEngine->unloadBuffer(soundId);
    loadedBuffers.erase(found);
    freedBuffers.push_back(soundId);
}

}  // namespace audio
