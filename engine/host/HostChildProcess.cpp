// Starting other programs with the signals of a program started from a shell.
#include "HostChildProcess.h"

#include <mutex>

// The process environment, passed to posix_spawnp so that the started program gets the same
// environment.
extern char** environ;

namespace engine::host {
namespace {

std::mutex g_mutex;

// The signals this program ignores for itself (guarded by g_mutex).
sigset_t& ignoredHere() {
    static sigset_t ignored = [] {
        sigset_t none;
        sigemptyset(&none);
        return none;
    }();
    return ignored;
}

// A copy taken under the lock, so callers can use it without holding the lock.
sigset_t ignoredHereNow() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return ignoredHere();
}

void setDisposition(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// A failed query counts as not ignored.
bool isIgnored(int signal) {
    struct sigaction current {};
    return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

void ChildProcess::ignoreInThisProgram(int signal) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Ignored already and not by this program: the starter's choice, for the started programs too.
    if (isIgnored(signal) && sigismember(&ignoredHere(), signal) != 1) return;
    // A second call for a signal this program already ignores passes the check above and sets the
    // same disposition again.
    sigaddset(&ignoredHere(), signal);
    setDisposition(signal, SIG_IGN);
}

int ChildProcess::spawn(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions, char* const argv[]) {
    // The set is copied before the spawn, so an ignoreInThisProgram on another thread only affects
    // later spawns.
    const sigset_t defaults = ignoredHereNow();
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_t attributes;
    int error = posix_spawnattr_init(&attributes);
    if (error != 0) return error;
    error = posix_spawnattr_setsigdefault(&attributes, &defaults);
    if (error == 0) error = posix_spawnattr_setsigmask(&attributes, &none);
    if (error == 0) error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (error == 0) error = posix_spawnp(pid, file, actions, &attributes, argv, environ);
    // Reached on every path after a successful init, so the attributes are always destroyed,
    // whichever step failed.
    posix_spawnattr_destroy(&attributes);
    return error;
}

ChildProcess::LibraryStart::LibraryStart() {
    sigemptyset(&restored_);
    const sigset_t ignored = ignoredHereNow();
    for (int signal = 1; signal < NSIG; ++signal) {
        // Only signals that this program ignored and that are still ignored are reset; one given a
        // handler since then keeps it. restored_ records exactly these, so the destructor ignores
        // only them again.
        if (sigismember(&ignored, signal) == 1 && isIgnored(signal)) {
            sigaddset(&restored_, signal);
            setDisposition(signal, SIG_DFL);
        }
    }
}

ChildProcess::LibraryStart::~LibraryStart() {
    for (int signal = 1; signal < NSIG; ++signal) {
        if (sigismember(&restored_, signal) == 1) setDisposition(signal, SIG_IGN);
    }
}

}  // namespace engine::host
