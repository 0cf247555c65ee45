// User defaults on the real store in private XDG folders: values on disk once written (one
// process sets and is killed, another reads), and the one-way migration from the legacy file.
// The legacy file's entries leave it on the store's writer thread once the store's write is on
// disk: settle() waits for both.
#include "CCUserDefault.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CCFileUtils.h"
#include "HostDefaultsStore.h"
#include "HostFiles.h"
#include "HostLog.h"
#include "TestFiles.h"

extern char** environ;

using engine::CCUserDefault;

namespace {

std::vector<std::string> g_hostMessages;
void captureHostLog(const char* message) {
    g_hostMessages.emplace_back(message);
}

class CCUserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSingletons();
        defaults_ = CCUserDefault::sharedUserDefault();
        g_hostMessages.clear();
        engine::host::setLogSink(captureHostLog);
    }
    void TearDown() override {
        engine::host::setLogSink(nullptr);
        resetSingletons();
    }

    static void resetSingletons() {
        CCUserDefault::purgeSharedUserDefault();
        engine::host::purgeDefaultsStore();
        engine::CCFileUtils::purgeFileUtils();
    }

    // What a new process would find in the store file.
    std::optional<engine::host::DefaultsValue> storedOnDisk(const std::string& key) const {
        return engine::host::FileDefaultsStore(engine::host::defaultsFilePath()).get(key);
    }

    // Waits until every value set so far is on disk and the legacy file's entries that waited for
    // that are gone.
    void settle() {
        ASSERT_TRUE(defaults_->flush());
        engine::host::defaultsStore().waitForWrites();
    }

    std::string legacyPath() const { return folders_.cacheHome() + "match-three/UserDefault.xml"; }
    void writeLegacy(const std::string& xml) { ASSERT_TRUE(engine::test::writeTextFile(legacyPath(), xml)); }
    std::string legacyText() const { return engine::test::readTextFile(legacyPath()).value_or("<no file>"); }

    engine::test::IsolatedUserFolders folders_;
    CCUserDefault* defaults_ = nullptr;
};

// Runs the probe with arguments; returns its pid and the read end of its standard output.
pid_t spawnProbe(const std::vector<std::string>& arguments, int* output) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> argv{const_cast<char*>(USER_DEFAULT_PROBE)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int status = posix_spawn(&pid, USER_DEFAULT_PROBE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (status != 0) {
        close(pipeEnds[0]);
        return -1;
    }
    *output = pipeEnds[0];
    return pid;
}

std::string readLine(int fd) {
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
}

std::string probeGet(const std::string& key) {
    int output = -1;
    const pid_t pid = spawnProbe({"get", key}, &output);
    if (pid < 0) return "<no probe>";
    const std::string line = readLine(output);
    close(output);
    int status = 0;
    waitpid(pid, &status, 0);
    return line;
}

}  // namespace

TEST_F(CCUserDefaultTest, DefaultsApplyUntilSetAndEverySetReachesTheDisk) {
    EXPECT_EQ(defaults_->getIntegerForKey("coins"), 0);
    EXPECT_EQ(defaults_->getIntegerForKey("coins", 5), 5);
    EXPECT_TRUE(defaults_->getBoolForKey("music", true));

    defaults_->setIntegerForKey("coins", 120);
    defaults_->setBoolForKey("music", false);
    defaults_->setIntegerForKey("lst", -42);
    EXPECT_EQ(defaults_->getIntegerForKey("coins", 5), 120);
    EXPECT_FALSE(defaults_->getBoolForKey("music", true));
    EXPECT_EQ(defaults_->getIntegerForKey("lst"), -42);

    // Once flushed, the file holds every value.
    ASSERT_TRUE(defaults_->flush());
    ASSERT_TRUE(storedOnDisk("coins").has_value());
    EXPECT_EQ(storedOnDisk("coins")->intValue(), 120);
    EXPECT_FALSE(storedOnDisk("music")->boolValue());
    EXPECT_EQ(storedOnDisk("lst")->intValue(), -42);
    EXPECT_EQ(engine::host::defaultsFilePath(), folders_.dataHome() + "match-three/UserDefaults.plist");

    // Booleans and integers read as each other, as the platform's numbers do.
    EXPECT_EQ(defaults_->getIntegerForKey("music", 7), 0);
    EXPECT_TRUE(defaults_->getBoolForKey("coins", false));
    EXPECT_TRUE(g_hostMessages.empty());
}

