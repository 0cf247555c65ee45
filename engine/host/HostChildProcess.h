// The programs this one starts (a URL opener, a dialog helper) begin as a program started from a
// shell does: without the signal choices this program made for itself.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <csignal>

namespace engine::host {

// Signal dispositions are inherited across exec when ignored, and the signal mask always is: a
// program started by one that ignores SIGPIPE would ignore it too, and a `yes | head` in an opener
// script would then say "Broken pipe" instead of ending quietly. So the signals this program
// ignores for itself are named here, and every program it starts begins with their default action,
// with no signal blocked (a signal this program catches has its default action there anyway: exec
// resets it). A signal that was already ignored when this program started (SIGHUP under nohup, the
// terminal's keys for a job a shell started in the background) is the starter's choice, which this
// program keeps and the programs it starts keep too.
class ChildProcess {
public:
    // Ignores `signal` in this program: the programs it starts begin with its default action. One
    // that was ignored already when this program started stays the starter's choice.
    static void ignoreInThisProgram(int signal);

    // posix_spawnp with the starting signals said above: `file` looked up on PATH, `actions` (may
    // be null) applied, this process's environment. 0 with the new process's id in `pid`, or the
    // error number.
    static int spawn(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions, char* const argv[]);

    // For a call into a library that may start a program itself, by fork and exec, out of this
    // program's reach (SDL's message box runs a dialog program): while the object lives, the
    // signals ignored by ignoreInThisProgram have their default action in this program too, and
    // any program started meanwhile inherits that. Made and destroyed on one thread, around a
    // call that waits for what it starts.
    class LibraryStart {
    public:
        LibraryStart();
        ~LibraryStart();
        LibraryStart(const LibraryStart&) = delete;
        LibraryStart& operator=(const LibraryStart&) = delete;

    private:
        sigset_t restored_;  // the signals set back to ignored at the end
    };
};

}  // namespace engine::host
