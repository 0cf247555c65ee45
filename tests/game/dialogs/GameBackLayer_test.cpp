// The extra-moves and leave-level dialog over a board: the confirm button and offer of each mode,
// the target row, five more moves bought with and without enough coins, giving up and leaving.
#include "dialogs/GameBackLayer.h"
#include "dialogs/NoCoinsLayout.h"

#include "CCControlButton.h"
#include "CCLabelTTF.h"
#include "CCLayer.h"
#include "CCSprite.h"
#include "DialogWorld.h"
#include "GameData.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using namespace engine::extension;
using dialogs_detail::ScreenKind;

namespace {

// Fixture that shows a board and hangs one GameBackLayer on it. `slots` and `info` are members so
// a test can replace the slot list before `open` builds the dialog.
class GameBackLayerTest : public test::DialogWorld {
protected:
    // Each call shows a fresh board and builds the dialog for the mode from the current `info`. It
    // adds the dialog to the board only when creation worked, then runs one frame so the dialog
    // has entered before the test looks. A null return lets callers stop with ASSERT_NE.
    GameBackLayer* open(GameBackMode mode) {
        board = showScreen(ScreenKind::Board);
        GameBackLayer* dialog = keep(GameBackLayer::createFromCcbi(mode, &info));
        if (dialog != nullptr) board->addChild(dialog);
        runFrames(1);
        return dialog;
    }

    // Searches the dialog's whole tree for a button whose tag matches, such as BACK_BTN_CONFIRM or
    // BACK_BTN_GIVE_UP.
    static CCControlButton* button(CCNode* dialog, int tag) {
        return test::findNode<CCControlButton>(dialog, [&](CCControlButton* b) { return b->getTag() == tag; });
    }

    // Closing is checked as the dialog no longer being a child of the board that the last `open`
    // showed.
    bool isOpen(GameBackLayer* dialog) { return dialog->getParent() == board; }

