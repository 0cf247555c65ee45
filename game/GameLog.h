// The game's log. Every game message goes through one replaceable sink so that tests (and the
// level tools) can read the same lines the game prints; the default writes like the engine log.
#pragma once

#include <string>

class GameLog {
public:
    virtual ~GameLog() = default;
    // One formatted message, without a line break.
    virtual void write(const std::string& message) = 0;
};

// Prints "Engine: " and the message to standard output, as the engine log does.
class StdoutGameLog final : public GameLog {
public:
    void write(const std::string& message) override;
};

// Installs a sink (not owned; it must outlive its use) or, with null, restores the standard one.
void setGameLog(GameLog* log);

// printf-style message; at most 16383 characters are kept.
void gameLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
