// The host's folders (XDG, bundle) and the atomic file replacement, on real files.
#include "HostFiles.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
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
        ASSERT_TRUE(engine::test::writeTextFile(heldNow + "UserDefaults.plist.AbC123", "stale"));
        ASSERT_TRUE(engine::test::writeTextFile(name + "UserDefaults.plist.AbC123", "not this run's"));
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
        ASSERT_TRUE(engine::test::writeTextFile(drive + "UserDefaults.plist.AbC123", "a temporary"));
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
