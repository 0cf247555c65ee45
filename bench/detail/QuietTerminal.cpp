#include "QuietTerminal.h"

namespace bench {

QuietTerminal::QuietTerminal() {
    // Where that cannot be done, the whole log stays on the terminal, as it always was.
    route_.discard();
    previous_ = engine::CCLogSetHook([this](const char* message) {
        if (route_.quiet() && engine::CCLogCurrentLevel() == engine::CCLogLevel::Warning) {
            std::fprintf(stderr, "warning: %s\n", message);
            std::fflush(stderr);
        }
        if (previous_) previous_(message);
    });
}

QuietTerminal::~QuietTerminal() {
    engine::CCLogSetHook(previous_);
    route_.close();
}

}  // namespace bench
