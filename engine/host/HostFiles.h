// Where the program's files are on this host, and how they are written safely. Folders always end
// in '/'. The user's folders follow the XDG base-directory rules and are read from the environment
// at every call, so tests can point them at temporary folders.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace engine::host {

// The folder name of this program under the user's XDG folders.
const char* applicationFolderName();

// The folder for data that must last: the folder set with setUserDataDirectory (the program's
// option), else $XDG_DATA_HOME (or ~/.local/share) + the program's folder.
std::string userDataDirectory();

// Sets the data folder as given (no program folder is added); an empty text restores the XDG rule.
void setUserDataDirectory(const std::string& directory);

// The folder for caches: $XDG_CACHE_HOME (or ~/.cache) + the program's folder.
std::string userCacheDirectory();

// The folder of the running executable.
std::string executableDirectory();

// The resource bundle: the folder set with setBundleDirectory (the program's option), else the
// ENGINE_BUNDLE environment variable, else "bundle/" next to the executable.
std::string bundleDirectory();

// Sets the bundle folder; an empty text restores the search described above.
void setBundleDirectory(const std::string& directory);

// The data folder this run locked, declared once by the program: every later write, read and
// removal of a file whose path lies in `folder` (as configured, the prefix of those paths) goes
// through the folder's descriptor `lockedFd`, never by its path again, so the files stay in the
// folder that was locked even when it is renamed, or its name or a link on the way to it comes to
// lead elsewhere; a write replaces a link at a file's name, and one at a subfolder's name is not
// followed. The descriptor is not kept: the folder is opened anew through it, so the lock still
// goes when its own descriptor is closed. A negative `lockedFd` declares a folder that could not be
// locked (`problem` says why, "No such file or directory"): nothing is written into it, nor any of
// its missing folders made, for as long as the declaration lasts, and its files read as missing.
// Paths outside the folder keep their own rules. An empty `folder` ends the declaration.
void declareDataFolder(const std::string& folder, int lockedFd, const std::string& problem = std::string());

// The data folder declared with declareDataFolder, ending in '/', whether it could be locked or not;
// empty when none is declared (a program that did not lock one: its own files have no place there).
std::string declaredDataFolder();

// Why nothing may be written at `path`: it lies in a data folder declared as one that could not be
// locked (the text a refused write gives). Empty otherwise. For the program's own files (the
// services journal), which must not write there either.
std::string unlockedDataFolderProblem(const std::string& path);

// Creates the folder and every missing parent; true when it exists afterwards. In the declared
// data folder: its missing subfolders are made through its descriptor, and nothing is made in one
// that could not be locked (false).
bool makeDirectories(const std::string& directory);

// The program's own temporary files carry a mark that no name a person would choose has: the
// temporary of a file "<name>" is ".<name>.match-three-temporary-XXXXXX" beside it (a leading dot,
// the file's name, the fixed word, then six letters or digits), and a folder's write-test probe is
// the temporary of the name "write-test" in it, ".write-test.match-three-temporary-XXXXXX". Only
// regular files of this user of exactly that form are ever removed as left-overs. Any other name is
// the player's and stays as it is: "notifications.json.backup", "game.log.old", and the
// "<name>.XXXXXX" temporaries of older versions alike.

// Replaces the file at path with the given bytes so that a reader, even after a crash or a power
// loss, sees either the old contents or the new ones: a temporary file in the same folder is
// written and flushed to disk, then renamed over path, and the folder is flushed. The folder is
// created when missing. In the declared data folder every step goes through its descriptor, and a
// folder that could not be locked takes no write. False, after logging why, when any step fails;
// the old file is then untouched.
bool writeFileAtomically(const std::string& path, const void* data, size_t size);

// Writes all `size` bytes to the open file `fd`, going on after a short write or a signal. False
// when a write fails (errno says why).
bool writeAll(int fd, const void* data, size_t size);

// Why nothing can be written in `folder`, or an empty text: its missing folders are made and a file
// (the probe) is made and removed in it, so a read-only disk or a file in the way shows before the
// first save. Probes that a process killed in between left there are removed first. For a data
// folder declared unlocked, the reason it could not be locked, with nothing tried. Nothing is
// logged; the caller says it.
std::string folderWriteProblem(const std::string& folder);

// What the writes of one file came to: how many of them failed, and whether the latest one
// succeeded. Each write replaces the whole file, so a file whose latest write succeeded holds its
// newest contents, whatever failed before; one whose latest write failed does not.
struct FileWrites {
    std::string path;
    int failed = 0;
    bool latestWritten = false;
};

// Every file a call of writeFileAtomically failed for since the records were last cleared (or the
// program started), in the order of their first failure: a program's end says from them what it
// saved, and a scripted run that left a file unsaved ends with a failure.
std::vector<FileWrites> filesWithFailedWrites();

