// The edit box's platform side and its text field: the maximum-length rule in UTF-16 units, typing
// through the engine's text-input dispatcher, the keyboard's opening and closing, and what the
// box hears.
#include "EditBoxImplLinux.h"

#include "CCIMEDispatcher.h"
#include "CustomUITextField.h"
#include "EngineWorld.h"
#include "LinuxGLView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

const std::string kZhong = "\xE4\xB8\xAD";      // 中: three bytes, one unit
const std::string kSmile = "\xF0\x9F\x98\x80";  // an emoji: four bytes, a surrogate pair
const std::string kE_acute = "\xC3\xA9";        // é: two bytes, one unit

// A box with a fixed maximum length that records each callback, in order, as a string so a test
// can compare the whole sequence; setText keeps the last text instead of recording a call.
class RecordingBox : public EditBoxImplLinux::Box {
public:
    explicit RecordingBox(int maxLength) : maxLength(maxLength) {}
    int getMaxLength() const override { return maxLength; }
    void setText(const std::string& value) override { text = value; }
    void endEditing() override { calls.push_back("endEditing"); }
    void editBoxEditingDidBegin() override { calls.push_back("began"); }
    void editBoxEditingDidEnd() override { calls.push_back("ended"); }
    void editBoxTextChanged(const std::string& value) override { calls.push_back("changed:" + value); }
    void editBoxReturn() override { calls.push_back("return"); }
    void scriptEvent(const char* name) override { calls.push_back(std::string("script:") + name); }

    int maxLength;
    std::string text;
    std::vector<std::string> calls;
};

// For example, kSmile takes 4 bytes and counts as 2 units; "a" plus kSmile counts as 3 units, with
// its last character starting at byte 1; and a sequence cut after two of its three bytes counts
// each byte as a unit of its own.
TEST(TextLengthTest, CountsUtf16UnitsOfUtf8Text) {
    const struct {
        std::string text;
        size_t units;
        size_t lastStart;
    } cases[] = {
        {"", 0, 0},          {"abc", 3, 2},        {kZhong + kZhong, 2, 3}, {"a" + kE_acute, 2, 1},
        {kSmile, 2, 0},      {"a" + kSmile, 3, 1}, {"a\x80", 2, 1},  // a stray continuation byte is one unit of its own
        {"a\xE4\xB8", 3, 2},                                         // a cut sequence: each byte one unit
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detail::utf16Length(c.text), c.units) << c.text;
        EXPECT_EQ(detail::lastCharacterStart(c.text), c.lastStart) << c.text;
    }
}

// A change is allowed when the current units, minus the units in the range, plus the replacement's
// units, stay within the maximum; a negative maximum means no limit and 0 allows nothing. For
// example, 4 units minus 1 plus 1 gives 4, which is allowed, and 4 units plus one Chinese
// character gives 5, which is refused.
TEST(EditBoxImplLinuxTest, MaximumLengthRule) {
    const struct {
        int max;
        std::string current;
        // The range is counted in UTF-16 units: the three Chinese characters fill 9 bytes but only
        // 3 units, so {3, 0} places the insertion at the end of the text.
        TextRange range;
        std::string replacement;
        bool allowed;
    } cases[] = {
        {-1, "abcdefgh", {8, 0}, "ijklmnop", true},  // no limit
        {4, "abcd", {4, 0}, "e", false},             // full: one more is refused
        {4, "abcd", {3, 1}, "x", true},              // ... but replacing one is not
        {4, "abcd", {3, 1}, "xy", false},
        {4, "abcd", {3, 1}, "", true},    // deleting always fits
        {4, "", {0, 0}, "abcde", false},  // a paste past the limit is refused whole
        {4, "", {0, 0}, "abcd", true},
        {4, "abc", {3, 0}, kZhong, true},  // a Chinese character is one
        {4, "abc" + kZhong, {4, 0}, kZhong, false},
        {4, kZhong + kZhong + kZhong, {3, 0}, kE_acute, true},
        {4, "ab", {2, 0}, kSmile, true},  // an emoji is two
        {4, "abc", {3, 0}, kSmile, false},
        {0, "", {0, 0}, "a", false},
    };
    for (const auto& c : cases) {
        RecordingBox box(c.max);
        std::unique_ptr<EditBoxImplLinux> impl = EditBoxImplLinux::initWithFrame(CCRect(0, 0, 200, 30), &box);
        ASSERT_NE(impl, nullptr);
        // The current text is set directly, without passing through the length rule under test.
        impl->textField()->setText(c.current);
        EXPECT_EQ(impl->textFieldShouldChangeCharacters(impl->textField(), c.range, c.replacement), c.allowed)
            << "max " << c.max << ", \"" << c.current << "\" + \"" << c.replacement << "\"";
    }
}

