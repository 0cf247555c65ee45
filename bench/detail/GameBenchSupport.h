// What the game's benchmarks share: a log that keeps nothing, and the game's shutdown.
#pragma once

#include "GameLog.h"

#include <string>

namespace bench {

// The game's log lines would cost more than what is measured; a benchmark drops them.
class QuietLog : public GameLog {
public:
    void write(const std::string&) override {}
};

// Ends the director (one last loop turn lets it tear its scene down) and every process-wide
// service the game started, so the leak check at exit sees nothing of the run.
void shutDownGame();

}  // namespace bench
