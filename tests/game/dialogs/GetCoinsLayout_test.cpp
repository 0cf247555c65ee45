// The coin shop: "startBuy" with its order id, the store's answer credited through the purchase
// ledger exactly once (approved, cancelled, repeated, several pending, after the shop closed,
// after a restart), and the way to the free coins.
#include "dialogs/GetCoinsLayout.h"

#include "CCControlButton.h"
#include "CCDictionary.h"
#include "CCFileUtils.h"
#include "CCString.h"
#include "CoinDialogsWorld.h"
#include "HostRandom.h"
#include "PurchaseLedger.h"
#include "dialogs/GetFreeCoinsLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

using namespace engine;
using namespace engine::extension;

namespace {

// The store's answer; `transaction` (not empty) is the number of the store's charged transaction.
std::string answer(const std::string& index, bool success, const std::string& orderId,
                   const std::string& transaction = "") {
    return "{\"success\": " + std::string(success ? "true" : "false") + ", \"index\": \"" + index +
           "\", \"orderId\": \"" + orderId + "\"" +
           (transaction.empty() ? std::string() : ", \"transaction\": \"" + transaction + "\"") + "}";
}

class GetCoinsLayoutTest : public test::CoinDialogsWorld {
protected:
    // Taps a pack and answers nothing yet; the order id sent.
    std::string buy(GetCoinsLayout* shop, int tag) {
        size_t before = bridge.requestsNamed("startBuy").size();
        tapNode(buttonOf(shop, tag));
        auto sent = bridge.requestsNamed("startBuy");
        EXPECT_EQ(sent.size(), before + 1);
        return sent.empty() ? "" : sent.back()->value("orderId");
    }
    void reply(const std::string& index, bool success, const std::string& orderId,
               const std::string& transaction = "") {
        test::BridgeRecorder::answer("onBuyed", answer(index, success, orderId, transaction));
        runFrames(2);
    }
};

TEST_F(GetCoinsLayoutTest, APackSendsStartBuyAndAnApprovedAnswerCreditsItOnce) {
    GetCoinsLayout* shop = open(GetCoinsLayout::createFromCcbi(), 50);
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(shop->getButtons()->count(), 6u);

    std::string orderId = buy(shop, SHOP_BTN_PACK_3);
    const auto* request = bridge.requestsNamed("startBuy").back();
    EXPECT_EQ(request->value("to_be_called"), "onBuyed");
    EXPECT_EQ(request->value("index"), "2");
    EXPECT_TRUE(std::regex_match(orderId, std::regex("dev-7_[0-9]+_[0-9]{1,5}"))) << orderId;
    EXPECT_TRUE(log.contains("orderId: " + orderId));
    EXPECT_NE(journal.str().find(R"("call":"onChargeRequest","orderId":")" + orderId +
                                 R"(","product":"250金币","money":25.0,"currency":"CNY","coins":250.0,)"
                                 R"("paymentType":"apple"})"),
              std::string::npos)
        << journal.str();

    log.clear();
    reply("2", true, orderId);
    EXPECT_EQ(data->getCoins(), 50 + 250);
    EXPECT_TRUE(log.contains("game onBuyed"));
    EXPECT_TRUE(log.contains("onBuyed index: 2, success: 1, orderId: " + orderId + "."));
    EXPECT_TRUE(log.contains("levelLayer->updateCoins()"));
    EXPECT_EQ(analyticsCalls("onChargeSuccess"), 1);

    // The same answer again (the store repeats itself) credits nothing.
    reply("2", true, orderId);
    EXPECT_EQ(data->getCoins(), 300);
    EXPECT_EQ(analyticsCalls("onChargeSuccess"), 1);
}

