// Decoding sound files: our WAV reader (shapes, refusals, damaged files) and libsndfile for MP3.
#include "HostAudioFile.h"
#include "HostOpenAL.h"
#include "LogCapture.h"
#include "SoundFixtures.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using engine::host::CDReadAudioFile;
using engine::host::CDReadCompressedFile;
using engine::host::CDReadWaveFile;
using engine::test::WavSpec;
using engine::test::writeWav;
namespace al = engine::host::al;

// Host messages reach the engine log, where the capture sees them.
class HostAudioFileTest : public ::testing::Test {
protected:
    engine::test::LogCapture log;
    const std::vector<std::string>& messages = log.messages();
};

TEST_F(HostAudioFileTest, WaveReaderGivesTheFormatRateAndBytesOfEachPcmShape) {
    struct Case {
        int channels, bits, rate, frames, format;
    } cases[] = {
        {1, 8, 22050, 100, al::kFormatMono8},
        {1, 16, 44100, 100, al::kFormatMono16},
        {2, 8, 11025, 100, al::kFormatStereo8},
        {2, 16, 48000, 100, al::kFormatStereo16},
    };
    for (const Case& c : cases) {
        WavSpec spec;
        spec.channels = c.channels;
        spec.bitsPerSample = c.bits;
        spec.sampleRate = c.rate;
        spec.frames = c.frames;
        const std::string path = writeWav("shape" + std::to_string(c.format) + ".wav", spec);
        auto pcm = CDReadWaveFile(path);
        ASSERT_TRUE(pcm) << path;
        EXPECT_EQ(pcm->format, c.format);
        EXPECT_EQ(pcm->frequency, c.rate);
        EXPECT_EQ(pcm->data.size(), static_cast<size_t>(c.frames * c.channels * c.bits / 8));
    }
}

TEST_F(HostAudioFileTest, SamplesArriveUnchanged) {
    WavSpec spec;
    spec.frames = 8;
    spec.sampleRate = 8;
    spec.frequencyHz = 2;  // a quarter period per sample: 0, +half, 0, -half, ...
    auto pcm = CDReadWaveFile(writeWav("samples.wav", spec));
    ASSERT_TRUE(pcm);
    const auto* s = reinterpret_cast<const int16_t*>(pcm->data.data());
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[1], 16384);
    EXPECT_EQ(s[3], -16384);
}

TEST_F(HostAudioFileTest, TwentyFourBitAndForeignFilesAreRefusedWithAReason) {
    WavSpec deep;
    deep.bitsPerSample = 24;
    EXPECT_FALSE(CDReadWaveFile(writeWav("deep.wav", deep)));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("deep.wav"), std::string::npos);
    EXPECT_NE(messages[0].find("24-bit"), std::string::npos);

    WavSpec wide;
    wide.channels = 3;
    EXPECT_FALSE(CDReadWaveFile(writeWav("wide.wav", wide)));

    const std::string text = engine::test::soundScratchDir() + "/notes.wav";
    if (std::FILE* f = std::fopen(text.c_str(), "w")) {
        std::fputs("not a sound at all", f);
        std::fclose(f);
    }
    EXPECT_FALSE(CDReadWaveFile(text));
    EXPECT_FALSE(CDReadWaveFile(engine::test::soundScratchDir() + "/missing.wav"));
    EXPECT_EQ(messages.size(), 4u);
}

// An effect's file replaced by a FIFO: each reader refuses it at once, with one warning saying what
// it is, instead of waiting for a writer that never comes (the game would hang loading its sounds).
TEST_F(HostAudioFileTest, AFifoInPlaceOfASoundIsRefusedAtOnceWithOneWarning) {
    // "wav" goes to our WAV reader, "mp3" to libsndfile.
    for (const char* name : {"pipe.wav", "pipe.mp3"}) {
        SCOPED_TRACE(name);
        const std::string path = engine::test::soundScratchDir() + "/" + name;
        log.clear();
        std::optional<engine::host::PcmData> pcm;
        EXPECT_TRUE(engine::test::returnsWithoutWaitingOnFifo(path, [&] { pcm = CDReadAudioFile(path); }));
        EXPECT_FALSE(pcm);
        ASSERT_EQ(messages.size(), 1u) << log.joined();
        EXPECT_NE(messages[0].find(path), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find("a FIFO"), std::string::npos) << messages[0];
        std::remove(path.c_str());
    }
}

TEST_F(HostAudioFileTest, ADataChunkClaimingMoreThanTheFileHoldsIsReadAsFarAsTheFileGoes) {
    WavSpec spec;
    spec.channels = 2;
    spec.frames = 50;  // 200 bytes on disk
    spec.claimedDataBytes = 1'000'000;
    auto pcm = CDReadWaveFile(writeWav("truncated.wav", spec));
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->data.size(), 200u);

    // A file cut inside a frame keeps only whole frames.
    const std::string cut = writeWav("cut.wav", spec);
    ASSERT_EQ(truncate(cut.c_str(), 44 + 199), 0);
    pcm = CDReadWaveFile(cut);
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->data.size(), 196u);
}

TEST_F(HostAudioFileTest, TheExtensionChoosesTheReader) {
    WavSpec spec;
    const std::string upper = writeWav("LOUD.WAV", spec);
    const std::string bare = writeWav("bare", spec);
    EXPECT_TRUE(CDReadAudioFile(upper));
    EXPECT_TRUE(CDReadAudioFile(bare));
    // A WAV under another extension goes to libsndfile, which reads it as well.
    const std::string renamed = writeWav("renamed.snd", spec);
    auto pcm = CDReadAudioFile(renamed);
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->format, al::kFormatMono16);
    EXPECT_EQ(pcm->data, CDReadWaveFile(renamed)->data);  // 16-bit samples come back exactly
    // A 24-bit WAV under another name is converted by libsndfile to 16 bits.
    WavSpec deep;
    deep.bitsPerSample = 24;
    pcm = CDReadAudioFile(writeWav("deep.aiff-like", deep));
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->data.size(), static_cast<size_t>(deep.frames) * 2);
}

