// Captures the engine log for the life of a scope, so tests can check the diagnostics an operation
// writes. Messages are still written to standard output; an outer capture keeps receiving them.
#pragma once

#include "CCCommon.h"

#include <string>
#include <vector>

namespace engine::test {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every message since construction or the last clear, without the "Engine: " prefix.
    const std::vector<std::string>& messages() const { return messages_; }
    // True when some message contains `text`.
    bool contains(const std::string& text) const;
    // The messages joined by line breaks, for failure output.
    std::string joined() const;
    void clear() { messages_.clear(); }

private:
    std::vector<std::string> messages_;
    CCLogHook previous_;
};

}  // namespace engine::test
