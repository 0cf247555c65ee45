// The user-defaults store: boolean and integer values under text keys that outlive the process.
// The real store is one XML property list in the user's data folder, written through on every set
// with an atomic replace, so that no value survives only in memory; tests may install an
// in-memory store instead.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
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
    // Both setters store the value and return whether it reached storage.
    virtual bool setBool(const std::string& key, bool value) = 0;
    virtual bool setInteger(const std::string& key, int64_t value) = 0;
    // Stores several integers as one change: a store that writes through writes them in one
    // write, so a stop of the process leaves either all of them or none in storage. This default
    // stores them one by one, for stores that keep nothing across a stop.
    virtual bool setIntegers(const std::vector<std::pair<std::string, int64_t>>& values);
    virtual bool remove(const std::string& key) = 0;
    // Removes several keys as one change (one write for a store that writes through); this default
    // removes them one by one.
    virtual bool removeAll(const std::vector<std::string>& keys);
    // Every key stored, in order.
    virtual std::vector<std::string> keys() const = 0;
    // Writes what is not yet in storage (nothing, for a store that writes through) and tells
    // whether everything set so far is in storage.
    virtual bool flush() = 0;
    // Whether a write could reach storage now (a store kept in memory always can): a program tells
    // its user at start that nothing will be saved.
    virtual bool canWrite() { return true; }
};

// The values in one property-list file. The file is read once, when the store is made. A damaged
// file gives up only its damaged entries: every other value is recovered, and the file is kept
// beside it as a numbered damaged copy at the first write rather than overwritten. Anything but a
// regular file in its place is refused at once. Making the store also removes the temporary files
// its own atomic writes leave behind when the process is killed between writing and renaming.
class FileDefaultsStore final : public DefaultsStore {
public:
    explicit FileDefaultsStore(std::string path);

    std::optional<DefaultsValue> get(const std::string& key) const override;
    bool setBool(const std::string& key, bool value) override;
    bool setInteger(const std::string& key, int64_t value) override;
    bool setIntegers(const std::vector<std::pair<std::string, int64_t>>& values) override;
    bool remove(const std::string& key) override;
    bool removeAll(const std::vector<std::string>& keys) override;
    std::vector<std::string> keys() const override;
    bool flush() override;
    // Tries a write in the file's folder (making it when missing); the file is left as it is.
    bool canWrite() override;

    const std::string& path() const { return path_; }

private:
    bool store(const std::string& key, DefaultsValue value);
    bool write();

    std::string path_;
    std::map<std::string, DefaultsValue> values_;
    bool dirty_ = false;           // a write failed; flush tries again
    bool unreadableFile_ = false;  // the file on disk is damaged or not a regular file; kept aside at the first write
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
// the first call.
DefaultsStore& defaultsStore();

// Installs a store (not owned; it must outlive its use) or, with null, returns to the file store.
void setDefaultsStore(DefaultsStore* store);

// Drops the file store made by defaultsStore(), so the next call reads the file again.
void purgeDefaultsStore();

}  // namespace engine::host
