// The platform side of a single-line edit box: it makes and owns the text field, opens and closes
// the keyboard, keeps the box's maximum length, and tells the box (the engine side, which owns
// this object) and its delegate what the player did.
#pragma once

#include "CustomUITextField.h"

#include <memory>
#include <string>

namespace engine {

class EditBoxImplLinux final : public TextFieldDelegate {
public:
    // The engine-side edit box as this side sees it: its limit, the text it takes at the end of
    // editing, and the calls of its delegate and of its script handler.
    class Box {
    public:
        virtual ~Box() = default;
        // Negative: no limit. Counted in UTF-16 code units, as the phone counts text.
        virtual int getMaxLength() const = 0;
        virtual void setText(const std::string& text) = 0;
        // The box's own end-of-editing work, after its delegate and handler were told.
        virtual void endEditing() {}
        // The delegate's calls.
        virtual void editBoxEditingDidBegin() {}
        virtual void editBoxEditingDidEnd() {}
        virtual void editBoxTextChanged(const std::string& text) {}
        virtual void editBoxReturn() {}
        // The script handler's events ("began", "changed", "ended", "return"), when one is
        // registered.
        virtual void scriptEvent(const char* name) {}
    };

    // A box whose field has this frame (view points, origin top left): white text in the system
    // font at two thirds of the frame's height, clear background, no border. Null when the
    // field cannot be made (an empty frame).
    static std::unique_ptr<EditBoxImplLinux> initWithFrame(const CCRect& frame, Box* editBox);
    ~EditBoxImplLinux() override;

    EditBoxImplLinux(const EditBoxImplLinux&) = delete;
    EditBoxImplLinux& operator=(const EditBoxImplLinux&) = delete;

    // Moves the field's frame (its size is kept) / resizes it (its origin is kept).
    void setPosition(const CCPoint& position);
    void setContentSize(const CCSize& size);
    // The field draws nothing of its own.
    void visit() {}

    // The field joins the view and takes the keyboard / gives it back and leaves the view.
    void openKeyboard();
    void closeKeyboard();

    CustomUITextField* textField() const { return m_textField.get(); }
    bool isEditState() const { return m_editState; }
    Box* editBox() const { return m_pEditBox; }
    void setEditBox(Box* editBox) { m_pEditBox = editBox; }

    // --- the field's delegate ---
    bool textFieldShouldBeginEditing(CustomUITextField* field) override;
    bool textFieldShouldEndEditing(CustomUITextField* field) override;
    // Return closes the keyboard; the field itself inserts nothing.
    bool textFieldShouldReturn(CustomUITextField* field) override;
    // With no maximum length (negative) always; otherwise only when the length after the change
    // (current length + replacement length - replaced length) does not pass the maximum.
    bool textFieldShouldChangeCharacters(CustomUITextField* field, TextRange range,
                                         const std::string& replacement) override;
    void textFieldEditingChanged(CustomUITextField* field) override;

private:
    EditBoxImplLinux() = default;

    std::unique_ptr<CustomUITextField> m_textField;  // owned
    bool m_editState = false;
    Box* m_pEditBox = nullptr;  // weak: the box owns this object
};

}  // namespace engine
