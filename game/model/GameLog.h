// The game's log. Every game message goes through one replaceable sink so that tests (and the
// level tools) can read the same lines the game prints; by default they go to the engine log.
#pragma once

#include <string>

class GameLog {
public:
    virtual ~GameLog() = default;
    // One formatted message, without a line break.
    virtual void write(const std::string& message) = 0;
};

// Writes through the engine log (standard output with the "Engine: " prefix, and its hook).
class EngineGameLog final : public GameLog {
public:
    void write(const std::string& message) override;
};

// Installs a sink (not owned; it must outlive its use) or, with null, restores the engine log.
void setGameLog(GameLog* log);

// printf-style message; at most 16383 characters are kept.
void gameLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
