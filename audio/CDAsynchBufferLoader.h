// Loads a list of buffers on a background thread and tells the main thread when it is done.
#pragma once

#include "CCObject.h"

namespace engine {
class CCArray;
}

namespace audio {

class CDSoundEngine;

class CDAsynchBufferLoader : public engine::CCObject {
public:
    CDAsynchBufferLoader() = default;
    ~CDAsynchBufferLoader() override;
    // Retains the requests (CDBufferLoadRequest) and the engine; main thread.
    bool init(engine::CCArray* loadRequests, CDSoundEngine* soundEngine);
    // Runs on the operation's thread: loads each request, advancing the engine's progress, then
    // posts kCDN_AsynchLoadComplete and its own release to the main thread.
    void main();

private:
    engine::CCArray* _loadRequests = nullptr;  // retained
    CDSoundEngine* _soundEngine = nullptr;     // retained
};

}  // namespace audio
