// Where a program's log goes. A player's terminal shows warnings and errors (on standard error)
// and the program's own lines; the whole log, which the engine writes to standard output, goes to
// a file (nowhere when no file can be written, or for a program whose log nobody reads, as a
// benchmark's): standard output is pointed at the file, and the terminal's standard output is kept
// apart. The log file is one of the program's own files, held as its data files are: a link in its
// place is not followed, anything but a regular file is refused at once, and so is one of the
// game's other files. The previous run's log is kept beside it, and one run's log stays bounded.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

namespace engine::host {

class LogRoute {
public:
    // Past this size within a run the log is emptied and goes on with a line that says so: the
    // latest part of a run (what led to a crash) is the part to keep.
    static constexpr off_t kLogLimit = off_t{4} << 20;

    explicit LogRoute(off_t limit = kLogLimit) : m_limit(limit) {}
    ~LogRoute() { close(); }
    LogRoute(const LogRoute&) = delete;
    LogRoute& operator=(const LogRoute&) = delete;

    // Moves the previous run's log aside to "<file>.1" (replacing the one there) and points
    // standard output at a new log file. When that cannot be done, standard output stays on the
    // terminal and the reason is returned; `others` are the files the log must never be. A log in
    // the data folder the run holds is moved aside and made through that folder's descriptor, as
    // the data files are written (HostFiles.h): it stays in that folder whatever comes to be at its
    // name, and its emptying (keepWithinLimit) works on the open file itself.
    std::string open(const std::string& file, const std::vector<std::string>& others);

    // Where no log file can be written: standard output goes nowhere (/dev/null), the terminal's
    // output kept apart as with a file, so the terminal still gets warnings only. False when that
    // cannot be done; standard output then stays on the terminal.
    bool discard();

    // Standard output goes back to the terminal.
    void close();

    // Whether the log goes to a file, or nowhere (the terminal then gets warnings only).
    bool quiet() const { return m_terminal != nullptr; }

    // Called after each log line: a log file past the limit is emptied (the file is appended to,
    // so writing goes on at its new end) and its first line says so.
    void keepWithinLimit();

    // A line of the program's own: on the terminal, and in the log.
    void say(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The terminal's standard output while the log goes elsewhere (standard output otherwise), for
    // what the program writes there alone, as a benchmark's figures: not owned.
    std::FILE* terminal() const { return m_terminal != nullptr ? m_terminal : stdout; }

private:
    // Keeps the terminal's standard output apart (once), then points standard output at `fd`.
    bool pointOutputAt(int fd);

    off_t m_limit;
    FILE* m_terminal = nullptr;  // owned: the terminal's standard output while the log goes to a file
    int m_cuts = 0;              // times the log was emptied in this run
};

}  // namespace engine::host
