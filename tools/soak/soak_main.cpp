// The soak runner: the whole game, headless on the virtual clock, played by a bot for a stretch of
// virtual time with random life-cycle events; it prints what it saw (see README.md).
#include "GameProgram.h"
#include "ProgramOptions.h"
#include "SoakPlayer.h"
#include "app/AppDelegate.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

const char* const kUsage =
    "usage: soak [--minutes M] [--bot-seed N] [--events-every S] [--trace FILE]\n"
    "            [game options]\n"
    "  --minutes M        virtual minutes the run lasts (default 60)\n"
    "  --bot-seed N       the bot's own choices (default 1); the board's is the\n"
    "                     game's --seed\n"
    "  --events-every S   mean virtual seconds of play between life-cycle events\n"
    "                     (default 40; a background stay is not play)\n"
    "  --trace FILE       write the bot's actions as a script of the game's harness\n"
    "  game options       --seed, --device, --bundle, --data, --services-config,\n"
    "                     --journal (default: --seed 1, the build's bundle, a new\n"
    "                     player in a folder of its own in TMPDIR or /tmp, removed\n"
    "                     at the end; --data DIR keeps the state, log and journal)\n"
    "  -h, --help         print this help and exit\n"
    "Runs headless on the virtual clock. Exit status 0 after the whole run, 1 when\n"
    "the game ended early, 2 for bad options.\n";

// What is wrong with the command line, named first; the pointer to the help follows on the same
// line when both fit 80 columns, on a line of its own otherwise. The bad options' status.
int refuse(const std::string& problem) {
    const std::string line = "soak: " + problem;
    const std::string pointer = "('soak --help' lists the options)";
    if (line.size() + 1 + pointer.size() <= 80) {
        std::fprintf(stderr, "%s %s\n", line.c_str(), pointer.c_str());
    } else {
        std::fprintf(stderr, "%s\n  %s\n", line.c_str(), pointer.c_str());
    }
    return 2;
}

// A new folder for the run's player in the temporary folder (TMPDIR, or /tmp), or empty with the
// reason in `problem`.
std::string makeOwnFolder(std::string& problem) {
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string base = tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "/tmp";
    std::string pattern = base + "/soak-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        problem = "cannot make a folder in " + base + " (" + std::strerror(errno) + ")";
        return std::string();
    }
    return pattern;
}

bool parseNumber(const char* text, double* value) {
    char* end = nullptr;
    *value = std::strtod(text, &end);
    return end != text && *end == '\0' && *value >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    SoakPlayer::Options options;
    std::vector<std::string> gameArguments = {argv[0], "--headless", "--virtual-clock"};
    bool hasSeed = false;
    bool hasBundle = false;
    bool hasData = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        const bool takesValue = arg == "--minutes" || arg == "--bot-seed" || arg == "--events-every" ||
                                arg == "--trace";
        if (takesValue) {
            if (i + 1 >= argc) {
                return refuse(arg + " needs a value");
            }
            const char* value = argv[++i];
            double number = 0;
            if (arg == "--trace") {
                options.tracePath = value;
            } else if (!parseNumber(value, &number) || (arg == "--events-every" && number <= 0)) {
                return refuse(arg + " takes a positive number, not '" + value + "'");
            } else if (arg == "--minutes") {
                options.minutes = number;
            } else if (arg == "--bot-seed") {
                options.seed = static_cast<uint32_t>(number);
            } else {
                options.eventEverySeconds = number;
            }
            continue;
        }
        if (arg == "--script" || arg == "--screenshots") {
            return refuse(arg + " is not an option of the soak (the bot plays)");
        }
        hasSeed = hasSeed || arg == "--seed";
        hasBundle = hasBundle || arg == "--bundle";
        hasData = hasData || arg == "--data";
        gameArguments.push_back(arg);
    }
    // The game's options are read before anything is made: a bad one leaves no folder behind.
    engine::ProgramOptionsParser parser;
    if (parser.parse(std::vector<std::string>(gameArguments.begin() + 1, gameArguments.end())) ==
        engine::ProgramOptionsParser::Result::Error) {
        return refuse(parser.error());
    }
    if (!hasSeed) {
        gameArguments.insert(gameArguments.end(), {"--seed", "1"});
    }
    if (!hasBundle) {
        gameArguments.insert(gameArguments.end(), {"--bundle", SOAK_BUNDLE_DIR});
    }
    // Never the player's own state: without --data, a new player in a folder of the run's own, which
    // the game's log and journal go into as well (unless --journal or ENGINE_SERVICES_JOURNAL says
    // otherwise), removed when the run ends.
    std::string ownFolder;
    if (!hasData) {
        std::string problem;
        ownFolder = makeOwnFolder(problem);
        if (ownFolder.empty()) {
            std::fprintf(stderr, "soak: %s\n", problem.c_str());
            return 2;
        }
        std::printf("soak: a new player in %s, removed at the end\n", ownFolder.c_str());
        gameArguments.insert(gameArguments.end(), {"--data", ownFolder});
    }

    std::vector<char*> gameArgv;
    for (std::string& argument : gameArguments) {
        gameArgv.push_back(argument.data());
    }
    gameArgv.push_back(nullptr);
    SoakPlayer player(options);
    const int status = engine::GameProgram::main(
        static_cast<int>(gameArguments.size()), gameArgv.data(), [] { return AppDelegate::createApplication(); },
        [&player](engine::GameProgram& program) { return player.run(program); });
    // However the run ended: the game program has ended, its files are closed.
    if (!ownFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(ownFolder, ignored);
    }
    if (status == 2) {
        return 2;
    }
    std::fflush(stdout);
    SoakPlayer::printReport(player.figures(), stdout);
    return status;
}
