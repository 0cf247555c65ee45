// The background buffer loader.
#include "CDAsynchBufferLoader.h"

#include "CCArray.h"
#include "CDBufferLoadRequest.h"
#include "CDSoundEngine.h"
#include "HostMainQueue.h"
#include "detail/AudioNotifications.h"

namespace audio {

// Either pointer may be null: with no engine, main() loads nothing but still posts the
// notification and its release; with an engine but no requests, progress goes from 0 straight to
// 1.
bool CDAsynchBufferLoader::init(engine::CCArray* loadRequests, CDSoundEngine* soundEngine) {
    _loadRequests = loadRequests;
    if (_loadRequests) _loadRequests->retain();
    _soundEngine = soundEngine;
    if (_soundEngine) _soundEngine->retain();
    return true;
}

CDAsynchBufferLoader::~CDAsynchBufferLoader() {
    if (_loadRequests) _loadRequests->release();
    if (_soundEngine) _soundEngine->release();
}

void CDAsynchBufferLoader::main() {
    if (_soundEngine) {
        _soundEngine->setAsynchLoadProgress(0.0f);
        const unsigned int total = _loadRequests ? _loadRequests->count() : 0;
        for (unsigned int i = 0; i < total; ++i) {
            auto* request = dynamic_cast<CDBufferLoadRequest*>(_loadRequests->objectAtIndex(i));
            if (request) _soundEngine->loadBuffer(request->soundId(), request->filePath());
            // Each entry advances progress by 1/total, even one that is not a load request. For
            // example, 4 requests give 0.25, 0.5, 0.75, 1.0. The loop never runs when total is 0,
            // so there is no division by zero.
            _soundEngine->setAsynchLoadProgress(_soundEngine->asynchLoadProgress() + 1.0f / static_cast<float>(total));
        }
        // This sets progress to exactly 1 whatever rounding the sum of the steps left.
        _soundEngine->setAsynchLoadProgress(1.0f);
    }
    // Reference counts are only touched on the main thread.
    engine::host::postToMainQueue([this] {
        // The notification is posted before release(), because release() may destroy the loader
        // this block captured.
        detail::postAudioNotification(kCDN_AsynchLoadComplete);
        release();
    });
}

}  // namespace audio
