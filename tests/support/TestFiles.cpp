// Temporary folders, environment overrides and whole-file helpers for tests.
#include "TestFiles.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace engine::test {
namespace {

std::string makeTemporaryFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/engine-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) throw std::runtime_error("cannot create a temporary folder");
    return std::string(buffer.data()) + "/";
}

}  // namespace

TemporaryDirectory::TemporaryDirectory() : path_(makeTemporaryFolder()) {}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    if (value) {
        ::setenv(name, value, 1);
    } else {
        ::unsetenv(name);
    }
}

ScopedEnvironment::~ScopedEnvironment() {
    if (previous_) {
        ::setenv(name_.c_str(), previous_->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

IsolatedUserFolders::IsolatedUserFolders()
    : data_("XDG_DATA_HOME", (root_.path() + "data").c_str()),
      cache_("XDG_CACHE_HOME", (root_.path() + "cache").c_str()) {}

FileReplaceCounter::FileReplaceCounter(const std::string& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) watch_ = ::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO);
}

FileReplaceCounter::~FileReplaceCounter() {
    if (fd_ >= 0) ::close(fd_);
}

std::map<std::string, int> FileReplaceCounter::counts() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t size = fd_ >= 0 ? ::read(fd_, buffer, sizeof buffer) : -1;
        if (size <= 0) break;
        for (const char* at = buffer; at < buffer + size;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if ((event->mask & IN_Q_OVERFLOW) != 0) overflowed_ = true;
            if ((event->mask & IN_MOVED_TO) != 0 && event->len > 0) ++counts_[event->name];
            at += sizeof(inotify_event) + event->len;
        }
    }
    return counts_;
}

bool writeTextFile(const std::string& path, const std::string& contents) {
    std::error_code ignored;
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

int linesWith(const std::string& text, const std::string& part) {
    std::istringstream lines(text);
    int found = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(part) != std::string::npos) ++found;
    }
    return found;
}

bool fileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace engine::test
