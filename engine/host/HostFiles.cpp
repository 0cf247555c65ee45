// Paths of the host and the atomic file replacement.
#include "HostFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "HostLog.h"

namespace engine::host {
namespace {

std::mutex g_bundleMutex;
std::string g_bundleDirectory;  // set by the program's option; empty when not set
std::string g_dataDirectory;    // likewise

std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path.push_back('/');
    return path;
}

std::string homeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (const passwd* entry = getpwuid(getuid())) {
        if (entry->pw_dir) return entry->pw_dir;
    }
    return "/tmp";
}

// An XDG variable counts only when it holds an absolute path; otherwise the fallback under home.
std::string xdgDirectory(const char* variable, const char* fallbackUnderHome) {
    const char* value = std::getenv(variable);
    std::string base = (value && value[0] == '/') ? std::string(value) : homeDirectory() + "/" + fallbackUnderHome;
    return withSlash(base) + applicationFolderName() + "/";
}

std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return "./";
    return path.substr(0, slash + 1);
}

}  // namespace

bool writeAll(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

const char* applicationFolderName() {
    return "match-three";
}

std::string userDataDirectory() {
    {
        std::lock_guard<std::mutex> lock(g_bundleMutex);
        if (!g_dataDirectory.empty()) return g_dataDirectory;
    }
    return xdgDirectory("XDG_DATA_HOME", ".local/share");
}

void setUserDataDirectory(const std::string& directory) {
    std::lock_guard<std::mutex> lock(g_bundleMutex);
    g_dataDirectory = withSlash(directory);
}

std::string userCacheDirectory() {
    return xdgDirectory("XDG_CACHE_HOME", ".cache");
}

std::string executableDirectory() {
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return "./";
    return directoryOf(std::string(buffer.data(), static_cast<size_t>(n)));
}

std::string bundleDirectory() {
    {
        std::lock_guard<std::mutex> lock(g_bundleMutex);
        if (!g_bundleDirectory.empty()) return g_bundleDirectory;
    }
    const char* fromEnvironment = std::getenv("ENGINE_BUNDLE");
    if (fromEnvironment && *fromEnvironment) return withSlash(fromEnvironment);
    return executableDirectory() + "bundle/";
}

void setBundleDirectory(const std::string& directory) {
    std::lock_guard<std::mutex> lock(g_bundleMutex);
    g_bundleDirectory = withSlash(directory);
}

bool makeDirectories(const std::string& directory) {
    if (directory.empty()) return false;
    std::string partial;
    size_t position = 0;
    while (position != std::string::npos) {
        position = directory.find('/', position + 1);
        partial = directory.substr(0, position);
        if (partial.empty()) continue;
        if (::mkdir(partial.c_str(), 0755) == 0) continue;
        if (errno != EEXIST) {
            hostWarning("cannot create the folder '%s': %s; check its parent's permissions", partial.c_str(),
                        std::strerror(errno));
            return false;
        }
        struct stat info {};
        if (::stat(partial.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            hostWarning("cannot create the folder '%s': a file of that name is in the way; move it", partial.c_str());
            return false;
        }
    }
    return true;
}

namespace {

std::atomic<int> g_failedWrites{0};

bool replaceFile(const std::string& path, const void* data, size_t size) {
    const std::string folder = directoryOf(path);
    if (!makeDirectories(folder)) return false;

    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        hostWarning(
            "cannot write '%s': no temporary file beside it (%s); check the folder's permissions and free space",
            path.c_str(), std::strerror(errno));
        return false;
    }
    // mkstemp makes the file private to the user; the data file is an ordinary file.
    ::fchmod(fd, 0644);
    const bool written = writeAll(fd, data, size) && ::fsync(fd) == 0;
    const int savedErrno = errno;
    ::close(fd);
    if (!written) {
        ::unlink(temporary.c_str());
        hostWarning("cannot write '%s': %s; check the free space", path.c_str(), std::strerror(savedErrno));
        return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int renameErrno = errno;
        ::unlink(temporary.c_str());
        hostWarning("cannot replace '%s': %s; check the folder's permissions", path.c_str(),
                    std::strerror(renameErrno));
        return false;
    }
    // The rename is durable only once the folder's entry is on disk.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

}  // namespace

namespace {

// The test hook told of each replaced file; copied out under the lock, so a test may swap it
// while another thread writes.
std::mutex g_observerMutex;
std::function<void(const std::string&)> g_atomicWriteObserver;  // set by tests

void reportAtomicWrite(const std::string& path) {
    std::function<void(const std::string&)> observer;
    {
        std::lock_guard<std::mutex> lock(g_observerMutex);
        observer = g_atomicWriteObserver;
    }
    if (observer) observer(path);
}

}  // namespace

void setAtomicWriteObserver(std::function<void(const std::string& path)> observer) {
    std::lock_guard<std::mutex> lock(g_observerMutex);
    g_atomicWriteObserver = std::move(observer);
}

bool writeFileAtomically(const std::string& path, const void* data, size_t size) {
    if (replaceFile(path, data, size)) {
        reportAtomicWrite(path);
        return true;
    }
    ++g_failedWrites;
    return false;
}

int failedWrites() {
    return g_failedWrites.load();
}

std::string folderWriteProblem(const std::string& folder) {
    const std::string withSlash = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (size_t slash = withSlash.find('/', 1); slash != std::string::npos; slash = withSlash.find('/', slash + 1)) {
        if (::mkdir(withSlash.substr(0, slash).c_str(), 0755) != 0 && errno != EEXIST) {
            return std::strerror(errno);
        }
    }
    std::string probe = withSlash + ".write-test-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        return std::strerror(errno);
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return std::string();
}

namespace {

// Whether a folder entry is one of the temporary files an atomic write of `file` makes: the file's
// own name, a dot, and the six letters or digits the temporary-name function puts in.
bool isOwnTemporaryName(const std::string& entry, const std::string& file) {
    constexpr size_t kSuffix = 6;
    if (entry.size() != file.size() + 1 + kSuffix || entry.compare(0, file.size(), file) != 0 ||
        entry[file.size()] != '.') {
        return false;
    }
    for (size_t i = file.size() + 1; i < entry.size(); ++i) {
        const char c = entry[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// Whether `file` is, by device and inode, one of the files named in `others`.
bool isOneOf(const struct stat& file, const std::vector<std::string>& others, std::string* which = nullptr) {
    for (const std::string& other : others) {
        struct stat info {};
        if (!other.empty() && ::stat(other.c_str(), &info) == 0 && info.st_dev == file.st_dev &&
            info.st_ino == file.st_ino) {
            if (which != nullptr) *which = other;
            return true;
        }
    }
    return false;
}

}  // namespace

const char* kindOfFile(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

void removeStaleTemporaries(const std::string& path) {
    const std::string folder = directoryOf(path);
    const size_t slash = path.find_last_of('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isOwnTemporaryName(entry->d_name, file)) continue;
        const std::string stale = folder + entry->d_name;
        // Symbolic links and folders of a matching name are not ours and stay.
        struct stat info {};
        if (::lstat(stale.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (::unlink(stale.c_str()) == 0) hostLog("removed '%s', left by an interrupted write", stale.c_str());
    }
    ::closedir(dir);
}

int openRegularFile(const std::string& path, std::string& problem) {
    problem.clear();
    // Not blocking: opening a FIFO for reading would otherwise wait for a writer that never comes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        problem = std::strerror(errno);
        return -1;
    }
    // The descriptor's own kind, not the name's: nothing can be swapped in after the look.
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int statErrno = errno;
        problem = std::strerror(statErrno);
        ::close(fd);
        errno = statErrno;
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        problem = std::string("it is ") + kindOfFile(info.st_mode);
        ::close(fd);
        errno = 0;
        return -1;
    }
    // A regular file's reads never wait for a writer; its readers expect the usual blocking reads.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

DataFileRead readDataFile(const std::string& path, std::string& contents) {
    contents.clear();
    std::string problem;
    const int fd = openRegularFile(path, problem);
    if (fd < 0) {
        if (errno == ENOENT) return DataFileRead::Missing;
        if (errno == 0) {
            hostWarning("cannot read '%s': %s; only a regular file is read there", path.c_str(), problem.c_str());
            return DataFileRead::NotRegular;
        }
        hostWarning("cannot read '%s': %s", path.c_str(), problem.c_str());
        return DataFileRead::Failed;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            hostWarning("cannot read '%s': %s", path.c_str(), std::strerror(errno));
            ::close(fd);
            contents.clear();
            return DataFileRead::Failed;
        }
        contents.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return DataFileRead::Read;
}

std::string keepDamagedCopy(const std::string& path) {
    struct stat damaged {};
    const bool known = ::lstat(path.c_str(), &damaged) == 0;
    std::string copy;
    for (int number = 1; number <= kMaxDamagedCopies; ++number) {
        copy = path + ".damaged-" + std::to_string(number);
        // Kept already (a write that failed after the copy was made, then a restart).
        struct stat existing {};
        if (known && ::lstat(copy.c_str(), &existing) == 0 && existing.st_ino == damaged.st_ino &&
            existing.st_dev == damaged.st_dev) {
            return copy;
        }
        // A second name for the same file: no space needed on a full disk, and link never
        // replaces an existing copy.
        if (::link(path.c_str(), copy.c_str()) == 0) {
            hostWarning("the damaged '%s' is kept as '%s'", path.c_str(), copy.c_str());
            return copy;
        }
        if (errno != EEXIST) {
            // Hard links are refused (a folder in its place, or a file system without them): the
            // file is moved aside instead, and its owner's next write makes a new one.
            if (::rename(path.c_str(), copy.c_str()) == 0) {
                hostWarning("the damaged '%s' was moved aside as '%s'", path.c_str(), copy.c_str());
                return copy;
            }
            hostWarning("cannot keep the damaged '%s' aside: %s", path.c_str(), std::strerror(errno));
            return "";
        }
    }
    // Every number is taken: the last one takes the newest, the older ones stay. A place that
    // cannot be replaced (a folder) passes the newest down to the one before it.
    int problem = 0;
    for (int number = kMaxDamagedCopies; number >= 1; --number) {
        copy = path + ".damaged-" + std::to_string(number);
        const std::string newest = copy + ".new";
        ::unlink(newest.c_str());
        if (::link(path.c_str(), newest.c_str()) != 0) {
            problem = errno;
            break;
        }
        if (::rename(newest.c_str(), copy.c_str()) == 0) {
            hostWarning("the damaged '%s' is kept as '%s' (at most %d damaged copies are kept)", path.c_str(),
                        copy.c_str(), kMaxDamagedCopies);
            return copy;
        }
        problem = errno;
        ::unlink(newest.c_str());
    }
    // Said plainly: its owner replaces it next, and whatever could not be recovered from it is gone.
    hostWarning(
        "cannot keep the damaged '%s': no place for its copy ('%s.damaged-1' to '-%d') can take it (%s); it is "
        "lost at its next write",
        path.c_str(), path.c_str(), kMaxDamagedCopies, std::strerror(problem));
    return "";
}

int openOwnFile(const std::string& path, int flags, const std::vector<std::string>& others, std::string& problem) {
    problem.clear();
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        const int openErrno = errno;
        // O_NOFOLLOW refuses a link with ELOOP; a FIFO without a reader refuses a writer with ENXIO
        // instead of blocking; a folder refuses a writer with EISDIR.
        struct stat info {};
        if (((openErrno == ELOOP && ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) ||
             ((openErrno == ENXIO || openErrno == EISDIR) && ::lstat(path.c_str(), &info) == 0))) {
            problem = std::string("it is ") + kindOfFile(info.st_mode);
        } else {
            problem = std::strerror(openErrno);
        }
        errno = openErrno;
        return -1;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        problem = std::strerror(errno);
    } else if (!S_ISREG(opened.st_mode)) {
        problem = std::string("it is ") + kindOfFile(opened.st_mode);
    } else if (opened.st_nlink > 1) {
        problem = "it has other names (a hard link)";
    } else if (std::string which; isOneOf(opened, others, &which)) {
        problem = "it is the file '" + which + "'";
    }
    if (!problem.empty()) {
        ::close(fd);
        errno = 0;
        return -1;
    }
    return fd;
}

bool namesOneOf(const std::string& path, const std::vector<std::string>& others) {
    struct stat named {};
    return ::lstat(path.c_str(), &named) == 0 && isOneOf(named, others);
}

}  // namespace engine::host
