// Paths of the host and the atomic file replacement.
#include "HostFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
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

std::mutex g_dataFolderMutex;
std::string g_dataFolder;         // the declared data folder, ending in '/'; empty when none is
int g_dataFolderFd = -1;          // owned: the declared folder, opened through its lock; -1 when unlocked
std::string g_dataFolderProblem;  // why the declared folder could not be locked

// Where a path lies with respect to the declared data folder.
enum class Area {
    Elsewhere,  // outside it (or none is declared): reached by its path
    Inside,     // in it: reached through its descriptor
    Unlocked,   // in it, but it could not be locked: not reached at all
};

// Which area `path` lies in; inside the folder, `relative` gets the part of the path below it and
// `root` a descriptor of the folder that the caller owns (-1, with `problem`, when none could be
// had); in an unlocked folder `problem` says why it is not written.
Area areaOf(const std::string& path, std::string& relative, int& root, std::string& problem) {
    std::lock_guard<std::mutex> lock(g_dataFolderMutex);
    if (g_dataFolder.empty()) return Area::Elsewhere;
    if (path.compare(0, g_dataFolder.size(), g_dataFolder) == 0) {
        relative = path.substr(g_dataFolder.size());
    } else if (path.size() + 1 == g_dataFolder.size() && g_dataFolder.compare(0, path.size(), path) == 0) {
        relative.clear();  // the folder itself, named without its final slash
    } else {
        return Area::Elsewhere;
    }
    if (g_dataFolderFd < 0) {
        problem = "the data folder could not be locked at start (" + g_dataFolderProblem +
                  "), so this run writes nothing in it";
        return Area::Unlocked;
    }
    // A descriptor of its own for each use: a new declaration may close the shared one meanwhile.
    root = ::fcntl(g_dataFolderFd, F_DUPFD_CLOEXEC, 0);
    if (root < 0) problem = std::strerror(errno);
    return Area::Inside;
}

// Opens the folder `relative` (names parted by '/', may be empty) below the folder `root`, which it
// takes over (closes); missing folders are made when `make` is set. A link at a folder's name is
// not followed and ".." is refused, so what is reached stays inside `root`. -1 with `problem` and
// errno when a folder cannot be reached.
int openBelow(int root, const std::string& relative, bool make, std::string& problem) {
    int current = root;
    size_t start = 0;
    while (current >= 0 && start < relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            ::close(current);
            problem = "'..' would lead out of the data folder";
            errno = EACCES;
            return -1;
        }
        constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = ::openat(current, part.c_str(), kFolderFlags);
        if (next < 0 && errno == ENOENT && make && (::mkdirat(current, part.c_str(), 0755) == 0 || errno == EEXIST)) {
            next = ::openat(current, part.c_str(), kFolderFlags);
        }
        const int error = errno;
        ::close(current);
        current = next;
        if (current < 0) {
            // O_NOFOLLOW refuses a link with ELOOP; O_DIRECTORY refuses a file with ENOTDIR.
            problem = error == ENOTDIR || error == ELOOP
                          ? "a file or link named '" + part + "' is in the way of the folder"
                          : std::string(std::strerror(error));
            errno = error;
        }
    }
    return current;
}

// A file as the functions below reach it: the folder it is in, opened, and its name there. Outside
// the declared data folder the folder is opened by its path once; inside it, through the folder's
// descriptor, so nothing done to the names on the way to it after the lock can move the file.
struct Located {
    Located() = default;
    ~Located() {
        if (folder >= 0) ::close(folder);
    }
    Located(const Located&) = delete;
    Located& operator=(const Located&) = delete;

    int folder = -1;        // owned: the folder holding the file
    std::string name;       // the file's name in `folder`
    std::string problem;    // why the file cannot be reached; empty when that was logged already
    bool unlocked = false;  // in a data folder that could not be locked
};

bool makeDirectoriesByPath(const std::string& directory);

