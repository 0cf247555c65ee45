// Appending and reading the services journal.
#include "ServicesJournal.h"

#include "HostLog.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace engine::host {
namespace {

std::mutex g_mutex;
std::string g_path;       // the explicit setting; empty when none
unsigned long g_seq = 0;  // numbers the lines of this process

std::string currentPath() {
    if (!g_path.empty()) {
        return g_path;
    }
    const char* env = std::getenv("ENGINE_SERVICES_JOURNAL");
    if (env != nullptr && *env != '\0') {
        return env;
    }
    return "services-journal.jsonl";
}

}  // namespace

std::string ServicesJournal::path() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return currentPath();
}

void ServicesJournal::setPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_path = path;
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
    if (FILE* out = std::fopen(file.c_str(), "a")) {
        std::fprintf(out, "%s\n", text);
        std::fclose(out);
    } else {
        hostLog("services journal: cannot append to '%s'; set ENGINE_SERVICES_JOURNAL to a writable file",
                file.c_str());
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

}  // namespace engine::host
