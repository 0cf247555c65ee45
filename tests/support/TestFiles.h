// Real files for tests: a private temporary folder per test, the user's XDG folders pointed into
// it, and small helpers to write and read whole files.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace engine::test {

// A new empty folder under $TMPDIR (or /tmp), removed with everything in it at destruction.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    // The folder, ending in '/'.
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Sets (or, with null, unsets) an environment variable for the lifetime of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// XDG_DATA_HOME and XDG_CACHE_HOME point at "data/" and "cache/" of a private temporary folder, so
// a test never touches the user's real settings and tests running side by side never meet.
class IsolatedUserFolders {
public:
    IsolatedUserFolders();

    const std::string& root() const { return root_.path(); }
    std::string dataHome() const { return root_.path() + "data/"; }
    std::string cacheHome() const { return root_.path() + "cache/"; }

private:
    TemporaryDirectory root_;
    ScopedEnvironment data_;
    ScopedEnvironment cache_;
};

// Counts the writes of the files in one folder as they land: each new version a file gets by a
// rename onto its name, which is how every atomic write of the data files ends. Counting starts
// when it is made; the folder must exist.
class FileReplaceCounter {
public:
    explicit FileReplaceCounter(const std::string& folder);
    ~FileReplaceCounter();
    FileReplaceCounter(const FileReplaceCounter&) = delete;
    FileReplaceCounter& operator=(const FileReplaceCounter&) = delete;

    // False when the folder cannot be watched (the counts then stay 0).
    bool watching() const { return watch_ >= 0; }
    // The files' writes so far, by name. Reading them never waits.
    std::map<std::string, int> counts();
    // Whether writes were lost to the count (more than the kernel queues between two reads).
    bool overflowed() const { return overflowed_; }

private:
    int fd_;
    int watch_ = -1;
    bool overflowed_ = false;
    std::map<std::string, int> counts_;
};

bool writeTextFile(const std::string& path, const std::string& contents);
// How many lines of `text` hold `part` (a log, a journal).
int linesWith(const std::string& text, const std::string& part);
// The whole file, or nothing when it cannot be read.
std::optional<std::string> readTextFile(const std::string& path);
bool fileExists(const std::string& path);

}  // namespace engine::test
