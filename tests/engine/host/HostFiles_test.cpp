// The host's folders (XDG, bundle) and the atomic file replacement, on real files.
#include "HostFiles.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "HostLog.h"
#include "TestFiles.h"

using engine::test::ScopedEnvironment;
using engine::test::TemporaryDirectory;
using engine::test::tree;

namespace {

std::vector<std::string> g_hostMessages;
void captureHostLog(const char* message) {
    g_hostMessages.emplace_back(message);
}

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

// Declares a data folder for one test, and ends the declaration when it goes.
class DeclaredDataFolder {
public:
    DeclaredDataFolder(const std::string& folder, int lockedFd, const std::string& problem = std::string()) {
        engine::host::declareDataFolder(folder, lockedFd, problem);
    }
    ~DeclaredDataFolder() { engine::host::declareDataFolder("", -1); }
    DeclaredDataFolder(const DeclaredDataFolder&) = delete;
    DeclaredDataFolder& operator=(const DeclaredDataFolder&) = delete;
};

}  // namespace

TEST(HostFiles, UserFoldersFollowTheXdgVariablesAndFallBackUnderHome) {
    ScopedEnvironment home("HOME", "/home/player");
    {
        ScopedEnvironment data("XDG_DATA_HOME", "/srv/data");
        ScopedEnvironment cache("XDG_CACHE_HOME", "/srv/cache/");
        EXPECT_EQ(engine::host::userDataDirectory(), "/srv/data/match-three/");
        EXPECT_EQ(engine::host::userCacheDirectory(), "/srv/cache/match-three/");
    }
    // Unset, empty or relative values do not count.
    ScopedEnvironment data("XDG_DATA_HOME", "relative/data");
    ScopedEnvironment cache("XDG_CACHE_HOME", "");
    EXPECT_EQ(engine::host::userDataDirectory(), "/home/player/.local/share/match-three/");
    EXPECT_EQ(engine::host::userCacheDirectory(), "/home/player/.cache/match-three/");
}

TEST(HostFiles, BundleComesFromTheOptionThenTheEnvironmentThenBesideTheExecutable) {
    ScopedEnvironment unset("ENGINE_BUNDLE", nullptr);
    engine::host::setBundleDirectory("");
    const std::string besideExecutable = engine::host::executableDirectory() + "bundle/";
    EXPECT_EQ(engine::host::bundleDirectory(), besideExecutable);
    {
        ScopedEnvironment fromEnvironment("ENGINE_BUNDLE", "/opt/game/bundle");
        EXPECT_EQ(engine::host::bundleDirectory(), "/opt/game/bundle/");
        engine::host::setBundleDirectory("/var/bundle");
        EXPECT_EQ(engine::host::bundleDirectory(), "/var/bundle/");
        engine::host::setBundleDirectory("");
        EXPECT_EQ(engine::host::bundleDirectory(), "/opt/game/bundle/");
    }
    EXPECT_EQ(engine::host::bundleDirectory(), besideExecutable);
    EXPECT_EQ(besideExecutable.front(), '/');
}

TEST(HostFiles, AtomicWriteCreatesFoldersReplacesContentsAndLeavesNoTemporaryFile) {
    TemporaryDirectory temp;
    const std::string folder = temp.path() + "a/b/";
    const std::string path = folder + "state.plist";
    ASSERT_TRUE(engine::host::writeFileAtomically(path, "first", 5));
    EXPECT_EQ(engine::test::readTextFile(path), "first");
    ASSERT_TRUE(engine::host::writeFileAtomically(path, "second, longer", 14));
    EXPECT_EQ(engine::test::readTextFile(path), "second, longer");
    ASSERT_TRUE(engine::host::writeFileAtomically(path, "", 0));
    EXPECT_EQ(engine::test::readTextFile(path), "");
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"state.plist"});
}

