// The data folder's lock on real files and real processes: one holder at a time, a lock left by a
// killed process never blocks the next one, whatever is at the lock file's name neither frees
// the folder nor is written through, and the lock file is the locked folder's own.
#include "HostFolderLock.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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

// A child process that takes the folder's lock and then waits to be killed; given a user, it
// becomes that user first (root only). Its process id, once it holds the lock (or -1 when it could
// not take it within ten seconds).
pid_t holdInChild(const std::string& folder, uid_t user = static_cast<uid_t>(-1)) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        const bool becameUser = user == static_cast<uid_t>(-1) ||
                                (::setgroups(0, nullptr) == 0 && ::setgid(user) == 0 && ::setuid(user) == 0);
        FolderLock lock;
        const char answer = becameUser && lock.lock(folder) == FolderLock::Result::Taken ? 'y' : 'n';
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
    // The program says it runs once its own code runs: only then are the descriptors it must not
    // inherit closed (the spawn returns as soon as the new program is mapped, before the kernel
    // closes them), so the check cannot pass or fail on that race.
    int running[2];
    ASSERT_EQ(::pipe(running), 0);
    posix_spawn_file_actions_t actions;
    ASSERT_EQ(posix_spawn_file_actions_init(&actions), 0);
    ASSERT_EQ(posix_spawn_file_actions_adddup2(&actions, running[1], STDOUT_FILENO), 0);
    pid_t child = 0;
    char shell[] = "sh";
    char option[] = "-c";
    char script[] = "echo running; exec sleep 30";
    char* arguments[] = {shell, option, script, nullptr};
    ASSERT_EQ(::posix_spawnp(&child, "sh", &actions, nullptr, arguments, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(running[1]);
    char first = 0;
    EXPECT_EQ(::read(running[0], &first, 1), 1);
    ::close(running[0]);
    lock.release();
    FolderLock next;
    EXPECT_EQ(next.lock(folder), FolderLock::Result::Taken) << next.problem();
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

namespace {

// What is planted at the lock file's name, and when: before the first holder takes the folder, or
// while it holds it (a player's tool, or a second start of an older version, removing or replacing
// the file).
struct Planted {
    const char* name;
    bool whileHeld;
    bool needsRoot;  // a file of another user can only be made by root
    void (*plant)(const std::string& lockPath, const std::string& folder, const std::string& outside);
};

// Every entry under `folder` and the outside file: its name, kind, and a regular file's bytes (a
// FIFO is never opened). Links are not followed.
std::string snapshot(const std::string& folder, const std::string& outside) {
    std::ostringstream text;
    auto entry = [&text](const std::string& path) {
        struct stat info {};
        text << path << ": ";
        if (::lstat(path.c_str(), &info) != 0) {
            text << "missing\n";
        } else if (S_ISREG(info.st_mode)) {
            text << "file " << std::oct << (info.st_mode & 07777) << std::dec << " uid " << info.st_uid << " ["
                 << contents(path) << "]\n";
        } else if (S_ISLNK(info.st_mode)) {
            text << "link to " << std::filesystem::read_symlink(path).string() << "\n";
        } else {
            text << "kind " << (info.st_mode & S_IFMT) << "\n";
        }
    };
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) names.push_back(item.path());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) entry(name);
    entry(outside);
    return text.str();
}

const char* nameOf(FolderLock::Result result) {
    switch (result) {
        case FolderLock::Result::Taken:
            return "Taken";
        case FolderLock::Result::Held:
            return "Held";
        default:
            return "Failed";
    }
}

// Runs `body` in a child process as a user other than root (nobody, when the tests run as root,
// since root opens any file whatever its mode), and returns what it answered.
std::string asPlayer(std::string (*body)(const std::string& folder), const std::string& folder) {
    int answer[2];
    if (::pipe(answer) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(answer[0]);
        std::string said;
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            said = "cannot become nobody";
        } else {
            said = body(folder);
        }
        [[maybe_unused]] const ssize_t n = ::write(answer[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(answer[1]);
    std::string said;
    char buffer[256];
    for (ssize_t n; (n = ::read(answer[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
    ::close(answer[0]);
    ::waitpid(child, nullptr, 0);
    return said;
}

// The user the child of asPlayer runs as.
uid_t playerUid() {
    return ::geteuid() == 0 ? 65534 : ::geteuid();
}

}  // namespace

TEST(HostFolderLock, WhateverIsAtTheLockFilesNameTheFolderStaysOneProcesssAndNothingIsWrittenThrough) {
    TemporaryDirectory temp;
    const std::string outside = temp.path() + "outside.txt";
    const std::vector<Planted> cases = {
        {"a hard link to the player's values", false, false,
         [](const std::string& at, const std::string& folder, const std::string&) {
             ASSERT_EQ(::link((folder + "UserDefaults.plist").c_str(), at.c_str()), 0);
         }},
        {"a hard link to a file outside the folder", false, false,
         [](const std::string& at, const std::string&, const std::string& outside) {
             ASSERT_EQ(::link(outside.c_str(), at.c_str()), 0);
         }},
        {"a symbolic link to a file outside the folder", false, false,
         [](const std::string& at, const std::string&, const std::string& outside) {
             ASSERT_EQ(::symlink(outside.c_str(), at.c_str()), 0);
         }},
        {"a symbolic link to nothing", false, false,
         [](const std::string& at, const std::string&, const std::string& outside) {
             ASSERT_EQ(::symlink((outside + ".made").c_str(), at.c_str()), 0);
         }},
        {"a FIFO (not waited on)", false, false,
         [](const std::string& at, const std::string&, const std::string&) {
             ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
         }},
        {"a folder", false, false,
         [](const std::string& at, const std::string&, const std::string&) {
             ASSERT_EQ(::mkdir(at.c_str(), 0755), 0);
             std::ofstream(at + "/inside.txt") << "inside\n";
         }},
        {"a file of another user, mode 0600", false, true,
         [](const std::string& at, const std::string&, const std::string&) {
             std::ofstream(at) << "4242\n";
             ASSERT_EQ(::chmod(at.c_str(), 0600), 0);
             ASSERT_EQ(::chown(at.c_str(), 65534, 65534), 0);
         }},
        {"removed while the folder is held", true, false,
         [](const std::string& at, const std::string&, const std::string&) { ASSERT_EQ(::unlink(at.c_str()), 0); }},
        {"replaced by another file while the folder is held", true, false,
         [](const std::string& at, const std::string&, const std::string&) {
             std::ofstream(at + ".new") << "planted\n";
             ASSERT_EQ(::rename((at + ".new").c_str(), at.c_str()), 0);
         }},
        {"replaced by a symbolic link while the folder is held", true, false,
         [](const std::string& at, const std::string&, const std::string& outside) {
             ASSERT_EQ(::unlink(at.c_str()), 0);
             ASSERT_EQ(::symlink(outside.c_str(), at.c_str()), 0);
         }},
    };
    int number = 0;
    for (const Planted& c : cases) {
        if (c.needsRoot && ::geteuid() != 0) continue;
        SCOPED_TRACE(c.name);
        const std::string folder = temp.path() + "data" + std::to_string(++number) + "/";
        const std::string lockPath = folder + FolderLock::kFileName;
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        std::ofstream(folder + "UserDefaults.plist") << "<plist><dict><key>coins</key><integer>77</integer></dict>"
                                                        "</plist>\n";
        // Digits, which a holder's number must not be read from.
        std::ofstream(outside) << "4242\n";
        if (!c.whileHeld) c.plant(lockPath, folder, outside);
        std::string before = snapshot(folder, outside);

        const pid_t holder = holdInChild(folder);
        if (holder <= 0) {
            ADD_FAILURE() << "the first holder could not take the folder";
            continue;
        }
        if (c.whileHeld) {
            c.plant(lockPath, folder, outside);
            before = snapshot(folder, outside);
        }
        FolderLock second;
        EXPECT_EQ(nameOf(second.lock(folder)), std::string("Held"));
        EXPECT_FALSE(second.isHeld());
        if (!c.whileHeld) EXPECT_EQ(second.holderProcess(), 0);
        EXPECT_EQ(snapshot(folder, outside), before);

        ASSERT_EQ(::kill(holder, SIGKILL), 0);
        ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
        EXPECT_EQ(nameOf(second.lock(folder)), std::string("Taken")) << second.problem();
        second.release();
        EXPECT_EQ(contents(outside), "4242\n");
        struct stat info {};
        EXPECT_NE(::lstat((outside + ".made").c_str(), &info), 0) << "a file was made through the link";
    }
}

TEST(HostFolderLock, AsAPlayerTheLockHoldsWhereItsFileCannotBeOpenedAndAnUnreadableFolderIsRefused) {
    TemporaryDirectory temp;
    ASSERT_EQ(::chmod(temp.path().c_str(), 0755), 0);
    // The player's own folder, with a lock file the player cannot open: another user's file of mode
    // 0600 (one of the player's own of mode 0000 when the tests do not run as root).
    const std::string folder = temp.path() + "data/";
    const std::string lockPath = folder + FolderLock::kFileName;
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    std::ofstream(lockPath) << "4242\n";
    ASSERT_EQ(::chmod(lockPath.c_str(), ::geteuid() == 0 ? 0600 : 0), 0);
    ASSERT_EQ(::chown(folder.c_str(), playerUid(), static_cast<gid_t>(-1)), 0);
    EXPECT_EQ(asPlayer(
                  [](const std::string& at) {
                      FolderLock first;
                      FolderLock second;
                      const std::string taken = nameOf(first.lock(at));
                      return taken + " " + nameOf(second.lock(at)) + " " + second.problem();
                  },
                  folder),
              "Taken Held held by another process");
    struct stat info {};
    ASSERT_EQ(::lstat(lockPath.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_EQ(contents(lockPath), "4242\n");

    // A folder the player may write in but not read cannot be locked: said, and nothing made in it.
    const std::string unreadable = temp.path() + "unreadable/";
    ASSERT_EQ(::mkdir(unreadable.c_str(), 0300), 0);
    ASSERT_EQ(::chown(unreadable.c_str(), playerUid(), static_cast<gid_t>(-1)), 0);
    EXPECT_EQ(asPlayer(
                  [](const std::string& at) {
                      FolderLock lock;
                      const std::string result = nameOf(lock.lock(at));
                      return result + " " + std::to_string(lock.errorNumber() == EACCES) + " " + lock.problem() + " " +
                             std::to_string(lock.isHeld());
                  },
                  unreadable),
              "Failed 1 Permission denied 0");
    EXPECT_TRUE(std::filesystem::is_empty(unreadable));
}

TEST(HostFolderLock, ARunThatLocksTheLockFileAloneKeepsTheFolder) {
    // A run of an older version locks the lock file only; a start beside it is refused all the same,
    // and does not keep the folder locked for nothing.
    TemporaryDirectory temp;
    const std::string folder = temp.path() + "data/";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    std::ofstream(folder + FolderLock::kFileName) << ::getpid() << "\n";
    const int older = ::open((folder + FolderLock::kFileName).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(older, 0);
    ASSERT_EQ(::flock(older, LOCK_EX | LOCK_NB), 0);

    FolderLock lock;
    EXPECT_EQ(lock.lock(folder), FolderLock::Result::Held);
    EXPECT_EQ(lock.holderProcess(), ::getpid());
    ::close(older);
    // The refused start left nothing locked behind.
    FolderLock next;
    EXPECT_EQ(next.lock(folder), FolderLock::Result::Taken) << next.problem();
    EXPECT_EQ(contents(folder + FolderLock::kFileName), std::to_string(::getpid()) + "\n");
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

// The lock file may name a process that has ended (a run killed long ago, whose number the file
// kept), or a number that another program has now (reused, or planted: 1 is always alive), while
// another process holds the folder: a refusal names only a live process that runs this same
// program, here this test's (its executable the same file).
TEST(HostFolderLock, TheHolderIsNamedOnlyWhileThatProcessLivesAndRunsThisProgram) {
    TemporaryDirectory temp;
    const std::string folder = temp.path() + "data/";
    const pid_t holder = holdInChild(folder);
    ASSERT_GT(holder, 0) << "the child could not take the lock";
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    // Another program, alive (the spawn returns once it is mapped: its executable is sleep's).
    pid_t other = 0;
    char program[] = "sleep";
    char seconds[] = "60";
    char* arguments[] = {program, seconds, nullptr};
    ASSERT_EQ(::posix_spawnp(&other, "sleep", nullptr, nullptr, arguments, environ), 0);

    struct Case {
        const char* what;
        pid_t written;
        pid_t named;
    };
    const Case cases[] = {
        {"ended", ended, 0},
        {"process 1", 1, 0},
        {"another program", other, 0},
        {"this program, alive, though not the holder", ::getpid(), ::getpid()},
        {"the holder", holder, holder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rewritten in place: the holder keeps its locks on the folder and on the file.
        std::ofstream(folder + FolderLock::kFileName, std::ios::in | std::ios::out | std::ios::trunc)
            << c.written << "\n";
        FolderLock lock;
        EXPECT_EQ(lock.lock(folder), FolderLock::Result::Held);
        EXPECT_EQ(lock.holderProcess(), c.named) << "written: " << c.written;
    }
    for (const pid_t process : {holder, other}) {
        ::kill(process, SIGKILL);
        ::waitpid(process, nullptr, 0);
    }
}

// A live holder of another user: a child of this test, so a run of this very program, that has
// become another user holds the folder, and the player's own lock file names it. To the player
// (not root) that process answers signal 0 with EPERM and its executable cannot be looked at
// (EACCES), so nothing shows it is a run of this program, and a run writes its number only into its
// own user's lock file: the refusal names no process. Root, who may look, finds this same program.
TEST(HostFolderLock, AnotherUsersLiveHolderGoesUnnamedToAPlayerWhoCannotLookAtIt) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root: a holder of another user beside the player cannot be made as " << ::geteuid();
    }
    constexpr uid_t kAnotherUser = 65533;  // not the player (nobody), not root
    TemporaryDirectory temp;
    ASSERT_EQ(::chmod(temp.path().c_str(), 0755), 0);
    const std::string folder = temp.path() + "data/";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const pid_t holder = holdInChild(folder, kAnotherUser);
    ASSERT_GT(holder, 0) << "the child could not become another user and take the folder";
    const std::string lockPath = folder + FolderLock::kFileName;
    std::ofstream(lockPath) << holder << "\n";
    ASSERT_EQ(::chown(lockPath.c_str(), playerUid(), static_cast<gid_t>(-1)), 0);

    EXPECT_EQ(asPlayer(
                  [](const std::string& at) {
                      const pid_t named = static_cast<pid_t>(std::stol(contents(at + FolderLock::kFileName)));
                      const bool perm = ::kill(named, 0) != 0 && errno == EPERM;
                      struct stat info {};
                      const std::string exe = "/proc/" + std::to_string(named) + "/exe";
                      const bool hidden = ::stat(exe.c_str(), &info) != 0 && errno == EACCES;
                      FolderLock lock;
                      const std::string result = nameOf(lock.lock(at));
                      return result + ", signal 0 EPERM " + std::to_string(perm) + ", executable EACCES " +
                             std::to_string(hidden) + ", named " + std::to_string(lock.holderProcess());
                  },
                  folder),
              "Held, signal 0 EPERM 1, executable EACCES 1, named 0");

    ASSERT_EQ(::chown(lockPath.c_str(), 0, static_cast<gid_t>(-1)), 0);
    FolderLock asRoot;
    EXPECT_EQ(asRoot.lock(folder), FolderLock::Result::Held);
    EXPECT_EQ(asRoot.holderProcess(), holder);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
}

namespace {

// Run once, right after the next flock of a folder in this process, then cleared: the moment
// between the data folder's open and lock and anything done in it.
std::function<void()> g_afterFolderFlock;

}  // namespace

// This program's flock, which the lock's calls reach: the C library's, then the moment above.
extern "C" int flock(int fd, int operation) noexcept {
    using Flock = int (*)(int, int);
    static const auto next = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
    const int result = next(fd, operation);
    const int error = errno;
    struct stat info {};
    if (g_afterFolderFlock && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        const std::function<void()> moment = std::move(g_afterFolderFlock);
        g_afterFolderFlock = nullptr;
        moment();
    }
    errno = error;
    return result;
}

namespace {

// A data folder reached through a link, "data", and an unrelated folder with a player's file (and,
// when asked, a lock file of its own); swap() renames the folder away to "moved" and points the link
// at the unrelated one, as at the moment the folder has been opened and locked.
struct SwappedFolder {
    explicit SwappedFolder(const std::string& unrelatedLockFile = std::string()) {
        EXPECT_EQ(::mkdir(held.c_str(), 0755), 0);
        EXPECT_EQ(::mkdir(unrelated.c_str(), 0755), 0);
        std::ofstream(unrelated + "notes.txt") << "another program's file\n";
        if (!unrelatedLockFile.empty()) std::ofstream(unrelated + FolderLock::kFileName) << unrelatedLockFile;
        EXPECT_EQ(::symlink(held.c_str(), link.c_str()), 0);
        unrelatedBefore = engine::test::tree(unrelated);
    }
    void swap() {
        swapped = ::rename(held.c_str(), moved.c_str()) == 0 && ::unlink(link.c_str()) == 0 &&
                  ::symlink(unrelated.c_str(), link.c_str()) == 0;
    }

    TemporaryDirectory temp;
    const std::string held = temp.path() + "held/";
    const std::string moved = temp.path() + "moved/";
    const std::string unrelated = temp.path() + "unrelated/";
    const std::string link = temp.path() + "data";
    std::map<std::string, std::string> unrelatedBefore;
    bool swapped = false;
};

}  // namespace

// The folder renamed away and its name led to an unrelated folder as soon as it is locked: the lock
// file is made, written and locked in the folder that was locked, and the unrelated folder, with or
// without a lock file of its own, keeps every byte.
TEST(HostFolderLock, TheLockFileIsTheLockedFoldersWhenItsNameLeadsElsewhereOnceOpened) {
    for (const char* unrelatedLockFile : {"", "4242\n"}) {
        SCOPED_TRACE(*unrelatedLockFile != '\0' ? "an unrelated folder with a lock file" : "an unrelated folder");
        SwappedFolder folders(unrelatedLockFile);
        g_afterFolderFlock = [&folders] { folders.swap(); };
        FolderLock lock;
        ASSERT_EQ(lock.lock(folders.link), FolderLock::Result::Taken) << lock.problem();
        ASSERT_TRUE(folders.swapped);

        EXPECT_TRUE(engine::test::tree(folders.unrelated) == folders.unrelatedBefore) << "the unrelated folder changed";
        const std::string lockFile = folders.moved + FolderLock::kFileName;
        EXPECT_EQ(contents(lockFile), std::to_string(::getpid()) + "\n");
        // The lock file is held too (an older version locks it alone), and so is the folder.
        const int other = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(other, 0);
        EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
        ::close(other);
        FolderLock second;
        EXPECT_EQ(second.lock(folders.moved), FolderLock::Result::Held);
        EXPECT_EQ(second.holderProcess(), ::getpid());
    }
}

// A second start whose folder is renamed away as it is found held: the holder named is the one of
// the folder it found held, not a live run of this program named by the unrelated folder's file.
TEST(HostFolderLock, AHeldFolderIsNamedByItsOwnLockFileWhenItsNameLeadsElsewhereOnceOpened) {
    SwappedFolder folders(std::to_string(::getpid()) + "\n");
    const pid_t holder = holdInChild(folders.held);
    ASSERT_GT(holder, 0) << "the child could not take the lock";
    g_afterFolderFlock = [&folders] { folders.swap(); };
    FolderLock second;
    EXPECT_EQ(second.lock(folders.link), FolderLock::Result::Held);
    EXPECT_TRUE(folders.swapped);
    EXPECT_EQ(second.holderProcess(), holder);
    EXPECT_TRUE(engine::test::tree(folders.unrelated) == folders.unrelatedBefore) << "the unrelated folder changed";
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
}