// How many calls of writeFileAtomically have failed since the records were last cleared (or the
// program started): the sum of the records above.
int failedWrites();

// Starts the records above afresh: a program that runs the game twice judges each run by its own
// writes.
void clearFileWriteRecords();

// Called with the path of each file that writeFileAtomically has replaced, once it is in place:
// tests and the script harness count the writes of this process by it. One at a time; null
// removes it. It runs on the writing thread (the values store's writer thread for the values), one
// call at a time; setting another waits for a call under way, so the observer must not set one.
void setAtomicWriteObserver(std::function<void(const std::string& path)> observer);

// Removes the temporary files that writes of `path` killed between writing and renaming left
// behind: this user's regular files of the temporary form above beside it, nothing else (each one
// is logged). Every owner of an atomically written file calls it once at start.
void removeStaleTemporaries(const std::string& path);

// Opens an existing file for reading without waiting on it: the open itself never blocks (a FIFO
// would wait for a writer for ever), and anything but a regular file is refused at once. The
// descriptor (close on exec, its reads blocking as usual), or -1 with `problem` saying why ("it is
// a FIFO", or the open's error) and errno as the open left it (ENOENT for a missing file), 0 when
// the file was refused; nothing is logged.
int openRegularFile(const std::string& path, std::string& problem);

// What reading a data file found.
enum class DataFileRead {
    Read,        // the whole file is in `contents`
    Missing,     // no file of that name
    NotRegular,  // a FIFO, device, socket or folder in its place: refused without waiting on it
    Failed,      // it exists but could not be read
};

// Reads a whole data file. Anything but a regular file is refused at once (a FIFO would block
// start-up for ever), and logged, as is a read error; a missing file is not logged.
DataFileRead readDataFile(const std::string& path, std::string& contents);

// The most copies of one damaged file kept beside it.
constexpr int kMaxDamagedCopies = 5;

// Keeps the damaged file at `path` for a person to look at, as "<name>.damaged-N" with N from 1:
// a later damage takes the next free number and never replaces an earlier copy, which may still
// hold the player's values; once all kMaxDamagedCopies numbers are taken, the last one takes the
// newest (or, when something that cannot be replaced, such as a folder, holds it, the highest one
// that can). The file stays readable at `path` (the copy is a second name of it) until the owner
// replaces it. The copy's path, or empty when none could be made: the log then says that the
// file is lost at its owner's next write.
std::string keepDamagedCopy(const std::string& path);

// What a file of this mode is, for a message: "a symbolic link", "a FIFO", "a folder", "a socket",
// "a device", or "not a regular file" (for a regular file too).
const char* kindOfFile(mode_t mode);

// The folder holding the file at `path`, opened as the data files' writes reach it: in the declared
// data folder through the folder's descriptor (a link at a subfolder's name not followed), elsewhere
// by its path; missing folders are made when `make` is set. The descriptor (close on exec, owned by
// the caller), with the file's name in it in `name`; or -1 with `problem` saying why and errno, for a
// data folder that could not be locked its reason with ENOENT (its files read as missing). For the
// program's own files that are opened, moved aside and trimmed during the run (the services
// journal, the log): in the folder the run holds they stay in it, whatever comes to be at its name.
int openFolderOf(const std::string& path, bool make, std::string& name, std::string& problem);

// Opens one of the program's own files (its log, the services journal, the data folder's lock
// file), the file `name` in the open folder `folder` (openFolderOf), with `flags` (O_CREAT makes it
// 0644), as the data files are held: a symbolic link in its place is not followed, anything but a
// regular file is refused at once (a FIFO would block the start), and so are a file with other
// names (a hard link planted there) and one that is the same file, by device and inode, as any of
// `others` (the game's data files and the program's other own files). The descriptor (close on
// exec), or -1 with `problem` saying why ("it is a symbolic link"), and errno as the open left it
// when the open itself failed (ENOENT for a missing file), 0 when the file was refused; nothing is
// logged.
int openOwnFileAt(int folder, const std::string& name, int flags, const std::vector<std::string>& others,
                  std::string& problem);

// Whether the name `name` in the open folder `folder` (a link there not followed) is the same file,
// by device and inode, as one of `others`: a name the program must not move or replace its own
// files over.
bool namesOneOfAt(int folder, const std::string& name, const std::vector<std::string>& others);

// Replaces the file at `path` as writeFileAtomically does, for the program's own files (the earlier
// part of the services journal) and the older version's values file emptied as its values move into
// the store's (what fails there loses none of the game's state): neither counted by failedWrites nor
// told to the write observer, which are the game's data files'. False, after logging why, when any
// step fails.
bool replaceOwnFile(const std::string& path, const void* data, size_t size);

}  // namespace engine::host
