// The services journal and configuration: where they live, one line per call, and how a missing
// or broken configuration file reads.
#include "ServicesJournal.h"
#include "ServicesConfig.h"

#include "HostFiles.h"
#include "LogCapture.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace engine;

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ServicesJournal, LocationFromSettingThenEnvironmentThenDefault) {
    test::TemporaryDirectory dir;
    {
        // Not the working folder, where a journal would pile up wherever the game was started.
        test::IsolatedUserFolders folders;
        test::ScopedEnvironment unset("ENGINE_SERVICES_JOURNAL", nullptr);
        EXPECT_EQ(host::ServicesJournal::path(), host::userDataDirectory() + "services-journal.jsonl");
        // The data folder of a first run does not exist yet: the first line makes it.
        host::ServicesJournal::record("store", "buy", nullptr);
        EXPECT_EQ(host::ServicesJournal::lines().size(), 1u);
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