TEST_F(CCUserDefaultTest, AValueSetByAKilledProcessIsReadByTheNextOne) {
    int output = -1;
    const pid_t writer = spawnProbe({"set", "coins", "77", "level", "12"}, &output);
    ASSERT_GT(writer, 0);
    EXPECT_EQ(readLine(output), "ready");
    close(output);
    // The values reach the file by themselves soon after the sets, without a flush or an exit.
    const std::string file = folders_.dataHome() + "match-three/UserDefaults.plist";
    for (int wait = 0; wait < 1000; ++wait) {
        const std::string text = engine::test::readTextFile(file).value_or("");
        if (text.find("<integer>77</integer>") != std::string::npos &&
            text.find("<integer>12</integer>") != std::string::npos) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // SIGKILL: no destructor, no exit handler, no flush runs in the writer.
    ASSERT_EQ(kill(writer, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    EXPECT_EQ(probeGet("coins"), "77");
    EXPECT_EQ(probeGet("level"), "12");
    EXPECT_EQ(probeGet("never-set"), "absent");
    // And this process, reading the same folders afresh, agrees.
    EXPECT_EQ(defaults_->getIntegerForKey("coins"), 77);
}

// The first lookup of any key takes every value of the legacy file over, each read at once as the
// text the older version wrote stands for, whatever kind it is read as; they reach the store's file,
// and then leave the legacy file, whose emptied root goes at the next lookup.
TEST_F(CCUserDefaultTest, EveryLegacyValueMovesOverAtTheFirstLookup) {
    struct Case {
        const char* key;
        const char* text;
        int64_t number;
        bool flag;
    };
    const Case cases[] = {
        {"life", "3", 3, true},                             // a number
        {"lst", "1700000000123", 1700000000123, true},      // past 32 bits
        {"music", "true", 1, true},                         // the older version's true
        {"sound", "false", 0, false},                       // and false
        {"shared", "TRUE", 0, false},                       // only the exact text "true" is true
        {"coins", "-40", -40, true},                        // below 0
        {"huge", "99999999999999999999", INT64_MAX, true},  // past 64 bits: the nearest
        {"word", "many", 0, false},                         // no number: 0
    };
    std::string legacy = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot>";
    for (const Case& c : cases) legacy += std::string("<") + c.key + ">" + c.text + "</" + c.key + ">";
    writeLegacy(legacy + "<empty/></userDefaultRoot>");

    EXPECT_EQ(defaults_->getIntegerForKey("life", 5), 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " holding '" + c.text + "'");
        EXPECT_EQ(defaults_->getInteger64ForKey(c.key, 77), c.number);
        EXPECT_EQ(defaults_->getBoolForKey(c.key, !c.flag), c.flag);
    }
    EXPECT_EQ(defaults_->getIntegerForKey("huge", 0), INT_MAX);
    EXPECT_EQ(defaults_->getIntegerForKey("empty", 8), 8) << "an entry without a value is dropped";

    settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " holding '" + c.text + "'");
        const auto stored = storedOnDisk(c.key);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->number, c.number);
        EXPECT_EQ(legacyText().find(std::string("<") + c.key + ">"), std::string::npos) << legacyText();
    }
    EXPECT_EQ(legacyText().find("<empty/>"), std::string::npos) << legacyText();
    EXPECT_FALSE(storedOnDisk("empty").has_value());
    EXPECT_EQ(defaults_->getIntegerForKey("other", 1), 1);
    EXPECT_FALSE(engine::test::fileExists(legacyPath())) << legacyText();
}

