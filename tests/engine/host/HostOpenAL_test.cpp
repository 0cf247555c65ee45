// The shared output device on a machine without a sound card: OpenAL's ALSA driver over an ALSA
// configuration whose default output is on a card no machine has. The program sets the driver
// itself before its first OpenAL call, so it runs apart from the other audio tests.
#include "HostOpenAL.h"
#include "HostMusicPlayer.h"
#include "SoundFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CCCommon.h"

namespace {

using namespace engine::host;

std::string alsaConfigPath() {
    return engine::test::soundScratchDir() + "/asound.conf";
}

// ALSA reads its configuration again when the file is another one: written beside, then renamed
// over the old, as a user's edit would land.
void setAlsaConfig(const std::string& text) {
    const std::string staged = alsaConfigPath() + ".new";
    std::ofstream(staged) << text;
    ASSERT_EQ(std::rename(staged.c_str(), alsaConfigPath().c_str()), 0);
}

std::string noSoundCardConfig() {
    std::ifstream in(NO_SOUND_CARD_CONF);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class NoSoundCard : public ::testing::Environment {
public:
    void SetUp() override {
        setAlsaConfig(noSoundCardConfig());
        setenv("ALSA_CONFIG_PATH", alsaConfigPath().c_str(), 1);
        setenv("ALSOFT_DRIVERS", "alsa", 1);
        // A level of the user's would leave ALSA's lines on standard error, out of the log.
        unsetenv("ALSOFT_LOGLEVEL");
    }
};
const auto* const g_noSoundCard = ::testing::AddGlobalTestEnvironment(new NoSoundCard);

// The engine log's lines while it lives, each with whether it was a warning.
class LevelledLog {
public:
    LevelledLog()
        : previous_(engine::CCLogSetHook([this](const char* message) {
              lines_.emplace_back(message, engine::CCLogCurrentLevel() == engine::CCLogLevel::Warning);
          })) {}
    ~LevelledLog() { engine::CCLogSetHook(std::move(previous_)); }
    LevelledLog(const LevelledLog&) = delete;
    LevelledLog& operator=(const LevelledLog&) = delete;

    std::vector<std::string> texts() const {
        std::vector<std::string> texts;
        for (const auto& line : lines_) texts.push_back(line.first);
        return texts;
    }
    int warnings() const {
        int count = 0;
        for (const auto& line : lines_) count += line.second ? 1 : 0;
        return count;
    }
    std::string joined() const {
        std::string all;
        for (const auto& line : lines_) all += (line.second ? "warning: " : "") + line.first + "\n";
        return all;
    }
    void clear() { lines_.clear(); }

private:
    std::vector<std::pair<std::string, bool>> lines_;
    engine::CCLogHook previous_;
};

const char* const kAbsent = "audio: cannot open the default OpenAL output device; sound stays off";

// Tries the device as a game without a sound card does: the effects at start, then the music at
// each track.
void tryAsAGameDoes(const std::string& track) {
    EXPECT_EQ(al::acquireDevice(), nullptr);
    for (int i = 0; i < 3; ++i) {
        std::string error;
        EXPECT_EQ(MusicPlayer::create(track, &error), nullptr);
        EXPECT_EQ(error, MusicPlayer::kNoOutputDevice);
    }
}

// The first failed try says the absence once: ALSA's own lines of that try, then one warning, and
// the tries after it say nothing. A device that comes after all is said; one that goes again is
// said again. What said the absence is given back, line for line, to tell it from other failures.
TEST(HostOpenALTest, AMissingDeviceIsSaidOnceAndEachChangeAfterIt) {
    const std::string track = engine::test::writeWav("track.wav");
    LevelledLog log;
    tryAsAGameDoes(track);
    const std::vector<std::string> said = log.texts();
    ASSERT_GE(said.size(), 2u) << log.joined();
    std::map<std::string, int> times;
    for (size_t i = 0; i + 1 < said.size(); ++i) {
        EXPECT_EQ(said[i].rfind("audio: ALSA: ", 0), 0u) << said[i];
        ++times[said[i]];
    }
    for (const auto& [line, count] : times) EXPECT_EQ(count, 1) << line << "\n" << log.joined();
    EXPECT_TRUE(times.count("audio: ALSA: cannot find card '99'")) << log.joined();
    EXPECT_EQ(said.back(), kAbsent);
    EXPECT_EQ(log.warnings(), 1) << log.joined();
    EXPECT_EQ(al::absentDeviceReport(), said);

    // ALSA's silent output in place of the missing card: the device is there.
    setAlsaConfig("pcm.!default { type null }\n");
    log.clear();
    al::Device* device = al::acquireDevice();
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(log.texts().size(), 1u) << log.joined();
    EXPECT_EQ(log.texts()[0], "audio: the OpenAL output device is there now");
    EXPECT_EQ(log.warnings(), 0);
    // Its users come and go without a word.
    al::Device* again = al::acquireDevice();
    EXPECT_EQ(again, device);
    al::releaseDevice(again);
    al::releaseDevice(device);
    device = al::acquireDevice();
    ASSERT_NE(device, nullptr);
    al::releaseDevice(device);
    EXPECT_EQ(log.texts().size(), 1u) << log.joined();

    // The card gone again: said once more, as the first time.
    setAlsaConfig(noSoundCardConfig());
    log.clear();
    tryAsAGameDoes(track);
    EXPECT_EQ(log.texts(), said) << log.joined();
    EXPECT_EQ(log.warnings(), 1);
    EXPECT_EQ(al::absentDeviceReport(), said);
}

}  // namespace
