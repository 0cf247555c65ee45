// The services journal and configuration: where they live, one line per call, and how a missing
// or broken configuration file reads.
#include "ServicesJournal.h"
#include "ServicesConfig.h"

#include "HostFiles.h"
#include "LogCapture.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace engine;

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Declares `folder` as the data folder this run holds, as the game does once it locked it, and
// ends the declaration when it goes.
class HeldFolder {
public:
    explicit HeldFolder(const std::string& folder) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_GE(fd, 0) << folder;
        host::declareDataFolder(folder, fd);
        if (fd >= 0) ::close(fd);
    }
    ~HeldFolder() { host::declareDataFolder("", -1); }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
};

std::vector<std::string> namesIn(const std::map<std::string, std::string>& entries) {
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.first);
    return names;
}

// The descriptors this process has open.
size_t openDescriptors() {
    std::error_code ignored;
    const std::filesystem::directory_iterator entries("/proc/self/fd", ignored);
    return static_cast<size_t>(std::distance(begin(entries), end(entries)));
}

// The journal's place: the setting, the environment, else the data folder the run declared. A
// program that declared none (a benchmark, an example) keeps no journal at all: none in the user's
// data folder, where a game holding it would find lines that are not its own.
TEST(ServicesJournal, LocationFromSettingThenEnvironmentThenTheDeclaredDataFolder) {
    test::TemporaryDirectory dir;
    {
        test::IsolatedUserFolders folders;
        test::ScopedEnvironment unset("ENGINE_SERVICES_JOURNAL", nullptr);
        EXPECT_EQ(host::ServicesJournal::path(), "");
        host::ServicesJournal::beginRun({});
        host::ServicesJournal::record("store", "buy", nullptr);
        host::ServicesJournal::clear();
        EXPECT_TRUE(host::ServicesJournal::lines().empty());
        EXPECT_TRUE(host::ServicesJournal::entries().empty());
        EXPECT_TRUE(host::ServicesJournal::runLines().empty());
        EXPECT_TRUE(std::filesystem::is_empty(folders.root())) << "the user's folders gained a file";

        // Declared (its missing folders are made, as at a game's first start), the data folder
        // holds the journal.
        const std::string data = host::userDataDirectory();
        ASSERT_TRUE(std::filesystem::create_directories(data));
        HeldFolder held(data);
        EXPECT_EQ(host::ServicesJournal::path(), data + "services-journal.jsonl");
        host::ServicesJournal::record("store", "buy", nullptr);
        EXPECT_EQ(host::ServicesJournal::lines().size(), 1u);
        EXPECT_TRUE(test::fileExists(data + "services-journal.jsonl"));
    }
    test::ScopedEnvironment env("ENGINE_SERVICES_JOURNAL", (dir.path() + "env.jsonl").c_str());
    EXPECT_EQ(host::ServicesJournal::path(), dir.path() + "env.jsonl");
    host::ServicesJournal::setPath(dir.path() + "set.jsonl");
    EXPECT_EQ(host::ServicesJournal::path(), dir.path() + "set.jsonl");
    host::ServicesJournal::setPath("");
    EXPECT_EQ(host::ServicesJournal::path(), dir.path() + "env.jsonl");
}

TEST(ServicesJournal, OneCompactAsciiLinePerCall) {
    test::TemporaryDirectory dir;
    host::ServicesJournal::setPath(dir.path() + "j.jsonl");
    json_t* args = json_pack("{s:s}", "text", "心");
    host::ServicesJournal::record("store", "buy", args);
    host::ServicesJournal::record("store", "restore", nullptr);
    json_decref(args);

    const std::string text = readAll(dir.path() + "j.jsonl");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    EXPECT_NE(text.find("\"service\":\"store\",\"call\":\"buy\",\"args\":{\"text\":\"\\u5FC3\"}"), std::string::npos)
        << text;
    std::vector<json_t*> entries = host::ServicesJournal::entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_STREQ(json_string_value(json_object_get(entries[1], "call")), "restore");
    EXPECT_EQ(json_integer_value(json_object_get(entries[1], "seq")),
              json_integer_value(json_object_get(entries[0], "seq")) + 1);
    for (json_t* e : entries) json_decref(e);

    host::ServicesJournal::clear();
    EXPECT_TRUE(host::ServicesJournal::entries().empty());
    host::ServicesJournal::setPath("");
}

