// The push button: layout around the title with margins and preferred sizes, per-state entries
// falling back to Normal, the zoom while pressed, and touches turned into control events.
#include "CCControlButton.h"

#include "CCAction.h"
#include "CCArray.h"
#include "CCDictionary.h"
#include "CCLabelProtocol.h"
#include "CCLabelTTF.h"
#include "CCLayer.h"
#include "CCNodeRGBA.h"
#include "CCScale9Sprite.h"
#include "CCSpriteFrame.h"
#include "CCString.h"
#include "CCTexture2D.h"
#include "ControlsWorld.h"
#include "GLTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::extension {
namespace {

using test::EventRecorder;

// A title label of a fixed size, so layout sizes do not depend on fonts.
class FixedLabel : public CCNodeRGBA, public CCLabelProtocol {
public:
    // Builds a title node whose content size is fixed by the caller rather than measured from
    // text. Because it is a colour node with the label protocol, the button accepts it as a title,
    // which a plain node is refused, as the last check of the new-button test shows.
    static FixedLabel* create(const CCSize& size, const char* text = "") {
        auto* label = new FixedLabel();
        label->init();
        label->setContentSize(size);
        label->m_text = text;
        label->autorelease();
        return label;
    }
    // Copies the text into m_text, so a pointer handed out earlier by getString stays valid only
    // until the next call here.
    void setString(const char* text) override { m_text = text; }
    const char* getString() override { return m_text.c_str(); }

private:
    std::string m_text;
};

// Each test runs in the controls world, which supplies the scene the buttons are added to, the
// frame runner and window touches given in scene points.
class ControlButtonTest : public test::ControlsWorld {
protected:
    // A button over a 100 x 20 title "OK" and an empty background, at (160, 240) in the scene.
    CCControlButton* makeButton() {
        // With the default margins of 8 and 2 points, the 100 x 20 title makes a 116 x 24 button.
        // Anchored at its centre (160, 240), it covers (102, 228) to (218, 252), the box that the
        // touch tests aim inside and outside of.
        CCControlButton* button = CCControlButton::createWithLabelAndBackgroundSprite(
            FixedLabel::create(CCSize(100, 20), "OK"), CCScale9Sprite::create());
        button->setPosition(CCPoint(160, 240));
        scene->addChild(button);
        return button;
    }

    // Returns the placeholder "(none)" when no title applies, so that comparisons still work on a
    // missing title.
    static std::string titleOf(CCControlButton* button) {
        CCString* title = button->getCurrentTitle();
        return title != nullptr ? title->getCString() : "(none)";
    }
};

// Without a preferred size, the button is the title plus twice each margin: 100 + 2 x 4 = 108 by
// 20 + 2 x 10 = 40 in the second case. With a preferred size, the background takes it and a zero
// component falls to the title's own extent, so (200, 0) gives 200 x 20. The button then spans
// both, so a 50 x 40 background under the 100 x 20 title gives 100 x 40.
TEST_F(ControlButtonTest, TheBackgroundIsSizedAroundTheTitleOrByThePreferredSize) {
    struct Case {
        CCSize preferred;
        int marginH, marginV;
        CCSize background;
        CCSize button;
        const char* what;
    } cases[] = {
        {{0, 0}, 8, 2, {116, 24}, {116, 24}, "default margins around the title"},
        {{0, 0}, 4, 10, {108, 40}, {108, 40}, "other margins"},
        {{200, 0}, 8, 2, {200, 20}, {200, 20}, "preferred width, the title's height"},
        {{50, 40}, 8, 2, {50, 40}, {100, 40}, "a background narrower than the title"},
    };
    // Each case makes a fresh button and removes it at the end, so sizes from one case cannot
    // carry into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCControlButton* button = makeButton();
        button->setMargins(c.marginH, c.marginV);
        button->setPreferredSize(c.preferred);
        // Reads back the background that is current for the Normal state, which is the one the
        // layout sized.
        CCScale9Sprite* background = button->getBackgroundSprite();
        ASSERT_NE(background, nullptr);
        EXPECT_TRUE(background->getContentSize().equals(c.background))
            << background->getContentSize().width << " x " << background->getContentSize().height;
        EXPECT_TRUE(button->getContentSize().equals(c.button))
            << button->getContentSize().width << " x " << button->getContentSize().height;
        // Title and background sit at the centre, and show.
        const CCPoint centre(c.button.width / 2, c.button.height / 2);
        // Centres are in the button's own space: half of the expected button size, for example
        // (58, 12) for 116 x 24.
        EXPECT_TRUE(button->getTitleLabel()->getPosition().equals(centre));
        EXPECT_TRUE(background->getPosition().equals(centre));
        EXPECT_TRUE(button->getTitleLabel()->isVisible());
        EXPECT_TRUE(background->isVisible());
        button->removeFromParent();
    }