// Reaches the folder of the file at `path`, making missing folders when `make` is set. False, with
// `where.problem`, when it cannot be reached.
bool locate(const std::string& path, bool make, Located& where) {
    std::string relative;
    int root = -1;
    switch (areaOf(path, relative, root, where.problem)) {
        case Area::Unlocked:
            where.unlocked = true;
            return false;
        case Area::Inside: {
            if (root < 0) return false;
            const size_t slash = relative.find_last_of('/');
            where.name = slash == std::string::npos ? relative : relative.substr(slash + 1);
            where.folder = openBelow(root, slash == std::string::npos ? std::string() : relative.substr(0, slash), make,
                                     where.problem);
            break;
        }
        case Area::Elsewhere: {
            const std::string folder = directoryOf(path);
            if (make && !makeDirectoriesByPath(folder)) return false;  // said there
            const size_t slash = path.find_last_of('/');
            where.name = slash == std::string::npos ? path : path.substr(slash + 1);
            where.folder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (where.folder < 0) where.problem = std::strerror(errno);
            break;
        }
    }
    if (where.folder < 0) return false;
    if (where.name.empty() || where.name == "." || where.name == "..") {
        where.problem = "it names a folder, not a file";
        errno = EISDIR;
        return false;
    }
    return true;
}

// The mark of the program's own temporary files, as HostFiles.h describes it: ".<name>" + the mark +
// six letters or digits.
constexpr char kTemporaryMark[] = ".match-three-temporary-";
constexpr size_t kTemporaryLetters = 6;
// The name whose temporary is a folder's write-test probe.
constexpr char kProbeName[] = "write-test";

// What every temporary of the file `name` begins with.
std::string temporaryStem(const std::string& name) {
    return "." + name + kTemporaryMark;
}

// Whether a folder entry has the exact form of a temporary of `file`: its stem and six letters or
// digits, nothing more. Any other name is the player's, whatever it looks like.
bool isOwnTemporaryName(const std::string& entry, const std::string& file) {
    const std::string stem = temporaryStem(file);
    if (entry.size() != stem.size() + kTemporaryLetters || entry.compare(0, stem.size(), stem) != 0) return false;
    for (size_t i = stem.size(); i < entry.size(); ++i) {
        const char c = entry[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// Makes a new temporary of `name`, of a name no other file has, in `folder`, as mkstemp does by
// path: made exclusively (never an existing file, nor through a link), private to the user. Its
// descriptor, with its name in `temporary`; -1 with errno otherwise.
int makeTemporary(int folder, const std::string& name, std::string& temporary) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<uint64_t> s_counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        // splitmix64 of the time, the process and a counter: names differ between writes and
        // processes; a taken one is skipped by the exclusive create.
        uint64_t value = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
                         (static_cast<uint64_t>(::getpid()) << 40) ^ (++s_counter * 0x9E3779B97F4A7C15ull);
        value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
        value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
        value ^= value >> 31;
        temporary = temporaryStem(name);
        for (size_t i = 0; i < kTemporaryLetters; ++i) {
            temporary.push_back(kLetters[value % (sizeof kLetters - 1)]);
            value /= sizeof kLetters - 1;
        }
        const int fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Removes from the open folder `folder` (named `folderPath` in the log) what killed writes of `name`
// left: entries of the exact temporary form that are regular files of this user. A link, a folder
// or another user's file of that form is not ours and stays. `say` logs each one removed.
void removeOwnTemporaries(int folder, const std::string& name, const std::string& folderPath, bool say) {
    // A listing of its own, opened anew: copies of one descriptor share one read position, and a
    // listing through a copy would start where the last one ended, at the end.
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        if (listed >= 0) ::close(listed);
        return;
    }
    const uid_t user = ::geteuid();
    while (const dirent* entry = ::readdir(dir)) {
        if (!isOwnTemporaryName(entry->d_name, name)) continue;
        struct stat info {};
        if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != user) {
            continue;
        }
        if (::unlinkat(folder, entry->d_name, 0) == 0 && say) {
            hostLog("removed '%s', left by an interrupted write", (folderPath + entry->d_name).c_str());
        }
    }
    ::closedir(dir);
}

}  // namespace

