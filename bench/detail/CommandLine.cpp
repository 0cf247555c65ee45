#include "CommandLine.h"

#include "TerminalLines.h"

#include <cstdio>
#include <cstring>

namespace bench {

namespace {

constexpr int kAnswered = 0;
constexpr int kRefused = 2;

}  // namespace

CommandLine::CommandLine(const char* program, const char* usage, int argc, char** argv)
    : program_(program), argc_(argc), argv_(argv) {
    // Wherever it stands, --help is answered alone: nothing before it is read, nothing runs.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            std::fflush(stdout);
            status_ = kAnswered;
            return;
        }
    }
}

bool CommandLine::next() {
    return !ends() && ++at_ < argc_;
}

bool CommandLine::flag(const char* name) const {
    return !ends() && std::strcmp(argv_[at_], name) == 0;
}

bool CommandLine::option(const char* name, const char*& value) {
    if (!flag(name)) return false;
    if (at_ + 1 >= argc_) {
        refuse(std::string(name) + " needs a value");
        return false;
    }
    value = argv_[++at_];
    return true;
}

void CommandLine::refuse(const std::string& problem) {
    if (ends()) return;
    const std::string argument = argv_[at_];
    const std::string said = !problem.empty()              ? problem
                             : argument.rfind('-', 0) == 0 ? "unknown option '" + argument + "'"
                                                           : "unexpected argument '" + argument + "'";
    // Where the sentence would pass 80 columns (a long option, a long value), the hint is carried on
    // over a line of its own.
    printWrapped(stderr, 2, "%s: %s ('%s --help' lists the options)", program_, said.c_str(), program_);
    status_ = kRefused;
}

}  // namespace bench
