// The hearts dialog over the level map: buying one heart or the refill with coins, the no-coins
// dialog when they do not suffice, and nothing to buy at five hearts.
#include "dialogs/AddHeartLayer.h"

#include "CCControlButton.h"
#include "CoinDialogsWorld.h"
#include "RecordingUserDefaults.h"
#include "dialogs/NoCoinsLayout.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::extension;

namespace {

// The no-coins dialog, if one is among the screen's children.
NoCoinsLayout* noCoinsOn(CCNode* screen) {
    return test::CoinDialogsWorld::childOfKind<NoCoinsLayout>(screen);
}

class AddHeartLayerTest : public test::CoinDialogsWorld {
protected:
    void setHeartsAndCoins(int hearts, int coins) {
        data->setLife(hearts);
        // Adding the difference sets the coins to an exact value: from 500 to 12 adds -488.
        data->addCoins(coins - data->getCoins());
    }
};

TEST_F(AddHeartLayerTest, OneHeartThenTheRefillWithEnoughCoins) {
    // With 62 coins, one heart at 12 leaves 50, exactly the price of the refill from three hearts
    // to five.
    setHeartsAndCoins(2, 62);
    AddHeartLayer* dialog = open(AddHeartLayer::createFromCcbi(), 50);
    ASSERT_NE(dialog, nullptr);
    // The dialog has three buttons: one heart, refill and close.
    ASSERT_EQ(dialog->getButtons()->count(), 3u);

    tapNode(buttonOf(dialog, HEART_BTN_ONE));
    EXPECT_EQ(data->getLife(), 3);
    EXPECT_EQ(data->getCoins(), 50);
    EXPECT_TRUE(log.contains("levelLayer->updateCoins()")) << log.joined();
    EXPECT_NE(journal.str().find(R"("call":"onItemPurchase","item":"heart","number":1,"price":12.0)"),
              std::string::npos)
        << journal.str();
    EXPECT_EQ(dialog->getParent(), screen) << "one heart leaves the dialog open";

    tapNode(buttonOf(dialog, HEART_BTN_FILL));
    EXPECT_EQ(data->getLife(), 5);
    EXPECT_EQ(data->getCoins(), 0);
    EXPECT_NE(journal.str().find(R"("item":"heart5","number":1,"price":50.0)"), std::string::npos);
    EXPECT_EQ(dialog->getParent(), nullptr) << "the refill closes the dialog";
    EXPECT_EQ(analyticsEvents(), (std::vector<std::string>{"add_heart type=one", "add_heart type=full"}));
}

// A heart and the coins it cost are one change of the stored values, which a stop of the program
// cannot split: both old or both new on disk, never the heart without its coins.
TEST_F(AddHeartLayerTest, HeartsAndTheirCoinsAreOneChangeOfTheStore) {
    // The recording store logs each change as one set of key values, so a heart and its coins must
    // appear together in a single entry.
    RecordingUserDefaults recording;
    recording.values.setIntegerForKey("life", 2);
    recording.values.setIntegerForKey("lst", 1'700'000'000);
    recording.values.setIntegerForKey("coins", 62);
    data->setStore(&recording);
    AddHeartLayer* dialog = open(AddHeartLayer::createFromCcbi(), 50);
    ASSERT_NE(dialog, nullptr);
    tapNode(buttonOf(dialog, HEART_BTN_ONE));
    tapNode(buttonOf(dialog, HEART_BTN_FILL));
    // One entry per tap, each holding both keys.
    EXPECT_EQ(recording.changes, (std::vector<std::string>{"{coins=50 life=3}", "{coins=0 life=5}"}));
    // The world's own store is put back for the rest of the test.
    data->setStore(&store);
}

TEST_F(AddHeartLayerTest, TheFifthHeartDisablesBothBuyButtons) {
    // Twelve coins pay exactly for the fifth heart, after which both buy buttons must be off while
    // the dialog stays open.
    setHeartsAndCoins(4, 12);
    AddHeartLayer* dialog = open(AddHeartLayer::createFromCcbi(), 50);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(buttonOf(dialog, HEART_BTN_ONE)->isEnabled());
    tapNode(buttonOf(dialog, HEART_BTN_ONE));
    EXPECT_EQ(data->getLife(), 5);
    EXPECT_EQ(data->getCoins(), 0);
    EXPECT_FALSE(buttonOf(dialog, HEART_BTN_ONE)->isEnabled());
    EXPECT_FALSE(buttonOf(dialog, HEART_BTN_FILL)->isEnabled());
    EXPECT_EQ(dialog->getParent(), screen);
}

TEST_F(AddHeartLayerTest, TooFewCoinsOpenTheNoCoinsDialogBesideIt) {
    struct Case {
        int tag;
        int coins;
        const char* event;
    } cases[] = {{HEART_BTN_ONE, 11, "add_heart type=one"}, {HEART_BTN_FILL, 49, "add_heart type=full"}};
    for (const Case& c : cases) {
        setHeartsAndCoins(1, c.coins);
        AddHeartLayer* dialog = open(AddHeartLayer::createFromCcbi(), 50);
        ASSERT_NE(dialog, nullptr);
        tapNode(buttonOf(dialog, c.tag));
        NoCoinsLayout* noCoins = noCoinsOn(screen);
        ASSERT_NE(noCoins, nullptr) << c.tag;
        // The no-coins dialog sits at z 100, above the hearts dialog opened at 50.
        EXPECT_EQ(noCoins->getZOrder(), 100);
        EXPECT_EQ(dialog->getParent(), screen) << "the hearts dialog stays open below";
        EXPECT_EQ(data->getLife(), 1);
        EXPECT_EQ(data->getCoins(), c.coins);
        EXPECT_EQ(analyticsEvents().back(), c.event);
        // Both dialogs are closed and a frame is run so the next case starts from an empty screen.
        noCoins->close();
        dialog->close();
        runFrames(1);
    }
    // No case may record a purchase.
    EXPECT_EQ(analyticsCalls("onItemPurchase"), 0);
}

TEST_F(AddHeartLayerTest, WithFiveHeartsOnlyTheCloseButtonReacts) {
    setHeartsAndCoins(5, 500);
    AddHeartLayer* dialog = open(AddHeartLayer::createFromCcbi(), 50);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(buttonOf(dialog, HEART_BTN_ONE)->isEnabled());
    EXPECT_FALSE(buttonOf(dialog, HEART_BTN_FILL)->isEnabled());
    // Taps on the disabled buttons must log no click and change no coins.
    tapNode(buttonOf(dialog, HEART_BTN_ONE));
    tapNode(buttonOf(dialog, HEART_BTN_FILL));
    EXPECT_FALSE(log.contains("onButtonClicked tag: 1"));
    EXPECT_FALSE(log.contains("onButtonClicked tag: 2"));
    EXPECT_EQ(data->getCoins(), 500);
    EXPECT_TRUE(analyticsEvents().empty());
    tapNode(buttonOf(dialog, HEART_BTN_CLOSE));
    EXPECT_EQ(dialog->getParent(), nullptr);
}

}  // namespace