    // Back to (0, 0): sized around the title again.
    CCControlButton* button = makeButton();
    // Setting a preferred size and then the zero size must undo the first one, not leave 200 x 50
    // behind.
    button->setPreferredSize(CCSize(200, 50));
    button->setPreferredSize(CCSizeZero);
    EXPECT_TRUE(button->getContentSize().equals(CCSize(116, 24)));
}

TEST_F(ControlButtonTest, ANewButtonTakesItsNormalEntriesFromTheLabelAndBackground) {
    FixedLabel* label = FixedLabel::create(CCSize(100, 20), "Play");
    // The label's colour is set before the button exists, so the button has to read it at creation
    // to make it the Normal title colour.
    label->setColor(ccc3(10, 20, 30));
    CCScale9Sprite* background = CCScale9Sprite::create();
    CCControlButton* button = CCControlButton::createWithLabelAndBackgroundSprite(label, background);
    ASSERT_NE(button, nullptr);

    EXPECT_STREQ(button->getTitleForState(CCControlState::Normal)->getCString(), "Play");
    EXPECT_TRUE(ccc3BEqual(button->getTitleColorForState(CCControlState::Normal), ccc3(10, 20, 30)));
    EXPECT_EQ(button->getTitleLabelForState(CCControlState::Normal), label);
    EXPECT_EQ(button->getBackgroundSpriteForState(CCControlState::Normal), background);
    EXPECT_EQ(label->getParent(), button);
    // Z-order 1 keeps the title drawn over the background, which the drawn-button test checks by
    // its pixels.
    EXPECT_EQ(label->getZOrder(), 1);
    EXPECT_EQ(background->getParent(), button);
    EXPECT_TRUE(label->getAnchorPoint().equals(CCPoint(0.5f, 0.5f)));
    EXPECT_TRUE(button->getAnchorPoint().equals(CCPoint(0.5f, 0.5f)));
    EXPECT_FALSE(button->isIgnoreAnchorPointForPosition());
    EXPECT_TRUE(button->isTouchEnabled());
    EXPECT_TRUE(button->getZoomOnTouchDown());
    EXPECT_TRUE(button->isOpacityModifyRGB());
    // Default margins are 2 points vertically and 8 horizontally, the same numbers behind the 116
    // x 24 size above.
    EXPECT_EQ(button->getVerticalMargin(), 2);
    EXPECT_EQ(button->getHorizontalMargin(), 8);

    // A label without the label protocol cannot be a title.
    EXPECT_EQ(CCControlButton::createWithLabelAndBackgroundSprite(CCNode::create(), CCScale9Sprite::create()), nullptr);
}