// A key the legacy file holds more than once: its first entry migrates and every entry goes with
// it, so that no older entry comes back later over a value set since, in this process or the next.
TEST_F(CCUserDefaultTest, EveryEntryOfALegacyKeyGoesWhenOneMovesOrIsSet) {
    writeLegacy(
        "<root><coins>1</coins><level>4</level><coins>2</coins><music>true</music><coins>3</coins>"
        "<life>5</life><life>6</life></root>");
    EXPECT_EQ(defaults_->getIntegerForKey("coins", 0), 1);
    defaults_->setIntegerForKey("coins", 445);
    EXPECT_EQ(defaults_->getIntegerForKey("coins", 0), 445);
    defaults_->setIntegerForKey("life", 9);
    EXPECT_EQ(defaults_->getIntegerForKey("life", 0), 9);
    settle();
    for (const char* key : {"coins", "level", "music", "life"}) {
        EXPECT_EQ(legacyText().find(key), std::string::npos) << legacyText();
    }

    resetSingletons();
    defaults_ = CCUserDefault::sharedUserDefault();
    EXPECT_EQ(defaults_->getIntegerForKey("coins", 0), 445);
    EXPECT_EQ(defaults_->getIntegerForKey("life", 0), 9);
    EXPECT_EQ(defaults_->getIntegerForKey("level", 0), 4);
    EXPECT_TRUE(defaults_->getBoolForKey("music", false));
    EXPECT_EQ(defaults_->getIntegerForKey("other", 2), 2);  // the emptied file goes at this lookup
    EXPECT_FALSE(engine::test::fileExists(legacyPath())) << legacyText();
}

// The legacy file is parsed once, not at every get and set: with a megabyte of entries, lookups
// of keys it does not hold cost no more than lookups without it.
TEST_F(CCUserDefaultTest, ALargeLegacyFileIsReadOnce) {
    std::string legacy = "<root>";
    for (int i = 0; legacy.size() < (1 << 20); ++i) {
        legacy += "<old" + std::to_string(i) + ">" + std::to_string(i) + "</old" + std::to_string(i) + ">\n";
    }
    legacy += "</root>";
    writeLegacy(legacy);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(defaults_->getIntegerForKey("old7", 0), 7);
    const double firstSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(defaults_->getIntegerForKey(("new" + std::to_string(i)).c_str(), i), i);
    }
    const double laterSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A parse at every lookup made these a hundred times the first.
    EXPECT_LT(laterSeconds, firstSeconds + 1.0) << "first lookup: " << firstSeconds << " s";
    EXPECT_EQ(defaults_->getIntegerForKey("old1000", 0), 1000);
    settle();
    EXPECT_EQ(legacyText().find("<old"), std::string::npos);
    EXPECT_EQ(storedOnDisk("old1001").value_or(engine::host::DefaultsValue{}).number, 1001);
}

TEST_F(CCUserDefaultTest, SettingALegacyKeyDropsItWithoutReadingIt) {
    writeLegacy("<root><coins>40</coins><level>9</level></root>");
    defaults_->setIntegerForKey("coins", 7);
    EXPECT_EQ(defaults_->getIntegerForKey("coins"), 7);
    settle();
    EXPECT_EQ(legacyText().find("coins"), std::string::npos) << legacyText();
    EXPECT_EQ(storedOnDisk("coins")->intValue(), 7);

    defaults_->setBoolForKey("level", true);
    EXPECT_TRUE(defaults_->getBoolForKey("level", false));
    EXPECT_EQ(defaults_->getIntegerForKey("level", 0), 1);
}

