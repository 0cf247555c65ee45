// The receiver of the back and menu keys, called by the keypad dispatcher (CCKeypadDispatcher).
#pragma once

namespace engine {

class CCKeypadDelegate {
public:
    virtual ~CCKeypadDelegate() = default;

    virtual void keyBackClicked() {}
    virtual void keyMenuClicked() {}
};

}  // namespace engine
