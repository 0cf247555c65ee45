// The data folder's lock: an advisory flock on a lock file in the folder.
#include "HostFolderLock.h"

#include "HostFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace engine::host {
namespace {

// Makes the folder's missing parents and the folder itself; what fails shows when the lock file
// is opened.
void makeFolder(const std::string& folder) {
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        ::mkdir(folder.substr(0, slash).c_str(), 0755);
    }
}

// Flags shared by both opens: a link at the name is refused rather than followed (it could point at
// any file of the user's, which would then be created or locked); a FIFO is not waited on; the
// descriptor is not handed to programs this process starts, which would keep the folder locked.
constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

}  // namespace

FolderLock::~FolderLock() {
    release();
}

void FolderLock::release() {
    if (m_fd >= 0) {
        // The lock goes with the last descriptor of the open file; the file stays for the next one.
        ::close(m_fd);
        m_fd = -1;
    }
    m_folder.clear();
}

FolderLock::Result FolderLock::lock(const std::string& folder) {
    const std::string withSlash = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    if (m_fd >= 0 && withSlash == m_folder) {
        return Result::Taken;
    }
    release();
    m_path = withSlash + kFileName;
    m_problem.clear();
    m_errno = 0;
    m_holder = 0;

    makeFolder(withSlash);
    int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | kOpenFlags, 0644);
    if (fd < 0 && (errno == EROFS || errno == EACCES || errno == EPERM)) {
        // A read-only folder or file: an existing lock file still locks when opened for reading.
        const int writeErrno = errno;
        fd = ::open(m_path.c_str(), O_RDONLY | kOpenFlags);
        if (fd < 0 && errno == ENOENT) {
            errno = writeErrno;  // no lock file, and none can be made: the write's reason says why
        }
    }
    if (fd < 0) {
        m_errno = errno;
        struct stat info {};
        if ((m_errno == ELOOP || m_errno == EISDIR || m_errno == ENXIO) && ::lstat(m_path.c_str(), &info) == 0 &&
            !S_ISREG(info.st_mode)) {
            m_problem = kindOfFile(info.st_mode);
            return Result::NotAFile;
        }
        m_problem = std::strerror(m_errno);
        return Result::Failed;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        m_problem = kindOfFile(info.st_mode);
        ::close(fd);
        return Result::NotAFile;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_errno = errno;
        if (m_errno == EWOULDBLOCK) {
            // Read only: the holder's file is left as it is.
            char text[32] = {};
            const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
            const long holder = n > 0 ? std::strtol(text, nullptr, 10) : 0;
            m_holder = holder > 0 ? static_cast<pid_t>(holder) : 0;
            m_problem = "held by another process";
        } else {
            m_problem = std::strerror(m_errno);
        }
        ::close(fd);
        return m_errno == EWOULDBLOCK ? Result::Held : Result::Failed;
    }
    m_fd = fd;
    m_folder = withSlash;
    // Which process holds it, for the message of a second start; a lock file opened for reading
    // keeps what it holds.
    const std::string self = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, self.data(), self.size(), 0);
    }
    return Result::Taken;
}

}  // namespace engine::host
