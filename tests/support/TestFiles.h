// Real files for tests: a private temporary folder per test, the user's XDG folders pointed into
// it, small helpers to write and read whole files, and a count of the atomic writes of this process.
#pragma once

#include <sys/resource.h>

#include <map>
#include <mutex>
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

// Counts the atomic writes (host::writeFileAtomically) this process makes of the files in one
// folder, by name, from when it is made until it is destroyed: every write counts, however close
// together they come. One counter at a time: it takes the writes' observer for its life.
class AtomicWriteCounter {
public:
    explicit AtomicWriteCounter(const std::string& folder);
    ~AtomicWriteCounter();
    AtomicWriteCounter(const AtomicWriteCounter&) = delete;
    AtomicWriteCounter& operator=(const AtomicWriteCounter&) = delete;

    // The files' writes so far, by name.
    std::map<std::string, int> counts() const;
    int count(const std::string& name) const;

private:
    std::string folder_;  // ending in '/'
    mutable std::mutex mutex_;
    std::map<std::string, int> counts_;
};

// Lets no file of this process grow past a few bytes, as a full disk would stop a write part way
// (the write fails with EFBIG rather than ENOSPC, and the signal it raises is ignored meanwhile),
// for as long as it stands. Pipes are not files: what goes to one still goes.
class FullDisk {
public:
    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    bool made() const { return made_; }

private:
    rlimit previous_{};
    void (*previousSignal_)(int) = nullptr;
    bool made_ = false;
};

bool writeTextFile(const std::string& path, const std::string& contents);
// How many lines of `text` hold `part` (a log, a journal).
int linesWith(const std::string& text, const std::string& part);
// The whole file, or nothing when it cannot be read.
std::optional<std::string> readTextFile(const std::string& path);
// Every entry below `folder`, by its name relative to it: a file with its contents, a folder as
// "(folder)", a link as "(link)" (not followed). Empty when the folder cannot be read.
std::map<std::string, std::string> tree(const std::string& folder);
bool fileExists(const std::string& path);

}  // namespace engine::test
