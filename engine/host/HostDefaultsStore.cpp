// The user-defaults store as a property-list file, replaced atomically by a writer thread of its own.
#include "HostDefaultsStore.h"

#include <tinyxml2.h>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "HostFiles.h"
#include "HostLog.h"

namespace engine::host {
namespace {

// A whole decimal integer of 64 bits, nothing before or after it.
bool parseInteger(const std::string& text, int64_t& number) {
    if (text.empty() || text.size() > 20) return false;
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (end != text.c_str() + text.size() || errno != 0 || std::isspace(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    number = parsed;
    return true;
}

// Reads "<plist><dict><key>k</key><integer>3</integer><key>b</key><true/>...</dict></plist>".
// Values of other kinds are skipped; an integer whose text is not a whole number is damaged and
// counted in `damaged`. Returns false when the text is not such a property list.
bool parseDefaults(const std::string& path, const std::string& text, std::map<std::string, DefaultsValue>& values,
                   size_t& damaged) {
    tinyxml2::XMLDocument document;
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        hostWarning("cannot read the user defaults '%s': %s", path.c_str(), document.ErrorStr());
        return false;
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    const tinyxml2::XMLElement* dict = root ? root->FirstChildElement("dict") : nullptr;
    if (!root || std::strcmp(root->Name(), "plist") != 0 || !dict) {
        hostWarning("cannot read the user defaults '%s': not a property list holding a dictionary", path.c_str());
        return false;
    }
    for (const tinyxml2::XMLElement* key = dict->FirstChildElement("key"); key; key = key->NextSiblingElement("key")) {
        const tinyxml2::XMLElement* value = key->NextSiblingElement();
        if (!value || std::strcmp(value->Name(), "key") == 0) continue;
        const char* name = key->GetText() ? key->GetText() : "";
        if (std::strchr(name, '\r') != nullptr) {
            // Only a character reference brings one in, and the writer cannot give it back: the
            // key would read as another one, with a line feed, once the file is written again.
            hostWarning("the user defaults '%s': a key holds a carriage return and is not used", path.c_str());
            ++damaged;
            continue;
        }
        if (std::strcmp(value->Name(), "true") == 0 || std::strcmp(value->Name(), "false") == 0) {
            values[name] = DefaultsValue{DefaultsValue::Kind::Bool, value->Name()[0] == 't' ? 1 : 0};
        } else if (std::strcmp(value->Name(), "integer") == 0) {
            int64_t number = 0;
            if (parseInteger(value->GetText() ? value->GetText() : "", number)) {
                values[name] = DefaultsValue{DefaultsValue::Kind::Integer, number};
            } else {
                hostWarning("the user defaults '%s': the value of '%s' is damaged and not used", path.c_str(), name);
                ++damaged;
            }
        }
    }
    return true;
}

// The text of a key as the writer escaped it; false for text the writer never makes, and for
// text that would not read back as the same key once written again: a NUL would end the key
// there (a recovered "coins\0x" would come back as a second "coins" and override the real one),
// and the reader turns a carriage return into a line feed.
bool unescapeKey(const std::string& text, std::string& key) {
    static const std::pair<const char*, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    key.clear();
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '<' || text[i] == '\0' || text[i] == '\r') return false;
        if (text[i] != '&') {
            key.push_back(text[i++]);
            continue;
        }
        bool known = false;
        for (const auto& [entity, character] : kEntities) {
            if (text.compare(i, std::strlen(entity), entity) == 0) {
                key.push_back(character);
                i += std::strlen(entity);
                known = true;
                break;
            }
        }
        if (!known) return false;
    }
    return true;
}

// What can still be read from a damaged file: every "<key>k</key>" directly followed by a whole
// "<integer>n</integer>", "<true/>" or "<false/>", wherever the damage is. A damaged entry is
// lost; the others keep their values. Returns how many were recovered.
//
// Neither a key nor a number as written holds a '<', so the first '<' after an opening tag must
// start its closing tag, or the entry is damaged; the walk never looks past it and goes on from
// there. Each byte is thus looked at a bounded number of times: the time is linear in the file,
// however it is damaged (a search for the closing tag from every opening one would be quadratic
// in a file of repeated openings).
size_t salvageDefaults(const std::string& text, std::map<std::string, DefaultsValue>& values) {
    static const std::string kKeyOpen = "<key>", kKeyClose = "</key>", kIntOpen = "<integer>", kIntClose = "</integer>",
                             kTrue = "<true/>", kFalse = "<false/>";
    constexpr size_t kLongestInteger = 20;  // "-9223372036854775808"
    size_t recovered = 0;
    size_t at = text.find(kKeyOpen);
    while (at != std::string::npos) {
        const size_t nameStart = at + kKeyOpen.size();
        const size_t nameEnd = text.find('<', nameStart);
        if (nameEnd == std::string::npos) break;
        std::string name;
        std::optional<DefaultsValue> value;
        if (text.compare(nameEnd, kKeyClose.size(), kKeyClose) == 0 &&
            unescapeKey(text.substr(nameStart, nameEnd - nameStart), name)) {
            size_t next = nameEnd + kKeyClose.size();
            while (next < text.size() && std::isspace(static_cast<unsigned char>(text[next]))) ++next;
            if (text.compare(next, kTrue.size(), kTrue) == 0) {
                value = DefaultsValue{DefaultsValue::Kind::Bool, 1};
            } else if (text.compare(next, kFalse.size(), kFalse) == 0) {
                value = DefaultsValue{DefaultsValue::Kind::Bool, 0};
            } else if (text.compare(next, kIntOpen.size(), kIntOpen) == 0) {
                const size_t digits = next + kIntOpen.size();
                const size_t close = text.find('<', digits);
                int64_t number = 0;
                if (close != std::string::npos && close - digits <= kLongestInteger &&
                    text.compare(close, kIntClose.size(), kIntClose) == 0 &&
                    parseInteger(text.substr(digits, close - digits), number)) {
                    value = DefaultsValue{DefaultsValue::Kind::Integer, number};
                }
            }
        }
        if (value) {
            values[name] = *value;
            ++recovered;
        }
        at = text.find(kKeyOpen, nameEnd);
    }
    return recovered;
}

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

std::mutex g_storeMutex;
DefaultsStore* g_installedStore = nullptr;       // weak: installed by a test
std::unique_ptr<FileDefaultsStore> g_fileStore;  // owned: made on first use

}  // namespace

FileDefaultsStore::FileDefaultsStore(std::string path) : path_(std::move(path)) {
    removeStaleTemporaries(path_);
    std::string text;
    switch (readDataFile(path_, text)) {
        case DataFileRead::Missing:
            return;  // nothing stored yet
        case DataFileRead::Read: {
            size_t damaged = 0;
            if (parseDefaults(path_, text, values_, damaged)) {
                if (damaged == 0) return;
                hostWarning("the user defaults '%s' are damaged: %zu values recovered from them", path_.c_str(),
                            values_.size());
                break;
            }
            values_.clear();
            hostWarning("the user defaults '%s' are damaged: %zu values recovered from them", path_.c_str(),
                        salvageDefaults(text, values_));
            break;
        }
        case DataFileRead::NotRegular:
        case DataFileRead::Failed:
            hostWarning("the user defaults '%s' cannot be read; their values are not used", path_.c_str());
            break;
    }
    unreadableFile_ = true;
}

FileDefaultsStore::~FileDefaultsStore() {
    bool failed = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failed = failing_ && stored_ < version_;
    }
    if (failed) {
        // A failed write is otherwise tried again only at a change or a flush: room that came back
        // after the last change (a full disk cleared, a folder made writable) would go unused, and
        // the values set while the disk refused them would be lost with the process.
        if (flush()) {
            hostLog("the user defaults '%s': the values that could not be written before are written at the end",
                    path_.c_str());
        } else {
            hostWarning(
                "the user defaults '%s' cannot be written at the end either: the values changed since the "
                "last write that succeeded are lost",
                path_.c_str());
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (writer_.joinable()) writer_.join();
}

std::optional<DefaultsValue> FileDefaultsStore::get(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

bool FileDefaultsStore::setBool(const std::string& key, bool value) {
    return setValues({{key, DefaultsValue{DefaultsValue::Kind::Bool, value ? 1 : 0}}});
}

bool FileDefaultsStore::setInteger(const std::string& key, int64_t value) {
    return setValues({{key, DefaultsValue{DefaultsValue::Kind::Integer, value}}});
}

bool FileDefaultsStore::setValues(const std::vector<std::pair<std::string, DefaultsValue>>& values) {
    std::lock_guard<std::mutex> lock(mutex_);
    bool changed = false;
    for (const auto& [key, given] : values) {
        DefaultsValue value = given;
        if (value.kind == DefaultsValue::Kind::Bool) value.number = value.boolValue() ? 1 : 0;
        const auto found = values_.find(key);
        if (found != values_.end() && found->second.kind == value.kind && found->second.number == value.number) {
            continue;
        }
        values_[key] = value;
        changed = true;
    }
    // One version for them all: the writer's snapshot holds every one of them or none.
    return changedLocked(changed);
}

bool FileDefaultsStore::remove(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    return changedLocked(values_.erase(key) > 0);
}

bool FileDefaultsStore::removeAll(const std::vector<std::string>& keys) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t removed = 0;
    for (const std::string& key : keys) removed += values_.erase(key);
    return changedLocked(removed > 0);
}

std::vector<std::string> FileDefaultsStore::keys() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> names;
    names.reserve(values_.size());
    for (const auto& entry : values_) names.push_back(entry.first);
    return names;
}

bool FileDefaultsStore::flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t wanted = version_;
    if (stored_ >= wanted) return true;
    // A write under way may carry the values already; when it fails, or none is under way, the
    // next one (begun after this call, so holding every value set before it) decides.
    const uint64_t decisive = started_ + 1;
    changedLocked(false);
    written_.wait(lock, [&] { return stored_ >= wanted || finished_ >= decisive; });
    return stored_ >= wanted;
}

