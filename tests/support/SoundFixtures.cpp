// Sound-file fixtures for the audio tests.
#include "SoundFixtures.h"

#include "HostAudioFile.h"
#include "HostOpenAL.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace engine::test {
namespace {

void put16(std::vector<unsigned char>& out, uint32_t v) {
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
void put32(std::vector<unsigned char>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void putTag(std::vector<unsigned char>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

std::string inScratch(const std::string& name) {
    return !name.empty() && name[0] == '/' ? name : soundScratchDir() + "/" + name;
}

std::vector<unsigned char> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeAll(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && written;
}

}  // namespace

const std::string& soundScratchDir() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/engine-sound-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return dir;
}

std::string writeWav(const std::string& name, const WavSpec& spec) {
    const int bytesPerSample = spec.bitsPerSample / 8;
    std::vector<unsigned char> samples;
    for (int f = 0; f < spec.frames; ++f) {
        const double value = 0.5 * std::sin(2.0 * M_PI * spec.frequencyHz * f / spec.sampleRate);
        for (int c = 0; c < spec.channels; ++c) {
            if (spec.bitsPerSample == 8) {
                samples.push_back(static_cast<unsigned char>(128 + std::lround(value * 127)));
            } else {
                const int32_t v = static_cast<int32_t>(std::lround(value * ((1 << (spec.bitsPerSample - 1)) - 1)));
                for (int b = 0; b < bytesPerSample; ++b)
                    samples.push_back(static_cast<unsigned char>((v >> (8 * b)) & 0xFF));
            }
        }
    }
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size());
    const uint32_t claimed = spec.claimedDataBytes >= 0 ? static_cast<uint32_t>(spec.claimedDataBytes) : dataBytes;
    std::vector<unsigned char> file;
    putTag(file, "RIFF");
    put32(file, 36 + claimed);
    putTag(file, "WAVE");
    putTag(file, "fmt ");
    put32(file, 16);
    put16(file, 1);
    put16(file, static_cast<uint32_t>(spec.channels));
    put32(file, static_cast<uint32_t>(spec.sampleRate));
    put32(file, static_cast<uint32_t>(spec.sampleRate * spec.channels * bytesPerSample));
    put16(file, static_cast<uint32_t>(spec.channels * bytesPerSample));
    put16(file, static_cast<uint32_t>(spec.bitsPerSample));
    putTag(file, "data");
    put32(file, claimed);
    file.insert(file.end(), samples.begin(), samples.end());
    const std::string path = inScratch(name);
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    }
    return path;
}

std::string writeMp3(const std::string& name, double seconds, int channels) {
    WavSpec spec;
    spec.channels = channels;
    spec.frames = static_cast<int>(seconds * spec.sampleRate);
    const std::string wav = writeWav(name + ".source.wav", spec);
    const std::string mp3 = inScratch(name);
    const std::string command = "lame --quiet -b 128 '" + wav + "' '" + mp3 + "'";
    return std::system(command.c_str()) == 0 ? mp3 : std::string();
}

std::string writeMp3Claiming(const std::string& name, uint32_t claimedFrames, double seconds, int channels) {
    const std::string path = writeMp3(name, seconds, channels);
    if (path.empty()) return path;
    std::vector<unsigned char> bytes = readAll(path);
    // lame puts its tag in the first frame: "Info" (or "Xing"), 4 bytes of flags whose bit 0 says
    // a frame count follows, then the count, big-endian.
    for (const char* tag : {"Info", "Xing"}) {
        const auto found = std::search(bytes.begin(), bytes.end(), tag, tag + 4);
        if (found == bytes.end() || bytes.end() - found < 12) continue;
        const size_t at = static_cast<size_t>(found - bytes.begin());
        if ((bytes[at + 7] & 1u) == 0) return std::string();
        for (int i = 0; i < 4; ++i) bytes[at + 8 + i] = static_cast<unsigned char>(claimedFrames >> (24 - 8 * i));
        return writeAll(path, bytes) ? path : std::string();
    }
    return std::string();
}

std::string writeFlac(const std::string& name, double seconds, int channels, uint64_t claimedSamples, bool silent) {
    const std::string path = inScratch(name);
    // Without dither (-D), so that silence stays digital silence.
    char shape[96];
    std::snprintf(shape, sizeof shape, "-r 44100 -c %d -b 16", channels);
    const std::string tone =
        silent ? "trim 0 " + std::to_string(seconds) : "synth " + std::to_string(seconds) + " sine 440 vol 0.5";
    const std::string command = "sox -D -n " + std::string(shape) + " '" + path + "' " + tone;
    if (std::system(command.c_str()) != 0) return std::string();
    if (claimedSamples == 0) return path;
    // "fLaC", the 4-byte header of the first metadata block (STREAMINFO), then 10 bytes of block
    // and frame sizes; bytes 18 to 25 pack the rate (20 bits), channels (3), bits per sample (5)
    // and the total sample count (36), big-endian.
    std::vector<unsigned char> bytes = readAll(path);
    if (bytes.size() < 26 || std::memcmp(bytes.data(), "fLaC", 4) != 0 || (bytes[4] & 0x7F) != 0) return std::string();
    bytes[21] = static_cast<unsigned char>((bytes[21] & 0xF0) | ((claimedSamples >> 32) & 0x0F));
    for (int i = 0; i < 4; ++i) bytes[22 + i] = static_cast<unsigned char>(claimedSamples >> (24 - 8 * i));
    return writeAll(path, bytes) ? path : std::string();
}

bool returnsWithoutWaitingOnFifo(const std::string& path, const std::function<void()>& call) {
    ::unlink(path.c_str());
    if (::mkfifo(path.c_str(), 0644) != 0) {
        ADD_FAILURE() << "cannot make a FIFO at " << path;
        return false;
    }
    std::future<void> done = std::async(std::launch::async, call);
    // Long, as the suite's other limits: only a call that waits on the FIFO comes near it.
    if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready) {
        done.get();
        return true;
    }
    // A reader waiting in open lets a writer in without waiting; its close is the reader's end of
    // file.
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
    done.get();
    return false;
}

double peakLevel(const std::string& path) {
    // Decoded to 16-bit samples whatever the file's own format (the capture driver writes floats).
    const std::optional<host::PcmData> pcm = host::CDReadCompressedFile(path);
    if (!pcm) return -1.0;
    const auto* samples = reinterpret_cast<const int16_t*>(pcm->data.data());
    double peak = 0.0;
    for (size_t i = 0; i < pcm->data.size() / 2; ++i) peak = std::max(peak, std::abs(samples[i]) / 32768.0);
    return peak;
}

MixClock::MixClock() : start_(host::al::deviceClockSeconds()) {
    // A device just opened reads 0 until its mixer first runs, so the clock's value cannot tell
    // whether the device is open; a clock started on a closed device would count from 0 against
    // the clock of whichever device is opened next.
    EXPECT_TRUE(host::al::deviceIsOpen()) << "the output device is not open: start the clock once something plays";
}

double MixClock::elapsed() const {
    return host::al::deviceClockSeconds() - start_;
}

bool MixClock::waitFor(double seconds) const {
    // The limit restarts whenever the device mixes: a busy machine slows the mixer, it does not
    // stop it.
    double last = elapsed();
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (last < seconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const double now = elapsed();
        if (now > last) {
            last = now;
            limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        } else if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
    }
    return true;
}

}  // namespace engine::test