TEST_F(GetCoinsLayoutTest, ACancelledOrFailedPurchaseCreditsNothingButRefreshesTheLabels) {
    GetCoinsLayout* shop = open(GetCoinsLayout::createFromCcbi(), 50);
    ASSERT_NE(shop, nullptr);
    std::string orderId = buy(shop, SHOP_BTN_PACK_4);
    reply("3", false, orderId);
    EXPECT_EQ(data->getCoins(), 50);
    EXPECT_TRUE(log.contains("onBuyed index: 3, success: 0, orderId: " + orderId + "."));
    EXPECT_TRUE(log.contains("levelLayer->updateCoins()"));
    // A later "success" for the cancelled order is not believed.
    reply("3", true, orderId);
    EXPECT_EQ(data->getCoins(), 50);
    EXPECT_EQ(analyticsCalls("onChargeSuccess"), 0);
}

TEST_F(GetCoinsLayoutTest, AnswersThatMatchNoOrderCreditNothing) {
    GetCoinsLayout* shop = open(GetCoinsLayout::createFromCcbi(), 50);
    ASSERT_NE(shop, nullptr);
    std::string orderId = buy(shop, SHOP_BTN_PACK_1);
    reply("0", true, "dev-7_1_1");  // never sent
    reply("3", true, orderId);      // another pack
    reply("-1", true, orderId);     // no pack
    reply("9", true, orderId);
    EXPECT_EQ(data->getCoins(), 50);
    test::BridgeRecorder::answer("onBuyed", "");  // no parameters at all
    runFrames(2);
    EXPECT_EQ(data->getCoins(), 50);
    // The real answer still finds its order.
    reply("0", true, orderId);
    EXPECT_EQ(data->getCoins(), 100);
}

TEST_F(GetCoinsLayoutTest, SeveralPendingOrdersAreEachCreditedWhicheverAnswersFirst) {
    GetCoinsLayout* shop = open(GetCoinsLayout::createFromCcbi(), 50);
    ASSERT_NE(shop, nullptr);
    std::string first = buy(shop, SHOP_BTN_PACK_1);
    clock.advanceSeconds(1);
    std::string second = buy(shop, SHOP_BTN_PACK_2);
    ASSERT_NE(first, second);
    reply("1", true, second);
    reply("0", true, first);
    EXPECT_EQ(data->getCoins(), 50 + 110 + 50);
    EXPECT_EQ(analyticsCalls("onChargeSuccess"), 2);
}

TEST_F(GetCoinsLayoutTest, AnAnswerAfterTheShopClosedIsCreditedWithoutReachingIt) {
    GetCoinsLayout* shop = open(GetCoinsLayout::createFromCcbi(), 50);
    ASSERT_NE(shop, nullptr);
    std::string orderId = buy(shop, SHOP_BTN_PACK_2);
    tapNode(buttonOf(shop, SHOP_BTN_CLOSE));
    EXPECT_EQ(shop->getParent(), nullptr);
    runFrames(1);
    // The shop lives on only through the test's reference: the bridge must not name it.
    for (const NDKCallback& record : NDKHelper::callbacks()) {
        EXPECT_NE(record.getTarget(), shop) << record.getGroup();
    }
    // Released here, the shop is destroyed before the answer comes.
    opened.erase(std::find(opened.begin(), opened.end(), shop));
    shop->release();
    runFrames(1);

    log.clear();
    reply("1", true, orderId);
    EXPECT_EQ(data->getCoins(), 50 + 110);
    EXPECT_TRUE(log.contains("onBuyed arrived with no shop open; settled through the purchase ledger"));
    EXPECT_FALSE(log.contains("game onBuyed"));
    EXPECT_TRUE(log.contains("levelLayer->updateCoins()")) << "the coins show on the screen below at once";
    reply("1", true, orderId);
    EXPECT_EQ(data->getCoins(), 160);
}

TEST_F(GetCoinsLayoutTest, AnOrderSentBeforeARestartIsCreditedAtItsAnswer) {
    // What an earlier run left in the stored values: one order sent, not answered.
    PurchaseLedger earlier(*data, {50, 110, 250, 600});
    ASSERT_TRUE(earlier.addOrder("dev-7_1700000000_17", 3));
    // The game's launch listens for it.
    GetCoinsLayout::listenForPurchases();
    reply("3", true, "dev-7_1700000000_17");
    EXPECT_EQ(data->getCoins(), 650);
    EXPECT_EQ(earlier.pendingCount(), 0);
    reply("3", true, "dev-7_1700000000_17");
    EXPECT_EQ(data->getCoins(), 650);
}