TEST(HostFiles, FolderWriteProblemMakesTheFolderTriesAWriteAndLeavesNothing) {
    TemporaryDirectory temp;
    ASSERT_TRUE(engine::test::writeTextFile(temp.path() + "plain", "not a folder"));
    struct Case {
        std::string folder;
        std::string problem;  // empty: writable
    };
    const Case cases[] = {
        {temp.path(), ""},
        {temp.path() + "new/nested", ""},  // made, without a final slash
        {temp.path() + "plain/", "Not a directory"},
        {temp.path() + "plain/below/", "Not a directory"},
        {"/proc/version/data/", "Not a directory"},
    };
    g_hostMessages.clear();
    engine::host::setLogSink(captureHostLog);
    for (const Case& c : cases) {
        EXPECT_EQ(engine::host::folderWriteProblem(c.folder), c.problem) << c.folder;
    }
    engine::host::setLogSink(nullptr);
    EXPECT_TRUE(g_hostMessages.empty()) << "the caller says it: " << g_hostMessages.front();
    EXPECT_EQ(folderEntries(temp.path() + "new/nested"), std::vector<std::string>{}) << "the trial file is removed";
    EXPECT_EQ(engine::test::readTextFile(temp.path() + "plain"), "not a folder");
}

TEST(HostFiles, AtomicWriteThatCannotCreateItsFolderFailsAndSaysWhy) {
    TemporaryDirectory temp;
    ASSERT_TRUE(engine::test::writeTextFile(temp.path() + "plain", "not a folder"));
    g_hostMessages.clear();
    engine::host::setLogSink(captureHostLog);
    EXPECT_FALSE(engine::host::writeFileAtomically(temp.path() + "plain/state.plist", "x", 1));
    engine::host::setLogSink(nullptr);
    ASSERT_FALSE(g_hostMessages.empty());
    EXPECT_NE(g_hostMessages.front().find("plain"), std::string::npos) << g_hostMessages.front();
    EXPECT_EQ(engine::test::readTextFile(temp.path() + "plain"), "not a folder");
}

// Each file a write failed for is recorded, in the order of its first failure, with how many of its
// writes failed and whether its latest write succeeded: a write after the failures holds the whole
// file again, one that failed last leaves it unsaved. Files that never failed are not listed, and
// clearing the records starts afresh. A write fails here while a plain file stands where its folder
// must be made.
TEST(HostFiles, EachFileAWriteFailedForIsRecordedWithWhetherItsLatestWriteSucceeded) {
    TemporaryDirectory temp;
    const auto block = [&temp](const std::string& folder) {
        std::filesystem::remove_all(temp.path() + folder);
        return engine::test::writeTextFile(temp.path() + folder, "in the way");
    };
    const auto unblock = [&temp](const std::string& folder) { std::filesystem::remove(temp.path() + folder); };
    const auto write = [&temp](const std::string& path) {
        return engine::host::writeFileAtomically(temp.path() + path, "state", 5);
    };
    g_hostMessages.clear();
    engine::host::setLogSink(captureHostLog);
    engine::host::clearFileWriteRecords();
    EXPECT_TRUE(write("kept/state"));
    ASSERT_TRUE(block("mended"));
    ASSERT_TRUE(block("lost"));
    EXPECT_FALSE(write("mended/state"));
    EXPECT_FALSE(write("lost/state"));
    unblock("lost");
    EXPECT_TRUE(write("lost/state"));
    ASSERT_TRUE(block("lost"));
    EXPECT_FALSE(write("lost/state"));
    EXPECT_FALSE(write("mended/state"));
    unblock("mended");
    EXPECT_TRUE(write("mended/state"));
    EXPECT_TRUE(write("kept/state"));
    engine::host::setLogSink(nullptr);

    const std::vector<engine::host::FileWrites> records = engine::host::filesWithFailedWrites();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].path, temp.path() + "mended/state");
    EXPECT_EQ(records[0].failed, 2);
    EXPECT_TRUE(records[0].latestWritten);
    EXPECT_EQ(records[1].path, temp.path() + "lost/state");
    EXPECT_EQ(records[1].failed, 2);
    EXPECT_FALSE(records[1].latestWritten);

    engine::host::clearFileWriteRecords();
    EXPECT_TRUE(engine::host::filesWithFailedWrites().empty());
}

