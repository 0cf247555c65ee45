// Reading the services configuration file once and handing out its sections.
#include "ServicesConfig.h"

#include "HostLog.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace engine::host {
namespace {

// g_mutex guards the four globals below; path, setPath, reload and section take it, and the
// helpers currentPath and dropLoaded expect their caller to hold it already. check never touches
// these globals, so it runs without the lock.
std::mutex g_mutex;
std::string g_path;         // the explicit setting; empty when none
json_t* g_root = nullptr;   // owned: the parsed file, null until the first look-up
json_t* g_empty = nullptr;  // owned: the answer for missing sections

std::string currentPath() {
    if (!g_path.empty()) {
        return g_path;
    }
    const char* env = std::getenv("ENGINE_SERVICES_CONFIG");
    // An environment variable set to an empty text counts as unset, so ENGINE_SERVICES_CONFIG=
    // falls through to "services.json".
    if (env != nullptr && *env != '\0') {
        return env;
    }
    return "services.json";
}

// Any section pointer handed out earlier points into this tree, so it is invalid once this runs.
// jansson's json_decref ignores null, so dropping before the first look-up is harmless.
void dropLoaded() {
    json_decref(g_root);
    g_root = nullptr;
}

// What each setting of a service holds.
enum class Setting { Bool, Integer, Count, Text, Outcome, Delay, TextValues, Products };

// Pairs a setting name with the kind of value checkValue demands for it.
struct Key {
    const char* name;
    Setting setting;
};

// One top-level member of the file and the only keys allowed inside it.
struct Service {
    const char* name;
    std::vector<Key> keys;
};

// Every setting a simulated service reads, by service.
const std::vector<Service>& services() {
    // Built once, on the first call; C++ makes the initialisation of a function-local static
    // thread-safe.
    static const std::vector<Service> table = {
        {"analytics", {{"onlineConfig", Setting::TextValues}}},
        {"store",
         {{"outcome", Setting::Outcome},
          {"delay", Setting::Delay},
          {"redeliver", Setting::Bool},
          {"products", Setting::Products}}},
        {"share", {{"result", Setting::Text}, {"signedIn", Setting::Bool}, {"signInCode", Setting::Integer}}},
        {"offerWall",
         {{"total", Setting::Count},
          {"consumed", Setting::Count},
          {"balanceFails", Setting::Bool},
          {"consumeSucceeds", Setting::Bool}}},
        {"urls", {{"open", Setting::Bool}}},
    };
    return table;
}

// The longest a store answer may wait, in seconds (the store holds it no longer).
constexpr double kMaxDelay = 24 * 3600.0;

// Joins the key names for messages, e.g. outcome and delay give "outcome, delay"; an empty list
// gives an empty text.
std::string names(const std::vector<Key>& keys) {
    std::string list;
    for (const Key& key : keys) {
        list += (list.empty() ? "" : ", ") + std::string(key.name);
    }
    return list;
}

// Encodes any value compactly for a message; JSON_ENCODE_ANY lets a bare number or text be encoded
// too. A result longer than 60 characters is cut to 57 plus "...", exactly 60, and a failed
// encoding shows as "?".
std::string shown(json_t* value) {
    char* text = json_dumps(value, JSON_ENCODE_ANY | JSON_COMPACT);
    std::string result = text != nullptr ? text : "?";
    std::free(text);
    return result.size() > 60 ? result.substr(0, 57) + "..." : result;
}

// The keys of one object against its table; the first problem found, or an empty text.
std::string checkObject(json_t* object, const std::vector<Key>& keys, const std::string& where);

// Returns an empty text when the value fits, else "<where> is <value>; it is ...", e.g.
// store.delay set to -5 gives "store.delay is -5; it is seconds from 0 to 86400".
std::string checkValue(json_t* value, Setting setting, const std::string& where) {
    const std::string is = where + " is " + shown(value) + "; ";
    switch (setting) {
        case Setting::Bool:
            return json_is_boolean(value) ? "" : is + "it is true or false";
        case Setting::Integer:
            // The value must also fit an int, so 3000000000 is rejected even though JSON holds it
            // as a whole number.
            return json_is_integer(value) && json_integer_value(value) >= INT_MIN &&
                           json_integer_value(value) <= INT_MAX
                       ? ""
                       : is + "it is a whole number";
        case Setting::Count:
            return json_is_integer(value) && json_integer_value(value) >= 0 && json_integer_value(value) <= INT_MAX
                       ? ""
                       : is + "it is a whole number from 0 to 2147483647";
        case Setting::Text:
            return json_is_string(value) ? "" : is + "it is a text";
        case Setting::Outcome: {
            // json_string_value gives null for anything but a string, so a number or true fails
            // here without a separate type test.
            const char* text = json_string_value(value);
            for (const char* outcome : {"approve", "cancel", "fail", "never"}) {
                if (text != nullptr && std::strcmp(text, outcome) == 0) {
                    return "";
                }
            }
            return is + "it is \"approve\", \"cancel\", \"fail\" or \"never\"";
        }
        case Setting::Delay:
            // json_is_number accepts whole and real numbers alike, so 5 and 2.5 both pass, as does
            // exactly 86400.
            return json_is_number(value) && json_number_value(value) >= 0 && json_number_value(value) <= kMaxDelay
                       ? ""
                       : is + "it is seconds from 0 to 86400";
        // Each member must be a scalar; null, arrays and nested objects are refused, and the
        // message names the member as where.name.
        case Setting::TextValues: {
            if (!json_is_object(value)) {
                return is + "it is an object of names and values";
            }
            const char* name;
            json_t* item;
            json_object_foreach(value, name, item) {
                if (!json_is_string(item) && !json_is_number(item) && !json_is_boolean(item)) {
                    return where + "." + name + " is " + shown(item) + "; it is a text, a number or true/false";
                }
            }
            return "";
        }
        case Setting::Products: {
            if (!json_is_object(value)) {
                return is + "it is an object of product identifiers";
            }
            // A product takes the store's own per-answer settings but no nested products.
            static const std::vector<Key> productKeys = {
                {"outcome", Setting::Outcome}, {"delay", Setting::Delay}, {"redeliver", Setting::Bool}};
            const char* name;
            json_t* item;
            json_object_foreach(value, name, item) {
                const std::string product = where + "." + name;
                if (!json_is_object(item)) {
                    return product + " is " + shown(item) + "; it is an object (" + names(productKeys) + ")";
                }
                std::string problem = checkObject(item, productKeys, product);
                if (!problem.empty()) {
                    return problem;
                }
            }
            return "";
        }
    }
    // Reached by no listed Setting; it gives the function a return on every path.
    return "";
}

// Stops at the first problem in the object's iteration order. Names starting with '_' are skipped
// at every level, so notes may sit beside settings inside sections and products too.
std::string checkObject(json_t* object, const std::vector<Key>& keys, const std::string& where) {
    const char* name;
    json_t* value;
    json_object_foreach(object, name, value) {
        if (name[0] == '_') {
            continue;  // a note
        }
        const Key* key = nullptr;
        for (const Key& k : keys) {
            if (std::strcmp(k.name, name) == 0) {
                key = &k;
            }
        }
        if (key == nullptr) {
            return where + "." + name + " is not a setting here (" + names(keys) + ")";
        }
        std::string problem = checkValue(value, key->setting, where + "." + name);
        if (!problem.empty()) {
            return problem;
        }
    }
    return "";
}

}  // namespace

