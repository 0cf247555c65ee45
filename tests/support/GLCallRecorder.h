// Records the GL calls the engine makes while it is alive, by function name, so tests can check
// that a cached state change made no call, or exactly the calls expected.
#pragma once

#include "CCGL.h"

#include <string>
#include <vector>

namespace engine::test {

class GLCallRecorder {
public:
    GLCallRecorder() { ccGLSetCallObserver(&GLCallRecorder::record, this, &previous_, &previousContext_); }
    ~GLCallRecorder() { ccGLSetCallObserver(previous_, previousContext_); }
    GLCallRecorder(const GLCallRecorder&) = delete;
    GLCallRecorder& operator=(const GLCallRecorder&) = delete;

    // Function names in call order, e.g. {"glActiveTexture", "glBindTexture"}.
    const std::vector<std::string>& calls() const { return calls_; }
    // How many calls of the named function were made.
    int count(const std::string& function) const {
        int n = 0;
        for (const auto& call : calls_) n += call == function ? 1 : 0;
        return n;
    }
    void clear() { calls_.clear(); }

private:
    static void record(const char* call, void* context) {
        auto* self = static_cast<GLCallRecorder*>(context);
        std::string text(call);
        self->calls_.push_back(text.substr(0, text.find('(')));
        if (self->previous_) self->previous_(call, self->previousContext_);
    }

    std::vector<std::string> calls_;
    GLCallObserver previous_ = nullptr;
    void* previousContext_ = nullptr;
};

}  // namespace engine::test