// However long the program runs, the journal stays near twice its limit: the full journal is
// moved aside once (an older one goes) and a new one begins.
TEST(ServicesJournal, AFullJournalIsMovedAsideAndANewOneBegins) {
    test::TemporaryDirectory dir;
    const std::string path = dir.path() + "j.jsonl";
    host::ServicesJournal::setPath(path);
    host::ServicesJournal::setSizeLimit(2000);
    json_t* args = json_pack("{s:s}", "text", std::string(100, 'x').c_str());
    for (int i = 0; i < 200; ++i) host::ServicesJournal::record("store", "buy", args);
    json_decref(args);
    const std::string current = readAll(path);
    const std::string earlier = readAll(path + ".1");
    EXPECT_LT(current.size(), 2000u);
    EXPECT_GE(earlier.size(), 2000u);
    EXPECT_LT(earlier.size(), 2200u);
    EXPECT_FALSE(std::ifstream(path + ".2").good());
    // The newest line is the last of the current journal; the earlier file ends where it begins.
    std::vector<json_t*> entries = host::ServicesJournal::entries();
    ASSERT_FALSE(entries.empty());
    const json_int_t last = json_integer_value(json_object_get(entries.back(), "seq"));
    for (json_t* e : entries) json_decref(e);
    const std::string lastOfEarlier = earlier.substr(earlier.rfind('\n', earlier.size() - 2) + 1);
    json_t* line = json_loads(lastOfEarlier.c_str(), 0, nullptr);
    ASSERT_NE(line, nullptr) << lastOfEarlier;
    EXPECT_EQ(json_integer_value(json_object_get(line, "seq")) + static_cast<json_int_t>(entries.size()), last);
    json_decref(line);
    host::ServicesJournal::setSizeLimit(0);
    host::ServicesJournal::setPath("");
}

// A run's expectations see the lines of that run only, also those that a move aside during the
// run took to the earlier journal; the old journal is not read at start.
TEST(ServicesJournal, TheLinesOfThisRunAcrossAMoveAside) {
    test::TemporaryDirectory dir;
    const std::string path = dir.path() + "j.jsonl";
    ASSERT_TRUE(test::writeTextFile(path, "{\"seq\":1,\"service\":\"old\",\"call\":\"run\",\"args\":{}}\n"));
    host::ServicesJournal::setPath(path);
    host::ServicesJournal::setSizeLimit(1000);
    host::ServicesJournal::beginRun({});
    EXPECT_TRUE(host::ServicesJournal::runLines().empty());
    json_t* args = json_pack("{s:s}", "text", std::string(100, 'x').c_str());
    for (int i = 0; i < 12; ++i) host::ServicesJournal::record("store", "buy", args);
    json_decref(args);
    // Moved aside once: the old line and this run's first lines are in the earlier journal.
    ASSERT_NE(readAll(path + ".1").find("\"old\""), std::string::npos);
    const std::vector<std::string> lines = host::ServicesJournal::runLines();
    EXPECT_EQ(lines.size(), 12u);
    for (const std::string& line : lines) {
        EXPECT_NE(line.find("\"service\":\"store\""), std::string::npos) << line;
    }
    host::ServicesJournal::setSizeLimit(0);
    host::ServicesJournal::setPath("");
}

// An old journal past the limit but within twice it is moved aside whole at start: this run's
// lines begin at the start of the new journal, not at the old journal's size.
TEST(ServicesJournal, TheLinesOfThisRunAfterAnOldJournalWasMovedAsideAtStart) {
    test::TemporaryDirectory dir;
    const std::string path = dir.path() + "j.jsonl";
    const std::string oldLine = "{\"seq\":1,\"service\":\"old\",\"call\":\"run\",\"args\":{}}\n";
    {
        // Five MiB without taking the disk space: a hole, then the old journal's last line.
        std::ofstream old(path, std::ios::binary);
        old.seekp(static_cast<std::streamoff>(5) << 20);
        old << oldLine;
    }
    host::ServicesJournal::setPath(path);
    host::ServicesJournal::beginRun({});
    EXPECT_TRUE(host::ServicesJournal::runLines().empty());
    host::ServicesJournal::record("store", "buy", nullptr);
    host::ServicesJournal::record("store", "restore", nullptr);

    const std::vector<std::string> lines = host::ServicesJournal::runLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\"call\":\"buy\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("\"call\":\"restore\""), std::string::npos) << lines[1];
    const std::string earlier = readAll(path + ".1");
    EXPECT_EQ(earlier.substr(earlier.size() - std::min(earlier.size(), oldLine.size())), oldLine);
    host::ServicesJournal::setPath("");
}