void FileDefaultsStore::waitForWrites() {
    std::unique_lock<std::mutex> lock(mutex_);
    written_.wait(lock, [&] {
        return tried_ >= version_ && finished_ == started_ && runningAfterWrites_ == 0 && !afterWriteDueLocked();
    });
}

void FileDefaultsStore::whenStored(std::function<void()> then) {
    std::lock_guard<std::mutex> lock(mutex_);
    afterWrites_.emplace_back(version_, std::move(then));
    // Due at once when everything is on disk already: the writer runs it all the same, so that it
    // never holds up the caller.
    if (!writer_.joinable()) startWriter();
    wake_.notify_one();
}

bool FileDefaultsStore::afterWriteDueLocked() const {
    return !afterWrites_.empty() && afterWrites_.front().first <= stored_;
}

bool FileDefaultsStore::canWrite() {
    const size_t slash = path_.find_last_of('/');
    return folderWriteProblem(slash == std::string::npos ? "./" : path_.substr(0, slash + 1)).empty();
}

bool FileDefaultsStore::changedLocked(bool changed) {
    if (changed) {
        ++version_;
    } else if (stored_ < version_ && tried_ >= version_) {
        // Nothing new, but the last write failed: as before, the next call tries it again.
        retry_ = true;
    } else {
        return !failing_;
    }
    if (!writer_.joinable()) startWriter();
    wake_.notify_one();
    return !failing_;
}

