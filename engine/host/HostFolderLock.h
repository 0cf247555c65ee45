// The lock that makes a data folder one process's at a time: each process reads the player's files
// once and rewrites them whole, so two on one folder would overwrite each other's purchases.
#pragma once

#include <sys/types.h>

#include <string>

namespace engine::host {

// An exclusive lock on a data folder, kept while the object holds it. It is taken on the folder
// itself (an flock on a descriptor of the folder), so nothing put in the folder can defeat it: a
// link, FIFO or folder at any name, or the lock file removed or replaced, leaves a second process
// refused while the first lives. The kernel drops it when the holder's process ends in any way, a
// kill included, so nothing left behind ever blocks the next start.
// Beside it, the lock file kFileName names the holder's process for a second start's message. It
// is made, read and written only in the folder opened for the lock, never by the folder's path
// again, and only when it is this user's own regular file with no other name (a hard link planted
// there could be any file of the player's), never through a symbolic link, and it is locked too,
// so that a run of an older version, which locked only that file, and this one keep out of each
// other. Anything else at its name is left as it is, and the holder then goes unnamed.
class FolderLock {
public:
    static constexpr const char* kFileName = "data.lock";

    enum class Result {
        Taken,   // this object holds the folder
        Held,    // another process holds it: holderProcess() says which, when its lock file says so
        Failed,  // the folder cannot be made, opened or locked (problem() says why, errorNumber() the code)
    };

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock of `folder` without waiting, making the folder and its missing parents first
    // (silently: a folder that cannot be made shows as Failed with ENOENT or ENOTDIR). Holding
    // `folder` already: Taken at once; holding another folder: that one is released first. A
    // read-only folder locks too (the folder is opened for reading); one this user cannot read
    // does not (EACCES). Neither descriptor is inherited by programs this process starts.
    Result lock(const std::string& folder);
    // Releases the lock (nothing when none is held).
    void release();

    bool isHeld() const { return m_folderFd >= 0; }
    // The locked folder's descriptor while the lock is held (the object's own), else -1: the
    // folder's files are reached through it, so they stay in the folder that was locked.
    int folderDescriptor() const { return m_folderFd; }
    // The lock file's path, from the last lock().
    const std::string& path() const { return m_path; }
    // The process that holds the folder, as it wrote itself into the lock file, while a process of
    // that number is alive and runs this same program (its executable the same file as this
    // process's); 0 when unknown. A number left by a process that has ended says nothing of who
    // holds the folder now, and one that another program has now (a number reused, or 1 planted)
    // would send the player to close a stranger. Another user's process is never named: this user
    // cannot look at its executable, and a run writes its number only into its own user's file.
    pid_t holderProcess() const { return m_holder; }
    // Why the last lock() did not take the folder, for a message ("Permission denied").
    const std::string& problem() const { return m_problem; }
    int errorNumber() const { return m_errno; }

private:
    // Records why the folder was not taken; the result for the caller. held() names the holder from
    // the lock file in the open folder `folder`, then closes it.
    Result held(int folder);
    Result failed(int error);

    int m_folderFd = -1;  // owned: the locked folder while the lock is held
    int m_fileFd = -1;    // owned: the locked lock file, when it is safely this user's own file
    std::string m_folder;
    std::string m_path;
    std::string m_problem;
    int m_errno = 0;
    pid_t m_holder = 0;
};

}  // namespace engine::host
