// The fixture of the audio tests: every test starts with no audio engine, a fresh audio session
// and an empty main queue, and ends the engine it made. OpenAL runs its null driver, which plays
// in real time without a sound card.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "CCFileUtils.h"
#include "CDAudioManager.h"
#include "EngineTest.h"
#include "HostAudioSession.h"
#include "HostMainQueue.h"
#include "PlatformSimpleAudioEngine.h"
#include "SoundFixtures.h"

namespace engine::test {

class AudioTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        host::drainMainQueue();
        host::AudioSession::shared().resetForTesting();
        // Activation retries wait through this hook instead of sleeping.
        host::AudioSession::shared().setRetryPause([this](double seconds) { retryPauses.push_back(seconds); });
        audio::CDAudioManager::configure(audio::kCDModeMusicUnlessOtherAudio);
    }

    void TearDown() override {
        audio::platform::SimpleAudioEngine::end();
        audio::CDAudioManager::end();
        host::waitForOperationQueues();
        host::drainMainQueue();
        host::AudioSession::shared().resetForTesting();
        // The file utilities keep what they found; the next test may lay out other files.
        CCFileUtils::purgeFileUtils();
        EngineTest::TearDown();
    }

    // A mono 16-bit tone at 44.1 kHz.
    static std::string tone(const std::string& name, double seconds) {
        WavSpec spec;
        spec.frames = static_cast<int>(seconds * spec.sampleRate);
        return writeWav(name, spec);
    }

    // Drains the main queue frame by frame (10 ms apart) until `done`, for at most `seconds` (long:
    // a loaded machine may starve the mixer for a while).
    template <typename Done>
    static bool runFramesUntil(Done done, double seconds = 20.0) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < limit) {
            host::drainMainQueue();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::vector<double> retryPauses;
};

}  // namespace engine::test