// When a state has no entries of its own, its title, colour, label and background must all be the
// Normal ones.
TEST_F(ControlButtonTest, EveryStateFallsBackToTheNormalEntries) {
    CCControlButton* button = makeButton();
    CCScale9Sprite* normalBackground = button->getBackgroundSprite();
    CCNode* normalLabel = button->getTitleLabel();
    button->setTitleColorForState(ccc3(0, 0, 255), CCControlState::Normal);

    // All four combinations of highlighted and enabled are covered. The trace prints the state
    // that results, so a failure names it.
    for (bool highlighted : {false, true}) {
        button->setHighlighted(highlighted);
        for (bool enabled : {true, false}) {
            button->setEnabled(enabled);
            SCOPED_TRACE(testing::Message() << "state " << static_cast<int>(button->getState()));
            EXPECT_EQ(titleOf(button), "OK");
            EXPECT_TRUE(ccc3BEqual(button->getCurrentTitleColor(), ccc3(0, 0, 255)));
            EXPECT_EQ(button->getTitleLabel(), normalLabel);
            EXPECT_EQ(button->getBackgroundSprite(), normalBackground);
        }
    }

    // Entries of the Highlighted state show only while highlighted.
    button->setEnabled(true);
    button->setHighlighted(false);
    // A 60 x 30 label, which with the default margins makes the button 76 x 34 once it is current.
    FixedLabel* pressedLabel = FixedLabel::create(CCSize(60, 30));
    CCScale9Sprite* pressedBackground = CCScale9Sprite::create();
    button->setTitleForState(CCString::create("Pressed"), CCControlState::Highlighted);
    button->setTitleColorForState(ccc3(255, 0, 0), CCControlState::Highlighted);
    button->setTitleLabelForState(pressedLabel, CCControlState::Highlighted);
    button->setBackgroundSpriteForState(pressedBackground, CCControlState::Highlighted);
    // Entries set for the Highlighted state stay hidden while the button is not highlighted, and
    // the title is still the Normal "OK".
    EXPECT_FALSE(pressedLabel->isVisible());
    EXPECT_FALSE(pressedBackground->isVisible());
    EXPECT_EQ(titleOf(button), "OK");

    // Highlighting swaps in every Highlighted entry at once and hides the Normal label and
    // background.
    button->setHighlighted(true);
    EXPECT_EQ(titleOf(button), "Pressed");
    EXPECT_STREQ(pressedLabel->getString(), "Pressed") << "the label shows the state's title";
    EXPECT_TRUE(ccc3BEqual(pressedLabel->getColor(), ccc3(255, 0, 0)));
    EXPECT_EQ(button->getTitleLabel(), pressedLabel);
    EXPECT_EQ(button->getBackgroundSprite(), pressedBackground);
    EXPECT_TRUE(pressedLabel->isVisible());
    EXPECT_FALSE(normalLabel->isVisible());
    EXPECT_FALSE(normalBackground->isVisible());
    // 60 + 2 x 8 = 76 by 30 + 2 x 2 = 34: the layout follows the current state's label.
    EXPECT_TRUE(button->getContentSize().equals(CCSize(76, 34)));

    // A replaced label leaves the button; a removed title falls back again.
    FixedLabel* other = FixedLabel::create(CCSize(10, 10));
    // Replacing a state's label detaches the old one from the button entirely.
    button->setTitleLabelForState(other, CCControlState::Highlighted);
    EXPECT_EQ(pressedLabel->getParent(), nullptr);
    // A null title clears the state's own title, so the Highlighted label, now other, shows the
    // Normal "OK".
    button->setTitleForState(nullptr, CCControlState::Highlighted);
    EXPECT_EQ(titleOf(button), "OK");
    EXPECT_STREQ(other->getString(), "OK");
}

// The colour and opacity set on the button must also reach backgrounds that are not the current
// one.
TEST_F(ControlButtonTest, ColourAndOpacityReachEveryBackground) {
    CCControlButton* button = makeButton();
    CCScale9Sprite* pressed = CCScale9Sprite::create();
    button->setBackgroundSpriteForState(pressed, CCControlState::Highlighted);
    button->setColor(ccc3(1, 2, 3));
    button->setOpacity(77);
    // The loop checks both the Normal background and the Highlighted one that is not showing.
    for (CCScale9Sprite* background : {button->getBackgroundSprite(), pressed}) {
        EXPECT_TRUE(ccc3BEqual(background->getColor(), ccc3(1, 2, 3)));
        EXPECT_EQ(background->getOpacity(), 77);
    }
    EXPECT_TRUE(ccc3BEqual(button->getColor(), ccc3(1, 2, 3)));

    // A background set while a preferred size applies takes that size.
    button->setPreferredSize(CCSize(150, 40));
    // A background added after the preferred size was set is expected to get that size too, as is
    // the existing pressed background.
    CCScale9Sprite* disabled = CCScale9Sprite::create();
    button->setBackgroundSpriteForState(disabled, CCControlState::Disabled);
    EXPECT_TRUE(disabled->getPreferredSize().equals(CCSize(150, 40)));
    EXPECT_TRUE(pressed->getPreferredSize().equals(CCSize(150, 40)));
}

