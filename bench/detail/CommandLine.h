// How every benchmark reads its command line: --help (or -h) prints the usage on standard output
// and ends the program with status 0 before anything runs; an argument the benchmark does not take,
// or an option without its value, gets one sentence on standard error that names it first (in
// lines within 80 columns) and status 2.
//
//     bench::CommandLine line("startup_bench", kUsage, argc, argv);
//     while (line.next()) {
//         const char* value = nullptr;
//         if (line.option("--runs", value)) {
//             runs = std::atoi(value);
//         } else if (line.flag("--music-off")) {
//             music = false;
//         } else {
//             line.refuse();
//         }
//     }
//     if (line.ends()) return line.status();
#pragma once

#include <string>

namespace bench {

class CommandLine {
public:
    // `usage`: the whole help, in lines of at most 80 columns; the strings must outlive the object.
    CommandLine(const char* program, const char* usage, int argc, char** argv);

    // Moves to the next argument: false at the end, and once --help was answered or an argument
    // refused.
    bool next();

    // Whether the argument is the flag `name`.
    bool flag(const char* name) const;

    // Whether the argument is the option `name`, its value (the argument after it) then in `value`.
    // Given last, without its value, the option is refused and this is false.
    bool option(const char* name, const char*& value);

    // The argument itself, for a benchmark that hands the arguments it does not take to the game's
    // own options (which then refuse what neither takes).
    const char* argument() const { return argv_[at_]; }

    // Refuses the argument: none of the benchmark's, or (with `problem`) one whose value is wrong.
    // Only the first refusal is said.
    void refuse(const std::string& problem = std::string());

    // Whether the program ends here, after --help or a refusal, with status().
    bool ends() const { return status_ >= 0; }
    int status() const { return status_; }

private:
    const char* program_;
    int argc_;
    char** argv_;
    int at_ = 0;
    int status_ = -1;
};

}  // namespace bench
