// The game program's command line: where the bundle and the player's state are, which device it
// plays, how it is driven (a window, headless, a script on the virtual clock) and where the
// simulated services read their answers and write their journal.
#pragma once

#include "CCDevice.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct ProgramOptions {
    std::string bundle;  // empty: the default bundle search
    std::string data;    // empty: the XDG data folder
    std::string deviceName = "phone";
    DeviceProfile device;  // from deviceName
    bool headless = false;
    bool virtualClock = false;
    std::optional<uint32_t> seed;  // empty: seeded from the time
    // Where the virtual clock starts, in seconds since 1970; empty: a fixed start. A later run on
    // the same data folder starts where the last one ended, so the player's times stay in order.
    std::optional<int64_t> clockStart;
    std::string script;
    std::string screenshots;
    std::string servicesConfig;  // empty: ENGINE_SERVICES_CONFIG or the default
    std::string journal;         // empty: ENGINE_SERVICES_JOURNAL or the default
    // A headless script run draws every frame whole (by default only those it takes pictures of).
    bool drawEveryFrame = false;
    // The whole log: to this file (empty: "game.log" in the data folder), and on the terminal
    // only warnings and errors; verbose puts the whole log on the terminal instead.
    std::string log;
    bool verbose = false;
    bool help = false;
};

class ProgramOptionsParser {
public:
    enum class Result { Run, Help, Error };

    // Reads argv[1..]; on Error, error() holds one line naming the option or value at fault.
    // Nothing is created or written: a bundle folder is only checked for existence.
    Result parse(const std::vector<std::string>& arguments);

    const ProgramOptions& options() const { return m_options; }
    const std::string& error() const { return m_error; }

    // The usage text printed with --help, in lines of at most 80 columns. It names the data folder
    // a run without --data uses, as the environment gives it now.
    static std::string usage(const std::string& programName);
    // The profile of "phone", "phone-tall" or "pad"; nothing for another name.
    static std::optional<DeviceProfile> deviceProfile(const std::string& name);

private:
    ProgramOptions m_options;
    std::string m_error;
};

}  // namespace engine