// Every numbered place taken, the last ones by something a copy cannot replace (folders): the
// newest damage goes to the highest place that can take it; when none can, the log says plainly
// that the damaged file is not kept.
TEST(HostFiles, ADamagedFileIsKeptBelowPlacesThatCannotBeReplacedOrSaidLost) {
    TemporaryDirectory temp;
    const std::string path = temp.path() + "UserDefaults.plist";
    const std::string place = path + ".damaged-";
    for (int number = 1; number <= engine::host::kMaxDamagedCopies; ++number) {
        const std::string name = place + std::to_string(number);
        ASSERT_TRUE(number <= 2 ? engine::test::writeTextFile(name, "copy " + std::to_string(number))
                                : engine::test::writeTextFile(name + "/inside", "a folder that is not empty"));
    }
    ASSERT_TRUE(engine::test::writeTextFile(path, "<plist>damaged"));
    g_hostMessages.clear();
    engine::host::setLogSink(captureHostLog);
    EXPECT_EQ(engine::host::keepDamagedCopy(path), place + "2");
    EXPECT_EQ(engine::test::readTextFile(place + "2"), "<plist>damaged");
    EXPECT_EQ(engine::test::readTextFile(place + "1"), "copy 1");

    ASSERT_EQ(std::remove((place + "1").c_str()), 0);
    ASSERT_EQ(std::remove((place + "2").c_str()), 0);
    for (const int number : {1, 2}) {
        ASSERT_TRUE(engine::test::writeTextFile(place + std::to_string(number) + "/inside", "a folder"));
    }
    ASSERT_TRUE(engine::test::writeTextFile(path, "<plist>damaged again"));
    g_hostMessages.clear();
    EXPECT_EQ(engine::host::keepDamagedCopy(path), "");
    engine::host::setLogSink(nullptr);
    ASSERT_EQ(g_hostMessages.size(), 1u);
    EXPECT_NE(g_hostMessages[0].find("cannot keep the damaged '" + path + "'"), std::string::npos) << g_hostMessages[0];
    EXPECT_NE(g_hostMessages[0].find("lost"), std::string::npos) << g_hostMessages[0];
    EXPECT_EQ(engine::test::readTextFile(path), "<plist>damaged again") << "left for its owner";
    const std::vector<std::string> entries = folderEntries(temp.path());
    EXPECT_EQ(entries.size(), 1u + engine::host::kMaxDamagedCopies) << "no stray file";
}

