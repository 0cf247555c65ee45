// Appending and reading the services journal.
#include "ServicesJournal.h"

#include "HostFiles.h"
#include "HostLog.h"
#include "detail/Descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

namespace engine::host {
namespace {

std::mutex g_mutex;
std::string g_path;        // the explicit setting; empty when none
std::string g_origin;      // what gave the explicit setting ("--journal"), for the user's messages
std::string g_unwritable;  // the file that could not be appended to, once said
unsigned long g_seq = 0;   // numbers the lines of this process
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
    // Only a run that declared its data folder (the game, which locks it) keeps a journal there by
    // default: any other program beside it (a benchmark, an example) would add its lines to the
    // game's journal, and while the game holds the folder, numbered from 1 among the game's.
    const std::string folder = declaredDataFolder();
    return folder.empty() ? std::string() : folder + "services-journal.jsonl";
}

using detail::Descriptor;

// The folder of the journal `file`, reached as the data files' folder is: in the data folder the
// run holds, through the folder's descriptor, so that the journal, its earlier part and its
// trimming stay in that folder however it is renamed or whatever comes to be at its name.
struct JournalFolder {
    JournalFolder(const std::string& file, bool make) : folder(openFolderOf(file, make, name, problem)) {}
    // Before `folder`, which is opened into them.
    std::string name;     // the journal's name in `folder`
    std::string problem;  // why the folder cannot be reached
    Descriptor folder;
};

// Opens the journal in its folder with `flags`, as the program's own files are opened; -1 with
// `problem` and errno otherwise.
int openIn(const JournalFolder& where, int flags, std::string& problem) {
    problem = where.problem;
    return where.folder.fd < 0 ? -1 : openOwnFileAt(where.folder.fd, where.name, flags, g_others, problem);
}

// The last `keep` bytes of the open journal `fd` (open for reading too) of `size` bytes, from the
// first whole line among them, written in place of `earlier` as the data files are written. Only
// the part kept is read, so the cost is that of the part kept whatever the journal's size.
bool keepTail(int fd, off_t size, size_t keep, const std::string& earlier) {
    std::string tail(keep, '\0');
    size_t read = 0;
    while (read < keep) {
        const ssize_t n = ::pread(fd, &tail[read], keep - read, size - static_cast<off_t>(keep - read));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        read += static_cast<size_t>(n);
    }
    tail.resize(read);
    // The first line is a part of one: it is left out, unless no line ends within the first 64 KB
    // (no line of the journal is that long: what comes before is no line of it).
    constexpr size_t kLongestLine = 65536;
    const size_t lineEnd = tail.find('\n');
    const size_t from = lineEnd < kLongestLine ? lineEnd + 1 : 0;
    return replaceOwnFile(earlier, tail.data() + from, tail.size() - from);
}

// Once the journal has passed its limit it becomes the one earlier journal, "<path>.1" (an older
// one goes), and the next line starts a new file: the two together stay near twice the limit. A
// journal far past the limit (left from before there was one) keeps only its last part there. The
// earlier journal's name is never taken from one of the game's files. `where` is the journal's
// folder, `fd` the open journal.
void moveAside(const JournalFolder& where, int fd, const std::string& file, off_t size) {
    const std::string earlier = where.name + ".1";
    bool moved = false;
    if (!namesOneOfAt(where.folder.fd, earlier, g_others)) {
        if (static_cast<size_t>(size) <= 2 * g_sizeLimit) {
            moved = ::renameat(where.folder.fd, where.name.c_str(), where.folder.fd, earlier.c_str()) == 0;
        } else {
            moved = keepTail(fd, size, g_sizeLimit, file + ".1") && ::ftruncate(fd, 0) == 0;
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
    if (file.empty()) return result;
    const JournalFolder where(file, false);
    if (where.folder.fd < 0) return result;
    const int fd =
        ::openat(where.folder.fd, where.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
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
    if (file.empty()) return;
    // A copy of an old journal's last part that a kill interrupted.
    removeStaleTemporaries(file + ".1");
    // Not created here: a run that calls no service leaves no journal.
    const JournalFolder where(file, false);
    std::string problem;
    const Descriptor journal(openIn(where, O_RDWR | O_APPEND, problem));
    if (journal.fd < 0) {
        if (errno != ENOENT) sayUnwritable(file, problem);
        return;
    }
    struct stat info {};
    if (::fstat(journal.fd, &info) == 0) {
        off_t size = info.st_size;
        if (static_cast<size_t>(size) >= g_sizeLimit) {
            moveAside(where, journal.fd, file, size);
            g_runMoves = 0;
            // Renamed aside, the open journal is the earlier one now: this run's lines go to
            // whatever file the journal's name holds (none yet after a rename, an emptied one
            // otherwise).
            struct stat current {};
            size = ::fstatat(where.folder.fd, where.name.c_str(), &current, AT_SYMLINK_NOFOLLOW) == 0 ? current.st_size
                                                                                                      : 0;
        }
        g_runStart = size;
    }
}

void ServicesJournal::record(const char* service, const char* call, json_t* args) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const std::string file = currentPath();
    if (file.empty()) return;
    json_t* line = json_object();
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
    // The journal keeps its path, but a data folder this run could not lock is no place of its: a
    // folder that appears there later (a drive mounted during the run) holds files it never read.
    std::string problem = unlockedDataFolderProblem(file);
    if (!problem.empty()) {
        sayUnwritable(file, problem);
        std::free(text);
        return;
    }
    std::optional<JournalFolder> where;
    where.emplace(file, false);
    Descriptor journal(openIn(*where, O_RDWR | O_APPEND | O_CREAT, problem));
    if (journal.fd < 0 && errno == ENOENT && g_unwritable != file) {
        // The data folder of a first run does not exist yet. A file found unwritable is not tried
        // again: its folder would be reported at every call.
        where.emplace(file, true);
        journal.fd = openIn(*where, O_RDWR | O_APPEND | O_CREAT, problem);
    }
    if (journal.fd >= 0) {
        const std::string entry = std::string(text) + "\n";
        struct stat info {};
        if (!writeAll(journal.fd, entry.data(), entry.size())) {
            hostLog("services journal: cannot append to '%s': %s", file.c_str(), std::strerror(errno));
        } else if (::fstat(journal.fd, &info) == 0 && static_cast<size_t>(info.st_size) >= g_sizeLimit) {
            moveAside(*where, journal.fd, file, info.st_size);
        }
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
    if (file.empty()) return;
    const JournalFolder where(file, false);
    std::string problem;
    const Descriptor journal(openIn(where, O_WRONLY | O_CREAT, problem));
    if (journal.fd >= 0 && ::ftruncate(journal.fd, 0) != 0) {
        hostLog("services journal: cannot empty '%s': %s", file.c_str(), std::strerror(errno));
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