TEST(EditBoxImplLinuxTest, AFieldNeedsAFrame) {
    RecordingBox box(4);
    // A frame of zero width gives no field at all.
    EXPECT_EQ(EditBoxImplLinux::initWithFrame(CCRect(0, 0, 0, 30), &box), nullptr);
    std::unique_ptr<EditBoxImplLinux> impl = EditBoxImplLinux::initWithFrame(CCRect(10, 20, 200, 30), &box);
    ASSERT_NE(impl, nullptr);
    // A frame 30 high gives a font size of 20.
    EXPECT_FLOAT_EQ(impl->textField()->fontSize(), 20.0f) << "two thirds of the height";
    impl->setPosition(CCPoint(5, 6));
    impl->setContentSize(CCSize(100, 40));
    EXPECT_TRUE(impl->textField()->frame().origin.equals(CCPoint(5, 6)));
    EXPECT_TRUE(impl->textField()->frame().size.equals(CCSize(100, 40)));
    // Creating a box does not start editing; only openKeyboard does.
    EXPECT_FALSE(impl->isEditState());
}

class EditBoxTypingTest : public test::EngineWorld {};

TEST_F(EditBoxTypingTest, TypingGoesToTheFieldWithTheKeyboardWithinItsLimit) {
    RecordingBox box(4);
    std::unique_ptr<EditBoxImplLinux> impl = EditBoxImplLinux::initWithFrame(CCRect(0, 0, 200, 30), &box);
    CCIMEDispatcher* ime = CCIMEDispatcher::sharedDispatcher();
    // With no keyboard open, no field is attached to the dispatcher, so the text is dropped.
    ime->dispatchInsertText("a", 1);
    EXPECT_EQ(impl->textField()->text(), "") << "no keyboard yet";

    impl->openKeyboard();
    EXPECT_TRUE(impl->isEditState());
    EXPECT_TRUE(impl->textField()->isFirstResponder());
    EXPECT_TRUE(LinuxGLView::sharedEGLView()->isKeyboardShown());
    // Opening the keyboard reports the box callback first and then the script event.
    EXPECT_EQ(box.calls, (std::vector<std::string>{"began", "script:began"}));
    box.calls.clear();

    const std::string typed = "ab" + kZhong;
    // "ab" plus a Chinese character is 3 units.
    ime->dispatchInsertText(typed.c_str(), static_cast<int>(typed.size()));
    ime->dispatchInsertText("cd", 2);  // 3 + 2 > 4: refused whole
    // An emoji would bring the text to 3 + 2 = 5 units and is refused, while "d" brings it to
    // exactly 4 and is accepted; only accepted inserts produce callbacks.
    ime->dispatchInsertText(kSmile.c_str(), 4);
    ime->dispatchInsertText("d", 1);
    EXPECT_EQ(impl->textField()->text(), "ab" + kZhong + "d");
    EXPECT_EQ(box.calls, (std::vector<std::string>{"changed:ab" + kZhong, "script:changed", "changed:ab" + kZhong + "d",
                                                   "script:changed"}));
    // Deleting removes whole characters, never a part of one.
    ime->dispatchDeleteBackward();
    // The first delete removes "d"; the second removes all three bytes of the Chinese character.
    ime->dispatchDeleteBackward();
    EXPECT_EQ(impl->textField()->text(), "ab");
    // "ab" is 2 units, so the 2-unit emoji fits exactly.
    ime->dispatchInsertText(kSmile.c_str(), 4);
    EXPECT_EQ(impl->textField()->text(), "ab" + kSmile);
    ime->dispatchDeleteBackward();
    EXPECT_EQ(impl->textField()->text(), "ab");

    // Return ends the editing: the box takes the text, the keyboard closes, typing stops.
    box.calls.clear();
    // Text before the newline is inserted, the newline ends the editing, and "zz" after it is
    // discarded; the callbacks below show the order: changed, then ended, then return, each
    // followed by its script event, and endEditing last.
    ime->dispatchInsertText("c\nzz", 4);
    EXPECT_EQ(box.text, "abc");
    EXPECT_EQ(box.calls, (std::vector<std::string>{"changed:abc", "script:changed", "ended", "return", "script:ended",
                                                   "script:return", "endEditing"}));
    EXPECT_FALSE(impl->isEditState());
    // Ending the editing clears the first responder, hides the keyboard and detaches the field
    // from the dispatcher.
    EXPECT_EQ(CustomUITextField::firstResponder(), nullptr);
    EXPECT_FALSE(LinuxGLView::sharedEGLView()->isKeyboardShown());
    EXPECT_EQ(ime->getAttachedDelegate(), nullptr);
    ime->dispatchInsertText("x", 1);
    EXPECT_EQ(impl->textField()->text(), "abc");
}

