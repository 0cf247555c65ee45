// Real files for tests: a private temporary folder per test, the user's XDG folders pointed into
// it, and small helpers to write and read whole files.
#pragma once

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

bool writeTextFile(const std::string& path, const std::string& contents);
// The whole file, or nothing when it cannot be read.
std::optional<std::string> readTextFile(const std::string& path);
bool fileExists(const std::string& path);

}  // namespace engine::test
