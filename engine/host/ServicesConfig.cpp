// Reading the services configuration file once and handing out its sections.
#include "ServicesConfig.h"

#include "HostLog.h"

#include <cstdlib>
#include <mutex>

namespace engine::host {
namespace {

std::mutex g_mutex;
std::string g_path;         // the explicit setting; empty when none
json_t* g_root = nullptr;   // owned: the parsed file, null until the first look-up
json_t* g_empty = nullptr;  // owned: the answer for missing sections

std::string currentPath() {
    if (!g_path.empty()) {
        return g_path;
    }
    const char* env = std::getenv("ENGINE_SERVICES_CONFIG");
    if (env != nullptr && *env != '\0') {
        return env;
    }
    return "services.json";
}

void dropLoaded() {
    json_decref(g_root);
    g_root = nullptr;
}

}  // namespace

std::string ServicesConfig::path() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return currentPath();
}

void ServicesConfig::setPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_path = path;
    dropLoaded();
}

void ServicesConfig::reload() {
    std::lock_guard<std::mutex> lock(g_mutex);
    dropLoaded();
}

json_t* ServicesConfig::section(const char* service) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_empty == nullptr) {
        g_empty = json_object();
    }
    if (g_root == nullptr) {
        const std::string file = currentPath();
        json_error_t error;
        g_root = json_load_file(file.c_str(), 0, &error);
        if (g_root == nullptr) {
            // A missing file is the normal case of a run without answers configured.
            if (error.line != -1) {
                hostLog("services configuration '%s' line %d: %s; the services answer with their defaults",
                        file.c_str(), error.line, error.text);
            }
            g_root = json_object();
        } else if (!json_is_object(g_root)) {
            hostLog("services configuration '%s' is not a JSON object; the services answer with their defaults",
                    file.c_str());
            json_decref(g_root);
            g_root = json_object();
        }
    }
    json_t* member = json_object_get(g_root, service != nullptr ? service : "");
    return json_is_object(member) ? member : g_empty;
}

}  // namespace engine::host
