// Helpers of the game tests: a log sink that keeps the lines, and a virtual wall clock.
#pragma once

#include "GameLog.h"
#include "HostClock.h"

#include <algorithm>
#include <string>
#include <vector>

// Captures every game log line while it lives.
class CapturedLog final : public GameLog {
public:
    CapturedLog() { setGameLog(this); }
    ~CapturedLog() override { setGameLog(nullptr); }
    void write(const std::string& message) override { lines.push_back(message); }

    bool has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    int count(const std::string& line) const { return static_cast<int>(std::count(lines.begin(), lines.end(), line)); }
    bool hasPrefix(const std::string& prefix) const {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.compare(0, prefix.size(), prefix) == 0; });
    }
    std::vector<std::string> lines;
};

// Installs a virtual wall clock at a round time while it lives.
class ScopedVirtualClock {
public:
    explicit ScopedVirtualClock(int64_t seconds = 1'700'000'000) : clock(seconds * 1'000'000) {
        engine::host::setClock(&clock);
    }
    ~ScopedVirtualClock() { engine::host::setClock(nullptr); }
    int nowSeconds() const { return static_cast<int>(clock.nowMicroseconds() / 1'000'000); }
    engine::host::VirtualClock clock;
};