void FileDefaultsStore::startWriter() {
    // The writer takes none of the signals sent to the process (a stop asked with SIGTERM is the
    // frame thread's to handle): the thread is made with them blocked and keeps that. Only those
    // its own faults raise stay open.
    sigset_t blocked;
    sigset_t previous;
    sigfillset(&blocked);
    for (const int own : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXFSZ}) sigdelset(&blocked, own);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    writer_ = std::thread([this] { writeInOrder(); });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void FileDefaultsStore::writeInOrder() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] {
            return stopping_ || tried_ < version_ || (retry_ && stored_ < version_) || afterWriteDueLocked();
        });
        if (afterWriteDueLocked()) {
            // Oldest first, each once the versions before it are on disk; the ones whose write has
            // not succeeded wait (and go unrun with the store when it never does).
            std::vector<std::function<void()>> due;
            while (afterWriteDueLocked()) {
                due.push_back(std::move(afterWrites_.front().second));
                afterWrites_.pop_front();
            }
            ++runningAfterWrites_;
            lock.unlock();
            for (const std::function<void()>& then : due) then();
            due.clear();
            lock.lock();
            --runningAfterWrites_;
            written_.notify_all();
            continue;
        }
        // Once stopping, only what was never tried is written: the destructor has already tried a
        // failed write once more, and a failed write otherwise waits for a change or a flush.
        if (!(tried_ < version_ || (retry_ && stored_ < version_ && !stopping_))) break;
        retry_ = false;
        const uint64_t version = version_;
        // A copy of the newest values: the callers go on changing them while this one is written.
        const std::map<std::string, DefaultsValue> snapshot = values_;
        tried_ = version;
        ++started_;
        lock.unlock();
        if (unreadableFile_) {
            // Keep what could not be read for a person to look at, instead of replacing it.
            keepDamagedCopy(path_);
            unreadableFile_ = false;
        }
        const std::string text = formatDefaults(snapshot);
        const bool written = writeFileAtomically(path_, text.data(), text.size());
        lock.lock();
        ++finished_;
        failing_ = !written;
        if (written) stored_ = version;
        written_.notify_all();
    }
    written_.notify_all();
}

