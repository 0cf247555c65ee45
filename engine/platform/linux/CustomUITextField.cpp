// The text field: UTF-8 text measured in UTF-16 units, typing through the text-input dispatcher,
// and the keyboard as the host's text input.
#include "CustomUITextField.h"

#include "CCDirector.h"
#include "CCEGLView.h"
#include "CCIMEDispatcher.h"
#include "LinuxGLView.h"

namespace engine {
namespace detail {
namespace {

// The bytes of the UTF-8 sequence that starts with lead, or 0 when lead cannot start one.
size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        return 3;
    }
    if ((lead & 0xF8) == 0xF0) {
        return 4;
    }
    return 0;
}

bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The length of the well-formed sequence at i, or 0 when the bytes there do not form one.
size_t validSequenceAt(const std::string& text, size_t i) {
    const size_t n = sequenceLength(static_cast<unsigned char>(text[i]));
    if (n == 0 || i + n > text.size()) {
        return 0;
    }
    for (size_t k = 1; k < n; ++k) {
        if (!isContinuation(static_cast<unsigned char>(text[i + k]))) {
            return 0;
        }
    }
    return n;
}

}  // namespace

size_t utf16Length(const std::string& utf8) {
    size_t units = 0;
    size_t i = 0;
    while (i < utf8.size()) {
        const size_t n = validSequenceAt(utf8, i);
        // Four bytes encode a character past U+FFFF: a surrogate pair.
        units += n == 4 ? 2 : 1;
        i += n == 0 ? 1 : n;
    }
    return units;
}

size_t lastCharacterStart(const std::string& utf8) {
    if (utf8.empty()) {
        return 0;
    }
    const size_t end = utf8.size();
    for (size_t back = 1; back <= 4 && back <= end; ++back) {
        const size_t start = end - back;
        if (!isContinuation(static_cast<unsigned char>(utf8[start]))) {
            return validSequenceAt(utf8, start) == back ? start : end - 1;
        }
    }
    return end - 1;
}

}  // namespace detail

namespace {

CustomUITextField* g_firstResponder = nullptr;  // weak: a field clears it before it goes

// Starts or stops the host's text input and marks the keyboard shown on the platform view.
void showKeyboard(bool shown) {
    if (LinuxGLView* view = LinuxGLView::sharedEGLView()) {
        view->setKeyboardShown(shown);
        if (host::HostGLSurface* surface = view->getSurface()) {
            surface->setTextInputActive(shown);
        }
    }
}

}  // namespace

CustomUITextField::CustomUITextField(const CCRect& frame) : m_frame(frame) {}

CustomUITextField::~CustomUITextField() {
    if (g_firstResponder == this) {
        g_firstResponder = nullptr;
        showKeyboard(false);
    }
    CCIMEDispatcher::sharedDispatcher()->removeDelegate(this);
}

CustomUITextField* CustomUITextField::firstResponder() {
    return g_firstResponder;
}

size_t CustomUITextField::length() const {
    return detail::utf16Length(m_text);
}

void CustomUITextField::setFrame(const CCRect& frame) {
    m_frame = frame;
}

CCRect CustomUITextField::textRectForBounds(const CCRect& bounds) const {
    const float contentScale = CCDirector::sharedDirector()->getContentScaleFactor();
    const float inset = 5.0f * CCEGLView::sharedOpenGLView()->getScaleX() / (contentScale > 0.0f ? contentScale : 1.0f);
    return CCRect(bounds.origin.x + inset, bounds.origin.y + inset, bounds.size.width - 2 * inset,
                  bounds.size.height - 2 * inset);
}

void CustomUITextField::addToView() {
    m_bInView = true;
}

void CustomUITextField::removeFromSuperview() {
    if (g_firstResponder == this) {
        // A field taken out of the view cannot keep the keyboard.
        g_firstResponder = nullptr;
        CCIMEDispatcher::sharedDispatcher()->removeDelegate(this);
        showKeyboard(false);
    }
    m_bInView = false;
}

bool CustomUITextField::becomeFirstResponder() {
    if (g_firstResponder == this) {
        return true;
    }
    if (!m_bInView || (m_pDelegate != nullptr && !m_pDelegate->textFieldShouldBeginEditing(this))) {
        return false;
    }
    if (g_firstResponder != nullptr && !g_firstResponder->resignFirstResponder()) {
        return false;
    }
    g_firstResponder = this;
    CCIMEDispatcher* ime = CCIMEDispatcher::sharedDispatcher();
    ime->addDelegate(this);
    ime->attachDelegateWithIME(this);
    showKeyboard(true);
    return true;
}

bool CustomUITextField::resignFirstResponder() {
    if (g_firstResponder != this) {
        return false;
    }
    if (m_pDelegate != nullptr && !m_pDelegate->textFieldShouldEndEditing(this)) {
        return false;
    }
    // The delegate may have closed the keyboard itself meanwhile.
    if (g_firstResponder == this) {
        g_firstResponder = nullptr;
        CCIMEDispatcher::sharedDispatcher()->removeDelegate(this);
        showKeyboard(false);
    }
    return true;
}

void CustomUITextField::insertText(const char* text, int nLen) {
    if (text == nullptr || nLen <= 0 || g_firstResponder != this) {
        return;
    }
    const std::string typed(text, static_cast<size_t>(nLen));
    const size_t newline = typed.find('\n');
    const std::string before = typed.substr(0, newline);
    if (!before.empty()) {
        replace(m_text.size(), m_text.size(), before);
    }
    if (newline != std::string::npos) {
        // The return key ends the line; whatever came after it has no field to go to.
        returnKey();
    }
}

void CustomUITextField::deleteBackward() {
    if (m_text.empty() || g_firstResponder != this) {
        return;
    }
    replace(detail::lastCharacterStart(m_text), m_text.size(), std::string());
}

bool CustomUITextField::replace(size_t byteStart, size_t byteEnd, const std::string& text) {
    TextRange range;
    range.location = detail::utf16Length(m_text.substr(0, byteStart));
    range.length = detail::utf16Length(m_text.substr(byteStart, byteEnd - byteStart));
    if (m_pDelegate != nullptr && !m_pDelegate->textFieldShouldChangeCharacters(this, range, text)) {
        return false;
    }
    m_text.replace(byteStart, byteEnd - byteStart, text);
    if (m_pDelegate != nullptr) {
        m_pDelegate->textFieldEditingChanged(this);
    }
    return true;
}

void CustomUITextField::returnKey() {
    if (m_pDelegate != nullptr) {
        m_pDelegate->textFieldShouldReturn(this);
    }
}

}  // namespace engine
