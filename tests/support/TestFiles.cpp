// Temporary folders, environment overrides and whole-file helpers for tests.
#include "TestFiles.h"

#include "HostFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace engine::test {
namespace {

// Uses TMPDIR when set and not empty, else /tmp; mkdtemp replaces the XXXXXX in place, so it needs
// a writable, null-terminated buffer. Throws when the folder cannot be made. The trailing slash
// lets callers append a name directly, as root_.path() + "data" does.
std::string makeTemporaryFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/engine-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) throw std::runtime_error("cannot create a temporary folder");
    return std::string(buffer.data()) + "/";
}

}  // namespace

// SIGXFSZ is ignored so that a write past the limit fails with an error instead of ending the
// process; the soft file-size limit then drops to 16 bytes, and made_ records whether that took
// effect.
FullDisk::FullDisk() {
    previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit small = previous_;
    small.rlim_cur = 16;
    made_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
}

// Restores the limit before the signal action, so no write can exceed the limit once the default
// action is back.
FullDisk::~FullDisk() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousSignal_);
}

TemporaryDirectory::TemporaryDirectory() : path_(makeTemporaryFolder()) {}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// The old value is copied, because the string getenv points to may change once setenv or unsetenv
// runs; a null value unsets the variable.
ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    if (value) {
        ::setenv(name, value, 1);
    } else {
        ::unsetenv(name);
    }
}

// A variable that was absent before is removed again instead of being left set to an empty string.
ScopedEnvironment::~ScopedEnvironment() {
    if (previous_) {
        ::setenv(name_.c_str(), previous_->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

// Points XDG_DATA_HOME and XDG_CACHE_HOME at "data" and "cache" under a fresh temporary folder;
// the ScopedEnvironment members put both variables back when this object is destroyed.
IsolatedUserFolders::IsolatedUserFolders()
    : data_("XDG_DATA_HOME", (root_.path() + "data").c_str()),
      cache_("XDG_CACHE_HOME", (root_.path() + "cache").c_str()) {}

AtomicWriteCounter::AtomicWriteCounter(const std::string& folder)
    : folder_(!folder.empty() && folder.back() == '/' ? folder : folder + "/") {
    // Counts only files directly inside the folder: with folder "/f/", "/f/a.txt" counts as
    // "a.txt", while "/f/sub/a.txt" and "/f/" itself are skipped.
    host::setAtomicWriteObserver([this](const std::string& path) {
        if (path.compare(0, folder_.size(), folder_) != 0) return;
        const std::string name = path.substr(folder_.size());
        if (name.empty() || name.find('/') != std::string::npos) return;
        std::lock_guard<std::mutex> lock(mutex_);
        ++counts_[name];
    });
}

AtomicWriteCounter::~AtomicWriteCounter() {
    // Clears the host's one observer, so the hook no longer reaches this object once it is
    // destroyed.
    host::setAtomicWriteObserver(nullptr);
}

// Returns a copy taken under the lock, a snapshot the caller can read while writes go on.
std::map<std::string, int> AtomicWriteCounter::counts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return counts_;
}

int AtomicWriteCounter::count(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = counts_.find(name);
    return it != counts_.end() ? it->second : 0;
}

bool writeTextFile(const std::string& path, const std::string& contents) {
    std::error_code ignored;
    // Missing parent folders are made first; a failure there shows up as a failed stream below.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    return static_cast<bool>(out);
}

std::optional<std::string> readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::map<std::string, std::string> tree(const std::string& folder) {
    std::map<std::string, std::string> entries;
    std::error_code ignored;
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    for (auto it = std::filesystem::recursive_directory_iterator(base, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // By the name as listed: a relative path worked out through the links would name their targets.
        const std::string name = it->path().string().substr(base.size());
        // Links are checked first because is_directory and is_regular_file follow them, which
        // would list a link's target.
        if (it->is_symlink()) {
            entries[name] = "(link)";
        } else if (it->is_directory()) {
            entries[name] = "(folder)";
        } else if (!it->is_regular_file()) {
            entries[name] = "(special)";  // a FIFO is not opened: that would wait for a writer
        } else {
            entries[name] = readTextFile(it->path().string()).value_or("(unreadable)");
        }
    }
    return entries;
}

// Counts matching lines, not occurrences: "ab ab\nab" with "ab" gives 2.
int linesWith(const std::string& text, const std::string& part) {
    std::istringstream lines(text);
    int found = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(part) != std::string::npos) ++found;
    }
    return found;
}

// True for any entry, folders included; stat follows links, so a link whose target is gone gives
// false.
bool fileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace engine::test
