// Parsing the game program's options.
#include "ProgramOptions.h"

#include "HostFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace engine {
namespace {

bool isDirectory(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a folder passes as a folder.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isReadableFile(const std::string& path) {
    struct stat info {};
    // Only existence as a regular file is tested here, again through any symbolic link;
    // permissions are not looked at.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A whole decimal number in [0, 2^32).
std::optional<uint32_t> parseSeed(const std::string& text) {
    // Digits only and at most ten of them, so strtoull cannot overflow; a sign, spaces or leading
    // zeros past ten digits (such as "00000000001") are refused even when the value would fit.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 10) {
        return std::nullopt;
    }
    // errno is cleared first so a value left over from an earlier call cannot fail the check
    // below.
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    // Ten digits can still exceed 32 bits: "4294967296" passes the length test and is refused
    // here.
    if (errno != 0 || value > 0xFFFFFFFFull) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

// The data folder a run without --data uses, the home folder written "~" as a shell takes it.
std::string defaultDataFolder() {
    std::string folder = host::userDataDirectory();
    const char* home = std::getenv("HOME");
    // A relative or unset HOME leaves the folder written out in full.
    if (home != nullptr && home[0] == '/') {
        std::string prefix = home;
        while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
        // A HOME of "/" is never abbreviated, and the prefix is matched with a trailing slash so
        // HOME=/home/al does not shorten /home/alice/...; with HOME=/home/u/ the trailing slash is
        // trimmed and /home/u/.local/x becomes ~/.local/x.
        if (prefix.size() > 1 && folder.compare(0, prefix.size() + 1, prefix + "/") == 0) {
            folder.replace(0, prefix.size(), "~");
        }
    }
    return folder;
}

}  // namespace

// Fields not set here keep DeviceProfile's own defaults; names are matched exactly, with no change
// of case.
std::optional<DeviceProfile> ProgramOptionsParser::deviceProfile(const std::string& name) {
    DeviceProfile profile;
    if (name == "phone") {
        profile.idiom = DeviceIdiom::Phone;
        profile.widthInPoints = 320;
        profile.heightInPoints = 480;
        profile.scale = 2;
    } else if (name == "phone-tall") {
        profile.idiom = DeviceIdiom::Phone;
        profile.widthInPoints = 320;
        profile.heightInPoints = 568;
        profile.scale = 2;
    } else if (name == "pad") {
        profile.idiom = DeviceIdiom::Pad;
        profile.widthInPoints = 768;
        profile.heightInPoints = 1024;
        profile.scale = 1;
    } else {
        return std::nullopt;
    }
    return profile;
}

ProgramOptionsParser::Result ProgramOptionsParser::parse(const std::vector<std::string>& arguments) {
    // Everything is reset so the same parser can read a second command line without keeping the
    // first one's values.
    m_options = ProgramOptions();
    // The default device is set before the loop, so options() holds a full profile even when
    // parsing stops with an error.
    m_options.device = *deviceProfile("phone");
    m_error.clear();

    // Options that take a value, and where the value goes.
    struct Valued {
        const char* name;
        std::string* target;
    };
    // seedGiven tells an absent --seed (options.seed stays empty, seeded from the time) from a
    // given one, whose text is then checked after the loop.
    std::string seedText;
    bool seedGiven = false;
    std::string clockStartText;
    const Valued valued[] = {
        {"--bundle", &m_options.bundle},           {"--data", &m_options.data},
        {"--device", &m_options.deviceName},       {"--seed", &seedText},
        {"--clock-start", &clockStartText},        {"--script", &m_options.script},
        {"--screenshots", &m_options.screenshots}, {"--services-config", &m_options.servicesConfig},
        {"--journal", &m_options.journal},         {"--log", &m_options.log},
    };
    // Options that take no value: each sets its switch.
    struct Switch {
        const char* name;
        bool* target;
    };
    const Switch switches[] = {
        {"--headless", &m_options.headless},
        {"--virtual-clock", &m_options.virtualClock},
        {"--draw-every-frame", &m_options.drawEveryFrame},
        {"--verbose", &m_options.verbose},
        {"-v", &m_options.verbose},
    };

    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        std::optional<std::string> inlineValue;
        // "--name=value" is read as "--name value".
        const size_t equals = argument.find('=');
        // Only arguments beginning "--" are split, at their first '=', so a value may itself hold
        // '='; "-v=1" stays whole and is reported as unknown.
        if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            inlineValue = argument.substr(equals + 1);
            argument = argument.substr(0, equals);
        }
        // Help is only noted and the loop goes on, so "--help --bogus" still ends in Error;
        // "--help=x" sets help and drops the value.
        if (argument == "--help" || argument == "-h") {
            m_options.help = true;
            continue;
        }
        bool* flag = nullptr;
        for (const Switch& f : switches) {
            if (argument == f.name) {
                flag = f.target;
            }
        }
        if (flag != nullptr) {
            // A switch given a value, as "--headless=yes", is refused.
            if (inlineValue) {
                m_error = "option " + argument + " takes no value";
                return Result::Error;
            }
            *flag = true;
            continue;
        }
        const Valued* match = nullptr;
        for (const Valued& v : valued) {
            if (argument == v.name) {
                match = &v;
            }
        }
        // The message quotes the argument as typed, "=value" included.
        if (match == nullptr) {
            m_error = "unknown option '" + arguments[i] + "'";
            return Result::Error;
        }
        if (inlineValue) {
            *match->target = *inlineValue;
        } else if (i + 1 < arguments.size()) {
            *match->target = arguments[++i];
        } else {
            m_error = "option " + argument + " needs a value";
            return Result::Error;
        }
        // An empty value is refused whether it came inline ("--log=") or as a separate empty
        // argument.
        if (match->target->empty()) {
            m_error = "option " + argument + " needs a value";
            return Result::Error;
        }
        // A repeated option overwrites the earlier value, so the last one given wins.
        if (argument == "--seed") {
            seedGiven = true;
        }
    }
    // Help returns before the device, seed, clock and file checks, so "--help --device x" still
    // prints the usage.
    if (m_options.help) {
        return Result::Help;
    }