// The zoom starts on a touch down, is found by its action tag, and runs for about 0.05 s. Six
// frames of 1/60 s each make 0.1 s, enough for it to finish.
TEST_F(ControlButtonTest, PressingZoomsToOnePointOneAndReleasingZoomsBack) {
    CCControlButton* button = makeButton();
    // The button covers (102, 228) to (218, 252).
    windowTouch(host::HostEvent::Type::TouchBegan, 160, 240);
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_TRUE(button->isPushed());
    EXPECT_EQ(button->getState(), CCControlState::Highlighted);
    // The tag is how the button finds its zoom action, so the test looks it up by the same value.
    CCAction* zoom = button->getActionByTag(static_cast<int>(0xCCCB0001u));
    ASSERT_NE(zoom, nullptr);
    runFrames(6);  // 0.1 s, twice the zoom's length
    EXPECT_FLOAT_EQ(button->getScale(), 1.1f);

    windowTouch(host::HostEvent::Type::TouchEnded, 160, 240);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(button->getState(), CCControlState::Normal);
    runFrames(6);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);

    // A selected button does not grow; nor does one without zoom.
    button->setSelected(true);
    // While the button is selected, a touch down gives no zoom, so the scale stays at 1.
    windowTouch(host::HostEvent::Type::TouchBegan, 160, 240);
    runFrames(6);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    windowTouch(host::HostEvent::Type::TouchEnded, 160, 240);
    button->setSelected(false);
    // With zoom turned off, no zoom action is started at all, which the lookup by tag at the end
    // confirms.
    button->setZoomOnTouchDown(false);
    windowTouch(host::HostEvent::Type::TouchBegan, 160, 240);
    runFrames(6);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    EXPECT_EQ(button->getActionByTag(static_cast<int>(0xCCCB0001u)), nullptr);
    windowTouch(host::HostEvent::Type::TouchEnded, 160, 240);
}

// Each case is a sequence of window touches in scene points, paired with the exact control events
// the recorder must see, in order, against the 102 to 218 by 228 to 252 box.
TEST_F(ControlButtonTest, TouchesBecomeControlEvents) {
    using Type = host::HostEvent::Type;
    struct Step {
        Type type;
        float x, y;
    };
    // In the second case, the move to 300 leaves the button (DragExit), and later moves outside
    // give DragOutside. In the third, 170, 245 is inside (DragInside), y 300 is above 252
    // (DragExit) and 200, 240 is back in (DragEnter).
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<unsigned int> events;
    } cases[] = {
        {"a tap",
         {{Type::TouchBegan, 160, 240}, {Type::TouchEnded, 160, 240}},
         {CCControlEvent::TouchDown, CCControlEvent::TouchUpInside}},
        {"out and released outside",
         {{Type::TouchBegan, 160, 240},
          {Type::TouchMoved, 300, 240},
          {Type::TouchMoved, 310, 240},
          {Type::TouchMoved, 300, 100},
          {Type::TouchEnded, 300, 100}},
         {CCControlEvent::TouchDown, CCControlEvent::DragExit, CCControlEvent::DragOutside, CCControlEvent::DragOutside,
          CCControlEvent::TouchUpOutside}},
        {"out, back in and released inside",
         {{Type::TouchBegan, 160, 240},
          {Type::TouchMoved, 170, 245},
          {Type::TouchMoved, 160, 300},
          {Type::TouchMoved, 200, 240},
          {Type::TouchEnded, 200, 240}},
         {CCControlEvent::TouchDown, CCControlEvent::DragInside, CCControlEvent::DragExit, CCControlEvent::DragEnter,
          CCControlEvent::TouchUpInside}},
        {"cancelled",
         {{Type::TouchBegan, 160, 240}, {Type::TouchCancelled, 160, 240}},
         {CCControlEvent::TouchDown, CCControlEvent::TouchCancel}},
        {"begun outside", {{Type::TouchBegan, 10, 10}, {Type::TouchEnded, 160, 240}}, {}},
    };
    // A touch that begins outside the box gives no events, even if it ends inside.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCControlButton* button = makeButton();
        EventRecorder recorder;
        // One recorder is registered for every event in the mask, so any event the button sends
        // shows up in order.
        button->addTargetWithActionForControlEvents(&recorder, cccontrol_selector(EventRecorder::onEvent), 0xFFu);
        runFrames(1);
        for (const Step& step : c.steps) windowTouch(step.type, step.x, step.y);
        EXPECT_EQ(recorder.events(), c.events);
        // Whatever the ending, ended or cancelled, the button must not stay pushed or highlighted.
        EXPECT_FALSE(button->isPushed());
        EXPECT_FALSE(button->isHighlighted());
        button->removeFromParent();
    }
}