// The store hands over at each start every charged transaction it was not told was delivered.
// The game listens from its start, pending orders or not: one whose order the values lost is
// credited once on the store's word (its transaction number), and the same hand-over again
// credits nothing. An answer without the store's word for an unknown order still credits nothing.
TEST_F(GetCoinsLayoutTest, AChargeTheValuesLostIsCreditedOnceWhenTheStoreHandsItOver) {
    ASSERT_EQ(PurchaseLedger(*data, {50, 110, 250, 600}).pendingCount(), 0);
    GetCoinsLayout::listenForPurchases();
    reply("3", true, "dev-7_1699990000_42");
    EXPECT_EQ(data->getCoins(), 50);
    reply("3", true, "dev-7_1699990000_42", "7");
    EXPECT_EQ(data->getCoins(), 650);
    EXPECT_TRUE(log.contains("onBuyed arrived with no shop open; settled through the purchase ledger"));
    EXPECT_EQ(analyticsCalls("onChargeSuccess"), 1);
    reply("3", true, "dev-7_1699990000_42", "7");
    EXPECT_EQ(data->getCoins(), 650);
    EXPECT_EQ(analyticsCalls("onChargeSuccess"), 1);
    // Numbers the store never gives are no word of a charge.
    for (const char* number : {"0", "-3", "x7", "9007199254740992", "7 "}) {
        reply("2", true, std::string("dev-7_1699990000_") + number, number);
    }
    EXPECT_EQ(data->getCoins(), 650);
}

