// The data folder's lock: an advisory flock on the folder itself, and its lock file naming the holder.
#include "HostFolderLock.h"

#include "HostFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace engine::host {
namespace {

// Makes the folder's missing parents and the folder itself; what fails shows when the folder is
// opened.
void makeFolder(const std::string& folder) {
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        ::mkdir(folder.substr(0, slash).c_str(), 0755);
    }
}

// Opens the lock file in the open folder `folder` with `flags` only when it is this user's own
// regular file with no other name: a link is not followed, a FIFO not waited on, and a hard link
// (which could be any file of the player's, inside the folder or out) or a file left by another
// user is not ours to write or to believe. -1 otherwise. It is reached through the folder that was
// opened and locked, never by its path: by then the path may lead to another folder.
int openLockFile(int folder, int flags) {
    std::string ignored;
    const int fd = openOwnFileAt(folder, FolderLock::kFileName, flags, {}, ignored);
    struct stat info {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid())) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether `process` runs this very program: its executable is the same file as this process's
// (the device and inode behind /proc/PID/exe). A copy elsewhere, another build, or a program
// rebuilt since that process started is another file, and so not taken for this program: the file
// that names the process proves nothing, and naming a stranger would send the player to close the
// wrong program. An executable that cannot be looked at (EACCES: another user's process, which
// this user may not trace) shows nothing either.
bool runsThisProgram(pid_t process) {
    struct stat self {};
    struct stat other {};
    return ::stat("/proc/self/exe", &self) == 0 &&
           ::stat(("/proc/" + std::to_string(process) + "/exe").c_str(), &other) == 0 && self.st_dev == other.st_dev &&
           self.st_ino == other.st_ino;
}

// The process a holder wrote into the lock file of the open folder `folder`, when a process of that
// number lives and runs this program; 0 when the file says none, is not one a holder wrote, or names
// a process that has ended or is some other program (a number reused, or planted: 1 is always alive).
pid_t holderIn(int folder) {
    const int fd = openLockFile(folder, O_RDONLY);
    if (fd < 0) return 0;
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    ::close(fd);
    const long holder = n > 0 ? std::strtol(text, nullptr, 10) : 0;
    if (holder <= 0 || holder > std::numeric_limits<pid_t>::max()) return 0;
    const pid_t process = static_cast<pid_t>(holder);
    // Signal 0 only asks whether the process exists. ESRCH: it has ended. EPERM: it lives, as
    // another user's, and goes unnamed too: its executable cannot be looked at, and a run of this
    // program writes its number only into a lock file of its own user, which this one is, so
    // another user's process under that number is not the run that wrote it.
    if (::kill(process, 0) != 0) return 0;
    return runsThisProgram(process) ? process : 0;
}

}  // namespace

FolderLock::~FolderLock() {
    release();
}

void FolderLock::release() {
    // The locks go with the last descriptors of their open files; the lock file stays for the next run.
    if (m_fileFd >= 0) {
        ::close(m_fileFd);
        m_fileFd = -1;
    }
    if (m_folderFd >= 0) {
        ::close(m_folderFd);
        m_folderFd = -1;
    }
    m_folder.clear();
}

FolderLock::Result FolderLock::held(int folder) {
    m_errno = EWOULDBLOCK;
    m_problem = "held by another process";
    m_holder = holderIn(folder);
    ::close(folder);
    return Result::Held;
}

FolderLock::Result FolderLock::failed(int error) {
    m_errno = error;
    m_problem = std::strerror(error);
    return Result::Failed;
}

FolderLock::Result FolderLock::lock(const std::string& folder) {
    const std::string withSlash = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    if (isHeld() && withSlash == m_folder) {
        return Result::Taken;
    }
    release();
    m_path = withSlash + kFileName;
    m_problem.clear();
    m_errno = 0;
    m_holder = 0;

    makeFolder(withSlash);
    // The folder is opened once: the lock and the lock file are both this open folder's, so a
    // folder renamed away and replaced at its name meanwhile keeps them. Reading is all a lock
    // needs, so a read-only folder locks as well as any.
    const int folderFd = ::open(withSlash.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        return failed(errno);
    }
    if (::flock(folderFd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            return held(folderFd);
        }
        ::close(folderFd);
        return failed(error);
    }
    // The folder is this process's now; the lock file only names it. It is not made in a folder
    // that cannot be written, and a lock file that cannot be locked (a file system without locks)
    // is left unlocked: the folder's lock holds either way.
    int fileFd = openLockFile(folderFd, O_RDWR | O_CREAT);
    if (fileFd >= 0 && ::flock(fileFd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fileFd);
        fileFd = -1;
        if (error == EWOULDBLOCK) {
            // A run of an older version, which locks the file alone.
            return held(folderFd);
        }
    }
    if (fileFd >= 0 && ::ftruncate(fileFd, 0) == 0) {
        const std::string self = std::to_string(::getpid()) + "\n";
        [[maybe_unused]] const ssize_t written = ::pwrite(fileFd, self.data(), self.size(), 0);
    }
    m_folderFd = folderFd;
    m_fileFd = fileFd;
    m_folder = withSlash;
    return Result::Taken;
}

}  // namespace engine::host