namespace {

// The host's store in memory, noting each call that stores something and each flush (a wait for the
// disk). What is to follow the values onto the disk runs at once, as for any store that keeps
// nothing on disk, or, with holdStored, waits in `stored` for the test to run it.
class RecordingDefaultsStore final : public engine::host::DefaultsStore {
public:
    std::optional<engine::host::DefaultsValue> get(const std::string& key) const override { return values_.get(key); }
    bool setBool(const std::string& key, bool value) override {
        calls.push_back(key + (value ? "=true" : "=false"));
        return values_.setBool(key, value);
    }
    bool setInteger(const std::string& key, int64_t value) override {
        calls.push_back(key + "=" + std::to_string(value));
        return values_.setInteger(key, value);
    }
    bool setValues(const std::vector<std::pair<std::string, engine::host::DefaultsValue>>& values) override {
        std::string call;
        for (const auto& [key, value] : values) {
            call += (call.empty() ? "" : " ") + key + "=" +
                    (value.kind == engine::host::DefaultsValue::Kind::Bool ? (value.boolValue() ? "true" : "false")
                                                                           : std::to_string(value.number));
        }
        calls.push_back("{" + call + "}");
        return values_.setValues(values);
    }
    bool remove(const std::string& key) override { return values_.remove(key); }
    std::vector<std::string> keys() const override { return values_.keys(); }
    bool flush() override {
        ++flushes;
        return true;
    }
    void whenStored(std::function<void()> then) override {
        if (holdStored) {
            stored.push_back(std::move(then));
        } else {
            then();
        }
    }

    std::vector<std::string> calls;
    int flushes = 0;
    bool holdStored = false;
    std::vector<std::function<void()>> stored;

private:
    engine::host::MemoryDefaultsStore values_;
};

}  // namespace

// Values set together reach the host's store in one call, which a store on disk writes at once, each
// with its kind, after the one that took over the legacy values they do not replace; the legacy
// file's entries of their keys are gone, as for a value set alone.
TEST_F(CCUserDefaultTest, ValuesSetTogetherAreOneChangeOfTheStore) {
    writeLegacy("<root><coins>40</coins><rated>false</rated><level>9</level></root>");
    RecordingDefaultsStore recording;
    engine::host::setDefaultsStore(&recording);
    defaults_->setValuesForKeys({{"coins", 28}, {"lst", 1LL << 40}}, {{"rated", true}});
    defaults_->setIntegersForKeys({{"coins", 16}, {"level", 3}});
    EXPECT_TRUE(defaults_->getBoolForKey("rated", false));
    EXPECT_EQ(defaults_->getInteger64ForKey("lst", 0), 1LL << 40);
    engine::host::setDefaultsStore(nullptr);
    EXPECT_EQ(recording.calls,
              (std::vector<std::string>{"{level=9}", "{coins=28 lst=1099511627776 rated=true}", "{coins=16 level=3}"}));
    for (const char* key : {"coins", "rated", "level"})
        EXPECT_EQ(legacyText().find(key), std::string::npos) << legacyText();
}

TEST_F(CCUserDefaultTest, AnEmptiedLegacyFileIsDeletedAtTheNextLookup) {
    writeLegacy("<root><level>9</level></root>");
    EXPECT_EQ(defaults_->getIntegerForKey("level"), 9);
    settle();
    EXPECT_EQ(legacyText().find("level"), std::string::npos) << legacyText();  // an empty root now
    EXPECT_TRUE(engine::test::fileExists(legacyPath()));
    EXPECT_EQ(defaults_->getIntegerForKey("other", 1), 1);
    EXPECT_FALSE(engine::test::fileExists(legacyPath()));

    writeLegacy("<root/>");
    defaults_->setBoolForKey("music", true);
    EXPECT_FALSE(engine::test::fileExists(legacyPath()));
}

// A key the legacy file does not hold is answered by the store; its first lookup (here a set) still
// takes over every value the file holds, and an entry without a value is dropped.
TEST_F(CCUserDefaultTest, AKeyTheLegacyFileDoesNotHoldIsAnsweredByTheStore) {
    writeLegacy("<root>\n  <coins>40</coins>\n  <empty/>\n</root>\n");
    defaults_->setIntegerForKey("level", 2);
    EXPECT_EQ(defaults_->getIntegerForKey("level"), 2);
    EXPECT_EQ(defaults_->getIntegerForKey("coins"), 40);
    EXPECT_EQ(defaults_->getIntegerForKey("empty", 8), 8);
    settle();
    EXPECT_EQ(legacyText().find("coins"), std::string::npos) << legacyText();
    EXPECT_EQ(legacyText().find("empty"), std::string::npos) << legacyText();
    EXPECT_EQ(storedOnDisk("coins")->intValue(), 40);
}

