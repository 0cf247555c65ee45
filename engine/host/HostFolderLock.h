// The lock that makes a data folder one process's at a time: each process reads the player's files
// once and rewrites them whole, so two on one folder would overwrite each other's purchases.
#pragma once

#include <sys/types.h>

#include <string>

namespace engine::host {

// An exclusive lock on the lock file of a folder (kFileName in it), kept while the object holds it.
// The kernel drops it when the holder's process ends in any way, a kill included, so a lock file
// left behind never blocks the next start; the file itself stays (removing it would let a second
// process lock a new file while a third still waits on the old one).
class FolderLock {
public:
    static constexpr const char* kFileName = "data.lock";

    enum class Result {
        Taken,     // this object holds the folder
        Held,      // another process holds it: holderProcess() says which, when it wrote itself in
        NotAFile,  // a symbolic link, folder, FIFO or device at the lock file's name: never opened through
        Failed,    // the lock file cannot be made or opened (problem() says why, errorNumber() the code)
    };

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock of `folder` without waiting, making the folder and its missing parents first
    // (silently: a folder that cannot be made shows as Failed). Holding `folder` already: Taken
    // at once; holding another folder: that one is released first. The lock file is opened for
    // writing, or for reading when the folder or the file is read-only (a lock needs no write),
    // with no link followed, and is not inherited by programs this process starts.
    Result lock(const std::string& folder);
    // Releases the lock (nothing when none is held).
    void release();

    bool isHeld() const { return m_fd >= 0; }
    // The lock file's path, from the last lock().
    const std::string& path() const { return m_path; }
    // The process that holds the folder, as it wrote itself into the lock file; 0 when unknown.
    pid_t holderProcess() const { return m_holder; }
    // Why the last lock() did not take the folder, for a message ("Permission denied").
    const std::string& problem() const { return m_problem; }
    int errorNumber() const { return m_errno; }

private:
    int m_fd = -1;  // owned: the open lock file while the lock is held
    std::string m_folder;
    std::string m_path;
    std::string m_problem;
    int m_errno = 0;
    pid_t m_holder = 0;
};

}  // namespace engine::host