TEST_F(HostAudioFileTest, FloatingPointFilesAreScaledBySndfileAndRefusedByTheWaveReader) {
    const std::string path = engine::test::soundScratchDir() + "/float.wav";
    const std::string command =
        "sox -n -r 22050 -c 1 -e floating-point -b 32 '" + path + "' synth 0.1 sine 440 vol 0.5";
    ASSERT_EQ(std::system(command.c_str()), 0) << "sox is missing";
    auto pcm = CDReadCompressedFile(path);
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->format, al::kFormatMono16);
    EXPECT_EQ(pcm->frequency, 22050);
    EXPECT_NEAR(engine::test::peakLevel(path), 0.5, 0.02);
    EXPECT_FALSE(CDReadWaveFile(path));
    EXPECT_NE(messages.back().find("not linear PCM"), std::string::npos);
}

TEST_F(HostAudioFileTest, Mp3DecodesThroughLibsndfile) {
    const std::string mp3 = engine::test::writeMp3("tone.mp3", 0.5, 2);
    ASSERT_FALSE(mp3.empty()) << "lame is missing";
    auto pcm = CDReadAudioFile(mp3);
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->format, al::kFormatStereo16);
    EXPECT_EQ(pcm->frequency, 44100);
    // Encoder padding may add or drop a frame or so around 0.5 s.
    const double seconds = static_cast<double>(pcm->data.size()) / 4 / 44100;
    EXPECT_NEAR(seconds, 0.5, 0.06);
    EXPECT_GT(engine::test::peakLevel(mp3), 0.3);

    const std::string fake = engine::test::soundScratchDir() + "/fake.mp3";
    if (std::FILE* f = std::fopen(fake.c_str(), "w")) {
        std::fputs("text", f);
        std::fclose(f);
    }
    EXPECT_FALSE(CDReadCompressedFile(fake));
    EXPECT_FALSE(messages.empty());
}

// The high-water mark of this process's resident memory, in MiB.
long peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Headers that claim far more sound than the file holds: a few hundred bytes claiming terabytes
// or a quarter of a gigabyte. Each decodes to what the file really holds, and only that is
// allocated (the high-water mark of the process stays where it was).
TEST_F(HostAudioFileTest, AHeaderClaimingMoreThanTheFileHoldsCostsOnlyWhatIsDecoded) {
    struct Case {
        const char* what;
        std::string path;
        size_t framesAtLeast, framesAtMost;
    } cases[] = {
        // 2^32 - 1 MPEG frames of 1152 samples: 9.9 TB of 16-bit mono.
        {"MP3 claiming 9.9 TB", engine::test::writeMp3Claiming("terabytes.mp3", 0xFFFFFFFFu), 2000, 4000},
        // 116,508 MPEG frames: 256 MiB, an allocation that would succeed and be filled.
        {"MP3 claiming 256 MiB", engine::test::writeMp3Claiming("quarter.mp3", 116508), 2000, 4000},
        // 2^36 - 1 samples (the most STREAMINFO holds): 128 GiB of 16-bit mono.
        {"FLAC claiming 2^36 samples", engine::test::writeFlac("claims.flac", 0.05, 1, (uint64_t{1} << 36) - 1), 2205,
         2205},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.path.empty()) << "lame or sox is missing";
        struct stat st {};
        ASSERT_EQ(stat(c.path.c_str(), &st), 0);
        EXPECT_LT(st.st_size, 2000);
        const long before = peakResidentMiB();
        auto pcm = CDReadAudioFile(c.path);
        ASSERT_TRUE(pcm);
        EXPECT_EQ(pcm->format, al::kFormatMono16);
        EXPECT_GE(pcm->data.size() / 2, c.framesAtLeast);
        EXPECT_LE(pcm->data.size() / 2, c.framesAtMost);
        EXPECT_LT(peakResidentMiB() - before, 64);
    }
}

// Small files that really decode to a lot (FLAC packs silence into almost nothing) stop at the
// limit given, with a log line, in every reader; under the limit they decode whole.
TEST_F(HostAudioFileTest, ASoundPastItsLimitIsRefusedWithALogLine) {
    const std::string flac = engine::test::writeFlac("minutes.flac", 120.0, 2, 0, true);
    ASSERT_FALSE(flac.empty());
    struct stat st {};
    ASSERT_EQ(stat(flac.c_str(), &st), 0);
    EXPECT_LT(st.st_size, 400'000);  // 20 MiB of samples
    const std::string mp3 = engine::test::writeMp3("second.mp3", 1.0, 1);
    ASSERT_FALSE(mp3.empty());
    WavSpec spec;
    spec.frames = 44100;
    const std::string wav = writeWav("second.wav", spec);
    struct Case {
        std::string path;
        size_t limit;
    } cases[] = {{flac, size_t{4} << 20}, {mp3, 40'000}, {wav, 40'000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        log.clear();
        EXPECT_FALSE(CDReadAudioFile(c.path, c.limit));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("more than the " + std::to_string(c.limit >> 10) + " KiB"), std::string::npos)
            << messages[0];
        EXPECT_TRUE(CDReadAudioFile(c.path, engine::host::kMaxMusicPcmBytes));
    }
    // An effect's limit is lower than a track's: two minutes of stereo pass only as music.
    EXPECT_FALSE(CDReadAudioFile(flac));
    EXPECT_TRUE(CDReadCompressedFile(flac, engine::host::kMaxMusicPcmBytes));
}

}  // namespace