TEST_F(CCUserDefaultTest, AnUnreadableLegacyFileIsReportedAndTheStoreAnswers) {
    defaults_->setIntegerForKey("coins", 12);
    writeLegacy("this is not XML");
    EXPECT_EQ(defaults_->getIntegerForKey("coins", 5), 12);
    ASSERT_FALSE(g_hostMessages.empty());
    EXPECT_EQ(g_hostMessages.back(), "read root node error");

    g_hostMessages.clear();
    writeLegacy("");
    EXPECT_EQ(defaults_->getIntegerForKey("coins", 5), 12);
    ASSERT_FALSE(g_hostMessages.empty());
    EXPECT_EQ(g_hostMessages.back(), "read root node error");
    EXPECT_TRUE(engine::test::fileExists(legacyPath()));
}

// A full disk or a read-only data folder: the setters keep the value in memory, and flush tells
// the caller that it is not in storage until a write succeeds again.
TEST_F(CCUserDefaultTest, FlushTellsWhetherTheValuesAreInStorage) {
    const std::string blocker = folders_.root() + "blocked";
    ASSERT_TRUE(engine::test::writeTextFile(blocker, "a file where the data folder should be"));
    engine::host::FileDefaultsStore store(blocker + "/UserDefaults.plist");
    engine::host::setDefaultsStore(&store);
    EXPECT_TRUE(defaults_->flush());
    defaults_->setIntegerForKey("coins", 650);
    EXPECT_EQ(defaults_->getIntegerForKey("coins", 50), 650);
    EXPECT_FALSE(defaults_->flush());
    EXPECT_FALSE(defaults_->flush()) << "still not in storage";

    ASSERT_EQ(std::remove(blocker.c_str()), 0);
    EXPECT_TRUE(defaults_->flush());
    EXPECT_EQ(engine::host::FileDefaultsStore(blocker + "/UserDefaults.plist").get("coins")->intValue(), 650);
    engine::host::setDefaultsStore(nullptr);
}

// A FIFO (or a folder) in place of the legacy file is passed over at once with a log line; the
// lookup never waits on it.
TEST_F(CCUserDefaultTest, ALegacyFileThatIsNotARegularFileIsPassedOver) {
    defaults_->setIntegerForKey("coins", 12);
    ASSERT_TRUE(engine::test::writeTextFile(legacyPath(), ""));
    ASSERT_EQ(std::remove(legacyPath().c_str()), 0);
    ASSERT_EQ(::mkfifo(legacyPath().c_str(), 0600), 0);
    EXPECT_EQ(defaults_->getIntegerForKey("coins", 5), 12);
    defaults_->setIntegerForKey("level", 3);
    EXPECT_EQ(defaults_->getIntegerForKey("level", 1), 3);
    ASSERT_FALSE(g_hostMessages.empty());
    EXPECT_NE(g_hostMessages.back().find("not a regular file"), std::string::npos) << g_hostMessages.back();
}

