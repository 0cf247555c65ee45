// Log capture through the engine's log hook.
#include "LogCapture.h"

namespace engine::test {

LogCapture::LogCapture() {
    // The hook runs under the log's lock, so it only records; the previous hook still sees every
    // message.
    previous_ = CCLogSetHook([this](const char* message) {
        messages_.emplace_back(message);
        if (previous_) {
            previous_(message);
        }
    });
}

LogCapture::~LogCapture() {
    CCLogSetHook(std::move(previous_));
}

bool LogCapture::contains(const std::string& text) const {
    for (const std::string& m : messages_) {
        if (m.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string LogCapture::joined() const {
    std::string all;
    for (const std::string& m : messages_) {
        all += m;
        all += '\n';
    }
    return all;
}

}  // namespace engine::test