void declareDataFolder(const std::string& folder, int lockedFd, const std::string& problem) {
    int opened = -1;
    std::string why = problem;
    if (!folder.empty() && lockedFd >= 0) {
        // A new open file of the same folder: the lock stays with the lock's own descriptor, and
        // goes when that one is closed, whatever this one does.
        opened = ::openat(lockedFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (opened < 0) why = std::strerror(errno);
    }
    std::lock_guard<std::mutex> lock(g_dataFolderMutex);
    if (g_dataFolderFd >= 0) ::close(g_dataFolderFd);
    g_dataFolderFd = opened;
    g_dataFolder = withSlash(folder);
    g_dataFolderProblem = why.empty() ? std::string("it was not locked") : why;
}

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

std::string declaredDataFolder() {
    std::lock_guard<std::mutex> lock(g_dataFolderMutex);
    return g_dataFolder;
}

std::string unlockedDataFolderProblem(const std::string& path) {
    std::string relative;
    int root = -1;
    std::string problem;
    const Area area = areaOf(path, relative, root, problem);
    if (root >= 0) ::close(root);
    return area == Area::Unlocked ? problem : std::string();
}

bool makeDirectories(const std::string& directory) {
    std::string relative;
    int root = -1;
    std::string problem;
    switch (areaOf(withSlash(directory), relative, root, problem)) {
        case Area::Elsewhere:
            return makeDirectoriesByPath(directory);
        case Area::Unlocked:
            hostWarning("cannot create the folder '%s': %s", directory.c_str(), problem.c_str());
            return false;
        case Area::Inside:
            break;
    }
    const int folder = root < 0 ? -1 : openBelow(root, relative, true, problem);
    if (folder < 0) {
        hostWarning("cannot create the folder '%s': %s", directory.c_str(), problem.c_str());
        return false;
    }
    ::close(folder);
    return true;
}

namespace {

bool makeDirectoriesByPath(const std::string& directory) {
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

bool replaceFile(const std::string& path, const void* data, size_t size) {
    Located where;
    if (!locate(path, true, where)) {
        if (!where.problem.empty()) hostWarning("cannot write '%s': %s", path.c_str(), where.problem.c_str());
        return false;
    }
    // Every step names the file by the folder's descriptor and its name in it, so the temporary,
    // the rename and the flush all happen in the one folder the file was found in.
    std::string temporary;
    const int fd = makeTemporary(where.folder, where.name, temporary);
    if (fd < 0) {
        if (errno == ENOENT) {
            // A plain name cannot be missing on the way: the open folder itself was deleted, and
            // no file can be made in it any more.
            hostWarning(
                "cannot write '%s': its folder was deleted while the game was running, so nothing more can be "
                "saved in this run; start the game again to save in a new folder",
                path.c_str());
        } else {
            hostWarning(
                "cannot write '%s': no temporary file beside it (%s); check the folder's permissions and free space",
                path.c_str(), std::strerror(errno));
        }
        return false;
    }
    // The temporary is made private to the user; the data file is an ordinary file.
    ::fchmod(fd, 0644);
    const bool written = writeAll(fd, data, size) && ::fsync(fd) == 0;
    const int savedErrno = errno;
    ::close(fd);
    if (!written) {
        ::unlinkat(where.folder, temporary.c_str(), 0);
        hostWarning("cannot write '%s': %s; check the free space", path.c_str(), std::strerror(savedErrno));
        return false;
    }
    if (::renameat(where.folder, temporary.c_str(), where.folder, where.name.c_str()) != 0) {
        const int renameErrno = errno;
        ::unlinkat(where.folder, temporary.c_str(), 0);
        hostWarning("cannot replace '%s': %s; check the folder's permissions", path.c_str(),
                    std::strerror(renameErrno));
        return false;
    }
    // The rename is durable only once the folder's entry is on disk.
    ::fsync(where.folder);
    return true;
}

}  // namespace

namespace {

// The test hook told of each replaced file. It is called under the lock, so a test or the script
// harness that removes it (and then goes away) waits for a call under way on another thread (the
// values store's writer) instead of being called after it is gone.
std::mutex g_observerMutex;
std::function<void(const std::string&)> g_atomicWriteObserver;  // set by tests

void reportAtomicWrite(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_observerMutex);
    if (g_atomicWriteObserver) g_atomicWriteObserver(path);
}

}  // namespace

void setAtomicWriteObserver(std::function<void(const std::string& path)> observer) {
    std::lock_guard<std::mutex> lock(g_observerMutex);
    g_atomicWriteObserver = std::move(observer);
}

bool replaceOwnFile(const std::string& path, const void* data, size_t size) {
    return replaceFile(path, data, size);
}

namespace {

// The files whose writes failed, with the outcome of each one's latest write. Only files that
// failed are kept, so the list stays as short as the run's troubles. Never destroyed: a write made
// while the process's globals go (a store dropped at exit) still finds it.
std::mutex g_fileWritesMutex;
std::vector<FileWrites>& fileWrites() {
    static auto* const records = new std::vector<FileWrites>;
    return *records;
}

void recordWrite(const std::string& path, bool written) {
    std::lock_guard<std::mutex> lock(g_fileWritesMutex);
    std::vector<FileWrites>& records = fileWrites();
    auto file =
        std::find_if(records.begin(), records.end(), [&path](const FileWrites& record) { return record.path == path; });
    if (file == records.end()) {
        if (written) return;
        file = records.insert(records.end(), FileWrites{path});
    }
    file->latestWritten = written;
    if (!written) ++file->failed;
}

}  // namespace

bool writeFileAtomically(const std::string& path, const void* data, size_t size) {
    if (replaceFile(path, data, size)) {
        recordWrite(path, true);
        reportAtomicWrite(path);
        return true;
    }
    recordWrite(path, false);
    return false;
}

std::vector<FileWrites> filesWithFailedWrites() {
    std::lock_guard<std::mutex> lock(g_fileWritesMutex);
    return fileWrites();
}

int failedWrites() {
    std::lock_guard<std::mutex> lock(g_fileWritesMutex);
    int failed = 0;
    for (const FileWrites& file : fileWrites()) failed += file.failed;
    return failed;
}

void clearFileWriteRecords() {
    std::lock_guard<std::mutex> lock(g_fileWritesMutex);
    fileWrites().clear();
}

std::string folderWriteProblem(const std::string& folder) {
    const std::string withSlash = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    std::string relative;
    int root = -1;
    std::string problem;
    int opened = -1;
    switch (areaOf(withSlash, relative, root, problem)) {
        case Area::Elsewhere:
            for (size_t slash = withSlash.find('/', 1); slash != std::string::npos;
                 slash = withSlash.find('/', slash + 1)) {
                if (::mkdir(withSlash.substr(0, slash).c_str(), 0755) != 0 && errno != EEXIST) {
                    return std::strerror(errno);
                }
            }
            opened = ::open(withSlash.empty() ? "." : withSlash.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (opened < 0) return std::strerror(errno);
            break;
        case Area::Unlocked: {
            std::lock_guard<std::mutex> lock(g_dataFolderMutex);
            return g_dataFolderProblem;
        }
        case Area::Inside:
            opened = root < 0 ? -1 : openBelow(root, relative, true, problem);
            if (opened < 0) return problem;
            break;
    }
    // What a start killed between making its probe and removing it left goes first.
    removeOwnTemporaries(opened, kProbeName, withSlash, false);
    std::string probe;
    const int fd = makeTemporary(opened, kProbeName, probe);
    const std::string error = fd < 0 ? std::strerror(errno) : std::string();
    if (fd >= 0) {
        ::close(fd);
        ::unlinkat(opened, probe.c_str(), 0);
    }
    ::close(opened);
    return error;
}

namespace {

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
    Located where;
    if (!locate(path, false, where)) return;
    removeOwnTemporaries(where.folder, where.name, directoryOf(path), true);
}

int openRegularFile(const std::string& path, std::string& problem) {
    problem.clear();
    // Not blocking: opening a FIFO for reading would otherwise wait for a writer that never comes.
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    int fd = -1;
    std::string relative;
    int root = -1;
    switch (areaOf(path, relative, root, problem)) {
        case Area::Elsewhere:
            fd = ::open(path.c_str(), kFlags);
            break;
        case Area::Unlocked:
            // Nothing of a folder this run could not lock is its own: it starts as if it were empty.
            problem = std::strerror(ENOENT);
            errno = ENOENT;
            return -1;
        case Area::Inside: {
            if (root >= 0) ::close(root);
            Located where;
            if (!locate(path, false, where)) {
                problem = where.problem;
                return -1;
            }
            fd = ::openat(where.folder, where.name.c_str(), kFlags);
            break;
        }
    }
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
    // The copies are names in the file's own folder, reached as its writes reach it.
    Located where;
    if (!locate(path, false, where)) {
        hostWarning("cannot keep the damaged '%s' aside: %s", path.c_str(),
                    where.problem.empty() ? "its folder cannot be reached" : where.problem.c_str());
        return "";
    }
    const int dir = where.folder;
    const std::string& file = where.name;
    struct stat damaged {};
    const bool known = ::fstatat(dir, file.c_str(), &damaged, AT_SYMLINK_NOFOLLOW) == 0;
    std::string copy;
    for (int number = 1; number <= kMaxDamagedCopies; ++number) {
        const std::string copyName = file + ".damaged-" + std::to_string(number);
        copy = path + ".damaged-" + std::to_string(number);
        // Kept already (a write that failed after the copy was made, then a restart).
        struct stat existing {};
        if (known && ::fstatat(dir, copyName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
            existing.st_ino == damaged.st_ino && existing.st_dev == damaged.st_dev) {
            return copy;
        }
        // A second name for the same file: no space needed on a full disk, and link never
        // replaces an existing copy.
        if (::linkat(dir, file.c_str(), dir, copyName.c_str(), 0) == 0) {
            hostWarning("the damaged '%s' is kept as '%s'", path.c_str(), copy.c_str());
            return copy;
        }
        if (errno != EEXIST) {
            // Hard links are refused (a folder in its place, or a file system without them): the
            // file is moved aside instead, and its owner's next write makes a new one.
            if (::renameat(dir, file.c_str(), dir, copyName.c_str()) == 0) {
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
        const std::string copyName = file + ".damaged-" + std::to_string(number);
        copy = path + ".damaged-" + std::to_string(number);
        const std::string newest = copyName + ".new";
        ::unlinkat(dir, newest.c_str(), 0);
        if (::linkat(dir, file.c_str(), dir, newest.c_str(), 0) != 0) {
            problem = errno;
            break;
        }
        if (::renameat(dir, newest.c_str(), dir, copyName.c_str()) == 0) {
            hostWarning("the damaged '%s' is kept as '%s' (at most %d damaged copies are kept)", path.c_str(),
                        copy.c_str(), kMaxDamagedCopies);
            return copy;
        }
        problem = errno;
        ::unlinkat(dir, newest.c_str(), 0);
    }
    // Said plainly: its owner replaces it next, and whatever could not be recovered from it is gone.
    hostWarning(
        "cannot keep the damaged '%s': no place for its copy ('%s.damaged-1' to '-%d') can take it (%s); it is "
        "lost at its next write",
        path.c_str(), path.c_str(), kMaxDamagedCopies, std::strerror(problem));
    return "";
}

int openOwnFileAt(int folder, const std::string& name, int flags, const std::vector<std::string>& others,
                  std::string& problem) {
    problem.clear();
    const int fd = ::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        const int openErrno = errno;
        // O_NOFOLLOW refuses a link with ELOOP; a FIFO without a reader refuses a writer with ENXIO
        // instead of blocking; a folder refuses a writer with EISDIR.
        struct stat info {};
        const bool found = ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        if (found && ((openErrno == ELOOP && S_ISLNK(info.st_mode)) || openErrno == ENXIO || openErrno == EISDIR)) {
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

bool namesOneOfAt(int folder, const std::string& name, const std::vector<std::string>& others) {
    struct stat named {};
    return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && isOneOf(named, others);
}

int openFolderOf(const std::string& path, bool make, std::string& name, std::string& problem) {
    Located where;
    if (!locate(path, make, where)) {
        // A folder that could not be locked holds nothing of this run's, as if it were empty.
        const int error = where.unlocked ? ENOENT : errno;
        problem = where.problem.empty() ? "its folder cannot be made" : where.problem;
        errno = error;
        return -1;
    }
    name = where.name;
    return std::exchange(where.folder, -1);
}

}  // namespace engine::host