// The button must claim a touch only when it can be seen through all its parents and is enabled.
// Otherwise the touch goes on to the layer behind it.
TEST_F(ControlButtonTest, AButtonThatCannotBeSeenOrIsDisabledLetsTheTouchThrough) {
    // A one-by-one layer behind the button hears what the button refuses.
    struct Behind : CCLayer {
        // Counts the touches that reach this layer. It returns false, so it never claims a touch
        // itself.
        int began = 0;
        bool ccTouchBegan(CCTouch*, CCEvent*) override {
            ++began;
            return false;
        }
    };
    auto* behind = new Behind();
    behind->init();
    behind->autorelease();
    behind->setTouchMode(kCCTouchesOneByOne);
    behind->setTouchPriority(5);
    behind->setTouchEnabled(true);
    scene->addChild(behind);

    // An extra parent lets one case hide the button only through its parent.
    CCNode* parent = CCNode::create();
    scene->addChild(parent);
    CCControlButton* button = CCControlButton::createWithLabelAndBackgroundSprite(
        FixedLabel::create(CCSize(100, 20), "OK"), CCScale9Sprite::create());
    button->setPosition(CCPoint(160, 240));
    parent->addChild(button);
    EventRecorder recorder;
    button->addTargetWithActionForControlEvents(&recorder, cccontrol_selector(EventRecorder::onEvent), 0xFFu);

    struct Case {
        const char* what;
        bool parentVisible, visible, enabled;
        bool claimed;
    } cases[] = {
        {"shown and enabled", true, true, true, true},
        {"invisible parent", false, true, true, false},
        {"invisible button", true, false, true, false},
        {"disabled", true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        parent->setVisible(c.parentVisible);
        button->setVisible(c.visible);
        button->setEnabled(c.enabled);
        recorder.calls.clear();
        behind->began = 0;
        // A full tap at the button's centre, so that a claimed touch also produces control events
        // for the recorder.
        windowTouch(host::HostEvent::Type::TouchBegan, 160, 240);
        windowTouch(host::HostEvent::Type::TouchEnded, 160, 240);
        // Claimed means the recorder heard events and the layer behind heard nothing; refused
        // means the reverse.
        EXPECT_EQ(!recorder.calls.empty(), c.claimed);
        EXPECT_EQ(behind->began, c.claimed ? 0 : 1);
    }
}

// A button made without arguments gets a system-font label, Helvetica at 12 points, as its Normal
// title.
TEST_F(ControlButtonTest, SystemFontTitlesPerState) {
    CCControlButton* button = CCControlButton::create();
    ASSERT_NE(button, nullptr);
    auto* defaultLabel = dynamic_cast<CCLabelTTF*>(button->getTitleLabel());
    ASSERT_NE(defaultLabel, nullptr);
    EXPECT_STREQ(defaultLabel->getFontName(), "Helvetica");
    EXPECT_FLOAT_EQ(defaultLabel->getFontSize(), 12.0f);

    button->setTitleForState(CCString::create("Start"), CCControlState::Normal);
    // A state without its own title takes the Normal one.
    button->setTitleTTFForState("Arial", CCControlState::Highlighted);
    // Setting a font for the Highlighted state gives that state its own system-font label, which
    // takes the Normal title "Start" and keeps the 12-point size.
    auto* highlightedLabel = dynamic_cast<CCLabelTTF*>(button->getTitleLabelForState(CCControlState::Highlighted));
    ASSERT_NE(highlightedLabel, nullptr);
    EXPECT_STREQ(highlightedLabel->getString(), "Start");
    EXPECT_STREQ(button->getTitleTTFForState(CCControlState::Highlighted), "Arial");
    EXPECT_FLOAT_EQ(button->getTitleTTFSizeForState(CCControlState::Highlighted), 12.0f);
    // Changing the Highlighted size must resize the label already made for that state.
    button->setTitleTTFSizeForState(20, CCControlState::Highlighted);
    EXPECT_FLOAT_EQ(highlightedLabel->getFontSize(), 20.0f);
    // Other states fall back to the Normal label.
    EXPECT_STREQ(button->getTitleTTFForState(CCControlState::Disabled), "Helvetica");
    // The Normal label is a system-font label, so the Disabled state, which falls back to it,
    // reports no bitmap font.
    EXPECT_STREQ(button->getTitleBMFontForState(CCControlState::Disabled), "");

    // The system-font title sizes the button: margins around the rendered text.
    const CCSize text = button->getTitleLabel()->getContentSize();
    EXPECT_GT(text.width, 0.0f);
    // The rendered text plus 2 x 8 points across and 2 x 2 points down.
    EXPECT_TRUE(button->getContentSize().equals(CCSize(text.width + 16, text.height + 4)));

    // A button made from a title, a font and a size.
    CCControlButton* titled = CCControlButton::createWithTitleFontNameAndSize("Go", "Arial", 30);
    ASSERT_NE(titled, nullptr);
    EXPECT_STREQ(titled->getTitleForState(CCControlState::Normal)->getCString(), "Go");
    EXPECT_FLOAT_EQ(titled->getTitleTTFSizeForState(CCControlState::Normal), 30.0f);
}

// The button is drawn and its pixels are read back, at 2 pixels per point.
TEST_F(ControlButtonTest, ADrawnButtonShowsItsTitleOverItsBackgroundAndGrowsWhenPressed) {
    // A red 30 x 30 point background picture, stretched to 120 x 40 points.
    std::vector<unsigned char> pixels(60 * 60 * 4);
    // The buffer starts as zeros, so setting red and alpha to 255 makes every pixel opaque red.
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 255;
        pixels[i + 3] = 255;
    }
    auto* texture = new CCTexture2D();
    // 60 x 60 pixels at content scale 2 is a 30 x 30 point picture, which the preferred size
    // stretches to 120 x 40.
    ASSERT_TRUE(texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 60, 60, CCSize(60, 60)));
    CCScale9Sprite* background = CCScale9Sprite::createWithSpriteFrame(
        CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 60, 60), false, CCPointZero, CCSize(60, 60)));
    texture->release();
    CCControlButton* button = CCControlButton::createWithBackgroundSprite(background);
    ASSERT_NE(button, nullptr);
    button->setTitleForState(CCString::create("OK"), CCControlState::Normal);
    // A 120 x 40 button at (160, 240) covers (100, 220) to (220, 260).
    button->setPreferredSize(CCSize(120, 40));
    button->setPosition(CCPoint(160, 240));
    scene->addChild(button);
    runFrames(1);

    // Points to pixels: times 2. The button covers (100, 220) to (220, 260).
    auto at = [](float x, float y) { return test::readPixel(static_cast<int>(x * 2), static_cast<int>(y * 2)); };
    const std::array<uint8_t, 4> red = {255, 0, 0, 255};
    const std::array<uint8_t, 4> black = {0, 0, 0, 255};
    // Sample points sit 3 points inside opposite corners, and (97, 240) lies 3 points outside the
    // left edge, where the cleared screen is black.
    EXPECT_TRUE(test::pixelNear(at(103, 223), red));
    EXPECT_TRUE(test::pixelNear(at(217, 257), red));
    EXPECT_TRUE(test::pixelNear(at(97, 240), black));
    // The white title is drawn over the background, around the centre.
    int titlePixels = 0;
    // A 40 x 20 point box about the centre. The red background has a green value of 0, so a green
    // value over 128 can only come from the white title.
    for (int x = 140; x < 180; ++x) {
        for (int y = 230; y < 250; ++y) {
            if (at(x + 0.25f, y + 0.25f)[1] > 128) ++titlePixels;
        }
    }
    EXPECT_GT(titlePixels, 0) << "no title drawn over the background";
    test::saveScreenshot("button");

    // Pressed, it covers 132 x 44 points about its centre.
    windowTouch(host::HostEvent::Type::TouchBegan, 160, 240);
    // Six frames let the zoom reach 1.1, making the button 132 x 44 points about (160, 240), from
    // (94, 218) to (226, 262).
    runFrames(6);
    // Both points were outside the unpressed button and are inside the grown one, so red there
    // shows the zoom was drawn.
    EXPECT_TRUE(test::pixelNear(at(97, 240), red));
    EXPECT_TRUE(test::pixelNear(at(160, 219), red));
    windowTouch(host::HostEvent::Type::TouchEnded, 160, 240);
}

}  // namespace
}  // namespace engine::extension
