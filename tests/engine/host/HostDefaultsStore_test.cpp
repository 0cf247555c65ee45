// The user-defaults store on a real property-list file: its writer thread (sets that never wait,
// writes in order, flush), reading back in a new store, and what happens to files it cannot read
// or write.
#include "HostDefaultsStore.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "HostFiles.h"
#include "HostLog.h"
#include "TestFiles.h"

using engine::host::DefaultsValue;
using engine::host::FileDefaultsStore;
using engine::test::FullDisk;

namespace {

std::vector<std::string> g_hostMessages;
void captureHostLog(const char* message) {
    g_hostMessages.emplace_back(message);
}

class HostDefaultsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_hostMessages.clear();
        engine::host::setLogSink(captureHostLog);
    }
    void TearDown() override { engine::host::setLogSink(nullptr); }

    engine::test::TemporaryDirectory temp_;
    std::string path_ = temp_.path() + "UserDefaults.plist";
};

}  // namespace

TEST_F(HostDefaultsStoreTest, EverySetReachesTheDiskAndReadsBackInANewStore) {
    FileDefaultsStore writer(path_);
    EXPECT_FALSE(writer.get("coins").has_value());
    ASSERT_TRUE(writer.setInteger("coins", 120));
    ASSERT_TRUE(writer.setBool("music", true));
    ASSERT_TRUE(writer.setBool("sound", false));
    ASSERT_TRUE(writer.setInteger("lst", -1700000000123LL));
    ASSERT_TRUE(writer.setInteger("a <key> & \"quotes\" \xc3\xa9", 7));
    ASSERT_TRUE(writer.setInteger("coins", 95));
    EXPECT_EQ(writer.get("coins")->intValue(), 95) << "answered at once";

    // Once flushed, a store made now, as a new process would, sees every value.
    ASSERT_TRUE(writer.flush());
    FileDefaultsStore reader(path_);
    ASSERT_TRUE(reader.get("coins").has_value());
    EXPECT_EQ(reader.get("coins")->kind, DefaultsValue::Kind::Integer);
    EXPECT_EQ(reader.get("coins")->intValue(), 95);
    EXPECT_EQ(reader.get("music")->kind, DefaultsValue::Kind::Bool);
    EXPECT_TRUE(reader.get("music")->boolValue());
    EXPECT_FALSE(reader.get("sound")->boolValue());
    EXPECT_EQ(reader.get("lst")->number, -1700000000123LL);
    EXPECT_EQ(reader.get("a <key> & \"quotes\" \xc3\xa9")->intValue(), 7);
    EXPECT_TRUE(g_hostMessages.empty());

    ASSERT_TRUE(writer.remove("music"));
    ASSERT_TRUE(writer.flush());
    EXPECT_FALSE(FileDefaultsStore(path_).get("music").has_value());
}

TEST_F(HostDefaultsStoreTest, SeveralIntegersAreStoredTogether) {
    FileDefaultsStore writer(path_);
    ASSERT_TRUE(writer.setBool("flag", true));
    ASSERT_TRUE(writer.setIntegers({{"coins", 300}, {"order", 0}, {"flag", 4}}));
    ASSERT_TRUE(writer.flush());
    FileDefaultsStore reader(path_);
    EXPECT_EQ(reader.get("coins")->intValue(), 300);
    ASSERT_TRUE(reader.get("order").has_value()) << "a new key holding 0 is stored too";
    EXPECT_EQ(reader.get("order")->intValue(), 0);
    EXPECT_EQ(reader.get("flag")->kind, DefaultsValue::Kind::Integer);
    EXPECT_EQ(reader.get("flag")->intValue(), 4);
    // Values already stored as given write nothing: the file is not replaced.
    struct stat before {};
    ASSERT_EQ(stat(path_.c_str(), &before), 0);
    ASSERT_TRUE(writer.setIntegers({{"coins", 300}, {"order", 0}}));
    ASSERT_TRUE(writer.flush());
    struct stat unchanged {};
    ASSERT_EQ(stat(path_.c_str(), &unchanged), 0);
    EXPECT_EQ(unchanged.st_ino, before.st_ino);
}

// Values of both kinds set together keep their kinds, in the file as in memory: a switch stays a
// switch (any number given for one reads as true) beside the integers of its change.
TEST_F(HostDefaultsStoreTest, SwitchesAndIntegersSetTogetherKeepTheirKinds) {
    engine::host::MemoryDefaultsStore memory;
    FileDefaultsStore file(path_);
    const std::vector<std::pair<std::string, DefaultsValue>> change = {
        {"coins", {DefaultsValue::Kind::Integer, 38}},
        {"rated", {DefaultsValue::Kind::Bool, 5}},
        {"lst", {DefaultsValue::Kind::Integer, 1LL << 40}}};
    for (engine::host::DefaultsStore* store :
         {static_cast<engine::host::DefaultsStore*>(&memory), static_cast<engine::host::DefaultsStore*>(&file)}) {
        ASSERT_TRUE(store->setInteger("rated", 0));
        ASSERT_TRUE(store->setValues(change));
        ASSERT_TRUE(store->flush());
    }
    FileDefaultsStore reader(path_);
    for (engine::host::DefaultsStore* store :
         {static_cast<engine::host::DefaultsStore*>(&memory), static_cast<engine::host::DefaultsStore*>(&reader)}) {
        EXPECT_EQ(store->get("coins")->kind, DefaultsValue::Kind::Integer);
        EXPECT_EQ(store->get("coins")->number, 38);
        EXPECT_EQ(store->get("rated")->kind, DefaultsValue::Kind::Bool);
        EXPECT_EQ(store->get("rated")->number, 1);
        EXPECT_EQ(store->get("lst")->number, 1LL << 40);
    }
    const std::string text = engine::test::readTextFile(path_).value_or("");
    EXPECT_NE(text.find("<true/>"), std::string::npos) << "the switch is written as one: " << text;
}

