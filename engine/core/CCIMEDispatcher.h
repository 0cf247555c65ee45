// Forwards what the platform's text view reports to the text-input delegates: typing to the
// attached delegate, keyboard notifications to every listed delegate. No text field of this
// system lists or attaches itself, so the reports end here unless a caller does.
#pragma once

#include <vector>

namespace engine {

class CCIMEDelegate;
struct CCIMEKeyboardNotificationInfo;

class CCIMEDispatcher {
public:
    // Made on first use, freed at program exit.
    static CCIMEDispatcher* sharedDispatcher();

    // The list of delegates that hear the keyboard notifications. Not owned.
    void addDelegate(CCIMEDelegate* pDelegate);
    // Also detaches the delegate when it is the attached one.
    void removeDelegate(CCIMEDelegate* pDelegate);
    // The delegate that receives typing; it must be listed. False when it is not.
    bool attachDelegateWithIME(CCIMEDelegate* pDelegate);
    // False when the delegate is not the attached one.
    bool detachDelegateWithIME(CCIMEDelegate* pDelegate);
    CCIMEDelegate* getAttachedDelegate() const { return m_pAttached; }

    // To the attached delegate, when text is not null and nLen > 0.
    void dispatchInsertText(const char* pText, int nLen);
    void dispatchDeleteBackward();

    // To every listed delegate, in list order.
    void dispatchKeyboardWillShow(CCIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(CCIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(CCIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(CCIMEKeyboardNotificationInfo& info);

private:
    CCIMEDispatcher() = default;
    template <typename Notify>
    void notifyEach(Notify notify);

    std::vector<CCIMEDelegate*> m_delegates;  // weak: each delegate removes itself before it dies
    CCIMEDelegate* m_pAttached = nullptr;     // weak
};

}  // namespace engine