// The folder a run locked keeps every write, read and removal of its files when its name comes to
// lead elsewhere: renamed with an empty folder or a copy put at its name, or the link it was named
// through pointed at another folder. What is at the name afterwards is never touched.
TEST(HostFiles, ALockedDataFolderKeepsItsFilesWhateverComesToBeAtItsName) {
    enum class Change { EmptyFolderAtItsName, CopyAtItsName, LinkPointedElsewhere };
    const Change changes[] = {Change::EmptyFolderAtItsName, Change::CopyAtItsName, Change::LinkPointedElsewhere};
    for (const Change change : changes) {
        SCOPED_TRACE(change == Change::EmptyFolderAtItsName ? "an empty folder at its name"
                     : change == Change::CopyAtItsName      ? "a copy at its name"
                                                            : "its link pointed at another folder");
        TemporaryDirectory temp;
        const std::string name = temp.path() + "data/";
        const std::string held = change == Change::LinkPointedElsewhere ? temp.path() + "first/" : name;
        ASSERT_EQ(::mkdir(held.c_str(), 0755), 0);
        if (change == Change::LinkPointedElsewhere)
            ASSERT_EQ(::symlink(held.c_str(), (temp.path() + "data").c_str()), 0);
        const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        DeclaredDataFolder declared(name, fd);
        ::close(fd);  // the declaration keeps a descriptor of its own
        ASSERT_TRUE(engine::host::writeFileAtomically(name + "UserDefaults.plist", "before", 6));

        std::string heldNow = held;
        if (change == Change::LinkPointedElsewhere) {
            ASSERT_TRUE(engine::test::writeTextFile(temp.path() + "second/UserDefaults.plist", "the second's"));
            ASSERT_EQ(::symlink((temp.path() + "second").c_str(), (temp.path() + "data.new").c_str()), 0);
            ASSERT_EQ(::rename((temp.path() + "data.new").c_str(), (temp.path() + "data").c_str()), 0);
        } else {
            heldNow = temp.path() + "moved/";
            ASSERT_EQ(::rename(held.c_str(), heldNow.c_str()), 0);
            ASSERT_EQ(::mkdir(name.c_str(), 0755), 0);
            if (change == Change::CopyAtItsName) {
                ASSERT_TRUE(engine::test::writeTextFile(name + "UserDefaults.plist", "before"));
            }
        }
        // A temporary an interrupted write left, in each folder: only the held one's is removed.
        ASSERT_TRUE(engine::test::writeTextFile(heldNow + ".UserDefaults.plist.match-three-temporary-AbC123", "stale"));
        ASSERT_TRUE(
            engine::test::writeTextFile(name + ".UserDefaults.plist.match-three-temporary-AbC123", "not this run's"));
        const auto atTheName = tree(name);

        EXPECT_TRUE(engine::host::writeFileAtomically(name + "UserDefaults.plist", "after", 5));
        EXPECT_TRUE(engine::host::writeFileAtomically(name + "sub/notes.json", "nested", 6));
        std::string read;
        EXPECT_EQ(engine::host::readDataFile(name + "UserDefaults.plist", read), engine::host::DataFileRead::Read);
        EXPECT_EQ(read, "after");
        EXPECT_EQ(engine::host::keepDamagedCopy(name + "UserDefaults.plist"), name + "UserDefaults.plist.damaged-1");
        engine::host::removeStaleTemporaries(name + "UserDefaults.plist");
        EXPECT_EQ(engine::host::folderWriteProblem(name), "");
        EXPECT_TRUE(engine::host::makeDirectories(name + "made/deeper"));
        // A path that would climb out of the folder is refused, not followed.
        EXPECT_FALSE(engine::host::writeFileAtomically(name + "../escaped", "x", 1));

        const std::map<std::string, std::string> expected = {
            {"UserDefaults.plist", "after"},
            {"UserDefaults.plist.damaged-1", "after"},
            {"sub", "(folder)"},
            {"sub/notes.json", "nested"},
            {"made", "(folder)"},
            {"made/deeper", "(folder)"},
        };
        EXPECT_EQ(tree(heldNow), expected);
        EXPECT_EQ(tree(name), atTheName) << "what came to be at the folder's name is another folder";
        EXPECT_FALSE(engine::test::fileExists(temp.path() + "escaped"));
    }
}