TEST_F(HostDefaultsStoreTest, BooleansAndIntegersReadAsEachOther) {
    engine::host::MemoryDefaultsStore memory;
    FileDefaultsStore file(path_);
    for (engine::host::DefaultsStore* store :
         {static_cast<engine::host::DefaultsStore*>(&memory), static_cast<engine::host::DefaultsStore*>(&file)}) {
        store->setBool("flag", true);
        store->setInteger("count", 3);
        store->setInteger("zero", 0);
        EXPECT_EQ(store->get("flag")->intValue(), 1);
        EXPECT_TRUE(store->get("count")->boolValue());
        EXPECT_FALSE(store->get("zero")->boolValue());
    }
}

TEST_F(HostDefaultsStoreTest, TheFileIsAPropertyListAndNoTemporaryFileStays) {
    FileDefaultsStore store(path_);
    store.setInteger("level", 4);
    store.setBool("rated", true);
    ASSERT_TRUE(store.flush());
    const auto text = engine::test::readTextFile(path_);
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("<plist version=\"1.0\">"), std::string::npos) << *text;
    EXPECT_NE(text->find("<key>level</key>"), std::string::npos) << *text;
    EXPECT_NE(text->find("<integer>4</integer>"), std::string::npos) << *text;
    EXPECT_NE(text->find("<true/>"), std::string::npos) << *text;

    int entries = 0;
    DIR* dir = opendir(temp_.path().c_str());
    while (dirent* e = readdir(dir)) entries += e->d_name[0] != '.';
    closedir(dir);
    EXPECT_EQ(entries, 1);
}

TEST_F(HostDefaultsStoreTest, CanWriteTriesTheFolderAndMakesNoFile) {
    FileDefaultsStore store(temp_.path() + "new/UserDefaults.plist");
    EXPECT_TRUE(store.canWrite());
    EXPECT_FALSE(engine::test::readTextFile(temp_.path() + "new/UserDefaults.plist").has_value());
    ASSERT_TRUE(engine::test::writeTextFile(temp_.path() + "plain", "x"));
    EXPECT_FALSE(FileDefaultsStore(temp_.path() + "plain/UserDefaults.plist").canWrite());
    EXPECT_TRUE(engine::host::MemoryDefaultsStore().canWrite());
}

TEST_F(HostDefaultsStoreTest, AnUnreadableFileIsReportedAndKeptAsideAtTheFirstWrite) {
    ASSERT_TRUE(engine::test::writeTextFile(path_, "<plist><dict><key>coins</key><integer>5</integ"));
    FileDefaultsStore store(path_);
    EXPECT_FALSE(store.get("coins").has_value());
    ASSERT_FALSE(g_hostMessages.empty());
    EXPECT_NE(g_hostMessages.front().find(path_), std::string::npos) << g_hostMessages.front();

    ASSERT_TRUE(store.setInteger("coins", 9));
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(engine::test::readTextFile(path_ + ".damaged-1"), "<plist><dict><key>coins</key><integer>5</integ");
    EXPECT_EQ(FileDefaultsStore(path_).get("coins")->intValue(), 9);
}

