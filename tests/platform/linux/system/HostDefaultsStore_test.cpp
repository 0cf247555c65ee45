// The user-defaults store on a real property-list file: write-through, reading back in a new
// store, and what happens to files it cannot read or write.
#include "HostDefaultsStore.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "HostLog.h"
#include "TestFiles.h"

using engine::host::DefaultsValue;
using engine::host::FileDefaultsStore;

namespace {

// A global is used because the log sink is a plain function pointer and cannot capture a fixture.
// SetUp empties it before each test.
std::vector<std::string> g_hostMessages;
void captureHostLog(const char* message) {
    g_hostMessages.emplace_back(message);
}

class HostDefaultsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_hostMessages.clear();
        // The sink is set for every test and cleared in TearDown, so host messages from other
        // tests never land in this vector.
        engine::host::setLogSink(captureHostLog);
    }
    void TearDown() override { engine::host::setLogSink(nullptr); }

    // temp_ is declared before path_, and members start in declaration order. So the folder exists
    // before path_ is built from it.
    engine::test::TemporaryDirectory temp_;
    std::string path_ = temp_.path() + "UserDefaults.plist";
};

}  // namespace

TEST_F(HostDefaultsStoreTest, EverySetIsOnDiskAtOnceAndReadsBackInANewStore) {
    FileDefaultsStore writer(path_);
    // A path with no file yet gives an empty store rather than an error.
    EXPECT_FALSE(writer.get("coins").has_value());
    ASSERT_TRUE(writer.setInteger("coins", 120));
    ASSERT_TRUE(writer.setBool("music", true));
    ASSERT_TRUE(writer.setBool("sound", false));
    // This number needs more than 32 bits. It is read back through number, so the whole value is
    // seen to survive the file.
    ASSERT_TRUE(writer.setInteger("lst", -1700000000123LL));
    // The key holds XML's special characters and a non-ASCII UTF-8 character. It only reads back
    // equal if the plist escapes and unescapes it.
    ASSERT_TRUE(writer.setInteger("a <key> & \"quotes\" \xc3\xa9", 7));
    // Setting a key again replaces the value, so the reader must see 95, not 120.
    ASSERT_TRUE(writer.setInteger("coins", 95));

    // No flush: a store made now, as a new process would, sees every value.
    FileDefaultsStore reader(path_);
    ASSERT_TRUE(reader.get("coins").has_value());
    EXPECT_EQ(reader.get("coins")->kind, DefaultsValue::Kind::Integer);
    EXPECT_EQ(reader.get("coins")->intValue(), 95);
    EXPECT_EQ(reader.get("music")->kind, DefaultsValue::Kind::Bool);
    EXPECT_TRUE(reader.get("music")->boolValue());
    EXPECT_FALSE(reader.get("sound")->boolValue());
    EXPECT_EQ(reader.get("lst")->number, -1700000000123LL);
    EXPECT_EQ(reader.get("a <key> & \"quotes\" \xc3\xa9")->intValue(), 7);
    // No message means every write reached the disk without a complaint.
    EXPECT_TRUE(g_hostMessages.empty());

    // Removing a key writes through as well: a new store no longer finds it.
    ASSERT_TRUE(writer.remove("music"));
    EXPECT_FALSE(FileDefaultsStore(path_).get("music").has_value());
}

TEST_F(HostDefaultsStoreTest, SeveralIntegersAreStoredTogether) {
    FileDefaultsStore writer(path_);
    ASSERT_TRUE(writer.setBool("flag", true));
    // "flag" changes kind from Bool to Integer in the same group. "order" is new and holds 0,
    // which must still be written as a key.
    ASSERT_TRUE(writer.setIntegers({{"coins", 300}, {"order", 0}, {"flag", 4}}));
    FileDefaultsStore reader(path_);
    EXPECT_EQ(reader.get("coins")->intValue(), 300);
    ASSERT_TRUE(reader.get("order").has_value()) << "a new key holding 0 is stored too";
    EXPECT_EQ(reader.get("order")->intValue(), 0);
    EXPECT_EQ(reader.get("flag")->kind, DefaultsValue::Kind::Integer);
    EXPECT_EQ(reader.get("flag")->intValue(), 4);
    // Values already stored as given write nothing: the file is not replaced.
    struct stat before {};
    // Replacing the file means renaming a new file over the path, which gives the path a new
    // inode. So the same st_ino after the call shows nothing was rewritten.
    ASSERT_EQ(stat(path_.c_str(), &before), 0);
    ASSERT_TRUE(writer.setIntegers({{"coins", 300}, {"order", 0}}));
    struct stat unchanged {};
    ASSERT_EQ(stat(path_.c_str(), &unchanged), 0);
    EXPECT_EQ(unchanged.st_ino, before.st_ino);
}

