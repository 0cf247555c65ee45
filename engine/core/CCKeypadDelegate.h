// The receiver of the back and menu keys. No key event is dispatched on this platform, so these
// are never called by the engine.
#pragma once

namespace engine {

class CCKeypadDelegate {
public:
    virtual ~CCKeypadDelegate() = default;

    virtual void keyBackClicked() {}
    virtual void keyMenuClicked() {}
};

}  // namespace engine
