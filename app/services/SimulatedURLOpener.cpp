// The simulated URL opener.
#include "SimulatedURLOpener.h"

#include "HostChildProcess.h"
#include "HostLog.h"
#include "ServicesConfig.h"
#include "ServicesJournal.h"

#include <fcntl.h>
#include <jansson.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <system_error>
#include <thread>

namespace engine {

bool SimulatedURLOpener::isAllowed(const std::string& url) {
    static const char* const kSchemes[] = {"http://", "https://", "itms-apps://"};
    bool schemeOk = false;
    for (const char* scheme : kSchemes) {
        const std::string prefix(scheme);
        if (url.size() > prefix.size() && url.compare(0, prefix.size(), prefix) == 0) {
            schemeOk = true;
        }
    }
    if (!schemeOk || url.size() > 2048) {
        return false;
    }
    for (const unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f) {
            return false;
        }
    }
    return true;
}

bool SimulatedURLOpener::openURL(const std::string& url) {
    const bool allowed = isAllowed(url);
    const bool launch = allowed && json_is_true(json_object_get(host::ServicesConfig::section("urls"), "open"));
    json_t* args = json_pack("{s:s, s:b, s:b}", "url", url.c_str(), "allowed", allowed, "launched", launch);
    host::ServicesJournal::record("url", "open", args);
    json_decref(args);
    if (!allowed) {
        host::hostLog("cannot open the URL '%s': only http, https and itms-apps URLs are opened",
                      host::escapeLogText(url).c_str());
        return false;
    }
    if (launch) {
        // An argument vector: the URL reaches xdg-open as one argument, never through a shell.
        char program[] = "xdg-open";
        std::string argument = url;
        char* argv[] = {program, argument.data(), nullptr};
        // Its standard output and error are not ours: ours are the log (bounded, read by the
        // player) and the terminal, and a browser it starts may write there long after the game
        // has ended. Nor are the game's signal choices: it begins as if started from a shell.
        pid_t pid = 0;
        bool started = false;
        posix_spawn_file_actions_t actions;
        if (posix_spawn_file_actions_init(&actions) == 0) {
            started = posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
                      posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO) == 0 &&
                      host::ChildProcess::spawn(&pid, program, &actions, argv) == 0;
            posix_spawn_file_actions_destroy(&actions);
        }
        if (!started) {
            host::hostWarning("cannot start xdg-open for '%s'", host::escapeLogText(url).c_str());
        } else {
            // The opener may take its time (a browser starting, a desktop asking the user): the
            // caller, the main thread, never waits for it. A thread of its own reaps it when it
            // ends, so no zombie stays behind.
            try {
                std::thread([pid] {
                    int status = 0;
                    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                    }
                }).detach();
            } catch (const std::system_error&) {
                host::hostLog("xdg-open runs unwatched: no thread to reap it when it ends");
            }
        }
    }
    return true;
}

}  // namespace engine