// The transactions the store kept across a stop come at the next start together, their answers a
// list under "answers": each is credited once, the same one handed over twice included, and one
// whose coins do not fit stays unsettled (kept by the store) and is told once over the screen.
TEST_F(GetCoinsLayoutTest, TransactionsHandedOverTogetherAreEachCreditedOnce) {
    data->addCoins(GameData::kMaxCoins - 500 - 50);
    GetCoinsLayout::listenForPurchases();
    log.clear();
    test::BridgeRecorder::answer("onBuyed", "{\"answers\": [" + answer("0", true, "dev-7_1699990000_1", "1") + ", " +
                                                answer("1", true, "dev-7_1699990000_2", "2") + ", " +
                                                answer("0", true, "dev-7_1699990000_1", "1") + ", " +
                                                answer("3", true, "dev-7_1699990000_3", "3") + ", " +
                                                answer("9", true, "no-pack", "4") + "]}");
    runFrames(2);
    EXPECT_EQ(data->getCoins(), GameData::kMaxCoins - 500 + 50 + 110);
    EXPECT_EQ(analyticsCalls("onChargeSuccess"), 2);
    PurchaseLedger ledger(*data, {50, 110, 250, 600});
    EXPECT_TRUE(ledger.isSettled("dev-7_1699990000_1"));
    EXPECT_TRUE(ledger.isSettled("dev-7_1699990000_2"));
    EXPECT_FALSE(ledger.isSettled("dev-7_1699990000_3")) << "its coins do not fit: the store keeps it";
    const auto& lines = log.messages();
    const auto count = [&lines](const std::string& text) {
        return std::count_if(lines.begin(), lines.end(),
                             [&text](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count("onBuyed arrived with no shop open"), 1) << log.joined();
    EXPECT_EQ(count("onBuyed index: "), 5) << "each answer logged";
    EXPECT_EQ(count("toast: 金币已达上限，下次启动时补发"), 1) << log.joined();
}

// A charged pack whose coins would pass the most coins: nothing is credited, the player is told
// why in the game's language, and the order stays pending; its next hand-over in which the coins
// fit credits it.
TEST_F(GetCoinsLayoutTest, ACreditTheCoinsRefuseIsToldAndStaysPending) {
    data->addCoins(999'999'800 - 50);
    GetCoinsLayout* shop = open(GetCoinsLayout::createFromCcbi(), 50);
    ASSERT_NE(shop, nullptr);
    std::string orderId = buy(shop, SHOP_BTN_PACK_4);
    log.clear();
    reply("3", true, orderId, "1");
    EXPECT_EQ(data->getCoins(), 999'999'800);
    EXPECT_TRUE(log.contains("toast: 金币已达上限，下次启动时补发")) << log.joined();
    EXPECT_TRUE(PurchaseLedger(*data, {50, 110, 250, 600}).isPending(orderId));
    EXPECT_EQ(analyticsCalls("onChargeSuccess"), 0);

    data->addCoins(-999'999'700);
    reply("3", true, orderId, "1");
    EXPECT_EQ(data->getCoins(), 100 + 600);
    EXPECT_EQ(analyticsCalls("onChargeSuccess"), 1);
}

// A full disk or a read-only data folder: the values live only in memory, so a pack paid for
// now would be lost at the next stop. The shop sells nothing and says why, and a credit that
// arrives meanwhile is shown with the same warning (the store keeps its transaction).
TEST_F(GetCoinsLayoutTest, WhileTheValuesCannotBeSavedTheShopSellsNothingAndSaysSo) {
    GetCoinsLayout* shop = open(GetCoinsLayout::createFromCcbi(), 50);
    ASSERT_NE(shop, nullptr);
    std::string pending = buy(shop, SHOP_BTN_PACK_2);

    store.setFailing(true);
    log.clear();
    tapNode(buttonOf(shop, SHOP_BTN_PACK_3));
    EXPECT_EQ(bridge.requestsNamed("startBuy").size(), 1u) << "nothing sold while nothing can be saved";
    EXPECT_TRUE(log.contains("toast: 无法保存进度，暂时不能购买"));
    EXPECT_EQ(analyticsCalls("onChargeRequest"), 1);

    log.clear();
    reply("1", true, pending);
    EXPECT_EQ(data->getCoins(), 50 + 110);  // shown in play, kept for the next start by the store
    EXPECT_TRUE(log.contains("toast: 无法保存进度，请检查存储空间"));

    // Once the disk has room again, the shop sells as before and answers come without a warning.
    store.setFailing(false);
    log.clear();
    std::string later = buy(shop, SHOP_BTN_PACK_1);
    reply("0", true, later);
    EXPECT_EQ(data->getCoins(), 50 + 110 + 50);
    EXPECT_FALSE(log.contains("toast:"));
}

// The same answer with no shop open: the warning goes over the screen that is running.
TEST_F(GetCoinsLayoutTest, ACreditThatCannotBeSavedWithNoShopOpenIsToldOverTheScreen) {
    PurchaseLedger earlier(*data, {50, 110, 250, 600});
    ASSERT_TRUE(earlier.addOrder("dev-7_1700000000_18", 2));
    GetCoinsLayout::listenForPurchases();
    store.setFailing(true);
    const unsigned int before = director->getRunningScene()->getChildren()->count();
    reply("2", true, "dev-7_1700000000_18");
    EXPECT_EQ(data->getCoins(), 300);
    EXPECT_TRUE(log.contains("toast: 无法保存进度，请检查存储空间"));
    EXPECT_EQ(director->getRunningScene()->getChildren()->count(), before + 1);
}

TEST_F(GetCoinsLayoutTest, FreeCoinsOpenOnTheShopsParentAboveIt) {
    GetCoinsLayout* shop = open(GetCoinsLayout::createFromCcbi(), 50);
    ASSERT_NE(shop, nullptr);
    tapNode(buttonOf(shop, SHOP_BTN_FREE_COINS));
    GetFreeCoinsLayout* freeCoins = childOfKind<GetFreeCoinsLayout>(screen);
    ASSERT_NE(freeCoins, nullptr);
    EXPECT_EQ(freeCoins->getZOrder(), 200);
    EXPECT_EQ(shop->getParent(), screen);
    EXPECT_TRUE(bridge.requests().empty());
}

TEST_F(GetCoinsLayoutTest, AMissingSceneFileIsLoggedAndNothingOpens) {
    GetCoinsLayout* shop = open(GetCoinsLayout::createFromCcbi(), 50);
    ASSERT_NE(shop, nullptr);
    // The free-coins dialog's file now names one that is not in the bundle.
    CCDictionary* lookup = CCDictionary::create();
    lookup->setObject(CCString::create("Missing.ccbi"), "GetFreeCoinsLayout.ccbi");
    CCFileUtils::sharedFileUtils()->setFilenameLookupDictionary(lookup);
    tapNode(buttonOf(shop, SHOP_BTN_FREE_COINS));
    EXPECT_TRUE(log.contains("GetFreeCoinsLayout: cannot read GetFreeCoinsLayout.ccbi")) << log.joined();
    EXPECT_EQ(childOfKind<GetFreeCoinsLayout>(screen), nullptr);
    EXPECT_EQ(shop->getParent(), screen);
    CCFileUtils::sharedFileUtils()->setFilenameLookupDictionary(CCDictionary::create());
}

TEST_F(GetCoinsLayoutTest, OrderIdsHaveThreePartsAndANumberUpTo10000) {
    host::SeededRandom seeded(7);
    host::setRandom(&seeded);
    for (int i = 0; i < 200; ++i) {
        std::string id = GetCoinsLayout::makeOrderId();
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(id, parts, std::regex("dev-7_([0-9]+)_([0-9]+)"))) << id;
        EXPECT_EQ(std::stol(parts[1]), GameData::now());
        EXPECT_LE(std::stoi(parts[2]), 10000);
    }
    host::setRandom(nullptr);
}

}  // namespace