TEST_F(HostDefaultsStoreTest, BooleansAndIntegersReadAsEachOther) {
    engine::host::MemoryDefaultsStore memory;
    FileDefaultsStore file(path_);
    // The casts give the braced list a single element type. The same checks then run once on the
    // memory store and once on the file store.
    for (engine::host::DefaultsStore* store :
         {static_cast<engine::host::DefaultsStore*>(&memory), static_cast<engine::host::DefaultsStore*>(&file)}) {
        store->setBool("flag", true);
        store->setInteger("count", 3);
        store->setInteger("zero", 0);
        // Conversions go both ways: true reads as the integer 1, 3 reads as true and 0 as false.
        EXPECT_EQ(store->get("flag")->intValue(), 1);
        EXPECT_TRUE(store->get("count")->boolValue());
        EXPECT_FALSE(store->get("zero")->boolValue());
    }
}

TEST_F(HostDefaultsStoreTest, TheFileIsAPropertyListAndNoTemporaryFileStays) {
    FileDefaultsStore store(path_);
    store.setInteger("level", 4);
    store.setBool("rated", true);
    const auto text = engine::test::readTextFile(path_);
    ASSERT_TRUE(text.has_value());
    // Each search result is printed on failure along with the whole file text.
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

TEST_F(HostDefaultsStoreTest, AnUnreadableFileIsReportedAndKeptAsideAtTheFirstWrite) {
    // The text is cut off in the middle of a closing tag, so it cannot be parsed.
    ASSERT_TRUE(engine::test::writeTextFile(path_, "<plist><dict><key>coins</key><integer>5</integ"));
    FileDefaultsStore store(path_);
    // The damaged file is not fatal. The store starts empty, and the first message names the
    // file's path.
    EXPECT_FALSE(store.get("coins").has_value());
    ASSERT_FALSE(g_hostMessages.empty());
    EXPECT_NE(g_hostMessages.front().find(path_), std::string::npos) << g_hostMessages.front();

    ASSERT_TRUE(store.setInteger("coins", 9));
    // Before the first write replaces it, the damaged text is moved aside unchanged to the path
    // plus ".corrupt".
    EXPECT_EQ(engine::test::readTextFile(path_ + ".corrupt"), "<plist><dict><key>coins</key><integer>5</integ");
    EXPECT_EQ(FileDefaultsStore(path_).get("coins")->intValue(), 9);
}

TEST_F(HostDefaultsStoreTest, AFailedWriteIsReportedAndRetriedByFlush) {
    const std::string blocker = temp_.path() + "blocked";
    // A regular file where the store's folder should be makes creating that folder fail.
    ASSERT_TRUE(engine::test::writeTextFile(blocker, "a file where the folder should be"));
    FileDefaultsStore store(blocker + "/UserDefaults.plist");
    EXPECT_FALSE(store.setInteger("coins", 1));
    EXPECT_FALSE(g_hostMessages.empty());
    EXPECT_EQ(store.get("coins")->intValue(), 1);  // still answered from memory
    // The value is still pending, and a flush fails again while the folder is blocked.
    EXPECT_FALSE(store.flush());

    // Once the folder can be made, the pending values reach the disk.
    ASSERT_EQ(std::remove(blocker.c_str()), 0);
    // Once the blocker is gone, flush writes the value that failed earlier. A fresh store then
    // reads it from the disk.
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(FileDefaultsStore(blocker + "/UserDefaults.plist").get("coins")->intValue(), 1);
}

TEST_F(HostDefaultsStoreTest, TheSharedStoreLivesInTheUserDataFolder) {
    engine::test::IsolatedUserFolders folders;
    // The shared store is purged so the next use builds it anew under the isolated folders, not a
    // folder used by an earlier test.
    engine::host::purgeDefaultsStore();
    EXPECT_EQ(engine::host::defaultsFilePath(), folders.dataHome() + "match-three/UserDefaults.plist");
    engine::host::defaultsStore().setInteger("coins", 33);
    EXPECT_TRUE(engine::test::fileExists(folders.dataHome() + "match-three/UserDefaults.plist"));

    engine::host::MemoryDefaultsStore memory;
    // An installed store replaces the shared one entirely. Resetting to null and purging makes the
    // next use read the file again, which still holds 33.
    engine::host::setDefaultsStore(&memory);
    EXPECT_FALSE(engine::host::defaultsStore().get("coins").has_value());
    engine::host::setDefaultsStore(nullptr);
    engine::host::purgeDefaultsStore();
    EXPECT_EQ(engine::host::defaultsStore().get("coins")->intValue(), 33);
    // The store opened on this test's folders is dropped, so it does not reach later tests.
    engine::host::purgeDefaultsStore();
}

// A write killed between creating its temporary file and renaming it leaves "<name>.XXXXXX"
// behind; the next start removes those of its own file and nothing else.
TEST_F(HostDefaultsStoreTest, AStartRemovesTheTemporaryFilesOfKilledWritesAndNothingElse) {
    // A store is written first so there is a real file next to the stale ones.
    FileDefaultsStore(path_).setInteger("coins", 12);
    const std::string folder = temp_.path();
    // Only the store's own name, a dot and exactly six letters or digits count as leftovers. So
    // the five- and seven-character endings, "ab-cd1" with its '-', another base name and a
    // missing dot are all kept.
    const std::vector<std::string> stale = {"UserDefaults.plist.Ab3xZ9", "UserDefaults.plist.000000"};
    const std::vector<std::string> kept = {"UserDefaults.plist.corrupt", "UserDefaults.plist.Ab3xZ",
                                           "UserDefaults.plist.Ab3xZ90", "UserDefaults.plist.ab-cd1",
                                           "Settings.plist.Ab3xZ9",      "UserDefaults.plistXAb3xZ9"};
    for (const std::string& name : stale) ASSERT_TRUE(engine::test::writeTextFile(folder + name, "<plist"));
    for (const std::string& name : kept) ASSERT_TRUE(engine::test::writeTextFile(folder + name, "keep"));
    // Entries of a matching name that are not regular files are not the store's either.
    ASSERT_EQ(::mkdir((folder + "UserDefaults.plist.DIR123").c_str(), 0700), 0);
    ASSERT_TRUE(engine::test::writeTextFile(folder + "target", "keep"));
    // The link's target is a regular file, yet the link stays. The check looks at the entry
    // itself, not what it points to.
    ASSERT_EQ(::symlink((folder + "target").c_str(), (folder + "UserDefaults.plist.LNK123").c_str()), 0);

    // Opening a store is what cleans up, and the value written before is read as usual.
    FileDefaultsStore store(path_);
    EXPECT_EQ(store.get("coins")->intValue(), 12);

    std::vector<std::string> left;
    DIR* dir = opendir(folder.c_str());
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] != '.') left.emplace_back(e->d_name);
    }
    closedir(dir);
    for (const std::string& name : stale) {
        EXPECT_EQ(std::count(left.begin(), left.end(), name), 0) << name;
    }
    for (const std::string& name : kept) {
        EXPECT_EQ(std::count(left.begin(), left.end(), name), 1) << name;
    }
    EXPECT_EQ(std::count(left.begin(), left.end(), "UserDefaults.plist.DIR123"), 1);
    EXPECT_EQ(std::count(left.begin(), left.end(), "UserDefaults.plist.LNK123"), 1);
    EXPECT_EQ(std::count(left.begin(), left.end(), "target"), 1);
    // 6 kept files plus the folder, the link, its target and the plist make 10, which is
    // kept.size() + 4.
    EXPECT_EQ(left.size(), kept.size() + 4);  // the kept files, the folder, the link, its target, the store
}