    // The device is looked up only after every option is read, so the last --device wins.
    const std::optional<DeviceProfile> device = deviceProfile(m_options.deviceName);
    if (!device) {
        m_error = "unknown device '" + m_options.deviceName + "' (phone, phone-tall or pad)";
        return Result::Error;
    }
    m_options.device = *device;
    if (seedGiven) {
        m_options.seed = parseSeed(seedText);
        if (!m_options.seed) {
            m_error = "seed '" + seedText + "' is not a whole number from 0 to 4294967295";
            return Result::Error;
        }
    }
    if (!clockStartText.empty()) {
        // Whole seconds from 1970 to the year 9999, so the microseconds cannot overflow.
        if (clockStartText.size() > 12 || clockStartText.find_first_not_of("0123456789") != std::string::npos) {
            m_error = "clock start '" + clockStartText + "' is not a whole number of seconds since 1970";
            return Result::Error;
        }
        // Twelve digits at most, so strtoll stays far inside int64_t.
        m_options.clockStart = std::strtoll(clockStartText.c_str(), nullptr, 10);
        if (*m_options.clockStart > 253402300799LL) {
            m_error = "clock start '" + clockStartText + "' is past the year 9999";
            return Result::Error;
        }
    }
    // The bundle is checked only when given; a second stat tells a file of that name from a path
    // that does not exist.
    if (!m_options.bundle.empty() && !isDirectory(m_options.bundle)) {
        struct stat info {};
        m_error = ::stat(m_options.bundle.c_str(), &info) == 0
                      ? "bundle '" + m_options.bundle + "' is a file, not a folder: give the bundle's folder"
                      : "bundle folder '" + m_options.bundle + "' does not exist";
        return Result::Error;
    }
    if (!m_options.script.empty() && !isReadableFile(m_options.script)) {
        m_error = "script '" + m_options.script + "' is not a readable file";
        return Result::Error;
    }
    if (!m_options.servicesConfig.empty() && !isReadableFile(m_options.servicesConfig)) {
        m_error = "services configuration '" + m_options.servicesConfig + "' is not a readable file";
        return Result::Error;
    }
    // A relative data folder is joined to the current folder as given, without normalising it
    // ("./s" becomes "<cwd>/./s"); if realpath fails, the path stays relative.
    if (!m_options.data.empty() && m_options.data.front() != '/') {
        // The state must not move with the working folder.
        char* absolute = ::realpath(".", nullptr);
        if (absolute != nullptr) {
            m_options.data = std::string(absolute) + "/" + m_options.data;
            // realpath with a null buffer allocates its result with malloc, so it is released with
            // free.
            std::free(absolute);
        }
    }
    return Result::Run;
}

std::string ProgramOptionsParser::usage(const std::string& programName) {
    // Every line fits 80 columns: an option's words go on in lines indented under its first. The
    // data folder's path has a line of its own, so only a path of more than 54 characters passes
    // 80 (a path is never broken).
    return "usage: " + programName +
           " [options]\n"
           "  --bundle DIR            the game's resources (default: bundle/ next to the\n"
           "                          program)\n"
           "  --data DIR              where the player's state is kept; by default\n"
           "                          " +
           defaultDataFolder() +
           "\n"
           "  --device NAME           phone (320x480 at scale 2, the default), phone-tall\n"
           "                          (320x568 at scale 2) or pad (768x1024 at scale 1)\n"
           "  --headless              draw offscreen even where there is a display\n"
           "  --virtual-clock         time moves only with the frames drawn (and a\n"
           "                          script's jumps)\n"
           "  --seed N                the board's random source (default: from the time)\n"
           "  --clock-start SECONDS   where the virtual clock starts, in seconds since 1970\n"
           "  --script FILE           drive the run with a script (tests/e2e/README.md)\n"
           "  --screenshots DIR       where screenshots are written\n"
           "  --draw-every-frame      a headless script run rasterises every frame; by\n"
           "                          default only those it takes pictures of, the others\n"
           "                          go through the whole drawing path into a viewport\n"
           "                          of one pixel\n"
           "  --services-config FILE  the simulated services' answers (or\n"
           "                          ENGINE_SERVICES_CONFIG)\n"
           "  --journal FILE          the journal of service calls (or\n"
           "                          ENGINE_SERVICES_JOURNAL; default:\n"
           "                          services-journal.jsonl in the data folder); past\n"
           "                          4 MB it becomes FILE.1 and a new one begins\n"
           "  --log FILE              where the whole log goes (default: game.log in the\n"
           "                          data folder); the terminal shows warnings and errors\n"
           "                          only; the previous run's log is kept as FILE.1;\n"
           "                          past 4 MB the log is emptied\n"
           "  -v, --verbose           the whole log on the terminal (no log file)\n"
           "  --help                  this text\n";
}

}  // namespace engine