// Each pack's coin pile lies on its plate: the pile's whole picture inside the pill's face (a
// rectangle with half-ellipse ends, 3 points in from the button's sides, 2 from its top, 6 from its
// bottom where the plate's shadow is).
TEST_F(GetCoinsLayoutTest, EachCoinPileLiesOnItsPlate) {
    GetCoinsLayout* shop = open(GetCoinsLayout::createFromCcbi(), 50);
    ASSERT_NE(shop, nullptr);
    for (int tag : {SHOP_BTN_PACK_1, SHOP_BTN_PACK_2, SHOP_BTN_PACK_3, SHOP_BTN_PACK_4}) {
        SCOPED_TRACE(tag);
        CCControlButton* button = buttonOf(shop, tag);
        ASSERT_NE(button, nullptr);
        CCSprite* pile = test::findNode<CCSprite>(button, [](CCSprite* s) {
            return test::spriteShows(s, "images/coin_pack1.png") || test::spriteShows(s, "images/coin_pack2.png") ||
                   test::spriteShows(s, "images/coin_pack3.png") || test::spriteShows(s, "images/coin_pack4.png");
        });
        ASSERT_NE(pile, nullptr);
        const CCSize size = button->getContentSize();
        const float left = 3, right = size.width - 3, bottom = 6, top = size.height - 2;
        const float ry = (top - bottom) / 2, cy = (top + bottom) / 2, rx = 30;
        auto onFace = [&](float x, float y) {
            if (y < bottom || y > top || x < left || x > right) return false;
            const float cx = x < left + rx ? left + rx : x > right - rx ? right - rx : x;
            const float ex = (x - cx) / rx, ey = (y - cy) / ry;
            return ex * ex + ey * ey <= 1.0f;
        };
        const CCRect box = pile->boundingBox();
        for (const CCPoint& corner : {CCPoint(box.getMinX(), box.getMinY()), CCPoint(box.getMinX(), box.getMaxY()),
                                      CCPoint(box.getMaxX(), box.getMinY()), CCPoint(box.getMaxX(), box.getMaxY())}) {
            EXPECT_TRUE(onFace(corner.x, corner.y)) << "corner " << corner.x << "," << corner.y << " off the plate";
        }
    }
}
