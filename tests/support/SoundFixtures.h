// Small sound files made by the tests themselves: WAV files of any shape (including damaged
// ones) and MP3 files encoded with lame, in a scratch folder per test program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace engine::test {

struct WavSpec {
    int channels = 1;
    int bitsPerSample = 16;
    int sampleRate = 44100;
    int frames = 4410;              // 0.1 s at 44.1 kHz
    double frequencyHz = 440.0;     // a sine tone at half scale
    int64_t claimedDataBytes = -1;  // what the data chunk's header says; -1 tells the truth
};

// A scratch folder for this test program's files (made on first use, under /tmp).
const std::string& soundScratchDir();

// Writes a WAV file and returns its path (under the scratch folder unless absolute).
std::string writeWav(const std::string& name, const WavSpec& spec = {});

// Encodes a WAV of `seconds` of tone to MP3 with lame; returns the path, or "" when lame fails.
std::string writeMp3(const std::string& name, double seconds = 0.5, int channels = 2);

// An MP3 of `seconds` of tone (as writeMp3) whose lame "Info" tag is rewritten to claim
// `claimedFrames` MPEG frames (1152 samples each); "" when lame fails. A decoder that trusts the
// tag sizes the sound from the claim.
std::string writeMp3Claiming(const std::string& name, uint32_t claimedFrames, double seconds = 0.05, int channels = 1);

// A FLAC file of `seconds` of tone at 44.1 kHz (silence when `silent`, which FLAC packs into almost
// nothing), written by sox; when `claimedSamples` is not 0 its STREAMINFO block is rewritten
// to claim that many samples per channel (36 bits at most). "" when it cannot be written.
std::string writeFlac(const std::string& name, double seconds, int channels = 1, uint64_t claimedSamples = 0,
                      bool silent = false);

// The output device's own clock, for tests of playback. The silent and file drivers mix in real
// time only on average: on a loaded machine their mixer can fall behind and then mix the missed
// stretch at once, so a track can end sooner after play() than its length in wall-clock time, and
// a fixed sleep need not see any sound mixed. Timing is therefore measured in mixed sound.
class MixClock {
public:
    // Starts counting from the sound mixed so far; the device must be open (a clock started on a
    // closed device would count against whichever device is opened next). The device may have
    // mixed nothing yet: a device just opened reads 0 until its mixer first runs.
    MixClock();
    // Seconds of sound mixed since the start.
    double elapsed() const;
    // Waits until at least `seconds` of sound were mixed since the start, in place of a sleep;
    // false when the device mixed nothing for 20 s of wall-clock time.
    bool waitFor(double seconds) const;

private:
    double start_;
};

// Makes a FIFO at `path` (in place of anything there) and runs `call`, which is meant to refuse it
// without waiting for a writer, on a thread of its own. True when the call returned within 20 s;
// one still waiting by then is taken to be blocked opening or reading the FIFO: a writer opens and
// closes its end, so that the call returns and the test ends red instead of hanging.
bool returnsWithoutWaitingOnFifo(const std::string& path, const std::function<void()>& call);

// The peak absolute sample (0 to 1) of a sound file; -1 when it cannot be decoded.
double peakLevel(const std::string& path);

}  // namespace engine::test
