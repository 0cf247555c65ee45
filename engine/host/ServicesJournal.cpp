// Appending and reading the services journal.
#include "ServicesJournal.h"

#include "HostFiles.h"
#include "HostLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace engine::host {
namespace {

std::mutex g_mutex;
std::string g_path;       // the explicit setting; empty when none
std::string g_origin;     // what gave the explicit setting ("--journal"), for the user's messages
std::string g_unwritable;  // the file that could not be appended to, once said
unsigned long g_seq = 0;  // numbers the lines of this process
size_t g_sizeLimit = ServicesJournal::kDefaultSizeLimit;
std::vector<std::string> g_others;  // files the journal must never be (set by beginRun)
// This run's part of the journal: the file, where its lines begin, and how many times the file
// was moved aside since (the first move takes this run's first lines to "<file>.1").
std::string g_runFile;
off_t g_runStart = 0;
int g_runMoves = 0;

std::string currentPath() {
    if (!g_path.empty()) {
        return g_path;
    }
    const char* env = std::getenv("ENGINE_SERVICES_JOURNAL");
    if (env != nullptr && *env != '\0') {
        return env;
    }
    return userDataDirectory() + "services-journal.jsonl";
}

// The last `keep` bytes of the open journal `fd` (open for reading too) of `size` bytes, from the
// first whole line among them, copied to a new file that then replaces `earlier`. Read a block at
// a time, so the cost is that of the part kept whatever the journal's size.
bool keepTail(int fd, off_t size, size_t keep, const std::string& earlier) {
    // The program's own temporary form: the next start removes it when a kill leaves it.
    std::string temporary = temporaryTemplate(earlier);
    const int out = ::mkstemp(temporary.data());
    if (out < 0) return false;
    ::fchmod(out, 0644);
    off_t at = size - static_cast<off_t>(keep);
    bool lineFound = false;
    bool written = true;
    char buffer[65536];
    while (written && at < size) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            written = n == 0;
            break;
        }
        at += n;
        const char* from = buffer;
        if (!lineFound) {
            // The first line is a part of one: it is left out, unless no line ends in the block.
            const char* lineEnd = static_cast<const char*>(std::memchr(buffer, '\n', static_cast<size_t>(n)));
            from = lineEnd != nullptr ? lineEnd + 1 : buffer;
            lineFound = true;
        }
        written = writeAll(out, from, static_cast<size_t>(buffer + n - from));
    }
    ::close(out);
    if (!written || ::rename(temporary.c_str(), earlier.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Once the journal has passed its limit it becomes the one earlier journal, "<path>.1" (an older
// one goes), and the next line starts a new file: the two together stay near twice the limit. A
// journal far past the limit (left from before there was one) keeps only its last part there. The
// earlier journal's name is never taken from one of the game's files.
void moveAside(int fd, const std::string& file, off_t size) {
    const std::string earlier = file + ".1";
    bool moved = false;
    if (!namesOneOf(earlier, g_others)) {
        if (static_cast<size_t>(size) <= 2 * g_sizeLimit) {
            moved = ::rename(file.c_str(), earlier.c_str()) == 0;
        } else {
            moved = keepTail(fd, size, g_sizeLimit, earlier) && ::ftruncate(fd, 0) == 0;
        }
    }
    if (!moved) {
        hostLog("services journal: cannot move the full journal '%s' aside; it is emptied", file.c_str());
        if (::ftruncate(fd, 0) != 0) {
            hostLog("services journal: cannot empty '%s': %s", file.c_str(), std::strerror(errno));
        }
    }
    if (file == g_runFile) {
        ++g_runMoves;
    }
}

// Says once for the run that the journal cannot be appended to, and why.
void sayUnwritable(const std::string& file, const std::string& reason) {
    if (g_unwritable == file) return;
    g_unwritable = file;
    if (!g_path.empty() && !g_origin.empty()) {
        hostWarning("services journal: cannot append to '%s' given with %s (%s); the service calls are not recorded",
                    file.c_str(), g_origin.c_str(), reason.c_str());
    } else {
        hostWarning(
            "services journal: cannot append to '%s' (%s); the service calls are not recorded; set "
            "ENGINE_SERVICES_JOURNAL to a writable file",
            file.c_str(), reason.c_str());
    }
}

// The lines of the file from byte `offset` on; nothing when it is not a regular file (a FIFO is
// not waited on, a link not followed).
std::vector<std::string> linesOf(const std::string& file, off_t offset) {
    std::vector<std::string> result;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return result;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::lseek(fd, offset, SEEK_SET) < 0) {
        ::close(fd);
        return result;
    }
    std::string line;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == '\n') {
                result.push_back(std::move(line));
                line.clear();
            } else {
                line += buffer[i];
            }
        }
    }
    if (!line.empty()) result.push_back(std::move(line));
    ::close(fd);
    return result;
}

}  // namespace

std::string ServicesJournal::path() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return currentPath();
}

void ServicesJournal::setPath(const std::string& path, const std::string& origin) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_path = path;
    g_origin = origin;
}

void ServicesJournal::setSizeLimit(size_t bytes) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sizeLimit = bytes != 0 ? bytes : kDefaultSizeLimit;
}