// One damaged byte must not cost the player everything: each entry that is still whole is read,
// wherever the damage sits, and only the damaged one is lost.
TEST_F(HostDefaultsStoreTest, ADamagedFileGivesUpOnlyItsDamagedEntries) {
    {
        FileDefaultsStore store(path_);
        std::vector<std::pair<std::string, int64_t>> values = {{"coins", 5300}, {"ml", 120}, {"level", 118}};
        for (int level = 1; level <= 120; ++level) values.emplace_back("score" + std::to_string(level), 100 + level);
        ASSERT_TRUE(store.setIntegers(values));
        ASSERT_TRUE(store.setBool("music", false));
        ASSERT_TRUE(store.setBool("a&b<c>", true));
    }
    const std::string whole = engine::test::readTextFile(path_).value_or("");
    struct Damage {
        const char* what;
        size_t at;
        char byte;
        std::string lost;  // the one key that cannot be read back, or empty
    };
    const std::vector<Damage> damages = {
        {"the declaration", whole.find("?>") + 1, 'Y', ""},
        {"the root element", whole.find("<plist") + 2, '\x01', ""},
        {"a number", whole.find("<integer>120</integer>") + 10, 'x', "ml"},
        {"a closing tag", whole.find("</integer>", whole.find("score7<")) + 3, '!', "score7"},
        {"the end", whole.size() - 3, '\0', ""},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        ASSERT_NE(damage.at, std::string::npos);
        std::string text = whole;
        text[damage.at] = damage.byte;
        ASSERT_TRUE(engine::test::writeTextFile(path_, text));
        g_hostMessages.clear();
        FileDefaultsStore store(path_);
        EXPECT_EQ(store.get("coins")->intValue(), 5300);
        EXPECT_EQ(store.get("level")->intValue(), 118);
        EXPECT_EQ(store.get("music")->boolValue(), false);
        EXPECT_TRUE(store.get("a&b<c>").has_value());
        for (int level = 1; level <= 120; ++level) {
            const std::string key = "score" + std::to_string(level);
            if (key == damage.lost) {
                EXPECT_FALSE(store.get(key).has_value());
            } else {
                ASSERT_TRUE(store.get(key).has_value()) << key;
                EXPECT_EQ(store.get(key)->intValue(), 100 + level) << key;
            }
        }
        EXPECT_EQ(store.get("ml").has_value(), damage.lost != "ml");
        EXPECT_TRUE(std::any_of(g_hostMessages.begin(), g_hostMessages.end(), [](const std::string& m) {
            return m.find("damaged") != std::string::npos && m.find("recovered") != std::string::npos;
        }));
        // Rewritten whole at the next write.
        ASSERT_TRUE(store.setInteger("coins", 5301));
        ASSERT_TRUE(store.flush());
        EXPECT_EQ(FileDefaultsStore(path_).get("score100")->intValue(), 200);
        EXPECT_EQ(FileDefaultsStore(path_).get("coins")->intValue(), 5301);
    }
}