    // As the row test reads them, the second and third fields are the shown count and its target;
    // for example {3, 4, 10} shows "4/10" in red.
    std::vector<SlotItem> slots{{1, 12, 12}, {3, 4, 10}};
    // Holds a pointer to `slots`, so reassigning `slots` before `open` changes the targets the
    // dialog lays out.
    FinishInfo info{40, 100, &slots};
    CCNode* board = nullptr;
};

TEST_F(GameBackLayerTest, EachModeDressesTheConfirmButtonAndTheOffer) {
    for (GameBackMode mode : {BACK_MODE_OUT_OF_STEPS, BACK_MODE_QUIT}) {
        SCOPED_TRACE(mode);
        GameBackLayer* dialog = open(mode);
        ASSERT_NE(dialog, nullptr);
        // Only the out-of-steps mode makes the offer; quit mode uses the "02" confirm images and
        // hides the offer text.
        const bool offer = mode == BACK_MODE_OUT_OF_STEPS;
        CCControlButton* confirm = button(dialog, BACK_BTN_CONFIRM);
        EXPECT_TRUE(test::buttonShows(confirm, CCControlState::Normal,
                                      offer ? "images/btn_goon.png" : "images/btn_goon02.png"));
        EXPECT_TRUE(test::buttonShows(confirm, CCControlState::Highlighted,
                                      offer ? "images/btn_goon_s.png" : "images/btn_goon02_s.png"));
        CCSprite* text =
            test::findNode<CCSprite>(dialog, [](CCSprite* s) { return test::spriteShows(s, "images/text_add5.png"); });
        ASSERT_NE(text, nullptr);
        // The offer sprite exists in both modes; only its visibility differs, so the ASSERT above
        // holds either way.
        EXPECT_EQ(text->isVisible(), offer);
    }
}

TEST_F(GameBackLayerTest, TheTargetRowIsCentredWithCountsAndMarks) {
    // Two targets are met and two are not; 9/5 counts as met, so a count above its target is green
    // like 12/12.
    slots = {{1, 12, 12}, {3, 4, 10}, {7, 0, 2}, {13, 9, 5}};
    test::LogCapture log;
    GameBackLayer* dialog = open(BACK_MODE_QUIT);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(log.contains("onEnter slots->count(): 4"));
    // The row: a node whose children are candy, mark and count per target.
    CCNode* row = test::findNode<CCNode>(dialog, [](CCNode* n) {
        // Four targets of three children each give 12 children, and the row is 240 wide.
        return n->getChildren() != nullptr && n->getChildren()->count() == 12 && n->getContentSize().width == 240;
    });
    ASSERT_NE(row, nullptr) << log.joined();
    const CCSize area = row->getParent()->getContentSize();
    // Candies sit at x 0, 60, 120 and 180, so centring their 180-point span puts the row's origin
    // at half the area's width minus 90; a 400-wide area gives 110.
    EXPECT_FLOAT_EQ(row->getPositionX(), area.width / 2 - 90);
    EXPECT_FLOAT_EQ(row->getPositionY(), area.height / 2);
    // Centred: the first candy and the last one lie the same distance from the area's middle.
    EXPECT_FLOAT_EQ(row->getPositionX() + (row->getPositionX() + 180), area.width);

    struct Want {
        const char* text;
        ccColor3B colour;
        const char* mark;
    };
    const Want want[] = {{"12/12", ccc3(127, 195, 0), "images/complete.png"},
                         {"4/10", ccc3(243, 66, 74), "images/no_complete.png"},
                         {"0/2", ccc3(243, 66, 74), "images/no_complete.png"},
                         {"9/5", ccc3(127, 195, 0), "images/complete.png"}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Children come in triples per target (candy, mark, count), so target i starts at index
        // 3i.
        auto* candy = static_cast<CCNode*>(row->getChildren()->objectAtIndex(i * 3));
        auto* mark = dynamic_cast<CCSprite*>(static_cast<CCNode*>(row->getChildren()->objectAtIndex(i * 3 + 1)));
        auto* label = dynamic_cast<CCLabelTTF*>(static_cast<CCNode*>(row->getChildren()->objectAtIndex(i * 3 + 2)));
        ASSERT_TRUE(mark != nullptr && label != nullptr);
        // Each candy is 60 to the right of the last, its mark 30 to its right and its count 30
        // below it; target 2 puts them at (120,0), (150,0) and (120,-30).
        EXPECT_TRUE(candy->getPosition().equals(CCPoint(i * 60.0f, 0)));
        EXPECT_TRUE(mark->getPosition().equals(CCPoint(i * 60.0f + 30, 0)));
        EXPECT_TRUE(label->getPosition().equals(CCPoint(i * 60.0f, -30)));
        EXPECT_EQ(std::string(label->getString()), want[i].text);
        // Only the red and green channels are compared, which is enough to tell the green (met)
        // colour from the red (unmet) one.
        EXPECT_EQ(label->getColor().r, want[i].colour.r);
        EXPECT_EQ(label->getColor().g, want[i].colour.g);
        EXPECT_TRUE(test::spriteShows(mark, want[i].mark));
    }
}

// The target panel stands midway between the top of the five-moves offer's place and the confirm
// button. Leaving a level hides the offer, and the panel moves up into the freed space instead of
// leaving a gap above it; with the offer shown it stays under the offer, clear of it.
TEST_F(GameBackLayerTest, TheTargetPanelStandsMidwayInTheSpaceTheModeLeavesIt) {
    // Maps a node's local content rectangle through its full node-to-world transform, so the
    // offer, panel and button can be compared even though they have different parents.
    auto worldBox = [](CCNode* node) {
        const CCSize size = node->getContentSize();
        return CCRectApplyAffineTransform(CCRect(0, 0, size.width, size.height), node->nodeToWorldTransform());
    };
    for (GameBackMode mode : {BACK_MODE_OUT_OF_STEPS, BACK_MODE_QUIT}) {
        SCOPED_TRACE(mode);
        GameBackLayer* dialog = open(mode);
        ASSERT_NE(dialog, nullptr);
        CCSprite* text =
            test::findNode<CCSprite>(dialog, [](CCSprite* s) { return test::spriteShows(s, "images/text_add5.png"); });
        CCSprite* panel =
            test::findNode<CCSprite>(dialog, [](CCSprite* s) { return test::spriteShows(s, "images/panel_bg.png"); });
        ASSERT_NE(text, nullptr);
        ASSERT_NE(panel, nullptr);
        const CCRect offer = worldBox(text);
        const CCRect box = worldBox(panel);
        const CCRect confirm = worldBox(button(dialog, BACK_BTN_CONFIRM));
        // The target row is centred on the panel.
        CCNode* targets = test::findNode<CCLayer>(dialog, [](CCLayer* l) {
            return l->getContentSize().width == 240 && l->getContentSize().height == 100;
        });
        ASSERT_NE(targets, nullptr);
        EXPECT_NEAR(worldBox(targets).getMidY(), box.getMidY(), 0.5f);
        // World y grows upward, so the panel's bottom must lie above the confirm button's top.
        EXPECT_GT(box.getMinY(), confirm.getMaxY()) << "the panel runs into the confirm button";
        if (mode == BACK_MODE_OUT_OF_STEPS) {
            EXPECT_LT(box.getMaxY(), offer.getMinY()) << "the panel runs into the offer";
        } else {
            // In quit mode the offer is hidden, but its box still marks the top of the space; the
            // gaps above and below the panel must match within one point.
            const float above = offer.getMaxY() - box.getMaxY();
            const float below = box.getMinY() - confirm.getMaxY();
            EXPECT_NEAR(above, below, 1.0f) << "the panel leaves a gap of " << above << " points above it and "
                                            << below << " below";
        }
        // Closed, with a frame to settle, before the next mode shows a fresh board and dialog.
        dialog->close();
        runFrames(1);
    }
}

TEST_F(GameBackLayerTest, FiveMoreMovesWithAndWithoutEnoughCoins) {
    GameData* data = GameData::sharedGameData();
    // One coin short of the 15 the five moves cost; the later buy goes from 15 coins down to 0.
    setCoins(14);
    GameBackLayer* dialog = open(BACK_MODE_OUT_OF_STEPS);
    ASSERT_NE(dialog, nullptr);
    test::LogCapture log;
    tapNode(button(dialog, BACK_BTN_CONFIRM));
    auto* noCoins = test::findNode<NoCoinsLayout>(board, [](NoCoinsLayout*) { return true; });
    ASSERT_NE(noCoins, nullptr) << log.joined();
    EXPECT_EQ(noCoins->getParent(), board);
    // The no-coins dialog is added to the board itself at z-order 0, not to the back dialog.
    EXPECT_EQ(noCoins->getZOrder(), 0);
    EXPECT_TRUE(isOpen(dialog)) << "the offer stays open behind the no-coins dialog";
    EXPECT_EQ(data->getCoins(), 14);
    EXPECT_FALSE(log.contains("addSteps"));
    // The refused attempt is still reported, as confirm_no, with no coins taken and no steps
    // added.
    EXPECT_EQ(analyticsEvents(), std::vector<std::string>{"add_five_step type=confirm_no"});

    // The no-coins dialog takes the touches: cancel it, then buy with coins got meanwhile.
    tapNode(test::findNode<CCControlButton>(noCoins, [](CCControlButton* b) { return b->getPositionY() < 60; }));
    // One frame lets the no-coins dialog's cancel take effect before confirm is tapped again.
    runFrames(1);
    // 14 + 1 = 15 coins, exactly the price, so the purchase leaves 0.
    data->addCoins(1);
    log.clear();
    tapNode(button(dialog, BACK_BTN_CONFIRM));
    EXPECT_EQ(data->getCoins(), 0);
    EXPECT_TRUE(log.contains("GameScene::addSteps 5")) << log.joined();
    EXPECT_TRUE(log.contains("gameScene->updateCoins()"));
    EXPECT_FALSE(isOpen(dialog));
    EXPECT_EQ(analyticsEvents(),
              (std::vector<std::string>{"add_five_step type=confirm_no", "add_five_step type=confirm_yes"}));
    const std::vector<std::string> records = gameAnalytics();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_NE(records[0].find("onItemPurchase"), std::string::npos) << records[0];
    EXPECT_NE(records[0].find("plus5"), std::string::npos);
    // The purchase record must mention the price of 15.
    EXPECT_NE(records[0].find("15"), std::string::npos);
    EXPECT_NE(records[1].find("onItemUse"), std::string::npos) << records[1];
    // Two frames let the dialog's removal settle; the board is still the running screen.
    runFrames(2);
    EXPECT_EQ(runningScreen(), ScreenKind::Board) << "play goes on";
}

TEST_F(GameBackLayerTest, GivingUpEndsTheLevelAsLostInBothModes) {
    for (GameBackMode mode : {BACK_MODE_OUT_OF_STEPS, BACK_MODE_QUIT}) {
        SCOPED_TRACE(mode);
        GameBackLayer* dialog = open(mode);
        ASSERT_NE(dialog, nullptr);
        test::LogCapture log;
        tapNode(button(dialog, BACK_BTN_GIVE_UP));
        // The give-up is checked by the log line "GameScene::showFinishBar 0".
        EXPECT_TRUE(log.contains("GameScene::showFinishBar 0")) << log.joined();
        EXPECT_FALSE(isOpen(dialog));
    }
    // The events are gathered over both modes, and only one cancel event appears, so only one of
    // the two modes reports the give-up.
    EXPECT_EQ(analyticsEvents(), std::vector<std::string>{"add_five_step type=cancel"});
}

TEST_F(GameBackLayerTest, LeavingOrClosing) {
    setCoins(100);
    // Leaving a started level: close and confirm both return to it, nothing spent.
    for (int tag : {BACK_BTN_CLOSE, BACK_BTN_CONFIRM}) {
        GameBackLayer* dialog = open(BACK_MODE_QUIT);
        ASSERT_NE(dialog, nullptr);
        test::LogCapture log;
        tapNode(button(dialog, tag));
        runFrames(2);
        EXPECT_FALSE(isOpen(dialog));
        EXPECT_EQ(runningScreen(), ScreenKind::Board);
        // No "GameScene::" line means neither steps were added nor the finish bar shown.
        EXPECT_FALSE(log.contains("GameScene::")) << log.joined();
    }
    // Still 100, although confirm was tapped in quit mode: there it only returns to the level.
    EXPECT_EQ(GameData::sharedGameData()->getCoins(), 100);
    // Out of moves, closing goes to the level map.
    GameBackLayer* dialog = open(BACK_MODE_OUT_OF_STEPS);
    ASSERT_NE(dialog, nullptr);
    tapNode(button(dialog, BACK_BTN_CLOSE));
    runFrames(2);
    // Unlike quit mode, closing while out of moves leaves the board for the level map.
    EXPECT_EQ(runningScreen(), ScreenKind::LevelMap);
    EXPECT_EQ(GameData::sharedGameData()->getCoins(), 100);
    // Neither quit-mode exit nor this close sends any analytics event.
    EXPECT_TRUE(analyticsEvents().empty());
}

}  // namespace
