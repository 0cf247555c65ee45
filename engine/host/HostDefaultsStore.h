// The user-defaults store: boolean and integer values under text keys that outlive the process.
// The real store is one XML property list in the user's data folder, replaced atomically by a
// writer thread of its own soon after every change, so that no caller waits for the disk unless it
// asks to; tests may install an in-memory store instead.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace engine::host {

// A stored number; a boolean reads as an integer 0 or 1 and an integer reads as true when not 0.
struct DefaultsValue {
    enum class Kind { Bool, Integer };
    Kind kind = Kind::Integer;
    int64_t number = 0;

    bool boolValue() const { return number != 0; }
    // A number past int reads as the nearest int, never as its low 32 bits.
    int intValue() const {
        return static_cast<int>(
            std::clamp<int64_t>(number, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
};

class DefaultsStore {
public:
    virtual ~DefaultsStore() = default;

    virtual std::optional<DefaultsValue> get(const std::string& key) const = 0;
    // A setter changes the value at once: every get from then on answers it. A store that keeps
    // its values on disk writes them there soon after, without the caller waiting, and in the
    // order they were set. Both return false when the store knows its writes are failing (the
    // value then lives in memory only); true says nothing yet of the disk: flush does.
    virtual bool setBool(const std::string& key, bool value) = 0;
    virtual bool setInteger(const std::string& key, int64_t value) = 0;
    // Stores several values, integers and booleans alike, as one change: a store that keeps its
    // values on disk writes them in one write, so a stop of the process leaves either all of them
    // or none in storage. This default stores them one by one, for stores that keep nothing across
    // a stop.
    virtual bool setValues(const std::vector<std::pair<std::string, DefaultsValue>>& values);
    // setValues for integers alone.
    bool setIntegers(const std::vector<std::pair<std::string, int64_t>>& values);
    virtual bool remove(const std::string& key) = 0;
    // Removes several keys as one change (one write for a store on disk); this default removes
    // them one by one.
    virtual bool removeAll(const std::vector<std::string>& keys);
    // Every key stored, in order.
    virtual std::vector<std::string> keys() const = 0;
    // Waits until every value set before the call is in storage and tells whether it is: false
    // while the disk is full or the folder read-only (a write that failed is tried again, so a
    // later flush may succeed). The call for a caller that must not go on before a value is on
    // disk (a paid credit before the store forgets its charge).
    virtual bool flush() = 0;
    // Waits until the store has tried to write every change made so far, without trying a failed
    // write again (a program's end, before it counts its writes), and has run what whenStored
    // gave it for the writes that reached the disk; a store that writes nothing in the background
    // returns at once.
    virtual void waitForWrites() {}
    // Runs `then` once every change made before the call is in storage, for work that must wait for
    // the values to be on disk (removing an older copy of them) and must not hold up the caller: a
    // store that writes in the background runs it there, after the write, and never when the store
    // ends before such a write has succeeded; the store's end waits for it, so it must not call the
    // store or wait for it. This default, for stores that keep nothing on disk, runs it at once on
    // the caller's thread.
    virtual void whenStored(std::function<void()> then) { then(); }
    // Whether a write could reach storage now (a store kept in memory always can): a program tells
    // its user at start that nothing will be saved.
    virtual bool canWrite() { return true; }
};

// The values in one property-list file. The file is read once, when the store is made. A damaged
// file gives up only its damaged entries: every other value is recovered, and the file is kept
// beside it as a numbered damaged copy at the first write rather than overwritten. Anything but a
// regular file in its place is refused at once. Making the store also removes the temporary files
// its own atomic writes leave behind when the process is killed between writing and renaming.
//
// The values live in memory and a writer thread of the store's own (started at the first change)
// puts them on disk: each write replaces the file with the whole of the newest values atomically
// (a temporary written and flushed, renamed over the file, the folder flushed), so a stop at any
// moment leaves the old file or a newer one, never a mix. Changes made while a write runs go to
// disk together in the next one, and an older set of values never replaces a newer one on disk. A
// failed write is tried again at the next change or flush. What whenStored gives runs on the writer
// thread, in the order given, once a write holding every change made before it has succeeded (at
// once when there was nothing left to write); the writes after it wait for it. Every call is safe
// from any thread.
// Destroying the store writes what is still pending, tries a failed write once more (room may have
// come back with no change left to start a write; the log says how it went, and a failure there
// counts among the failed writes as any other), then ends the writer.
class FileDefaultsStore final : public DefaultsStore {
public:
    explicit FileDefaultsStore(std::string path);
    ~FileDefaultsStore() override;
    FileDefaultsStore(const FileDefaultsStore&) = delete;
    FileDefaultsStore& operator=(const FileDefaultsStore&) = delete;

    std::optional<DefaultsValue> get(const std::string& key) const override;
    bool setBool(const std::string& key, bool value) override;
    bool setInteger(const std::string& key, int64_t value) override;
    bool setValues(const std::vector<std::pair<std::string, DefaultsValue>>& values) override;
    bool remove(const std::string& key) override;
    bool removeAll(const std::vector<std::string>& keys) override;
    std::vector<std::string> keys() const override;
    bool flush() override;
    void waitForWrites() override;
    void whenStored(std::function<void()> then) override;
    // Tries a write in the file's folder (making it when missing); the file is left as it is.
    bool canWrite() override;

    const std::string& path() const { return path_; }

private:
    // Under mutex_: a change to write (changed) or, with nothing changed, a failed write to try
    // again. Returns what a setter returns.
    bool changedLocked(bool changed);
    void startWriter();
    void writeInOrder();
    // Under mutex_: whether the oldest of afterWrites_ may run.
    bool afterWriteDueLocked() const;

    const std::string path_;
    mutable std::mutex mutex_;         // guards everything below but the writer-only flag
    std::condition_variable wake_;     // the writer waits for a change, a retry or the end
    std::condition_variable written_;  // flush waits for the writer's attempts
    std::map<std::string, DefaultsValue> values_;
    // Versions count the changes: version_ is the newest, tried_ the one the writer last took,
    // stored_ the newest that reached the disk. The writer takes them in order, one at a time.
    uint64_t version_ = 0;
    uint64_t tried_ = 0;
    uint64_t stored_ = 0;
    uint64_t started_ = 0;   // writes the writer has begun
    uint64_t finished_ = 0;  // and ended, whether they reached the disk or not
    bool failing_ = false;   // the last write failed
    bool retry_ = false;     // a failed write is to be tried again though nothing changed
    bool stopping_ = false;
    // What whenStored gave, with the version that must be on disk first, oldest first; and how many
    // of them the writer is running now.
    std::deque<std::pair<uint64_t, std::function<void()>>> afterWrites_;
    int runningAfterWrites_ = 0;
    std::thread writer_;
    bool unreadableFile_ = false;  // writer only (set before it starts): the file on disk is damaged or
                                   // not a regular file, kept aside at the first write
};

class MemoryDefaultsStore final : public DefaultsStore {
public:
    std::optional<DefaultsValue> get(const std::string& key) const override;
    bool setBool(const std::string& key, bool value) override;
    bool setInteger(const std::string& key, int64_t value) override;
    bool remove(const std::string& key) override;
    std::vector<std::string> keys() const override;
    bool flush() override { return true; }

private:
    std::map<std::string, DefaultsValue> values_;
};

// The file the real store uses: "UserDefaults.plist" in the user's data folder.
std::string defaultsFilePath();

// The store in use: the installed one, else a FileDefaultsStore over defaultsFilePath(), made at
// the first call. The file store is dropped (its last writes finished) at the process's exit at
// the latest.
DefaultsStore& defaultsStore();

// Installs a store (not owned; it must outlive its use) or, with null, returns to the file store.
void setDefaultsStore(DefaultsStore* store);

// Drops the file store made by defaultsStore(), so the next call reads the file again. Returns once
// its pending values are written (or have failed to be): a program calls it before it lets go of
// the data folder's lock, or ends.
void purgeDefaultsStore();

}  // namespace engine::host
