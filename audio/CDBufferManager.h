// File paths to buffer ids of the sound engine: a file is decoded once, at its first use, and
// ids of released or failed files are reused.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "CCObject.h"

namespace audio {

class CDSoundEngine;

class CDBufferManager : public engine::CCObject {
public:
    CDBufferManager() = default;
    bool initWithEngine(CDSoundEngine* engine);

    // The file's buffer id; with create, a file not yet loaded is loaded into a free id first.
    // -1 when the file is not loaded (create false) or fails to load.
    int bufferForFile(const std::string& filePath, bool create);
    // Unloads the file's buffer and frees its id; nothing when the file is not loaded.
    void releaseBufferForFile(const std::string& filePath);

private:
    std::unordered_map<std::string, int> loadedBuffers;  // exact paths
    std::vector<int> freedBuffers;                       // a stack: the last freed id is reused first
    CDSoundEngine* soundEngine = nullptr;                // weak: the audio manager owns the engine
    int nextBufferId = 0;
};

}  // namespace audio