TEST(ServicesJournal, ASecretIsWrittenAsAFingerprintThatTellsKeysApart) {
    const std::string key = "5f1c2a7e9b3d4c6a8e0f1b2d";
    const std::string fingerprint = host::ServicesJournal::fingerprint(key);
    EXPECT_EQ(fingerprint.size(), 9u) << fingerprint;
    EXPECT_EQ(fingerprint[0], '#');
    EXPECT_EQ(fingerprint.find_first_not_of("0123456789abcdef", 1), std::string::npos) << fingerprint;
    EXPECT_EQ(host::ServicesJournal::fingerprint(std::string(key)), fingerprint) << "the same key, the same text";
    // No run of the key's digits survives into the text.
    for (size_t i = 0; i + 4 <= key.size(); ++i) {
        EXPECT_EQ(fingerprint.find(key.substr(i, 4)), std::string::npos) << fingerprint;
    }
    for (const char* other : {"5f1c2a7e9b3d4c6a8e0f1b2e", "5f1a9c3e7b2d4a6c8e0f1b3d", "", "k"}) {
        EXPECT_NE(host::ServicesJournal::fingerprint(other), fingerprint) << other;
    }
}

// A journal that cannot be written is said once for the run, naming what gave its path.
TEST(ServicesJournal, AnUnwritableJournalIsOneWarningNamingItsOrigin) {
    test::LogCapture log;
    host::ServicesJournal::setPath("/proc/version/j.jsonl", "--journal");
    for (int i = 0; i < 3; ++i) {
        host::ServicesJournal::record("store", "buy", nullptr);
    }
    EXPECT_EQ(log.messages(), std::vector<std::string>{"services journal: cannot append to '/proc/version/j.jsonl' "
                                                       "given with --journal (Not a directory); the service calls "
                                                       "are not recorded"});
    host::ServicesJournal::setPath("");
}

// The journal at its place in a data folder the run could not lock takes no line there, even once
// a folder appears at that name (a drive mounted during the run): it says so once, and the folder
// is left as it appeared.
TEST(ServicesJournal, NoLineIsWrittenInADataFolderTheRunCouldNotLock) {
    test::TemporaryDirectory dir;
    const std::string data = dir.path() + "data/";
    const std::string journal = data + "services-journal.jsonl";
    host::ServicesJournal::setPath(journal, "--journal");
    host::declareDataFolder(data, -1, "No such file or directory");
    test::LogCapture log;
    host::ServicesJournal::record("store", "buy", nullptr);
    ASSERT_TRUE(test::writeTextFile(data + "UserDefaults.plist", "the player's save"));
    host::ServicesJournal::record("store", "buy", nullptr);
    host::declareDataFolder("", -1);
    host::ServicesJournal::setPath("");

    EXPECT_FALSE(test::fileExists(journal));
    EXPECT_EQ(test::linesWith(log.joined(), "services journal: cannot append to '" + journal +
                                                "' given with --journal (the data folder could not be locked"),
              1)
        << log.joined();
}

// While the run holds its data folder, the folder is renamed and its --data link pointed at an
// unrelated folder: the journal's lines, its move aside at start (whole, or its last part kept when
// far past the limit) and during the run, all stay in the folder the run holds, and the unrelated
// folder gains no file. What the run reads back is its own lines from that folder.
TEST(ServicesJournal, TheJournalOfAHeldFolderStaysInItWhenItsNameLeadsElsewhere) {
    struct Case {
        const char* name;
        size_t oldLines;  // lines of 100 bytes in the journal before the run, with a limit of 1,000
    };
    const std::string oldLine =
        "{\"seq\":1,\"service\":\"old\",\"call\":\"run\",\"args\":{\"text\":\"" + std::string(42, 'o') + "\"}}\n";
    ASSERT_EQ(oldLine.size(), 100u);
    for (const Case& c : {Case{"no old journal", 0}, Case{"an old journal within twice the limit", 15},
                          Case{"an old journal far past the limit", 50}}) {
        SCOPED_TRACE(c.name);
        test::TemporaryDirectory dir;
        const std::string held = dir.path() + "held/";
        const std::string unrelated = dir.path() + "unrelated/";
        const std::string link = dir.path() + "data";
        std::string old;
        for (size_t i = 0; i < c.oldLines; ++i) old += oldLine;
        ASSERT_TRUE(test::writeTextFile(held + "UserDefaults.plist", "the player's save"));
        if (!old.empty()) ASSERT_TRUE(test::writeTextFile(held + "services-journal.jsonl", old));
        ASSERT_TRUE(test::writeTextFile(unrelated + "notes.txt", "another program's file"));
        ASSERT_EQ(::symlink(held.c_str(), link.c_str()), 0);
        const std::map<std::string, std::string> unrelatedBefore = test::tree(unrelated);

        test::LogCapture log;
        HeldFolder declared(link + "/");
        host::ServicesJournal::setSizeLimit(1000);
        // Renamed away before the start's move aside, and again in the middle of the run.
        const std::string moved = dir.path() + "moved/";
        ASSERT_EQ(::rename(held.c_str(), moved.c_str()), 0);
        ASSERT_EQ(::unlink(link.c_str()), 0);
        ASSERT_EQ(::symlink(unrelated.c_str(), link.c_str()), 0);
        host::ServicesJournal::beginRun({link + "/UserDefaults.plist"});
        json_t* args = json_pack("{s:s}", "text", std::string(100, 'x').c_str());
        for (int i = 0; i < 6; ++i) host::ServicesJournal::record("store", "buy", args);
        const std::string movedAgain = dir.path() + "moved-again/";
        ASSERT_EQ(::rename(moved.c_str(), movedAgain.c_str()), 0);
        for (int i = 0; i < 6; ++i) host::ServicesJournal::record("store", "buy", args);
        json_decref(args);
        const std::vector<std::string> runLines = host::ServicesJournal::runLines();
        host::ServicesJournal::setSizeLimit(0);

        const std::map<std::string, std::string> unrelatedAfter = test::tree(unrelated);
        EXPECT_TRUE(unrelatedAfter == unrelatedBefore)
            << "the unrelated folder holds " << testing::PrintToString(namesIn(unrelatedAfter));
        // The journal was moved aside during the run: the earlier part and the new one are both
        // in the held folder, beside the save, and nothing else is (no temporary left).
        std::map<std::string, std::string> heldAfter = test::tree(movedAgain);
        EXPECT_EQ(heldAfter.size(), 3u);
        EXPECT_EQ(heldAfter["UserDefaults.plist"], "the player's save");
        const std::string journal = heldAfter["services-journal.jsonl"] + heldAfter["services-journal.jsonl.1"];
        EXPECT_EQ(test::linesWith(journal, "\"service\":\"store\""), 12) << journal;
        // Taken aside whole or in its last part: never beside this run's lines in the journal.
        EXPECT_EQ(test::linesWith(heldAfter["services-journal.jsonl"], "\"old\""), 0);
        ASSERT_EQ(runLines.size(), 12u);
        for (const std::string& line : runLines) EXPECT_NE(line.find("\"service\":\"store\""), std::string::npos);
        EXPECT_TRUE(log.messages().empty()) << log.joined();
    }
}