// The older version's values leave the legacy file only once the store has them on disk. While the
// data folder cannot be written (here a file stands where it should be), they are answered from the
// store's memory and stay in the legacy file, a set of one of them included, and a run ending so
// leaves them there: a later start with room moves them. No lookup tries the disk again.
TEST_F(CCUserDefaultTest, TheOlderValuesStayInTheLegacyFileUntilTheStoreHasThemOnDisk) {
    writeLegacy("<userDefaultRoot><coins>5000</coins><level>30</level><ml>30</ml></userDefaultRoot>");
    const std::string blocker = folders_.root() + "blocked";
    const std::string path = blocker + "/UserDefaults.plist";
    ASSERT_TRUE(engine::test::writeTextFile(blocker, "a file where the data folder should be"));
    {
        engine::host::FileDefaultsStore store(path);
        engine::host::setDefaultsStore(&store);
        EXPECT_EQ(defaults_->getIntegerForKey("coins", 50), 5000);
        EXPECT_EQ(defaults_->getIntegerForKey("level", 1), 30);
        store.waitForWrites();  // the write of the values taken over, which fails
        const int failed = engine::host::failedWrites();
        for (int frame = 0; frame < 10; ++frame) {
            EXPECT_EQ(defaults_->getIntegerForKey("coins", 50), 5000);
            EXPECT_EQ(defaults_->getIntegerForKey("level", 1), 30);
        }
        EXPECT_EQ(engine::host::failedWrites(), failed) << "each lookup tried the disk again";
        defaults_->setIntegerForKey("ml", 31);
        EXPECT_EQ(defaults_->getIntegerForKey("ml", 1), 31);
        EXPECT_FALSE(defaults_->flush());
        EXPECT_NE(legacyText().find("<coins>5000</coins>"), std::string::npos) << legacyText();
        EXPECT_NE(legacyText().find("<level>30</level>"), std::string::npos) << legacyText();
        EXPECT_NE(legacyText().find("<ml>30</ml>"), std::string::npos) << "a set not on disk: " << legacyText();
        CCUserDefault::purgeSharedUserDefault();
        engine::host::setDefaultsStore(nullptr);
    }  // the run ends with the folder still unwritable: its values are lost, the older ones are not

    ASSERT_EQ(std::remove(blocker.c_str()), 0);
    engine::host::FileDefaultsStore store(path);
    engine::host::setDefaultsStore(&store);
    defaults_ = CCUserDefault::sharedUserDefault();
    EXPECT_EQ(defaults_->getIntegerForKey("coins", 50), 5000);
    EXPECT_EQ(defaults_->getIntegerForKey("level", 1), 30);
    EXPECT_EQ(defaults_->getIntegerForKey("ml", 1), 30);
    EXPECT_TRUE(defaults_->flush());
    store.waitForWrites();
    EXPECT_EQ(engine::host::FileDefaultsStore(path).get("coins").value_or(engine::host::DefaultsValue{}).number, 5000);
    EXPECT_EQ(engine::host::FileDefaultsStore(path).get("level").value_or(engine::host::DefaultsValue{}).number, 30);
    EXPECT_EQ(legacyText().find("<coins>"), std::string::npos) << legacyText();
    EXPECT_EQ(legacyText().find("<level>"), std::string::npos) << legacyText();
    engine::host::setDefaultsStore(nullptr);
}

