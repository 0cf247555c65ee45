// The edit box's platform side: the field, the keyboard, the maximum length and the box's calls.
#include "EditBoxImplLinux.h"

namespace engine {

// Returns null before anything is made, so no field exists for an empty frame; the negated
// comparisons also reject a NaN width or height, not only zero and negative ones.
std::unique_ptr<EditBoxImplLinux> EditBoxImplLinux::initWithFrame(const CCRect& frame, Box* editBox) {
    if (!(frame.size.width > 0.0f) || !(frame.size.height > 0.0f)) {
        return nullptr;
    }
    std::unique_ptr<EditBoxImplLinux> impl(new EditBoxImplLinux());
    impl->m_textField = std::make_unique<CustomUITextField>(frame);
    // The font follows the frame height: a frame 30 points tall gets a 20-point font.
    impl->m_textField->setFontSize(frame.size.height * 2.0f / 3.0f);
    // This object is the field's delegate, so the field's begin, end, return and change questions
    // all come back to the methods below.
    impl->m_textField->setDelegate(impl.get());
    impl->m_pEditBox = editBox;
    return impl;
}

EditBoxImplLinux::~EditBoxImplLinux() {
    // The box is going away with this object: the field leaves without telling it.
    m_textField->setDelegate(nullptr);
    // With the delegate already cleared, nobody is asked, so the resign cannot be refused and the
    // keyboard is given back before the owned field is destroyed.
    m_textField->resignFirstResponder();
    m_textField->removeFromSuperview();
}

void EditBoxImplLinux::setPosition(const CCPoint& position) {
    CCRect frame = m_textField->frame();
    frame.origin = position;
    m_textField->setFrame(frame);
}

void EditBoxImplLinux::setContentSize(const CCSize& size) {
    CCRect frame = m_textField->frame();
    frame.size = size;
    m_textField->setFrame(frame);
}

void EditBoxImplLinux::openKeyboard() {
    // Must come first, because becomeFirstResponder refuses a field that is not in the view.
    m_textField->addToView();
    m_textField->becomeFirstResponder();
}

void EditBoxImplLinux::closeKeyboard() {
    m_textField->resignFirstResponder();
    m_textField->removeFromSuperview();
}

bool EditBoxImplLinux::textFieldShouldBeginEditing(CustomUITextField*) {
    m_editState = true;
    if (m_pEditBox != nullptr) {
        m_pEditBox->editBoxEditingDidBegin();
        m_pEditBox->scriptEvent("began");
    }
    return true;
}

bool EditBoxImplLinux::textFieldShouldEndEditing(CustomUITextField* field) {
    // The text is stored in the box before any end or return call, so those calls already see the
    // final text.
    m_editState = false;
    if (m_pEditBox != nullptr) {
        m_pEditBox->setText(field->text());
        m_pEditBox->editBoxEditingDidEnd();
        m_pEditBox->editBoxReturn();
        m_pEditBox->scriptEvent("ended");
        m_pEditBox->scriptEvent("return");
        m_pEditBox->endEditing();
    }
    return true;
}

bool EditBoxImplLinux::textFieldShouldReturn(CustomUITextField* field) {
    // Resigning runs textFieldShouldEndEditing above, which reports both the end and the return to
    // the box; the field ignores this method's result.
    field->resignFirstResponder();
    return false;
}

bool EditBoxImplLinux::textFieldShouldChangeCharacters(CustomUITextField* field, TextRange range,
                                                       const std::string& replacement) {
    // With no box there is no limit.
    const int maxLength = m_pEditBox != nullptr ? m_pEditBox->getMaxLength() : -1;
    if (maxLength < 0) {
        return true;
    }
    const size_t current = field->length();
    // Clamping keeps current - replaced from wrapping below zero; for a maximum of 10 and 8
    // current units, replacing 2 units with 3 gives 9 and is allowed, and with 5 gives 11 and is
    // refused.
    const size_t replaced = range.length < current ? range.length : current;
    return current + detail::utf16Length(replacement) - replaced <= static_cast<size_t>(maxLength);
}

void EditBoxImplLinux::textFieldEditingChanged(CustomUITextField* field) {
    if (m_pEditBox != nullptr) {
        m_pEditBox->editBoxTextChanged(field->text());
        m_pEditBox->scriptEvent("changed");
    }
}

}  // namespace engine
