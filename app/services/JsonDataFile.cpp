// Reading and replacing the services' JSON files, and recovering what a damaged one still holds.
#include "JsonDataFile.h"

#include "HostFiles.h"
#include "HostLog.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace engine {
namespace {

// Every object of the text that still parses whole and holds `key`, in order (new references),
// skipping those nested in one already taken.
std::vector<json_t*> salvageJsonObjects(const std::string& text, const char* key) {
    std::vector<json_t*> objects;
    size_t at = text.find('{');
    while (at != std::string::npos) {
        json_error_t error;
        // Parses one value from here and reports how far it read.
        json_t* object = json_loadb(text.data() + at, text.size() - at, JSON_DISABLE_EOF_CHECK, &error);
        if (json_is_object(object) && json_object_get(object, key) != nullptr) {
            objects.push_back(object);
            at = text.find('{', at + std::max<size_t>(1, static_cast<size_t>(error.position)));
            continue;
        }
        json_decref(object);
        at = text.find('{', at + 1);
    }
    return objects;
}

// The first integer written as "name": <digits> in the text.
bool salvageJsonInteger(const std::string& text, const char* name, json_int_t& value) {
    const std::string quoted = std::string("\"") + name + "\"";
    for (size_t at = text.find(quoted); at != std::string::npos; at = text.find(quoted, at + 1)) {
        size_t i = at + quoted.size();
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= text.size() || text[i] != ':') continue;
        ++i;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        const std::string rest = text.substr(i, 24);
        char* end = nullptr;
        errno = 0;
        const long long number = std::strtoll(rest.c_str(), &end, 10);
        if (end == rest.c_str() || errno != 0) continue;
        value = static_cast<json_int_t>(number);
        return true;
    }
    return false;
}

}  // namespace

json_t* loadJsonDataFile(const std::string& path, const char* owner, const JsonSalvage& salvage) {
    host::removeStaleTemporaries(path);
    std::string text;
    switch (host::readDataFile(path, text)) {
        case host::DataFileRead::Missing:
            return nullptr;
        case host::DataFileRead::Read: {
            json_error_t error;
            json_t* root = json_loadb(text.data(), text.size(), 0, &error);
            if (json_is_object(root)) {
                return root;
            }
            json_decref(root);
            host::hostLog("%s: '%s' is damaged (line %d: %s)", owner, path.c_str(), error.line, error.text);
            break;
        }
        case host::DataFileRead::NotRegular:
        case host::DataFileRead::Failed:
            host::hostLog("%s: '%s' cannot be read", owner, path.c_str());
            text.clear();
            break;
    }
    host::keepDamagedCopy(path);
    json_t* recovered = salvage ? salvage(text) : nullptr;
    if (recovered != nullptr && !json_is_object(recovered)) {
        json_decref(recovered);
        recovered = nullptr;
    }
    if (recovered == nullptr) {
        host::hostLog("%s: nothing could be recovered from '%s'", owner, path.c_str());
        return nullptr;
    }
    if (saveJsonDataFile(path, owner, recovered)) {
        host::hostLog("%s: '%s' now holds what could be recovered from it", owner, path.c_str());
    }
    return recovered;
}

bool saveJsonDataFile(const std::string& path, const char* owner, json_t* root) {
    char* text = json_dumps(root, JSON_INDENT(2) | JSON_PRESERVE_ORDER);
    if (text == nullptr) {
        host::hostLog("%s: cannot write '%s': its contents cannot be written as JSON", owner, path.c_str());
        return false;
    }
    const std::string contents = std::string(text) + "\n";
    std::free(text);
    if (!host::writeFileAtomically(path, contents.data(), contents.size())) {
        host::hostLog("%s: cannot write '%s'", owner, path.c_str());
        return false;
    }
    return true;
}

json_t* salvageJsonList(const std::string& text, const char* number, const char* list, const char* itemKey) {
    json_t* root = json_object();
    json_int_t value = 0;
    if (salvageJsonInteger(text, number, value)) {
        json_object_set_new(root, number, json_integer(value));
    }
    json_t* items = json_array();
    for (json_t* item : salvageJsonObjects(text, itemKey)) {
        json_array_append_new(items, item);
    }
    json_object_set_new(root, list, items);
    return root;
}

}  // namespace engine
