// The no-coins dialog: confirm opens the coin shop on its parent and closes itself, cancel only
// closes it; each button has its own handler.
#include "dialogs/NoCoinsLayout.h"

#include "CCControlButton.h"
#include "CoinDialogsWorld.h"
#include "dialogs/AddHeartLayer.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace engine;
using namespace engine::extension;

namespace {

using NoCoinsLayoutTest = test::CoinDialogsWorld;

// Casts the dialog's i-th listed button to CCControlButton without a type check; the tests rely on
// index 0 being confirm and index 1 being cancel.
CCControlButton* listed(NoCoinsLayout* dialog, unsigned int i) {
    return static_cast<CCControlButton*>(dialog->getButtons()->objectAtIndex(i));
}

TEST_F(NoCoinsLayoutTest, ConfirmOpensTheShopOnTheParentAndTheHeartsDialogStays) {
    // The hearts dialog sits at z 50 under the no-coins dialog at z 100, so the test can check
    // that confirming leaves the lower dialog in place and opens the shop at 150, above both.
    AddHeartLayer* hearts = open(AddHeartLayer::createFromCcbi(), 50);
    NoCoinsLayout* noCoins = open(NoCoinsLayout::createFromCcbi(), 100);
    ASSERT_NE(hearts, nullptr);
    ASSERT_NE(noCoins, nullptr);
    ASSERT_EQ(noCoins->getButtons()->count(), 2u);
    // A null selector for the shared name shows that the buttons are bound to their own handlers,
    // not to one onButtonClicked.
    EXPECT_EQ(noCoins->resolveControlSelector(noCoins, "onButtonClicked"), nullptr);

    data->setSoundOn(true);
    tapNode(listed(noCoins, 0));  // confirm comes first
    const auto& lines = log.messages();
    auto confirm = std::find(lines.begin(), lines.end(), "onConfirmClicked");
    auto sound = std::find(lines.begin(), lines.end(), "playEffect sounds/button_click.wav");
    ASSERT_NE(confirm, lines.end()) << log.joined();
    // Both iterators point into the same log, so their order is the order of the calls: the
    // handler's line comes first, then the click effect.
    EXPECT_LT(confirm, sound) << "the log line comes before the click";
    EXPECT_EQ(noCoins->getParent(), nullptr);
    EXPECT_EQ(hearts->getParent(), screen);
    GetCoinsLayout* shop = childOfKind<GetCoinsLayout>(screen);
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->getZOrder(), 150);
}

TEST_F(NoCoinsLayoutTest, CancelOnlyCloses) {
    NoCoinsLayout* noCoins = open(NoCoinsLayout::createFromCcbi(), 200);
    ASSERT_NE(noCoins, nullptr);
    // With sound off, the cancel press must still log its handler but play no click.
    data->setSoundOn(false);
    tapNode(listed(noCoins, 1));
    EXPECT_TRUE(log.contains("onCancelClicked"));
    EXPECT_FALSE(log.contains("playEffect sounds/button_click.wav"));
    EXPECT_EQ(noCoins->getParent(), nullptr);
    EXPECT_EQ(childCount(screen), 1u) << "only the background is left";
}

}  // namespace
