// What every fuzz target shares: quiet logs, a private folder for inputs that loaders read from
// files, and a headless GL world for loaders that make nodes and textures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine::fuzz {

// Once per process: the engine's and the host's log lines are dropped (a fuzzer provokes millions
// of them), and the process's private folder is made and becomes the file utilities' search path.
void setUpProcess();

// The process's private folder, with a trailing slash.
const std::string& scratchFolder();

// Writes the bytes to `name` in the private folder and returns its full path.
std::string writeInput(const std::string& name, const uint8_t* data, size_t size);

// Writes the bytes as the legacy defaults file ("UserDefault.xml" in the cache folder, which the
// set-up put inside the private folder), with an in-memory defaults store in place (made once per
// process) for its entries to move into. Returns the file's path.
std::string writeLegacyDefaults(const uint8_t* data, size_t size);

// A headless GL context with a director and its view, made once per process. False when the
// machine has no GL (the target then has nothing to run against).
bool setUpGLWorld();

// Around each input: the objects it autoreleased go, and textures, frames and fonts that nothing
// uses any more are dropped, so one input cannot change what the next one sees.
class InputScope {
public:
    InputScope();
    ~InputScope();
    InputScope(const InputScope&) = delete;
    InputScope& operator=(const InputScope&) = delete;
};

}  // namespace engine::fuzz