// A damaged file of any size starts about as fast as a healthy one of the same size: the recovery
// looks at each byte a bounded number of times. A megabyte of "<key>" openings before the one
// closing tag made a search from every opening to that tag take minutes.
TEST_F(HostDefaultsStoreTest, AMegabyteOfDamageStartsAboutAsFastAsAHealthyFile) {
    constexpr size_t kMegabyte = 1 << 20;
    auto secondsToStart = [this](std::optional<FileDefaultsStore>& store) {
        const auto start = std::chrono::steady_clock::now();
        store.emplace(path_);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    {
        FileDefaultsStore store(path_);
        std::vector<std::pair<std::string, int64_t>> values;
        for (int i = 0; values.size() * 40 < kMegabyte; ++i) values.emplace_back("score" + std::to_string(i), i);
        ASSERT_TRUE(store.setIntegers(values));
    }
    ASSERT_GE(engine::test::readTextFile(path_).value_or("").size(), kMegabyte);
    std::optional<FileDefaultsStore> healthy;
    const double healthySeconds = secondsToStart(healthy);
    ASSERT_EQ(healthy->get("score7")->intValue(), 7);

    std::string damaged = "<plist><dict><key>coins</key><integer>445</integer>";
    while (damaged.size() < kMegabyte) damaged += "<key>";
    damaged += "<key>level</key><integer>7</integer><key>music</key><true/></dict></plist>";
    ASSERT_TRUE(engine::test::writeTextFile(path_, damaged));
    std::optional<FileDefaultsStore> recovered;
    const double damagedSeconds = secondsToStart(recovered);
    EXPECT_EQ(recovered->get("coins")->intValue(), 445);
    EXPECT_EQ(recovered->get("level")->intValue(), 7);
    EXPECT_TRUE(recovered->get("music")->boolValue());
    EXPECT_EQ(recovered->keys().size(), 3u);
    // Generous for a loaded machine and a sanitizer build; the quadratic search took minutes.
    EXPECT_LT(damagedSeconds, 2 * healthySeconds + 2.0) << "healthy: " << healthySeconds << " s";
}

// An entry whose key could not be written back as itself is lost with the damage: a key cut by a
// NUL would come back as a second "coins" and override the coins set since, and a carriage return
// (raw in a damaged file, or a character reference in a whole one) would come back as a line
// feed, another key.
TEST_F(HostDefaultsStoreTest, ARecoveredFileReadsBackExactlyAsLastSet) {
    using namespace std::string_literals;
    const std::vector<std::string> damagedKeys = {"coins\0x"s, "coins\rx"s, "\0"s, "coins&#13;x"};
    for (const std::string& key : damagedKeys) {
        SCOPED_TRACE(::testing::PrintToString(key));
        const std::string text = "<plist><dict><key>level</key><integer>7</integer><key>" + key +
                                 "</key><integer>123</integer><key>music</key><true/></dict></plist>";
        ASSERT_TRUE(engine::test::writeTextFile(path_, text));
        FileDefaultsStore store(path_);
        EXPECT_EQ(store.get("level")->intValue(), 7);
        EXPECT_TRUE(store.get("music")->boolValue());
        EXPECT_FALSE(store.get(key).has_value());
        ASSERT_TRUE(store.setInteger("coins", 445));
        ASSERT_TRUE(store.flush());

        FileDefaultsStore next(path_);
        EXPECT_EQ(next.keys(), store.keys());
        for (const std::string& name : store.keys()) {
            ASSERT_TRUE(next.get(name).has_value()) << name;
            EXPECT_EQ(next.get(name)->number, store.get(name)->number) << name;
            EXPECT_EQ(next.get(name)->kind, store.get(name)->kind) << name;
        }
        EXPECT_EQ(next.get("coins")->intValue(), 445);
    }
}

// Every damage keeps its own copy: a second damage never replaces the first copy (which may hold
// the values the player had before), and the copies are bounded in number.
TEST_F(HostDefaultsStoreTest, EveryDamagedFileIsKeptUnderItsOwnNumberUpToABound) {
    const int damages = engine::host::kMaxDamagedCopies + 2;
    for (int round = 1; round <= damages; ++round) {
        ASSERT_TRUE(engine::test::writeTextFile(path_, "<plist>damage " + std::to_string(round)));
        FileDefaultsStore store(path_);
        ASSERT_TRUE(store.setInteger("coins", round));
    }
    for (int number = 1; number < engine::host::kMaxDamagedCopies; ++number) {
        EXPECT_EQ(engine::test::readTextFile(path_ + ".damaged-" + std::to_string(number)),
                  "<plist>damage " + std::to_string(number));
    }
    // The last number holds the newest damage.
    EXPECT_EQ(engine::test::readTextFile(path_ + ".damaged-" + std::to_string(engine::host::kMaxDamagedCopies)),
              "<plist>damage " + std::to_string(damages));
    EXPECT_FALSE(engine::test::fileExists(path_ + ".damaged-" + std::to_string(engine::host::kMaxDamagedCopies + 1)));
    EXPECT_EQ(FileDefaultsStore(path_).get("coins")->intValue(), damages);
}

// A FIFO (or a folder) where the file should be: refused at once with a log line, never waited
// on, kept aside at the first write, and replaced by a real file.
TEST_F(HostDefaultsStoreTest, AnythingButARegularFileIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    {
        FileDefaultsStore store(path_);  // would block for ever opening the FIFO for reading
        EXPECT_FALSE(store.get("coins").has_value());
        EXPECT_TRUE(std::any_of(g_hostMessages.begin(), g_hostMessages.end(),
                                [](const std::string& m) { return m.find("a FIFO") != std::string::npos; }));
        ASSERT_TRUE(store.setInteger("coins", 7));
    }
    struct stat info {};
    ASSERT_EQ(::lstat(path_.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    ASSERT_EQ(::lstat((path_ + ".damaged-1").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(FileDefaultsStore(path_).get("coins")->intValue(), 7);

    const std::string other = temp_.path() + "Folder.plist";
    ASSERT_EQ(::mkdir(other.c_str(), 0700), 0);
    FileDefaultsStore store(other);
    EXPECT_FALSE(store.get("coins").has_value());
    EXPECT_TRUE(store.setInteger("coins", 8));
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(FileDefaultsStore(other).get("coins")->intValue(), 8);
}

TEST_F(HostDefaultsStoreTest, AFailedWriteIsReportedAndRetriedByFlush) {
    const std::string blocker = temp_.path() + "blocked";
    ASSERT_TRUE(engine::test::writeTextFile(blocker, "a file where the folder should be"));
    FileDefaultsStore store(blocker + "/UserDefaults.plist");
    store.setInteger("coins", 1);
    EXPECT_FALSE(store.flush());
    EXPECT_FALSE(g_hostMessages.empty());
    EXPECT_EQ(store.get("coins")->intValue(), 1);  // still answered from memory
    EXPECT_FALSE(store.setInteger("coins", 2)) << "a setter says the writes are failing";
    EXPECT_FALSE(store.flush());

    // Once the folder can be made, the pending values reach the disk.
    ASSERT_EQ(std::remove(blocker.c_str()), 0);
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(FileDefaultsStore(blocker + "/UserDefaults.plist").get("coins")->intValue(), 2);
}

TEST_F(HostDefaultsStoreTest, TheSharedStoreLivesInTheUserDataFolder) {
    engine::test::IsolatedUserFolders folders;
    engine::host::purgeDefaultsStore();
    EXPECT_EQ(engine::host::defaultsFilePath(), folders.dataHome() + "match-three/UserDefaults.plist");
    engine::host::defaultsStore().setInteger("coins", 33);
    ASSERT_TRUE(engine::host::defaultsStore().flush());
    EXPECT_TRUE(engine::test::fileExists(folders.dataHome() + "match-three/UserDefaults.plist"));

    engine::host::MemoryDefaultsStore memory;
    engine::host::setDefaultsStore(&memory);
    EXPECT_FALSE(engine::host::defaultsStore().get("coins").has_value());
    engine::host::setDefaultsStore(nullptr);
    engine::host::purgeDefaultsStore();
    EXPECT_EQ(engine::host::defaultsStore().get("coins")->intValue(), 33);
    engine::host::purgeDefaultsStore();
}

// A write killed between creating its temporary file and renaming it leaves
// ".<name>.match-three-temporary-XXXXXX" behind; the next start removes those of its own file and
// nothing else: a name of any other form is the player's, an older version's "<name>.XXXXXX" too.
TEST_F(HostDefaultsStoreTest, AStartRemovesTheTemporaryFilesOfKilledWritesAndNothingElse) {
    FileDefaultsStore(path_).setInteger("coins", 12);
    const std::string folder = temp_.path();
    const std::string stem = ".UserDefaults.plist.match-three-temporary-";
    const std::vector<std::string> stale = {stem + "Ab3xZ9", stem + "000000"};
    const std::vector<std::string> kept = {"UserDefaults.plist.damaged-1",
                                           "UserDefaults.plist.Ab3xZ9",
                                           "UserDefaults.plist.000000",
                                           "UserDefaults.plist.backup",
                                           stem + "Ab3xZ",
                                           stem + "Ab3xZ90",
                                           stem + "ab-cd1",
                                           stem.substr(1) + "Ab3xZ9",
                                           ".Settings.plist.match-three-temporary-Ab3xZ9",
                                           ".UserDefaults.plistX.match-three-temporary-Ab3xZ9"};
    for (const std::string& name : stale) ASSERT_TRUE(engine::test::writeTextFile(folder + name, "<plist"));
    for (const std::string& name : kept) ASSERT_TRUE(engine::test::writeTextFile(folder + name, "keep"));
    // Entries of a matching name that are not regular files are not the store's either.
    ASSERT_EQ(::mkdir((folder + stem + "DIR123").c_str(), 0700), 0);
    ASSERT_TRUE(engine::test::writeTextFile(folder + "target", "keep"));
    ASSERT_EQ(::symlink((folder + "target").c_str(), (folder + stem + "LNK123").c_str()), 0);

    FileDefaultsStore store(path_);
    EXPECT_EQ(store.get("coins")->intValue(), 12);

    std::vector<std::string> left;
    DIR* dir = opendir(folder.c_str());
    while (dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) left.emplace_back(e->d_name);
    }
    closedir(dir);
    for (const std::string& name : stale) {
        EXPECT_EQ(std::count(left.begin(), left.end(), name), 0) << name;
    }
    for (const std::string& name : kept) {
        EXPECT_EQ(std::count(left.begin(), left.end(), name), 1) << name;
        EXPECT_EQ(engine::test::readTextFile(folder + name), "keep") << name;
    }
    EXPECT_EQ(std::count(left.begin(), left.end(), stem + "DIR123"), 1);
    EXPECT_EQ(std::count(left.begin(), left.end(), stem + "LNK123"), 1);
    EXPECT_EQ(std::count(left.begin(), left.end(), "target"), 1);
    EXPECT_EQ(left.size(), kept.size() + 4);  // the kept files, the folder, the link, its target, the store
}

namespace {

// The coins a values file holds, or -1.
int coinsOnDisk(const std::string& path) {
    const std::string text = engine::test::readTextFile(path).value_or("");
    const std::string key = "<key>coins</key>";
    const size_t at = text.find(key);
    if (at == std::string::npos) return -1;
    const size_t number = text.find("<integer>", at) + std::strlen("<integer>");
    return std::atoi(text.c_str() + number);
}

// Holds the first write of a file in the write observer, which runs on the writing thread once the
// file is in place, until the test lets it go (or 5 s have passed, so that a store that writes on
// its caller's thread fails the test instead of hanging it), and notes the coins of each write.
class HeldFirstWrite {
public:
    explicit HeldFirstWrite(std::string path) : path_(std::move(path)) {
        engine::host::setAtomicWriteObserver([this](const std::string& written) {
            if (written != path_) return;
            std::unique_lock<std::mutex> lock(mutex_);
            onDisk_.push_back(coinsOnDisk(path_));
            arrived_.notify_all();
            if (onDisk_.size() == 1) {
                waiting_ = true;
                timedOut_ = !released_.wait_for(lock, std::chrono::seconds(5), [this] { return let_; });
                waiting_ = false;
            }
        });
    }
    ~HeldFirstWrite() {
        letGo();
        engine::host::setAtomicWriteObserver(nullptr);
    }
    HeldFirstWrite(const HeldFirstWrite&) = delete;
    HeldFirstWrite& operator=(const HeldFirstWrite&) = delete;

    // Whether the first write is in place and held there now.
    bool heldNow() {
        std::unique_lock<std::mutex> lock(mutex_);
        arrived_.wait_for(lock, std::chrono::seconds(10), [this] { return !onDisk_.empty(); });
        return waiting_;
    }
    void letGo() {
        std::lock_guard<std::mutex> lock(mutex_);
        let_ = true;
        released_.notify_all();
    }
    bool timedOut() {
        std::lock_guard<std::mutex> lock(mutex_);
        return timedOut_;
    }
    std::vector<int> onDisk() {
        std::lock_guard<std::mutex> lock(mutex_);
        return onDisk_;
    }

private:
    const std::string path_;
    std::mutex mutex_;
    std::condition_variable arrived_, released_;
    std::vector<int> onDisk_;  // the coins of each write, in the order they reached the disk
    bool waiting_ = false, let_ = false, timedOut_ = false;
};

}  // namespace

// A set changes the value in memory and returns: it never waits for its write. The sets made while
// a write runs go to disk together in one later write, never before the earlier values; flush
// returns only once every value set before it is on disk.
TEST_F(HostDefaultsStoreTest, SetsNeverWaitAndABurstBecomesOneLaterWriteThatFlushWaitsFor) {
    FileDefaultsStore store(path_);
    HeldFirstWrite held(path_);
    ASSERT_TRUE(store.setInteger("coins", 1));
    EXPECT_TRUE(held.heldNow()) << "the set waited for its own write";

    for (int coins = 2; coins <= 100; ++coins) ASSERT_TRUE(store.setInteger("coins", coins));
    ASSERT_TRUE(store.setIntegers({{"order", 7}, {"pending", 1}}));
    EXPECT_EQ(store.get("coins")->intValue(), 100) << "answered from memory at once";
    EXPECT_EQ(coinsOnDisk(path_), 1);

    auto flushed = std::async(std::launch::async, [&store] { return store.flush(); });
    EXPECT_EQ(flushed.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
        << "flush came back while the values set before it were not on disk";
    held.letGo();
    EXPECT_TRUE(flushed.get());
    EXPECT_FALSE(held.timedOut());
    EXPECT_EQ(held.onDisk(), (std::vector<int>{1, 100})) << "the first write, then one for the 100 sets after it";
    FileDefaultsStore reader(path_);
    EXPECT_EQ(reader.get("coins")->intValue(), 100);
    EXPECT_EQ(reader.get("order")->intValue(), 7);
    EXPECT_EQ(reader.get("pending")->intValue(), 1);
    EXPECT_TRUE(store.flush()) << "nothing more to write";
    EXPECT_EQ(held.onDisk().size(), 2u);
}

// A write under way is waited for: waitForWrites (a program's end counts its writes after it)
// returns only once the write has ended, and removing the write observer (a script harness that
// then goes away) waits for its call under way on the writer thread, after which it is never
// called again.
TEST_F(HostDefaultsStoreTest, AWriteUnderWayIsWaitedForByWaitForWritesAndByTheObserversRemoval) {
    FileDefaultsStore store(path_);
    HeldFirstWrite held(path_);
    ASSERT_TRUE(store.setInteger("coins", 1));
    ASSERT_TRUE(held.heldNow());

    auto waited = std::async(std::launch::async, [&store] { store.waitForWrites(); });
    auto removed = std::async(std::launch::async, [] { engine::host::setAtomicWriteObserver(nullptr); });
    EXPECT_EQ(waited.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
        << "waitForWrites returned while a write was under way";
    EXPECT_EQ(removed.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
        << "the observer was removed while a call of it was under way";
    held.letGo();
    waited.get();
    removed.get();
    EXPECT_FALSE(held.timedOut());

    ASSERT_TRUE(store.setInteger("coins", 2));
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(held.onDisk(), std::vector<int>{1}) << "the observer was called after its removal";
    EXPECT_EQ(coinsOnDisk(path_), 2);
}

namespace {

// The calling thread as a real-time thread of the given priority, alone on the processor it runs
// on, until dropped; a thread it starts meanwhile inherits both. made() is false where this user
// may not (only root may, as in CI).
class RealTimeOnOneProcessor {
public:
    explicit RealTimeOnOneProcessor(int priority) {
        pthread_getschedparam(pthread_self(), &policy_, &param_);
        sched_getaffinity(0, sizeof(mask_), &mask_);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        const sched_param realTime{priority};
        made_ = sched_setaffinity(0, sizeof(one), &one) == 0 &&
                pthread_setschedparam(pthread_self(), SCHED_FIFO, &realTime) == 0;
    }
    ~RealTimeOnOneProcessor() {
        pthread_setschedparam(pthread_self(), policy_, &param_);
        sched_setaffinity(0, sizeof(mask_), &mask_);
    }
    RealTimeOnOneProcessor(const RealTimeOnOneProcessor&) = delete;
    RealTimeOnOneProcessor& operator=(const RealTimeOnOneProcessor&) = delete;
    bool made() const { return made_; }

private:
    int policy_ = SCHED_OTHER;
    sched_param param_{};
    cpu_set_t mask_{};
    bool made_ = false;
};

}  // namespace

// Integers set together are one change: no file that a write puts in place (what a stop of the
// process right after that write leaves) holds part of them. So that a group made of two changes
// would show, the writer runs above its caller on one processor: it takes the values the moment
// the caller lets go of the store, between two such changes if there are two.
TEST_F(HostDefaultsStoreTest, NoWriteLeavesPartOfAGroup) {
    constexpr int kKeys = 20;
    constexpr int kRounds = 20;
    RealTimeOnOneProcessor caller(1);
    if (!caller.made()) GTEST_SKIP() << "this user may not run real-time threads";
    std::mutex mutex;
    std::vector<std::string> parts;  // what each write that left part of a group held
    int writes = 0;
    bool writerAbove = false;
    engine::host::setAtomicWriteObserver([&](const std::string& written) {
        if (written != path_) return;
        std::lock_guard<std::mutex> lock(mutex);
        if (writes++ == 0) {
            const sched_param above{2};
            writerAbove = pthread_setschedparam(pthread_self(), SCHED_FIFO, &above) == 0;
            return;
        }
        FileDefaultsStore onDisk(path_);
        const int64_t step = onDisk.get("step").value_or(DefaultsValue{}).number;
        for (int key = 0; key < kKeys; ++key) {
            const auto value = onDisk.get("k" + std::to_string(key));
            if (!value || value->number != step) {
                parts.push_back("step " + std::to_string(step) + " with k" + std::to_string(key) + " at " +
                                (value ? std::to_string(value->number) : "none"));
                break;
            }
        }
    });
    {
        FileDefaultsStore store(path_);
        ASSERT_TRUE(store.setInteger("step", 0));
        ASSERT_TRUE(store.flush());
        for (int round = 1; round <= kRounds; ++round) {
            std::vector<std::pair<std::string, int64_t>> group = {{"step", round}};
            for (int key = 0; key < kKeys; ++key) group.emplace_back("k" + std::to_string(key), round);
            ASSERT_TRUE(store.setIntegers(group));
            ASSERT_TRUE(store.flush());
        }
    }
    engine::host::setAtomicWriteObserver(nullptr);
    EXPECT_TRUE(writerAbove) << "the writer could not run above its caller";
    EXPECT_TRUE(parts.empty()) << parts.size() << " writes left part of a group, the first " << parts.front();
    EXPECT_EQ(writes, kRounds + 1) << "one write for each group";
}

namespace {

// Makes the folder take no new file, even for root (whose permissions override a mode of 0555):
// the immutable flag where the file system has it, else (not root) the mode. Undone when dropped.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& folder) : folder_(folder) {
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            immutable_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (!immutable_ && ::geteuid() != 0) moded_ = ::chmod(folder.c_str(), 0555) == 0;
    }
    ~ReadOnlyFolder() {
        int flags = 0;
        if (immutable_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
        }
        if (moded_) ::chmod(folder_.c_str(), 0755);
        if (fd_ >= 0) ::close(fd_);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool made() const { return immutable_ || moded_; }

private:
    std::string folder_;
    int fd_ = -1;
    bool immutable_ = false, moded_ = false;
};

}  // namespace

// While the disk refuses the writes, flush says so, and keeps saying so: the values live in memory
// only. The file on disk keeps the values of the last write that succeeded, and once the disk takes
// writes again the next flush puts every value there.
TEST_F(HostDefaultsStoreTest, FlushSaysFalseOnAFullDiskOrAReadOnlyFolderAndALaterFlushTriesAgain) {
    for (const bool fullDisk : {true, false}) {
        SCOPED_TRACE(fullDisk ? "a full disk" : "a read-only folder");
        const std::string folder = temp_.path() + (fullDisk ? "full/" : "read-only/");
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        const std::string path = folder + "UserDefaults.plist";
        FileDefaultsStore store(path);
        ASSERT_TRUE(store.setInteger("coins", 5));
        ASSERT_TRUE(store.flush());
        const int failedBefore = engine::host::failedWrites();
        {
            std::optional<FullDisk> full;
            std::optional<ReadOnlyFolder> readOnly;
            if (fullDisk) {
                ASSERT_TRUE(full.emplace().made());
            } else if (!readOnly.emplace(folder).made()) {
                GTEST_SKIP() << "no way to make a folder read-only for this user here";
            }
            store.setInteger("coins", 650);
            store.setBool("music", false);
            EXPECT_FALSE(store.flush());
            EXPECT_FALSE(store.setInteger("level", 3)) << "a setter says the writes are failing";
            EXPECT_FALSE(store.flush()) << "still not in storage";
            EXPECT_EQ(store.get("coins")->intValue(), 650) << "answered from memory";
            // A failed write is tried again at a change or a flush, never on its own.
            const int failed = engine::host::failedWrites();
            EXPECT_GT(failed, failedBefore);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_EQ(engine::host::failedWrites(), failed);
        }
        EXPECT_EQ(coinsOnDisk(path), 5) << "the last values written are whole on disk";
        EXPECT_TRUE(store.flush());
        FileDefaultsStore reader(path);
        EXPECT_EQ(reader.get("coins")->intValue(), 650);
        EXPECT_EQ(reader.get("level")->intValue(), 3);
        EXPECT_FALSE(reader.get("music")->boolValue());
    }
}

// The store's end tries a failed write once more: the values set while the disk refused them reach
// it when room came back after the last change, with no set or flush since to start a write. Still
// refused, that last try is one more failed write, and the log says the values are lost.
TEST_F(HostDefaultsStoreTest, TheEndTriesAFailedWriteOnceMore) {
    for (const bool roomBack : {true, false}) {
        SCOPED_TRACE(roomBack ? "room back before the end" : "still full at the end");
        const std::string path = temp_.path() + (roomBack ? "back" : "full") + ".plist";
        g_hostMessages.clear();
        int failedBefore = 0;
        {
            std::optional<FullDisk> full;
            FileDefaultsStore store(path);
            ASSERT_TRUE(store.setInteger("coins", 5));
            ASSERT_TRUE(store.flush());
            ASSERT_TRUE(full.emplace().made());
            store.setInteger("coins", 650);
            store.setIntegers({{"level", 2}, {"ml", 2}});
            ASSERT_FALSE(store.flush());
            if (roomBack) full.reset();
            failedBefore = engine::host::failedWrites();
        }
        const auto said = [](const char* text) {
            return std::any_of(g_hostMessages.begin(), g_hostMessages.end(),
                               [text](const std::string& m) { return m.find(text) != std::string::npos; });
        };
        if (roomBack) {
            EXPECT_EQ(coinsOnDisk(path), 650);
            FileDefaultsStore reader(path);
            EXPECT_EQ(reader.get("level").value_or(DefaultsValue{}).number, 2);
            EXPECT_EQ(reader.get("ml").value_or(DefaultsValue{}).number, 2);
            EXPECT_EQ(engine::host::failedWrites(), failedBefore);
            EXPECT_TRUE(said("could not be written before are written at the end"));
        } else {
            EXPECT_EQ(coinsOnDisk(path), 5) << "the last values written stay whole";
            EXPECT_EQ(engine::host::failedWrites(), failedBefore + 1) << "the end's try counts as a failed write";
            EXPECT_TRUE(said("cannot be written at the end either"));
        }
    }
}

// What is to follow the values onto the disk (an older copy of them removed) runs on the writer
// thread, never its caller's: each once a write holding every change made before it is on disk, in
// the order given, before the writes after it; given when everything is on disk already, still on
// the writer. waitForWrites waits for one under way.
TEST_F(HostDefaultsStoreTest, WhatFollowsTheWritesRunsOnTheWriterOnceTheyAreOnDisk) {
    struct Ran {
        std::string name;
        std::thread::id thread;
        int coinsOnDisk;
    };
    std::mutex mutex;
    std::vector<Ran> ran;
    const auto note = [&](const std::string& name) {
        return [&, name] {
            std::lock_guard<std::mutex> lock(mutex);
            ran.push_back({name, std::this_thread::get_id(), coinsOnDisk(path_)});
        };
    };
    const auto ranNow = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return ran;
    };
    FileDefaultsStore store(path_);
    {
        HeldFirstWrite held(path_);
        ASSERT_TRUE(store.setInteger("coins", 1));
        ASSERT_TRUE(held.heldNow());
        store.whenStored(note("after 1"));
        ASSERT_TRUE(store.setInteger("coins", 2));
        store.whenStored(note("after 2"));
        EXPECT_TRUE(ranNow().empty()) << "it ran before its write was on disk";
        held.letGo();
        store.waitForWrites();
        EXPECT_FALSE(held.timedOut());
    }
    store.whenStored(note("on disk already"));
    store.waitForWrites();
    const std::vector<Ran> all = ranNow();
    ASSERT_EQ(all.size(), 3u);
    const std::pair<const char*, int> expected[] = {{"after 1", 1}, {"after 2", 2}, {"on disk already", 2}};
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].name);
        EXPECT_EQ(all[i].name, expected[i].first);
        EXPECT_EQ(all[i].coinsOnDisk, expected[i].second) << "the coins on disk when it ran";
        EXPECT_NE(all[i].thread, std::this_thread::get_id()) << "it ran on its caller's thread";
    }

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> started;
    store.whenStored([&started, released] {
        started.set_value();
        released.wait();
    });
    started.get_future().wait();
    auto waited = std::async(std::launch::async, [&store] { store.waitForWrites(); });
    EXPECT_EQ(waited.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
        << "waitForWrites returned while what follows the writes was under way";
    release.set_value();
    waited.get();
}

// What follows a write waits while the writes fail (a full disk, a read-only folder; here a file
// stands where the folder should be): it runs once one succeeds, the end's last try included, and
// never when the store ends with its writes still failing.
TEST_F(HostDefaultsStoreTest, WhatFollowsAFailingWriteWaitsForOneThatSucceeds) {
    enum class Room { Never, BeforeTheEnd, BeforeAFlush };
    for (const Room room : {Room::Never, Room::BeforeTheEnd, Room::BeforeAFlush}) {
        SCOPED_TRACE(room == Room::Never          ? "no room"
                     : room == Room::BeforeTheEnd ? "room back before the end"
                                                  : "room back before a flush");
        const std::string blocker = temp_.path() + "blocked";
        const std::string path = blocker + "/UserDefaults.plist";
        ASSERT_TRUE(engine::test::writeTextFile(blocker, "a file where the folder should be"));
        std::atomic<int> ran{0};
        {
            FileDefaultsStore store(path);
            ASSERT_TRUE(store.setInteger("coins", 7));
            store.whenStored([&ran] { ++ran; });
            EXPECT_FALSE(store.flush());
            store.waitForWrites();
            EXPECT_EQ(ran, 0) << "it ran though the write failed";
            if (room != Room::Never) ASSERT_EQ(std::remove(blocker.c_str()), 0);
            if (room == Room::BeforeAFlush) {
                EXPECT_TRUE(store.flush());
                store.waitForWrites();
                EXPECT_EQ(ran, 1);
            }
        }
        EXPECT_EQ(ran, room == Room::Never ? 0 : 1);
        EXPECT_EQ(coinsOnDisk(path), room == Room::Never ? -1 : 7);
        std::remove(path.c_str());
        std::remove(blocker.c_str());
        ::rmdir(blocker.c_str());
    }
}
