// Appending and reading the services journal.
#include "ServicesJournal.h"

#include "HostFiles.h"
#include "HostLog.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

namespace engine::host {
namespace {

std::mutex g_mutex;
std::string g_path;       // the explicit setting; empty when none
std::string g_origin;     // what gave the explicit setting ("--journal"), for the user's messages
std::string g_unwritable;  // the file that could not be appended to, once said
unsigned long g_seq = 0;  // numbers the lines of this process
size_t g_sizeLimit = ServicesJournal::kDefaultSizeLimit;

std::string currentPath() {
    if (!g_path.empty()) {
        return g_path;
    }
    const char* env = std::getenv("ENGINE_SERVICES_JOURNAL");
    if (env != nullptr && *env != '\0') {
        return env;
    }
    return userDataDirectory() + "services-journal.jsonl";
}

// Once the journal has passed its limit it becomes the one earlier journal, "<path>.1" (an older
// one goes), and the next line starts a new file: the two together stay near twice the limit.
void keepWithinLimit(const std::string& file, long size) {
    if (size < 0 || static_cast<size_t>(size) < g_sizeLimit) return;
    const std::string earlier = file + ".1";
    if (std::rename(file.c_str(), earlier.c_str()) != 0) {
        hostLog("services journal: cannot move the full journal '%s' aside; it is emptied", file.c_str());
        if (FILE* out = std::fopen(file.c_str(), "w")) std::fclose(out);
    }
}

}  // namespace

std::string ServicesJournal::path() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return currentPath();
}

void ServicesJournal::setPath(const std::string& path, const std::string& origin) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_path = path;
    g_origin = origin;
}

void ServicesJournal::setSizeLimit(size_t bytes) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sizeLimit = bytes != 0 ? bytes : kDefaultSizeLimit;
}

void ServicesJournal::record(const char* service, const char* call, json_t* args) {
    json_t* line = json_object();
    std::lock_guard<std::mutex> lock(g_mutex);
    json_object_set_new(line, "seq", json_integer(static_cast<json_int_t>(++g_seq)));
    json_object_set_new(line, "service", json_string(service != nullptr ? service : ""));
    json_object_set_new(line, "call", json_string(call != nullptr ? call : ""));
    json_object_set_new(line, "args", args != nullptr ? json_deep_copy(args) : json_object());
    char* text = json_dumps(line, JSON_COMPACT | JSON_ENSURE_ASCII | JSON_PRESERVE_ORDER);
    json_decref(line);
    if (text == nullptr) {
        hostLog("services journal: cannot encode the call %s.%s; it is not recorded", service, call);
        return;
    }
    const std::string file = currentPath();
    FILE* out = std::fopen(file.c_str(), "a");
    int reasonCode = errno;
    if (out == nullptr && reasonCode == ENOENT && g_unwritable != file) {
        // The data folder of a first run does not exist yet. A file found unwritable is not tried
        // again: its folder would be reported at every call.
        const size_t slash = file.rfind('/');
        if (slash != std::string::npos && makeDirectories(file.substr(0, slash + 1))) {
            out = std::fopen(file.c_str(), "a");
            reasonCode = errno;
        }
    }
    if (out != nullptr) {
        std::fprintf(out, "%s\n", text);
        const long size = std::ftell(out);
        std::fclose(out);
        keepWithinLimit(file, size);
    } else if (g_unwritable != file) {
        // Said once: the file stays unwritable for the run, and every call would say it again.
        const char* reason = std::strerror(reasonCode);
        g_unwritable = file;
        if (!g_path.empty() && !g_origin.empty()) {
            hostWarning(
                "services journal: cannot append to '%s' given with %s (%s); the service calls are not "
                "recorded",
                file.c_str(), g_origin.c_str(), reason);
        } else {
            hostWarning(
                "services journal: cannot append to '%s' (%s); the service calls are not recorded; set "
                "ENGINE_SERVICES_JOURNAL to a writable file",
                file.c_str(), reason);
        }
    }
    std::free(text);
}

std::vector<json_t*> ServicesJournal::entries() {
    std::vector<json_t*> result;
    std::ifstream in(path());
    std::string text;
    while (std::getline(in, text)) {
        json_error_t error;
        if (json_t* value = json_loads(text.c_str(), 0, &error)) {
            result.push_back(value);
        }
    }
    return result;
}

std::vector<std::string> ServicesJournal::lines() {
    std::vector<std::string> result;
    std::ifstream in(path());
    std::string text;
    while (std::getline(in, text)) {
        result.push_back(text);
    }
    return result;
}

void ServicesJournal::clear() {
    std::lock_guard<std::mutex> lock(g_mutex);
    const std::string file = currentPath();
    if (FILE* out = std::fopen(file.c_str(), "w")) {
        std::fclose(out);
    }
}

std::string ServicesJournal::fingerprint(const std::string& secret) {
    // 32-bit FNV-1a: far fewer bits than a key has, so many keys share each fingerprint.
    uint32_t hash = 2166136261u;
    for (unsigned char c : secret) {
        hash = (hash ^ c) * 16777619u;
    }
    char text[16];
    std::snprintf(text, sizeof text, "#%08x", static_cast<unsigned>(hash));
    return text;
}

}  // namespace engine::host