// A data folder that could not be locked at start takes no write for as long as it is declared:
// none of its missing folders is made, and a folder that appears at its name later (a drive
// mounted during the run) is neither read nor written. Paths elsewhere are written as ever.
TEST(HostFiles, AnUnlockedDataFolderIsNeitherMadeNorWrittenEvenOnceItAppears) {
    TemporaryDirectory temp;
    const std::string name = temp.path() + "data/";
    const std::string drive = temp.path() + "drive/game/";
    ASSERT_EQ(::symlink(drive.c_str(), (temp.path() + "data").c_str()), 0);
    g_hostMessages.clear();
    engine::host::setLogSink(captureHostLog);
    {
        DeclaredDataFolder declared(name, -1, "No such file or directory");
        const int failedBefore = engine::host::failedWrites();
        EXPECT_EQ(engine::host::folderWriteProblem(name), "No such file or directory");
        EXPECT_FALSE(engine::host::makeDirectories(name));
        EXPECT_FALSE(engine::host::writeFileAtomically(name + "UserDefaults.plist", "the run's", 9));
        EXPECT_EQ(engine::host::failedWrites(), failedBefore + 1);
        EXPECT_FALSE(engine::test::fileExists(temp.path() + "drive"));

        // The player's save appears at the name.
        ASSERT_TRUE(engine::test::writeTextFile(drive + "UserDefaults.plist", "the player's save"));
        ASSERT_TRUE(
            engine::test::writeTextFile(drive + ".UserDefaults.plist.match-three-temporary-AbC123", "a temporary"));
        const auto planted = tree(temp.path() + "drive");
        EXPECT_EQ(engine::host::folderWriteProblem(name), "No such file or directory");
        EXPECT_FALSE(engine::host::writeFileAtomically(name + "UserDefaults.plist", "the run's", 9));
        EXPECT_FALSE(engine::host::writeFileAtomically(name + "sub/notes.json", "x", 1));
        EXPECT_FALSE(engine::host::makeDirectories(name + "sub/"));
        std::string read;
        EXPECT_EQ(engine::host::readDataFile(name + "UserDefaults.plist", read), engine::host::DataFileRead::Missing);
        engine::host::removeStaleTemporaries(name + "UserDefaults.plist");
        EXPECT_EQ(engine::host::keepDamagedCopy(name + "UserDefaults.plist"), "");
        EXPECT_EQ(tree(temp.path() + "drive"), planted);

        EXPECT_TRUE(engine::host::writeFileAtomically(temp.path() + "elsewhere/file", "x", 1));
    }
    engine::host::setLogSink(nullptr);
    const std::string refusal = "cannot write '" + name +
                                "UserDefaults.plist': the data folder could not be locked at start (No such file or "
                                "directory), so this run writes nothing in it";
    EXPECT_EQ(std::count(g_hostMessages.begin(), g_hostMessages.end(), refusal), 2) << "each refused write says why";
    // Once the declaration ends, paths are written by name again.
    EXPECT_TRUE(engine::host::writeFileAtomically(name + "UserDefaults.plist", "by name", 7));
    EXPECT_EQ(engine::test::readTextFile(drive + "UserDefaults.plist"), "by name");
}

namespace {

// The program's mark on the temporaries of `file`, as HostFiles.h gives the form.
std::string temporaryOf(const std::string& file, const std::string& letters) {
    return "." + file + ".match-three-temporary-" + letters;
}

const char* const kDataFiles[] = {"UserDefaults.plist", "store-transactions.json", "notifications.json"};

// The start's clean-up of a data folder: what each data file's owner and the write test do.
void cleanUpAsAStartDoes(const std::string& folder) {
    for (const char* file : kDataFiles) engine::host::removeStaleTemporaries(folder + file);
    EXPECT_EQ(engine::host::folderWriteProblem(folder), "");
}

// Opens `folder` and declares it the data folder for the object's life, as a run that locked it.
class HeldDataFolder {
public:
    explicit HeldDataFolder(const std::string& folder) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_GE(fd, 0) << folder;
        declared_.emplace(folder, fd);
        if (fd >= 0) ::close(fd);  // the declaration keeps a descriptor of its own
    }

private:
    std::optional<DeclaredDataFolder> declared_;
};

}  // namespace