// Each line opens the journal and closes all it opened, whether the journal is in the data folder
// the run holds, in one it could not lock (refused), or elsewhere: a long session would otherwise
// reach the open-file limit, and then every save fails.
TEST(ServicesJournal, ALineLeavesNoDescriptorOpen) {
    enum class Place { Held, Unlocked, Elsewhere };
    const std::map<Place, const char*> names = {{Place::Held, "in the data folder the run holds"},
                                                {Place::Unlocked, "in a data folder the run could not lock"},
                                                {Place::Elsewhere, "outside the data folder"}};
    for (const auto& [place, name] : names) {
        SCOPED_TRACE(name);
        test::TemporaryDirectory dir;
        const std::string data = dir.path() + "data/";
        ASSERT_TRUE(std::filesystem::create_directories(data));
        test::LogCapture log;
        std::optional<HeldFolder> held;
        if (place == Place::Held) {
            held.emplace(data);
        } else if (place == Place::Unlocked) {
            host::declareDataFolder(data, -1, "No such file or directory");
        } else {
            host::ServicesJournal::setPath(dir.path() + "elsewhere.jsonl");
        }
        host::ServicesJournal::beginRun({});
        const size_t before = openDescriptors();
        for (int i = 0; i < 100; ++i) host::ServicesJournal::record("store", "buy", nullptr);
        EXPECT_EQ(openDescriptors(), before);
        EXPECT_EQ(host::ServicesJournal::lines().size(), place == Place::Unlocked ? 0u : 100u);
        host::ServicesJournal::setPath("");
        held.reset();
        host::declareDataFolder("", -1);
    }
}

TEST(ServicesConfig, SectionsOfTheFile) {
    test::TemporaryDirectory dir;
    test::LogCapture log;
    host::ServicesConfig::setPath(dir.path() + "missing.json");
    EXPECT_EQ(json_object_size(host::ServicesConfig::section("store")), 0u);
    EXPECT_TRUE(log.messages().empty()) << log.joined();

    std::ofstream(dir.path() + "c.json") << R"({"store": {"delaySeconds": 2}, "ads": 3})";
    host::ServicesConfig::setPath(dir.path() + "c.json");
    EXPECT_EQ(json_integer_value(json_object_get(host::ServicesConfig::section("store"), "delaySeconds")), 2);
    EXPECT_EQ(json_object_size(host::ServicesConfig::section("ads")), 0u);

    std::ofstream(dir.path() + "bad.json") << "{ not json";
    host::ServicesConfig::setPath(dir.path() + "bad.json");
    EXPECT_EQ(json_object_size(host::ServicesConfig::section("store")), 0u);
    EXPECT_TRUE(log.contains("bad.json")) << log.joined();
    host::ServicesConfig::setPath("");
}

}  // namespace
