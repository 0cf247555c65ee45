// The host's folders (XDG, bundle) and the atomic file replacement, on real files.
#include "HostFiles.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <string>
#include <vector>

#include "HostLog.h"
#include "TestFiles.h"

using engine::test::ScopedEnvironment;
using engine::test::TemporaryDirectory;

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