// What killed writes and a killed probe leave carries the program's mark, and one start removes all
// of it, for every data file and the probe: each listing of the held folder sees the whole folder
// (through copies of one descriptor, which share a read position, the first listing would leave
// nothing for the later ones to see). A name without the mark is the player's, whatever it looks
// like, an older version's temporary form included; an entry of the marked form that is not a
// regular file stays too.
TEST(HostFiles, AStartRemovesEveryTemporaryOfItsOwnAndNothingOfThePlayers) {
    const std::vector<std::string> players = {
        "UserDefaults.plist.backup",
        "store-transactions.json.backup",
        "notifications.json.backup",
        "UserDefaults.plist.Ab12Cd",
        "game.log.old",
        temporaryOf("UserDefaults.plist", "Ab12C"),
        temporaryOf("UserDefaults.plist", "Ab12Cd7"),
        temporaryOf("UserDefaults.plist", "Ab_2Cd"),
        // A letter that is not a letter or digit at either end of the six.
        temporaryOf("UserDefaults.plist", "_b12Cd"),
        temporaryOf("UserDefaults.plist", "Ab12C_"),
        temporaryOf("write-test", "Pr0be-"),
        temporaryOf("UserDefaults.plist", "Ab12Cd") + ".backup",
        temporaryOf("UserDefaults.plist", "Ab12Cd").substr(1),
        temporaryOf("UserDefaults.plistX", "Ab12Cd"),
        temporaryOf("write-test", "Ab12Cd").substr(1),
    };
    const std::vector<std::string> ours = {
        temporaryOf("UserDefaults.plist", "Ab12Cd"),
        temporaryOf("store-transactions.json", "x9Y8z7"),
        temporaryOf("notifications.json", "000000"),
        temporaryOf("write-test", "Pr0be9"),
    };
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "the held data folder" : "a folder reached by its path");
        TemporaryDirectory temp;
        const std::string folder = temp.path() + "data/";
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        for (const std::string& name : players) ASSERT_TRUE(engine::test::writeTextFile(folder + name, name + "\n"));
        for (const std::string& name : ours) ASSERT_TRUE(engine::test::writeTextFile(folder + name, "cut short"));
        ASSERT_EQ(::mkdir((folder + temporaryOf("UserDefaults.plist", "Folder")).c_str(), 0755), 0);
        ASSERT_EQ(::symlink("game.log.old", (folder + temporaryOf("store-transactions.json", "Link01")).c_str()), 0);
        ASSERT_EQ(::mkfifo((folder + temporaryOf("notifications.json", "Fifo01")).c_str(), 0644), 0);
        ASSERT_EQ(::mkfifo((folder + temporaryOf("write-test", "Fifo02")).c_str(), 0644), 0);
        std::map<std::string, std::string> expected = tree(folder);
        for (const std::string& name : ours) expected.erase(name);

        std::optional<HeldDataFolder> declared;
        if (held) declared.emplace(folder);
        g_hostMessages.clear();
        engine::host::setLogSink(captureHostLog);
        cleanUpAsAStartDoes(folder);
        engine::host::setLogSink(nullptr);
        EXPECT_EQ(tree(folder), expected);
        // The data files' own are said; the probe is the write test's own business.
        std::vector<std::string> said;
        for (size_t i = 0; i < 3; ++i) {
            said.push_back("removed '" + folder + ours[i] + "', left by an interrupted write");
        }
        std::sort(said.begin(), said.end());
        std::sort(g_hostMessages.begin(), g_hostMessages.end());
        EXPECT_EQ(g_hostMessages, said);
    }
}

// A temporary of the program's form that belongs to another user is not this run's: it stays.
TEST(HostFiles, AnotherUsersTemporaryStays) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    TemporaryDirectory temp;
    const std::string folder = temp.path() + "data/";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string names[] = {temporaryOf("UserDefaults.plist", "Other1"), temporaryOf("write-test", "Other2")};
    for (const std::string& name : names) {
        ASSERT_TRUE(engine::test::writeTextFile(folder + name, "another user's"));
        if (::chown((folder + name).c_str(), 65534, 65534) != 0) {
            GTEST_SKIP() << "cannot give a file to another user here: " << std::strerror(errno);
        }
    }
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "the held data folder" : "a folder reached by its path");
        std::optional<HeldDataFolder> declared;
        if (held) declared.emplace(folder);
        cleanUpAsAStartDoes(folder);
        for (const std::string& name : names) EXPECT_EQ(engine::test::readTextFile(folder + name), "another user's");
    }
}

