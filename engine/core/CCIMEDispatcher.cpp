// Forwarding of text input and keyboard notifications.
#include "CCIMEDispatcher.h"

#include "CCIMEDelegate.h"

#include <algorithm>

namespace engine {

CCIMEDispatcher* CCIMEDispatcher::sharedDispatcher() {
    static CCIMEDispatcher s_dispatcher;
    return &s_dispatcher;
}

void CCIMEDispatcher::addDelegate(CCIMEDelegate* pDelegate) {
    // Null and duplicates are ignored, so each delegate is listed once and hears each notification
    // once.
    if (pDelegate == nullptr || std::find(m_delegates.begin(), m_delegates.end(), pDelegate) != m_delegates.end()) {
        return;
    }
    m_delegates.push_back(pDelegate);
}

void CCIMEDispatcher::removeDelegate(CCIMEDelegate* pDelegate) {
    auto it = std::find(m_delegates.begin(), m_delegates.end(), pDelegate);
    if (it == m_delegates.end()) {
        return;
    }
    // Removing an unlisted delegate does nothing; removing the attached one also clears the
    // attachment, so typing never goes to a delegate that left the list.
    m_delegates.erase(it);
    if (m_pAttached == pDelegate) {
        m_pAttached = nullptr;
    }
}

bool CCIMEDispatcher::attachDelegateWithIME(CCIMEDelegate* pDelegate) {
    if (pDelegate == nullptr || std::find(m_delegates.begin(), m_delegates.end(), pDelegate) == m_delegates.end()) {
        return false;
    }
    // Attaching another listed delegate replaces the previous one without telling it.
    m_pAttached = pDelegate;
    return true;
}

bool CCIMEDispatcher::detachDelegateWithIME(CCIMEDelegate* pDelegate) {
    // Null never matches, even while nothing is attached, so detaching null always fails.
    if (pDelegate == nullptr || pDelegate != m_pAttached) {
        return false;
    }
    m_pAttached = nullptr;
    return true;
}

void CCIMEDispatcher::dispatchInsertText(const char* pText, int nLen) {
    // Empty text (nLen zero or less) and text with no attached delegate are dropped silently.
    if (pText != nullptr && nLen > 0 && m_pAttached != nullptr) {
        m_pAttached->insertText(pText, nLen);
    }
}

void CCIMEDispatcher::dispatchDeleteBackward() {
    if (m_pAttached != nullptr) {
        m_pAttached->deleteBackward();
    }
}

template <typename Notify>
void CCIMEDispatcher::notifyEach(Notify notify) {
    // A copy of the list is walked, and each delegate is looked up again before it is told, so a
    // delegate may remove itself or another one while it is notified.
    const std::vector<CCIMEDelegate*> delegates(m_delegates);
    for (CCIMEDelegate* pDelegate : delegates) {
        // Example: with A, B and C listed, if A removes B during its call, B is not found and is
        // skipped while C is still told; a delegate added during the walk is not in the copy and
        // waits for the next notification.
        if (std::find(m_delegates.begin(), m_delegates.end(), pDelegate) != m_delegates.end()) {
            notify(pDelegate);
        }
    }
}

void CCIMEDispatcher::dispatchKeyboardWillShow(CCIMEKeyboardNotificationInfo& info) {
    // The lambda holds info by reference, so every delegate gets the same object and a change one
    // delegate makes to it is seen by the next.
    notifyEach([&info](CCIMEDelegate* pDelegate) { pDelegate->keyboardWillShow(info); });
}

void CCIMEDispatcher::dispatchKeyboardDidShow(CCIMEKeyboardNotificationInfo& info) {
    notifyEach([&info](CCIMEDelegate* pDelegate) { pDelegate->keyboardDidShow(info); });
}

void CCIMEDispatcher::dispatchKeyboardWillHide(CCIMEKeyboardNotificationInfo& info) {
    notifyEach([&info](CCIMEDelegate* pDelegate) { pDelegate->keyboardWillHide(info); });
}

void CCIMEDispatcher::dispatchKeyboardDidHide(CCIMEKeyboardNotificationInfo& info) {
    notifyEach([&info](CCIMEDelegate* pDelegate) { pDelegate->keyboardDidHide(info); });
}

}  // namespace engine