bool DefaultsStore::setValues(const std::vector<std::pair<std::string, DefaultsValue>>& values) {
    bool stored = true;
    for (const auto& [key, value] : values) {
        const bool set =
            value.kind == DefaultsValue::Kind::Bool ? setBool(key, value.boolValue()) : setInteger(key, value.number);
        stored = set && stored;
    }
    return stored;
}

bool DefaultsStore::setIntegers(const std::vector<std::pair<std::string, int64_t>>& values) {
    std::vector<std::pair<std::string, DefaultsValue>> integers;
    integers.reserve(values.size());
    for (const auto& [key, number] : values)
        integers.emplace_back(key, DefaultsValue{DefaultsValue::Kind::Integer, number});
    return setValues(integers);
}

bool DefaultsStore::removeAll(const std::vector<std::string>& keys) {
    bool removed = true;
    for (const std::string& key : keys) removed = remove(key) && removed;
    return removed;
}

std::vector<std::string> MemoryDefaultsStore::keys() const {
    std::vector<std::string> names;
    names.reserve(values_.size());
    for (const auto& entry : values_) names.push_back(entry.first);
    return names;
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
    return userDataDirectory() + "UserDefaults.plist";
}

DefaultsStore& defaultsStore() {
    std::lock_guard<std::mutex> lock(g_storeMutex);
    if (g_installedStore) return *g_installedStore;
    if (!g_fileStore) {
        // Registered after the host's other globals were made, so it runs before any of them is
        // destroyed: the store's last write still has the data folder and the log to use.
        static const bool s_dropAtExit = std::atexit(purgeDefaultsStore) == 0;
        (void)s_dropAtExit;
        g_fileStore = std::make_unique<FileDefaultsStore>(defaultsFilePath());
    }
    return *g_fileStore;
}

void setDefaultsStore(DefaultsStore* store) {
    std::lock_guard<std::mutex> lock(g_storeMutex);
    g_installedStore = store;
}

void purgeDefaultsStore() {
    std::lock_guard<std::mutex> lock(g_storeMutex);
    // Its destructor waits for its last write under the lock: a new store over the same file
    // reads it only once the old one's writes are done, and never writes beside them.
    g_fileStore.reset();
}

}  // namespace engine::host
