// A benchmark's terminal kept as the game keeps a player's: the figures on standard output, the
// engine's warnings and errors on standard error, and the rest of the engine's log dropped (the
// simulated plug-ins' calls, the sound libraries' complaints on a machine without a sound card):
// nobody can act on those lines, and they would bury the figures. Made in main once the command
// line is read; for its life the engine's standard output goes nowhere, and the benchmark writes
// its figures to out().
#pragma once

#include "CCCommon.h"
#include "HostLogRoute.h"

#include <cstdio>

namespace bench {

class QuietTerminal {
public:
    QuietTerminal();
    ~QuietTerminal();
    QuietTerminal(const QuietTerminal&) = delete;
    QuietTerminal& operator=(const QuietTerminal&) = delete;

    // The terminal's standard output, for the figures: not owned, valid for the object's life.
    std::FILE* out() const { return route_.terminal(); }

private:
    engine::host::LogRoute route_;
    engine::CCLogHook previous_;
};

}  // namespace bench