// Works only on `path`, leaving the loaded tree and the explicit setting untouched.
bool ServicesConfig::check(const std::string& path, std::string& problem) {
    problem.clear();
    struct stat info {};
    // Any stat failure, not only a missing file, is taken as no file.
    if (::stat(path.c_str(), &info) != 0) {
        return true;  // no file: every service answers with its defaults
    }
    const std::string file = "services configuration '" + path + "'";
    json_error_t error;
    json_t* root = json_load_file(path.c_str(), 0, &error);
    if (root == nullptr) {
        problem = file + (error.line > 0 ? " line " + std::to_string(error.line) : std::string()) + ": " + error.text;
        return false;
    }
    if (!json_is_object(root)) {
        problem = file + " is not a JSON object of services";
    } else {
        // The service names in table order, "analytics, store, share, offerWall, urls", for the
        // unknown-service message.
        std::string known;
        for (const Service& service : services()) {
            known += (known.empty() ? "" : ", ") + std::string(service.name);
        }
        const char* name;
        json_t* section;
        json_object_foreach(root, name, section) {
            if (name[0] == '_') {
                continue;
            }
            const Service* service = nullptr;
            for (const Service& s : services()) {
                if (std::strcmp(s.name, name) == 0) {
                    service = &s;
                }
            }
            if (service == nullptr) {
                problem = file + ": '" + name + "' is not a service (" + known + ")";
            } else if (!json_is_object(section)) {
                problem =
                    file + ": " + name + " is " + shown(section) + "; it is an object (" + names(service->keys) + ")";
            } else {
                const std::string found = checkObject(section, service->keys, name);
                if (!found.empty()) {
                    problem = file + ": " + found;
                }
            }
            // Only the first problem is reported, so fixing one may reveal the next on the
            // following check.
            if (!problem.empty()) {
                break;
            }
        }
    }
    // The parsed file is released on every path once it was loaded; the result is simply whether a
    // problem was recorded.
    json_decref(root);
    return problem.empty();
}

std::string ServicesConfig::path() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return currentPath();
}

void ServicesConfig::setPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_path = path;
    // Dropping the tree makes the next section call load the file at the new path.
    dropLoaded();
}

void ServicesConfig::reload() {
    std::lock_guard<std::mutex> lock(g_mutex);
    dropLoaded();
}

json_t* ServicesConfig::section(const char* service) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Created once and kept across reload and setPath, so a pointer to it never goes stale.
    if (g_empty == nullptr) {
        g_empty = json_object();
    }
    // The file is read lazily on the first look-up after start, setPath or reload; every failure
    // still leaves a non-null object, so the file is not read again until the next setPath or
    // reload.
    if (g_root == nullptr) {
        const std::string file = currentPath();
        json_error_t error;
        g_root = json_load_file(file.c_str(), 0, &error);
        if (g_root == nullptr) {
            // A missing file is the normal case of a run without answers configured.
            if (error.line != -1) {
                // Logged once per load, since g_root is non-null afterwards and later look-ups
                // skip this block.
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
    // A null service name looks up a member named by the empty text.
    json_t* member = json_object_get(g_root, service != nullptr ? service : "");
    // A member that is not an object, such as "store": 3, gives the shared empty object just as a
    // missing member does.
    return json_is_object(member) ? member : g_empty;
}

}  // namespace engine::host
