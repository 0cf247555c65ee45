// Opening URLs on this host, as the shared application's openURL does: only http, https and the
// store's scheme ("itms-apps") are accepted; every request is journaled; an accepted URL is
// handed to xdg-open, as one argument and never through a shell, only when the services
// configuration asks for it (section "urls": {"open": true}). What xdg-open and the browser it
// starts print goes nowhere: not into the game's log, nor onto the player's terminal.
#pragma once

#include <string>

namespace engine {

class SimulatedURLOpener {
public:
    // True when the URL was accepted (and, when configured, handed to xdg-open, which is started
    // and not waited for).
    static bool openURL(const std::string& url);
    // Whether a URL has a scheme that may be opened, and nothing a program could misread
    // (no spaces or control characters, not starting with '-').
    static bool isAllowed(const std::string& url);
};

}  // namespace engine