void ServicesJournal::beginRun(const std::vector<std::string>& otherFiles) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_others = otherFiles;
    const std::string file = currentPath();
    g_runFile = file;
    g_runStart = 0;
    g_runMoves = 0;
    // A copy of an old journal's last part that a kill interrupted.
    removeStaleTemporaries(file + ".1");
    // Not created here: a run that calls no service leaves no journal.
    std::string problem;
    const int fd = openOwnFile(file, O_RDWR | O_APPEND, g_others, problem);
    if (fd < 0) {
        if (errno != ENOENT) sayUnwritable(file, problem);
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0) {
        off_t size = info.st_size;
        if (static_cast<size_t>(size) >= g_sizeLimit) {
            moveAside(fd, file, size);
            g_runMoves = 0;
            // Renamed aside, `fd` is the earlier journal now: this run's lines go to whatever file
            // the journal's name holds (none yet after a rename, an emptied one otherwise).
            struct stat current {};
            size = ::lstat(file.c_str(), &current) == 0 ? current.st_size : 0;
        }
        g_runStart = size;
    }
    ::close(fd);
}

void ServicesJournal::record(const char* service, const char* call, json_t* args) {
    json_t* line = json_object();
    std::lock_guard<std::mutex> lock(g_mutex);
    json_object_set_new(line, "seq", json_integer(static_cast<json_int_t>(++g_seq)));
    json_object_set_new(line, "service", json_string(service != nullptr ? service : ""));
    json_object_set_new(line, "call", json_string(call != nullptr ? call : ""));
    json_object_set_new(line, "args", args != nullptr ? json_deep_copy(args) : json_object());
    char* text = json_dumps(line, JSON_COMPACT | JSON_ENSURE_ASCII | JSON_PRESERVE_ORDER);
    json_decref(line);
    if (text == nullptr) {
        hostLog("services journal: cannot encode the call %s.%s; it is not recorded", service, call);
        return;
    }
    const std::string file = currentPath();
    // The journal keeps its path, but a data folder this run could not lock is no place of its: a
    // folder that appears there later (a drive mounted during the run) holds files it never read.
    std::string problem = unlockedDataFolderProblem(file);
    if (!problem.empty()) {
        sayUnwritable(file, problem);
        std::free(text);
        return;
    }
    int fd = openOwnFile(file, O_RDWR | O_APPEND | O_CREAT, g_others, problem);
    if (fd < 0 && errno == ENOENT && g_unwritable != file) {
        // The data folder of a first run does not exist yet. A file found unwritable is not tried
        // again: its folder would be reported at every call.
        const size_t slash = file.rfind('/');
        if (slash != std::string::npos && makeDirectories(file.substr(0, slash + 1))) {
            fd = openOwnFile(file, O_RDWR | O_APPEND | O_CREAT, g_others, problem);
        }
    }
    if (fd >= 0) {
        const std::string entry = std::string(text) + "\n";
        struct stat info {};
        if (!writeAll(fd, entry.data(), entry.size())) {
            hostLog("services journal: cannot append to '%s': %s", file.c_str(), std::strerror(errno));
        } else if (::fstat(fd, &info) == 0 && static_cast<size_t>(info.st_size) >= g_sizeLimit) {
            moveAside(fd, file, info.st_size);
        }
        ::close(fd);
    } else {
        // Said once: the file stays unwritable for the run, and every call would say it again.
        sayUnwritable(file, problem);
    }
    std::free(text);
}

std::vector<json_t*> ServicesJournal::entries() {
    std::vector<json_t*> result;
    for (const std::string& text : lines()) {
        json_error_t error;
        if (json_t* value = json_loads(text.c_str(), 0, &error)) {
            result.push_back(value);
        }
    }
    return result;
}

std::vector<std::string> ServicesJournal::lines() {
    return linesOf(path(), 0);
}

std::vector<std::string> ServicesJournal::runLines() {
    std::string file;
    off_t start = 0;
    int moves = 0;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        file = currentPath();
        if (file == g_runFile) {
            start = g_runStart;
            moves = g_runMoves;
        }
    }
    if (moves == 0) {
        return linesOf(file, start);
    }
    std::vector<std::string> result = linesOf(file + ".1", moves == 1 ? start : 0);
    for (std::string& line : linesOf(file, 0)) {
        result.push_back(std::move(line));
    }
    return result;
}

void ServicesJournal::clear() {
    std::lock_guard<std::mutex> lock(g_mutex);
    const std::string file = currentPath();
    std::string problem;
    const int fd = openOwnFile(file, O_WRONLY | O_CREAT, g_others, problem);
    if (fd >= 0) {
        if (::ftruncate(fd, 0) != 0) {
            hostLog("services journal: cannot empty '%s': %s", file.c_str(), std::strerror(errno));
        }
        ::close(fd);
    }
    if (file == g_runFile) {
        g_runStart = 0;
        g_runMoves = 0;
    }
}

std::string ServicesJournal::fingerprint(const std::string& secret) {
    // 32-bit FNV-1a: far fewer bits than a key has, so many keys share each fingerprint.
    uint32_t hash = 2166136261u;
    for (unsigned char c : secret) {
        hash = (hash ^ c) * 16777619u;
    }
    char text[16];
    std::snprintf(text, sizeof text, "#%08x", static_cast<unsigned>(hash));
    return text;
}

}  // namespace engine::host
