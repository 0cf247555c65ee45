// Small sound files made by the tests themselves: WAV files of any shape (including damaged
// ones) and MP3 files encoded with lame, in a scratch folder per test program.
#pragma once

#include <cstdint>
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

// The peak absolute sample (0 to 1) of a sound file; -1 when it cannot be decoded.
double peakLevel(const std::string& path);

}  // namespace engine::test