TEST_F(EditBoxTypingTest, AnotherBoxTakesTheKeyboardAndATouchClosesIt) {
    RecordingBox first(-1);
    RecordingBox second(-1);
    std::unique_ptr<EditBoxImplLinux> a = EditBoxImplLinux::initWithFrame(CCRect(0, 0, 200, 30), &first);
    std::unique_ptr<EditBoxImplLinux> b = EditBoxImplLinux::initWithFrame(CCRect(0, 40, 200, 30), &second);
    a->openKeyboard();
    CCIMEDispatcher::sharedDispatcher()->dispatchInsertText("one", 3);
    // Opening a second box ends the first box's editing, which hands its text to the first box.
    b->openKeyboard();
    EXPECT_EQ(first.text, "one") << "the first box ended its editing";
    EXPECT_FALSE(a->isEditState());
    EXPECT_TRUE(b->isEditState());
    CCIMEDispatcher::sharedDispatcher()->dispatchInsertText("two", 3);
    EXPECT_EQ(b->textField()->text(), "two");
    EXPECT_EQ(a->textField()->text(), "one");

    // A touch on the view while the keyboard is shown only closes it.
    host::HostEvent touch;
    touch.type = host::HostEvent::Type::TouchBegan;
    LinuxGLView::sharedEGLView()->handleEvent(touch);
    EXPECT_EQ(second.text, "two");
    EXPECT_FALSE(LinuxGLView::sharedEGLView()->isKeyboardShown());

    // A box destroyed while editing leaves no field behind with the dispatcher.
    b->openKeyboard();
    // Destroying the box while it edits must release the responder, the dispatcher and the
    // keyboard, which the next three checks confirm.
    b.reset();
    EXPECT_EQ(CustomUITextField::firstResponder(), nullptr);
    EXPECT_EQ(CCIMEDispatcher::sharedDispatcher()->getAttachedDelegate(), nullptr);
    EXPECT_FALSE(LinuxGLView::sharedEGLView()->isKeyboardShown());
}

TEST_F(EditBoxTypingTest, TextRectIsInsetByFiveScaledPoints) {
    // A null box is accepted here, since the test only reads the field's geometry.
    std::unique_ptr<EditBoxImplLinux> impl = EditBoxImplLinux::initWithFrame(CCRect(0, 0, 200, 30), nullptr);
    // For example, with a view scale of 2 and a content scale factor of 2, the inset is 5 points,
    // so the bounds at (10, 20) with size 200×30 become a rectangle at (15, 25) with size 190×20.
    const float inset = 5.0f * view->getScaleX() / director->getContentScaleFactor();
    const CCRect rect = impl->textField()->textRectForBounds(CCRect(10, 20, 200, 30));
    EXPECT_FLOAT_EQ(rect.origin.x, 10 + inset);
    EXPECT_FLOAT_EQ(rect.origin.y, 20 + inset);
    EXPECT_FLOAT_EQ(rect.size.width, 200 - 2 * inset);
    EXPECT_FLOAT_EQ(rect.size.height, 30 - 2 * inset);
    // The editing rectangle uses the same inset as the text rectangle.
    EXPECT_TRUE(impl->textField()->editingRectForBounds(CCRect(10, 20, 200, 30)).equals(rect));
}

}  // namespace
}  // namespace engine
