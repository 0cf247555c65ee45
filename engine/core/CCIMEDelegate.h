// The receiver of on-screen keyboard input: typed text, deletions and the keyboard's show and hide
// notifications.
#pragma once

#include "CCGeometry.h"

namespace engine {

// Where the keyboard was and will be, and how long its animation takes.
struct CCIMEKeyboardNotificationInfo {
    CCRect begin;           // points
    CCRect end;             // points
    float duration = 0.0f;  // seconds
};

class CCIMEDelegate {
public:
    virtual ~CCIMEDelegate() = default;

    // UTF-8 text of nLen bytes, not terminated.
    virtual void insertText(const char* text, int nLen) {}
    virtual void deleteBackward() {}

    virtual void keyboardWillShow(CCIMEKeyboardNotificationInfo& info) {}
    virtual void keyboardDidShow(CCIMEKeyboardNotificationInfo& info) {}
    virtual void keyboardWillHide(CCIMEKeyboardNotificationInfo& info) {}
    virtual void keyboardDidHide(CCIMEKeyboardNotificationInfo& info) {}
};

}  // namespace engine
