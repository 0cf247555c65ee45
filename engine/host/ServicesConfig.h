// The configuration of the simulated platform services: one JSON file whose top-level members
// are the services ("analytics", "store", ...), each an object of the answers that service gives.
#pragma once

#include <jansson.h>

#include <string>

namespace engine::host {

class ServicesConfig {
public:
    // The file: the setting made with setPath, else the environment variable
    // ENGINE_SERVICES_CONFIG, else "services.json" in the working folder. A missing file is an
    // empty configuration.
    static std::string path();
    // Also drops what was read, so the next look-up reads the new file. Empty: back to the
    // environment variable or the default.
    static void setPath(const std::string& path);
    // Reads the file again on the next look-up.
    static void reload();

    // Checks the file at `path` before a run: JSON, an object of the known services, each holding
    // only the settings its service reads, each of its kind and range (keys starting with '_' are
    // notes). False with one line naming the file and the place at fault in `problem`; a missing
    // file is an empty configuration and passes.
    static bool check(const std::string& path, std::string& problem);

    // The object of one service (borrowed; valid until the next setPath or reload); an empty
    // object when the file or the member is missing or is not an object.
    static json_t* section(const char* service);
};

}  // namespace engine::host
