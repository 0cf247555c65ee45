// The user-defaults store as a property-list file, written through with an atomic replace.
#include "HostDefaultsStore.h"

#include <tinyxml2.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "HostFiles.h"
#include "HostLog.h"

namespace engine::host {
namespace {

// Reads "<plist><dict><key>k</key><integer>3</integer><key>b</key><true/>...</dict></plist>".
// Values of other kinds are skipped. Returns false when the text is not such a property list.
bool parseDefaults(const std::string& path, std::map<std::string, DefaultsValue>& values) {
    tinyxml2::XMLDocument document;
    // Fails for text that is not well-formed XML; the constructor calls this only after stat found
    // the file.
    if (document.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS) {
        hostLog("cannot read the user defaults '%s': %s; its values are not used", path.c_str(), document.ErrorStr());
        return false;
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    const tinyxml2::XMLElement* dict = root ? root->FirstChildElement("dict") : nullptr;
    // The root must be named plist and hold a dict; only its first dict child is read.
    if (!root || std::strcmp(root->Name(), "plist") != 0 || !dict) {
        hostLog("cannot read the user defaults '%s': not a property list holding a dictionary; its values are not used",
                path.c_str());
        return false;
    }
    // Walks only key elements and takes each one's next sibling element as its value: in
    // <key>a</key><key>b</key><integer>7</integer>, a is skipped because its next sibling is a
    // key, and b gets 7.
    for (const tinyxml2::XMLElement* key = dict->FirstChildElement("key"); key; key = key->NextSiblingElement("key")) {
        const tinyxml2::XMLElement* value = key->NextSiblingElement();
        if (!value || std::strcmp(value->Name(), "key") == 0) continue;
        const char* name = key->GetText() ? key->GetText() : "";
        if (std::strcmp(value->Name(), "true") == 0 || std::strcmp(value->Name(), "false") == 0) {
            // Only true and false reach this branch, so the first letter tells them apart; a
            // repeated key keeps the value read last.
            values[name] = DefaultsValue{DefaultsValue::Kind::Bool, value->Name()[0] == 't' ? 1 : 0};
        } else if (std::strcmp(value->Name(), "integer") == 0 && value->GetText()) {
            // strtoll keeps only the leading number: "12abc" stores 12 and "abc" stores 0.
            // Strings, reals and other kinds fall through unstored.
            values[name] = DefaultsValue{DefaultsValue::Kind::Integer, std::strtoll(value->GetText(), nullptr, 10)};
        }
    }
    return true;
}

// Entries come out in the map's sorted key order, so the same values always produce the same text
// whatever order they were set in.
std::string formatDefaults(const std::map<std::string, DefaultsValue>& values) {
    tinyxml2::XMLPrinter printer;
    printer.PushDeclaration("xml version=\"1.0\" encoding=\"UTF-8\"");
    printer.OpenElement("plist");
    printer.PushAttribute("version", "1.0");
    printer.OpenElement("dict");
    for (const auto& [key, value] : values) {
        printer.OpenElement("key");
        printer.PushText(key.c_str());
        printer.CloseElement();
        if (value.kind == DefaultsValue::Kind::Bool) {
            printer.OpenElement(value.boolValue() ? "true" : "false");
            printer.CloseElement();
        } else {
            printer.OpenElement("integer");
            printer.PushText(value.number);
            printer.CloseElement();
        }
    }
    printer.CloseElement();
    printer.CloseElement();
    return std::string(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
}

// Whether a folder entry is one of the temporary files an atomic write of `file` makes: the file's
// own name, a dot, and the six letters or digits the temporary-name function puts in.
bool isOwnTemporaryName(const std::string& entry, const std::string& file) {
    constexpr size_t kSuffix = 6;
    if (entry.size() != file.size() + 1 + kSuffix || entry.compare(0, file.size(), file) != 0 ||
        entry[file.size()] != '.') {
        return false;
    }
    for (size_t i = file.size() + 1; i < entry.size(); ++i) {
        const char c = entry[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// Removes the regular files a killed write of `path` left behind. Symbolic links and folders of a
// matching name are not ours and stay.
void removeStaleTemporaries(const std::string& path) {
    const size_t slash = path.rfind('/');
    // No slash: folder . and file the whole path; /x: folder / and file x.
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isOwnTemporaryName(entry->d_name, file)) continue;
        const std::string stale = folder + "/" + entry->d_name;
        struct stat info {};
        // lstat does not follow links, so a link named like a temporary is kept; a failed unlink
        // is passed over silently.
        if (::lstat(stale.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (::unlink(stale.c_str()) == 0) hostLog("removed '%s', left by an interrupted write", stale.c_str());
    }
    ::closedir(dir);
}

// Guards only the choice of store in defaultsStore, setDefaultsStore and purgeDefaultsStore; calls
// on the store returned are not under it.
std::mutex g_storeMutex;
DefaultsStore* g_installedStore = nullptr;       // weak: installed by a test
std::unique_ptr<FileDefaultsStore> g_fileStore;  // owned: made on first use

}  // namespace

FileDefaultsStore::FileDefaultsStore(std::string path) : path_(std::move(path)) {
    // Leftovers of killed writes are removed before anything is read, so they do not pile up
    // across runs.
    removeStaleTemporaries(path_);
    struct stat info {};
    // With no file yet the store starts empty and readable; the first write creates the file.
    if (::stat(path_.c_str(), &info) != 0) return;  // nothing stored yet
    unreadableFile_ = !parseDefaults(path_, values_);
    // An unreadable file leaves the store empty, and the first write moves it aside instead of
    // replacing it.
    if (unreadableFile_) values_.clear();
}

std::optional<DefaultsValue> FileDefaultsStore::get(const std::string& key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

bool FileDefaultsStore::setBool(const std::string& key, bool value) {
    return store(key, DefaultsValue{DefaultsValue::Kind::Bool, value ? 1 : 0});
}

bool FileDefaultsStore::setInteger(const std::string& key, int64_t value) {
    return store(key, DefaultsValue{DefaultsValue::Kind::Integer, value});
}

bool FileDefaultsStore::setIntegers(const std::vector<std::pair<std::string, int64_t>>& values) {
    // When no value changed but an earlier write failed (dirty_), the file is still written to
    // retry it.
    bool changed = false;
    for (const auto& [key, number] : values) {
        const auto found = values_.find(key);
        if (found != values_.end() && found->second.kind == DefaultsValue::Kind::Integer &&
            found->second.number == number) {
            continue;
        }
        values_[key] = DefaultsValue{DefaultsValue::Kind::Integer, number};
        changed = true;
    }
    // One atomic replace of the file carries every value.
    return changed || dirty_ ? write() : true;
}

bool FileDefaultsStore::remove(const std::string& key) {
    if (values_.erase(key) == 0) return !dirty_ || write();
    return write();
}

bool FileDefaultsStore::flush() {
    return !dirty_ || write();
}

bool FileDefaultsStore::store(const std::string& key, DefaultsValue value) {
    const auto found = values_.find(key);
    if (found != values_.end() && found->second.kind == value.kind && found->second.number == value.number) {
        // Setting a key to what it already holds writes nothing unless an earlier write failed:
        // setBool("a", true) twice writes once when the first write succeeded.
        return !dirty_ || write();
    }
    values_[key] = value;
    // The whole map is written on every change; a failed write keeps the new value in memory, and
    // dirty_ makes later calls retry.
    return write();
}

bool FileDefaultsStore::write() {
    if (unreadableFile_) {
        // Keep what could not be read for a person to look at, instead of replacing it.
        const std::string aside = path_ + ".corrupt";
        if (std::rename(path_.c_str(), aside.c_str()) == 0) {
            hostLog("the unreadable user defaults were kept as '%s'", aside.c_str());
        }
        // Cleared whether or not the rename worked, so the move is tried only once per store.
        unreadableFile_ = false;
    }
    const std::string text = formatDefaults(values_);
    dirty_ = !writeFileAtomically(path_, text.data(), text.size());
    return !dirty_;
}

bool DefaultsStore::setIntegers(const std::vector<std::pair<std::string, int64_t>>& values) {
    bool stored = true;
    // setInteger runs before stored is read, so an earlier failure does not skip later pairs.
    for (const auto& [key, number] : values) stored = setInteger(key, number) && stored;
    return stored;
}

std::optional<DefaultsValue> MemoryDefaultsStore::get(const std::string& key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

bool MemoryDefaultsStore::setBool(const std::string& key, bool value) {
    values_[key] = DefaultsValue{DefaultsValue::Kind::Bool, value ? 1 : 0};
    return true;
}

bool MemoryDefaultsStore::setInteger(const std::string& key, int64_t value) {
    values_[key] = DefaultsValue{DefaultsValue::Kind::Integer, value};
    return true;
}

bool MemoryDefaultsStore::remove(const std::string& key) {
    values_.erase(key);
    return true;
}

std::string defaultsFilePath() {
    // The name is appended without a separator, so userDataDirectory must already end with one.
    return userDataDirectory() + "UserDefaults.plist";
}

DefaultsStore& defaultsStore() {
    std::lock_guard<std::mutex> lock(g_storeMutex);
    // An installed store takes precedence; the file store is built, and its file read, on the
    // first call that needs it.
    if (g_installedStore) return *g_installedStore;
    if (!g_fileStore) g_fileStore = std::make_unique<FileDefaultsStore>(defaultsFilePath());
    return *g_fileStore;
}

void setDefaultsStore(DefaultsStore* store) {
    std::lock_guard<std::mutex> lock(g_storeMutex);
    // Null uninstalls, sending later defaultsStore calls back to the file store; the caller keeps
    // ownership.
    g_installedStore = store;
}

void purgeDefaultsStore() {
    std::lock_guard<std::mutex> lock(g_storeMutex);
    // The next defaultsStore call builds a new store that rereads the file, so references taken
    // earlier must not be used after this.
    g_fileStore.reset();
}

}  // namespace engine::host