// A file the program replaces outside the data files (the services journal's earlier part) has
// temporaries of the same form, and a start finds what a kill left of it.
TEST(HostFiles, AStartFindsTheTemporaryOfAnyFileItReplaces) {
    TemporaryDirectory temp;
    const std::string path = temp.path() + "services-journal.jsonl.1";
    ASSERT_TRUE(engine::test::writeTextFile(temp.path() + temporaryOf("services-journal.jsonl.1", "Ab12Cd"), "{}"));
    ASSERT_TRUE(engine::test::writeTextFile(path + ".backup", "the player's"));
    engine::host::removeStaleTemporaries(path);
    EXPECT_EQ(folderEntries(temp.path()), std::vector<std::string>{"services-journal.jsonl.1.backup"});
}

// A link at a subfolder's name in the held folder is not followed out of it: a write, a read, a
// folder made, a damaged copy kept and a clean-up through it are refused, and nothing where it
// leads is written or removed.
TEST(HostFiles, ALinkAtASubfoldersNameInTheHeldFolderIsNotFollowedOutOfIt) {
    TemporaryDirectory temp;
    const std::string name = temp.path() + "data/";
    const std::string outside = temp.path() + "outside/";
    ASSERT_TRUE(engine::test::writeTextFile(outside + "notes.json", "outside's"));
    ASSERT_TRUE(engine::test::writeTextFile(outside + temporaryOf("notes.json", "Ab12Cd"), "outside's"));
    ASSERT_TRUE(engine::test::writeTextFile(name + "real/placeholder", ""));
    ASSERT_EQ(::symlink(outside.c_str(), (name + "sub").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), (name + "real/deeper").c_str()), 0);
    const auto before = tree(outside);
    HeldDataFolder held(name);
    g_hostMessages.clear();
    engine::host::setLogSink(captureHostLog);
    for (const std::string sub : {"sub/", "real/deeper/"}) {
        SCOPED_TRACE(sub);
        EXPECT_FALSE(engine::host::writeFileAtomically(name + sub + "notes.json", "the run's", 9));
        EXPECT_FALSE(engine::host::writeFileAtomically(name + sub + "made/notes.json", "the run's", 9));
        EXPECT_FALSE(engine::host::makeDirectories(name + sub + "made"));
        std::string read;
        EXPECT_NE(engine::host::readDataFile(name + sub + "notes.json", read), engine::host::DataFileRead::Read);
        EXPECT_EQ(engine::host::keepDamagedCopy(name + sub + "notes.json"), "");
        engine::host::removeStaleTemporaries(name + sub + "notes.json");
        EXPECT_NE(engine::host::folderWriteProblem(name + sub), "");
    }
    engine::host::setLogSink(nullptr);
    EXPECT_EQ(tree(outside), before);
    ASSERT_FALSE(g_hostMessages.empty());
    EXPECT_NE(g_hostMessages.front().find("a file or link named 'sub' is in the way of the folder"), std::string::npos)
        << g_hostMessages.front();
}

// The held folder deleted while the run goes on: a write says that the folder is gone and what the
// player can do, not that the disk is full, and nothing is made at its name.
TEST(HostFiles, AWriteInADeletedDataFolderSaysTheFolderIsGone) {
    TemporaryDirectory temp;
    const std::string name = temp.path() + "data/";
    ASSERT_EQ(::mkdir(name.c_str(), 0755), 0);
    HeldDataFolder held(name);
    ASSERT_TRUE(engine::host::writeFileAtomically(name + "UserDefaults.plist", "saved", 5));
    ASSERT_EQ(std::remove((name + "UserDefaults.plist").c_str()), 0);
    ASSERT_EQ(::rmdir(name.c_str()), 0);
    g_hostMessages.clear();
    engine::host::setLogSink(captureHostLog);
    EXPECT_FALSE(engine::host::writeFileAtomically(name + "UserDefaults.plist", "later", 5));
    engine::host::setLogSink(nullptr);
    EXPECT_EQ(g_hostMessages, std::vector<std::string>{"cannot write '" + name +
                                                       "UserDefaults.plist': its folder was deleted while the game "
                                                       "was running, so nothing more can be saved in this run; start "
                                                       "the game again to save in a new folder"});
    EXPECT_FALSE(engine::test::fileExists(name));
}