// Room back during the run: the first write that succeeds (here a flush's) lets the waiting entries
// go. Without one, the entries are still in the legacy file when the run's end writes the values
// (and then lets them go); should they stay there (a kill right after that write), the next start
// answers the store's value, which is the newer, and drops the entry, never turning back the coins
// spent or the level reached since.
TEST_F(CCUserDefaultTest, OnceTheValuesAreOnDiskTheLegacyEntriesGoAndNeverTurnThemBack) {
    const std::string blocker = folders_.root() + "blocked";
    const std::string path = blocker + "/UserDefaults.plist";
    for (const bool flushedInTheRun : {true, false}) {
        SCOPED_TRACE(flushedInTheRun ? "a flush after room came back" : "no flush after room came back");
        writeLegacy("<userDefaultRoot><coins>5000</coins><level>30</level></userDefaultRoot>");
        ASSERT_TRUE(engine::test::writeTextFile(blocker, "a file where the data folder should be"));
        {
            engine::host::FileDefaultsStore store(path);
            engine::host::setDefaultsStore(&store);
            defaults_ = CCUserDefault::sharedUserDefault();
            EXPECT_EQ(defaults_->getIntegerForKey("coins", 50), 5000);
            defaults_->setIntegersForKeys({{"coins", 4988}, {"level", 31}});
            store.waitForWrites();  // each write failed
            ASSERT_EQ(std::remove(blocker.c_str()), 0);
            if (flushedInTheRun) {
                EXPECT_TRUE(defaults_->flush());
                store.waitForWrites();
                EXPECT_EQ(legacyText().find("<coins>"), std::string::npos) << legacyText();
                EXPECT_EQ(legacyText().find("<level>"), std::string::npos) << legacyText();
            } else {
                EXPECT_NE(legacyText().find("<coins>5000</coins>"), std::string::npos) << legacyText();
            }
            CCUserDefault::purgeSharedUserDefault();
            engine::host::setDefaultsStore(nullptr);
        }
        engine::host::FileDefaultsStore store(path);
        engine::host::setDefaultsStore(&store);
        defaults_ = CCUserDefault::sharedUserDefault();
        EXPECT_EQ(defaults_->getIntegerForKey("coins", 50), 4988);
        EXPECT_EQ(defaults_->getIntegerForKey("level", 1), 31);
        EXPECT_FALSE(engine::test::fileExists(legacyPath()) && legacyText().find("<coins>") != std::string::npos)
            << legacyText();
        CCUserDefault::purgeSharedUserDefault();
        engine::host::setDefaultsStore(nullptr);
        ASSERT_EQ(std::remove(path.c_str()), 0);
        ASSERT_EQ(::rmdir(blocker.c_str()), 0);
    }
}

// The older version's values move as one change of the store, so that they reach its file in one
// write, and no lookup waits for the disk (no flush): the frame thread goes on drawing. A key the
// store holds already keeps the store's value, which is the newer. The entries leave the legacy
// file only in what is to follow the store's write, off the looking thread, and not before it.
TEST_F(CCUserDefaultTest, TheOlderValuesMoveInOneChangeAndNoLookupWaitsForTheDisk) {
    writeLegacy(
        "<userDefaultRoot><coins>5000</coins><ml>30</ml><life>3</life><score1>200</score1><music>false</music>"
        "<empty/></userDefaultRoot>");
    const std::string legacy = legacyText();
    RecordingDefaultsStore recording;
    recording.holdStored = true;
    ASSERT_TRUE(recording.setInteger("ml", 31));  // the store's newer value
    recording.calls.clear();
    engine::host::setDefaultsStore(&recording);

    EXPECT_EQ(defaults_->getIntegerForKey("life", 5), 3);
    EXPECT_EQ(defaults_->getIntegerForKey("coins", 50), 5000);
    EXPECT_EQ(defaults_->getIntegerForKey("ml", 1), 31);
    EXPECT_EQ(defaults_->getIntegerForKey("score1", 0), 200);
    EXPECT_FALSE(defaults_->getBoolForKey("music", true));
    EXPECT_EQ(defaults_->getIntegerForKey("empty", 4), 4);
    defaults_->setIntegerForKey("coins", 4990);
    EXPECT_EQ(recording.calls, (std::vector<std::string>{"{coins=5000 life=3 score1=200 music=false}", "coins=4990"}));
    EXPECT_EQ(recording.flushes, 0) << "a lookup waited for the store's write";
    EXPECT_EQ(legacyText(), legacy) << "the older file was rewritten before the store had its values on disk";

    ASSERT_EQ(recording.stored.size(), 1u);
    std::thread writer(recording.stored.front());
    writer.join();
    for (const char* key : {"coins", "ml", "life", "score1", "music", "empty"}) {
        EXPECT_EQ(legacyText().find(key), std::string::npos) << legacyText();
    }
    EXPECT_EQ(defaults_->getIntegerForKey("other", 1), 1);
    EXPECT_FALSE(engine::test::fileExists(legacyPath())) << "the emptied file stayed: " << legacyText();
    EXPECT_EQ(recording.flushes, 0);
    EXPECT_EQ(recording.stored.size(), 1u) << "an emptied file's values were taken over again";
    engine::host::setDefaultsStore(nullptr);
}
