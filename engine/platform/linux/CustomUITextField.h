// A single-line text field over the host's text input: while it is the first responder it is the
// engine's attached text-input delegate, so what the window's keyboard types (SDL text input) or a
// game script's "text" command sends reaches it. Every change is first offered to its delegate,
// which may refuse it (the edit box's maximum length). A '\n' in typed text is the return key.
// Nothing is drawn for it: the game draws its own labels.
#pragma once

#include "CCGeometry.h"
#include "CCIMEDelegate.h"

#include <string>

namespace engine {

// A range of a text in UTF-16 code units, the units in which the phone measures text lengths
// (a Chinese character is one, a character outside the Basic Multilingual Plane two).
struct TextRange {
    size_t location = 0;
    size_t length = 0;
};

class CustomUITextField;

// What a text field asks and tells its delegate (the edit box's platform side).
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(CustomUITextField* field) = 0;
    virtual bool textFieldShouldEndEditing(CustomUITextField* field) = 0;
    virtual bool textFieldShouldReturn(CustomUITextField* field) = 0;
    virtual bool textFieldShouldChangeCharacters(CustomUITextField* field, TextRange range,
                                                 const std::string& replacement) = 0;
    // The field's editing-changed event: its text has changed.
    virtual void textFieldEditingChanged(CustomUITextField* field) = 0;
};

class CustomUITextField : public CCIMEDelegate {
public:
    // The frame in the view's points, origin at the top left.
    explicit CustomUITextField(const CCRect& frame);
    ~CustomUITextField() override;

    CustomUITextField(const CustomUITextField&) = delete;
    CustomUITextField& operator=(const CustomUITextField&) = delete;

    // The field that has the keyboard; null when none has.
    static CustomUITextField* firstResponder();

    const std::string& text() const { return m_text; }
    // Sets the text without asking the delegate (as a program setting it does).
    void setText(const std::string& text) { m_text = text; }
    // The text's length in UTF-16 code units.
    size_t length() const;

    const CCRect& frame() const { return m_frame; }
    void setFrame(const CCRect& frame);
    // The rectangle the text is laid out in: the bounds inset on every side by 5 x the engine
    // view's horizontal scale / the content scale factor.
    CCRect textRectForBounds(const CCRect& bounds) const;
    CCRect editingRectForBounds(const CCRect& bounds) const { return textRectForBounds(bounds); }

    TextFieldDelegate* delegate() const { return m_pDelegate; }
    void setDelegate(TextFieldDelegate* delegate) { m_pDelegate = delegate; }
    float fontSize() const { return m_fontSize; }
    void setFontSize(float size) { m_fontSize = size; }

    // Whether the field is in the view (the keyboard can only be given to one that is).
    bool isInView() const { return m_bInView; }
    void addToView();
    void removeFromSuperview();

    // Takes the keyboard when the delegate agrees: text input starts and typing comes here. The
    // field that had it resigns first. False when refused or not in a view.
    bool becomeFirstResponder();
    // Gives the keyboard back when the delegate agrees (text input stops). False when refused or
    // when the field did not have it.
    bool resignFirstResponder();
    bool isFirstResponder() const { return firstResponder() == this; }

    // Typing, through the engine's text-input dispatcher: UTF-8 text at the end of the field, or
    // the last character removed; each change offered to the delegate first.
    void insertText(const char* text, int nLen) override;
    void deleteBackward() override;

private:
    // Offers the replacement of the bytes [byteStart, byteEnd) by text to the delegate (as a
    // range of UTF-16 units), applies it when allowed and sends the editing-changed event.
    bool replace(size_t byteStart, size_t byteEnd, const std::string& text);
    void returnKey();

    CCRect m_frame;
    std::string m_text;  // UTF-8
    float m_fontSize = 0.0f;
    bool m_bInView = false;
    TextFieldDelegate* m_pDelegate = nullptr;  // weak: the edit box's platform side owns the field
};

namespace detail {

// The length of UTF-8 text in UTF-16 code units; a byte that does not start a valid sequence
// counts as one unit (it would be shown as a replacement character).
size_t utf16Length(const std::string& utf8);
// The byte offset where the last character of the text starts (0 for an empty text).
size_t lastCharacterStart(const std::string& utf8);

}  // namespace detail

}  // namespace engine
