// The data folder's lock on real files and real processes: one holder at a time, a lock left by a
// killed process never blocks the next one, and nothing but a regular file is opened at its name.
#include "HostFolderLock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

#include "TestFiles.h"

using engine::host::FolderLock;
using engine::test::TemporaryDirectory;

namespace {

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A child process that takes the folder's lock and then waits to be killed. Its process id, once
// it holds the lock (or -1 when it could not take it within ten seconds).
pid_t holdInChild(const std::string& folder) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        FolderLock lock;
        const char answer = lock.lock(folder) == FolderLock::Result::Taken ? 'y' : 'n';
        [[maybe_unused]] const ssize_t n = ::write(ready[1], &answer, 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char answer = 0;
    pollfd wait{ready[0], POLLIN, 0};
    const bool answered = child > 0 && ::poll(&wait, 1, 10000) == 1 && ::read(ready[0], &answer, 1) == 1;
    ::close(ready[0]);
    if (!answered || answer != 'y') {
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        return -1;
    }
    return child;
}

}  // namespace

TEST(HostFolderLock, OneHolderAtATimeAndTheOtherLearnsWhichProcess) {
    TemporaryDirectory temp;
    const std::string folder = temp.path() + "new/data";  // not there yet: made with its parent
    FolderLock first;
    ASSERT_EQ(first.lock(folder), FolderLock::Result::Taken) << first.problem();
    EXPECT_TRUE(first.isHeld());
    EXPECT_EQ(first.path(), folder + "/" + FolderLock::kFileName);
    EXPECT_EQ(contents(first.path()), std::to_string(::getpid()) + "\n");
    // Taking the folder it holds again keeps it.
    EXPECT_EQ(first.lock(folder + "/"), FolderLock::Result::Taken);

    // A second open of the lock file is refused even in this process, and changes nothing in it.
    FolderLock second;
    EXPECT_EQ(second.lock(folder), FolderLock::Result::Held);
    EXPECT_FALSE(second.isHeld());
    EXPECT_EQ(second.holderProcess(), ::getpid());
    EXPECT_EQ(contents(first.path()), std::to_string(::getpid()) + "\n");

    first.release();
    EXPECT_FALSE(first.isHeld());
    EXPECT_EQ(second.lock(folder), FolderLock::Result::Taken) << second.problem();

    // Taking another folder lets the first one go.
    ASSERT_EQ(second.lock(temp.path() + "other"), FolderLock::Result::Taken) << second.problem();
    EXPECT_EQ(first.lock(folder), FolderLock::Result::Taken) << first.problem();
}

TEST(HostFolderLock, AHolderKilledWithSigkillNeverBlocksTheNextStart) {
    TemporaryDirectory temp;
    const std::string folder = temp.path() + "data/";
    const pid_t holder = holdInChild(folder);
    ASSERT_GT(holder, 0) << "the child could not take the lock";

    FolderLock lock;
    EXPECT_EQ(lock.lock(folder), FolderLock::Result::Held);
    EXPECT_EQ(lock.holderProcess(), holder);

    ASSERT_EQ(::kill(holder, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The lock file and the dead holder's number in it stay; the lock went with the process.
    EXPECT_EQ(contents(folder + FolderLock::kFileName), std::to_string(holder) + "\n");
    EXPECT_EQ(lock.lock(folder), FolderLock::Result::Taken) << lock.problem();
    EXPECT_EQ(contents(folder + FolderLock::kFileName), std::to_string(::getpid()) + "\n");
}

TEST(HostFolderLock, AProgramStartedByTheHolderDoesNotKeepTheFolderLocked) {
    // A browser opened for a link can outlive the game; it must not hold the player's folder.
    TemporaryDirectory temp;
    const std::string folder = temp.path() + "data/";
    FolderLock lock;
    ASSERT_EQ(lock.lock(folder), FolderLock::Result::Taken) << lock.problem();
    pid_t child = 0;
    char sleep[] = "sleep";
    char seconds[] = "30";
    char* arguments[] = {sleep, seconds, nullptr};
    ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, arguments, environ), 0);
    lock.release();
    FolderLock next;
    EXPECT_EQ(next.lock(folder), FolderLock::Result::Taken) << next.problem();
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST(HostFolderLock, NothingButARegularFileIsOpenedAtTheLockFilesName) {
    TemporaryDirectory temp;
    const std::string outside = temp.path() + "outside.txt";
    std::ofstream(outside) << "the player's own file";
    const struct {
        const char* name;
        const char* kind;
        void (*plant)(const std::string& lockPath, const std::string& outside);
    } cases[] = {
        {"a link to a file", "a symbolic link",
         [](const std::string& at, const std::string& to) { ASSERT_EQ(::symlink(to.c_str(), at.c_str()), 0); }},
        {"a link to nothing", "a symbolic link",
         [](const std::string& at, const std::string& to) {
             ASSERT_EQ(::symlink((to + ".made").c_str(), at.c_str()), 0);
         }},
        {"a folder", "a folder",
         [](const std::string& at, const std::string&) { ASSERT_EQ(::mkdir(at.c_str(), 0755), 0); }},
        {"a FIFO (not waited on)", "a FIFO",
         [](const std::string& at, const std::string&) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }},
    };
    int number = 0;
    for (const auto& c : cases) {
        const std::string folder = temp.path() + "data" + std::to_string(++number) + "/";
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        c.plant(folder + FolderLock::kFileName, outside);
        FolderLock lock;
        EXPECT_EQ(lock.lock(folder), FolderLock::Result::NotAFile) << c.name;
        EXPECT_EQ(lock.problem(), c.kind) << c.name;
        EXPECT_FALSE(lock.isHeld()) << c.name;
    }
    EXPECT_EQ(contents(outside), "the player's own file");
    struct stat info {};
    EXPECT_NE(::lstat((outside + ".made").c_str(), &info), 0) << "a file was made through the link";
}

TEST(HostFolderLock, AFolderThatCannotBeMadeFailsWithItsReason) {
    TemporaryDirectory temp;
    const std::string file = temp.path() + "a-file";
    std::ofstream(file) << "x";
    FolderLock lock;
    EXPECT_EQ(lock.lock(file + "/data"), FolderLock::Result::Failed);
    EXPECT_EQ(lock.errorNumber(), ENOTDIR);
    EXPECT_EQ(lock.problem(), "Not a directory");
    EXPECT_FALSE(lock.isHeld());
}
