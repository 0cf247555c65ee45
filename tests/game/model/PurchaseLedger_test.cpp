// The ledger of pending store orders: each charged order is credited exactly once.
#include "PurchaseLedger.h"

#include "GameData.h"
#include "GameTestSupport.h"
#include "MemoryUserDefaults.h"

#include <gtest/gtest.h>

namespace {

const std::vector<int> kCredits = {50, 110, 250, 600};

// Stored values as they are on disk, where each write call is one write. A kill after `writesLeft`
// more writes drops every later write, as a program stopped there would never make them.
class KillableStore final : public UserDefaultsStore {
public:
    int writesLeft = -1;  // -1: never killed
    int writes = 0;       // writes that reached the disk

    int getIntegerForKey(const char* key, int defaultValue) override {
        return disk_.getIntegerForKey(key, defaultValue);
    }
    void setIntegerForKey(const char* key, int value) override {
        if (write()) disk_.setIntegerForKey(key, value);
    }
    bool getBoolForKey(const char* key, bool defaultValue) override { return disk_.getBoolForKey(key, defaultValue); }
    void setBoolForKey(const char* key, bool value) override {
        if (write()) disk_.setBoolForKey(key, value);
    }
    void setValuesForKeys(const std::vector<std::pair<std::string, int64_t>>& integers,
                          const std::vector<std::pair<std::string, bool>>& bools) override {
        if (write()) disk_.setValuesForKeys(integers, bools);
    }

private:
    bool write() {
        if (writesLeft == 0) return false;
        if (writesLeft > 0) --writesLeft;
        ++writes;
        return true;
    }
    MemoryUserDefaults disk_;
};

// Stored values that another writer fills with coins while the ledger works: the coins read the
// same until `readsBeforeFull` reads of them have been made, and at the most coins after that.
class FillingStore final : public UserDefaultsStore {
public:
    int readsBeforeFull = -1;  // -1: never filled

    int getIntegerForKey(const char* key, int defaultValue) override {
        fillAtThisRead(key);
        return values_.getIntegerForKey(key, defaultValue);
    }
    int64_t getInteger64ForKey(const char* key, int64_t defaultValue) override {
        fillAtThisRead(key);
        return values_.getInteger64ForKey(key, defaultValue);
    }
    void setIntegerForKey(const char* key, int value) override { values_.setIntegerForKey(key, value); }
    void setInteger64ForKey(const char* key, int64_t value) override { values_.setInteger64ForKey(key, value); }
    bool getBoolForKey(const char* key, bool defaultValue) override { return values_.getBoolForKey(key, defaultValue); }
    void setBoolForKey(const char* key, bool value) override { values_.setBoolForKey(key, value); }

private:
    void fillAtThisRead(const char* key) {
        if (std::string(key) != GameData::kCoinsKey || readsBeforeFull < 0) return;
        if (readsBeforeFull-- == 0) values_.setIntegerForKey(key, GameData::kMaxCoins);
    }
    MemoryUserDefaults values_;
};

class PurchaseLedgerTest : public ::testing::Test {
protected:
    MemoryUserDefaults store;
    GameData data{&store};
    PurchaseLedger ledger{data, kCredits};
    CapturedLog log;
};

TEST_F(PurchaseLedgerTest, ChargedOrderIsCreditedOnceAndCancelledOneNever) {
    ASSERT_TRUE(ledger.addOrder("dev_1700000000_42", 2));
    ASSERT_TRUE(ledger.addOrder("dev_1700000001_7", 0));
    EXPECT_EQ(ledger.pendingCount(), 2);

    int credited = -1;
    EXPECT_EQ(ledger.settleOrder("dev_1700000000_42", 2, true, &credited), PurchaseLedger::Outcome::Credited);
    EXPECT_EQ(credited, 250);
    EXPECT_EQ(data.getCoins(), 50 + 250);
    EXPECT_EQ(ledger.settleOrder("dev_1700000000_42", 2, true, &credited), PurchaseLedger::Outcome::Unknown)
        << "a repeated answer credits nothing";
    EXPECT_EQ(credited, 0);

    EXPECT_EQ(ledger.settleOrder("dev_1700000001_7", 0, false, &credited), PurchaseLedger::Outcome::Declined);
    EXPECT_EQ(credited, 0);
    EXPECT_EQ(ledger.settleOrder("dev_1700000001_7", 0, true), PurchaseLedger::Outcome::Unknown)
        << "a cancelled order cannot be turned into a charge by a later answer";
    EXPECT_EQ(data.getCoins(), 300);
    EXPECT_EQ(ledger.pendingCount(), 0);
}

TEST_F(PurchaseLedgerTest, SeveralPendingOrdersAreEachCreditedInAnyOrder) {
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(ledger.addOrder("order_" + std::to_string(i), i));
    for (int i : {3, 1, 0, 2}) {
        EXPECT_EQ(ledger.settleOrder("order_" + std::to_string(i), i, true), PurchaseLedger::Outcome::Credited);
    }
    EXPECT_EQ(data.getCoins(), 50 + 50 + 110 + 250 + 600);
    EXPECT_EQ(ledger.pendingCount(), 0);
}

TEST_F(PurchaseLedgerTest, PendingOrdersSurviveARestart) {
    ASSERT_TRUE(ledger.addOrder("dev_1_1", 3));
    // A new program run: a fresh game state and ledger over the same stored values.
    GameData restarted(&store);
    PurchaseLedger again(restarted, kCredits);
    EXPECT_TRUE(again.isPending("dev_1_1"));
    EXPECT_EQ(again.settleOrder("dev_1_1", 3, true), PurchaseLedger::Outcome::Credited);
    EXPECT_EQ(restarted.getCoins(), 650);
    EXPECT_EQ(ledger.settleOrder("dev_1_1", 3, true), PurchaseLedger::Outcome::Unknown);
    EXPECT_EQ(data.getCoins(), 650);
}

// A kill at any write while an order is noted or settled never loses a charged order nor credits
// it twice: after the restart the order is either still pending with no coins added (its answer,
// given again, credits it once) or settled with its coins.
TEST(PurchaseLedgerKill, AKillAtAnyWriteNeitherLosesNorDoublesACharge) {
    for (int kill = 0; kill <= 2; ++kill) {
        KillableStore store;
        {
            GameData data(&store);
            PurchaseLedger ledger(data, kCredits);
            store.writesLeft = kill;
            ledger.addOrder("dev_9_9", 2);
        }
        store.writesLeft = -1;
        GameData restarted(&store);
        PurchaseLedger again(restarted, kCredits);
        EXPECT_EQ(again.pendingCount(), again.isPending("dev_9_9") ? 1 : 0) << "kill after " << kill << " writes";
    }
    for (int kill = 0; kill <= 2; ++kill) {
        for (bool success : {true, false}) {
            KillableStore store;
            GameData data(&store);
            PurchaseLedger ledger(data, kCredits);
            ASSERT_TRUE(ledger.addOrder("dev_9_9", 2));
            const int before = store.writes;
            store.writesLeft = kill;
            ledger.settleOrder("dev_9_9", 2, success);
            if (kill > 0) {
                EXPECT_EQ(store.writes - before, 1) << "settling is one write";
            }
            store.writesLeft = -1;

            GameData restarted(&store);
            PurchaseLedger again(restarted, kCredits);
            const bool pending = again.isPending("dev_9_9");
            EXPECT_EQ(pending, kill == 0) << "kill after " << kill << " writes";
            EXPECT_EQ(again.pendingCount(), pending ? 1 : 0);
            EXPECT_EQ(restarted.getCoins(), 50 + (!pending && success ? 250 : 0)) << "kill after " << kill;
            // The store gives the answer again after the restart: credited once in all.
            again.settleOrder("dev_9_9", 2, success);
            EXPECT_EQ(restarted.getCoins(), 50 + (success ? 250 : 0)) << "kill after " << kill;
            EXPECT_FALSE(again.isPending("dev_9_9"));
        }
    }
}

TEST_F(PurchaseLedgerTest, AnswersThatDoNotMatchAPendingOrderChangeNothing) {
    ASSERT_TRUE(ledger.addOrder("dev_5_5", 1));
    struct Case {
        const char* orderId;
        int index;
        PurchaseLedger::Outcome outcome;
    } cases[] = {
        {"never_sent", 1, PurchaseLedger::Outcome::Unknown}, {"", 1, PurchaseLedger::Outcome::Unknown},
        {"dev_5_5 ", 1, PurchaseLedger::Outcome::Unknown},   {"dev_5_5", 3, PurchaseLedger::Outcome::Mismatch},
        {"dev_5_5", -1, PurchaseLedger::Outcome::Mismatch},  {"dev_5_5", 7, PurchaseLedger::Outcome::Mismatch},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ledger.settleOrder(c.orderId, c.index, true), c.outcome) << c.orderId << " " << c.index;
    }
    EXPECT_EQ(data.getCoins(), 50);
    EXPECT_TRUE(ledger.isPending("dev_5_5"));
    EXPECT_EQ(ledger.settleOrder("dev_5_5", 1, true), PurchaseLedger::Outcome::Credited);
    EXPECT_EQ(data.getCoins(), 160);
}

TEST_F(PurchaseLedgerTest, OrdersThatCannotBeKeptAreRefused) {
    EXPECT_FALSE(ledger.addOrder("", 0));
    EXPECT_FALSE(ledger.addOrder("has space", 0));
    EXPECT_FALSE(ledger.addOrder(std::string(PurchaseLedger::kMaxOrderIdLength + 1, 'a'), 0));
    EXPECT_FALSE(ledger.addOrder("ok", 4));
    EXPECT_FALSE(ledger.addOrder("ok", -1));
    EXPECT_EQ(ledger.pendingCount(), 0);
    EXPECT_TRUE(log.hasPrefix("PurchaseLedger::addOrder refused"));
    // The same order noted twice is one order.
    EXPECT_TRUE(ledger.addOrder("twice", 0));
    EXPECT_TRUE(ledger.addOrder("twice", 0));
    EXPECT_EQ(ledger.pendingCount(), 1);
}

TEST_F(PurchaseLedgerTest, OrderKeysCannotReachOtherStoredValues) {
    ASSERT_TRUE(ledger.addOrder("coins", 0));
    ASSERT_TRUE(ledger.addOrder("life", 0));
    EXPECT_EQ(data.getCoins(), 50);
    EXPECT_EQ(data.getLife(), 5);
}

// The ledger does not grow for ever: settled orders are forgotten once they are older than any
// answer that can still come, pending ones never, however old.
TEST(PurchaseLedgerPrune, SettledOrdersGoAfterTheirDaysAndPendingOnesStay) {
    ScopedVirtualClock clock;
    MemoryUserDefaults store;
    GameData data(&store);
    PurchaseLedger ledger(data, kCredits);
    const int64_t day = 24 * 3600;
    const int keep = PurchaseLedger::kKeepSettledDays;

    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(ledger.addOrder("old_" + std::to_string(i), i % 4));
        ledger.settleOrder("old_" + std::to_string(i), i % 4, i % 2 == 0);
    }
    ASSERT_TRUE(ledger.addOrder("old_pending", 1));
    store.setIntegerForKey("purchase_order_undated", 0);  // settled by an earlier version
    store.setIntegerForKey("purchase_ordering", 0);       // not an order of the ledger

    clock.clock.advanceMicroseconds(keep * day * 1'000'000);
    ASSERT_TRUE(ledger.addOrder("recent", 2));
    ledger.settleOrder("recent", 2, true);
    EXPECT_EQ(ledger.pruneSettled(), 0) << "nothing is older than the days kept yet";

    clock.clock.advanceMicroseconds(2 * day * 1'000'000);
    EXPECT_EQ(ledger.pruneSettled(), 50);
    EXPECT_EQ(
        store.integerKeysWithPrefix("purchase_order_"),
        (std::vector<std::string>{"purchase_order_old_pending", "purchase_order_recent", "purchase_order_undated"}));
    EXPECT_TRUE(ledger.isPending("old_pending"));
    EXPECT_EQ(ledger.pendingCount(), 1);
    EXPECT_TRUE(store.hasKey("purchase_ordering"));

    // A settled order forgotten is answered as a settled one: nothing credited.
    const int coins = data.getCoins();
    EXPECT_EQ(ledger.settleOrder("old_0", 0, true), PurchaseLedger::Outcome::Unknown);
    EXPECT_EQ(data.getCoins(), coins);

    // Noting an order forgets the old ones by itself; the undated one counts from its first prune.
    clock.clock.advanceMicroseconds((keep + 1) * day * 1'000'000);
    ASSERT_TRUE(ledger.addOrder("new", 0));
    EXPECT_EQ(store.integerKeysWithPrefix("purchase_order_"),
              (std::vector<std::string>{"purchase_order_new", "purchase_order_old_pending"}));
    EXPECT_EQ(ledger.settleOrder("old_pending", 1, true), PurchaseLedger::Outcome::Credited)
        << "an order pending for two months is still credited at its answer";
}

// The stored count of pending orders may hold anything a damaged file holds: it is read within 0
// to its limit and saturates there, so it never reads 0 while an order is pending and an answer
// that comes late is still listened for.
TEST_F(PurchaseLedgerTest, APendingCountAtItsLimitNeverReadsZeroWhileAnOrderIsPending) {
    const int limit = 1'000'000;  // PurchaseLedger::kMaxPendingCount
    struct Case {
        int stored;
        int afterOrder;
    } cases[] = {
        {0, 1},
        {limit - 1, limit},
        {limit, limit},
        {2'147'483'647, limit},  // the int limit: one more must not wrap
        {-5, 1},
    };
    for (const Case& c : cases) {
        store.clear();
        store.setIntegerForKey("purchase_pending", c.stored);
        ASSERT_TRUE(ledger.addOrder("late_order", 1));
        EXPECT_EQ(ledger.pendingCount(), c.afterOrder) << "stored " << c.stored;
        EXPECT_TRUE(ledger.isPending("late_order"));
        EXPECT_EQ(ledger.settleOrder("late_order", 1, true), PurchaseLedger::Outcome::Credited) << c.stored;
        EXPECT_EQ(data.getCoins(), 50 + 110);
        EXPECT_GE(ledger.pendingCount(), 0);
    }
}

// A charged pack whose coins would pass the most coins is not credited and stays pending, so
// nothing of it is lost: its answer credits it once the coins have room.
TEST_F(PurchaseLedgerTest, AChargeThatWouldPassTheMostCoinsStaysPending) {
    store.setIntegerForKey("coins", 999'999'500);
    ASSERT_TRUE(ledger.addOrder("big", 3));
    int credited = -1;
    EXPECT_NE(ledger.settleOrder("big", 3, true, &credited), PurchaseLedger::Outcome::Credited);
    EXPECT_EQ(credited, 0);
    EXPECT_EQ(data.getCoins(), 999'999'500);
    EXPECT_TRUE(ledger.isPending("big"));
    EXPECT_EQ(ledger.pendingCount(), 1);
    data.addCoins(-1000);
    EXPECT_EQ(ledger.settleOrder("big", 3, true, &credited), PurchaseLedger::Outcome::Credited);
    EXPECT_EQ(data.getCoins(), 999'998'500 + 600);
    EXPECT_EQ(ledger.pendingCount(), 0);
}

// An answer that carries the store's transaction is its word that it charged the pack: an order
// the values lost (recovered without their purchase keys, or a record no version wrote) is
// credited once and noted settled in the same write; an order already settled is not credited
// again; without the store's word nothing changes, as before.
TEST_F(PurchaseLedgerTest, TheStoresWordCreditsAnOrderTheValuesLostExactlyOnce) {
    const struct {
        const char* what;
        int record;  // the stored value of the order; 0 for none
        int coinsAfter;
    } cases[] = {
        {"no record", 0, 50 + 600},
        {"a record no version wrote", 9, 50 + 600},
        {"pending for another pack", 1, 50 + 600},
        {"settled already", -19676, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store.clear();
        if (c.record != 0) store.setIntegerForKey("purchase_order_lost", c.record);
        EXPECT_EQ(ledger.settleOrder("lost", 3, true, nullptr, false),
                  c.record == 1 ? PurchaseLedger::Outcome::Mismatch : PurchaseLedger::Outcome::Unknown)
            << "without the store's word";
        EXPECT_EQ(data.getCoins(), 50);

        int credited = -1;
        const PurchaseLedger::Outcome outcome = ledger.settleOrder("lost", 3, true, &credited, true);
        EXPECT_EQ(outcome, c.coinsAfter > 50 ? PurchaseLedger::Outcome::Credited : PurchaseLedger::Outcome::Unknown);
        EXPECT_EQ(credited, c.coinsAfter - 50);
        EXPECT_EQ(data.getCoins(), c.coinsAfter);
        EXPECT_TRUE(ledger.isSettled("lost"));
        EXPECT_FALSE(ledger.isPending("lost"));
        EXPECT_EQ(ledger.pendingCount(), 0);
        // The store hands it over again (its finish did not reach the disk): nothing more.
        EXPECT_EQ(ledger.settleOrder("lost", 3, true, &credited, true), PurchaseLedger::Outcome::Unknown);
        EXPECT_EQ(data.getCoins(), c.coinsAfter);
    }
    // A failed purchase is no word of a charge.
    store.clear();
    EXPECT_EQ(ledger.settleOrder("failed", 3, false, nullptr, true), PurchaseLedger::Outcome::Unknown);
    EXPECT_FALSE(ledger.isSettled("failed"));
    EXPECT_EQ(data.getCoins(), 50);
}

// The coins and the settled mark of an order the values lost are one write, as for a pending one:
// a stop at any write leaves neither or both, so the next hand-over credits it exactly once.
TEST(PurchaseLedgerKill, AKillAtAnyWriteCreditsAnOrderTheValuesLostExactlyOnce) {
    for (int killAfter = 0; killAfter <= 2; ++killAfter) {
        SCOPED_TRACE(killAfter);
        KillableStore disk;
        GameData data(&disk);
        PurchaseLedger ledger(data, kCredits);
        disk.writesLeft = killAfter;
        ledger.settleOrder("lost", 2, true, nullptr, true);
        // The next start: the store hands the transaction over again.
        disk.writesLeft = -1;
        ledger.settleOrder("lost", 2, true, nullptr, true);
        EXPECT_EQ(data.getCoins(), 50 + 250);
        EXPECT_TRUE(ledger.isSettled("lost"));
    }
}

// A charged pack refused by the coins' range is not noted settled, pending or not: its
// transaction stays with the store, and a later hand-over in which it fits credits it.
TEST_F(PurchaseLedgerTest, ARefusedCreditOfAnOrderTheValuesLostIsNotSettled) {
    store.setIntegerForKey("coins", 999'999'500);
    EXPECT_EQ(ledger.settleOrder("lost", 3, true, nullptr, true), PurchaseLedger::Outcome::Refused);
    EXPECT_FALSE(ledger.isSettled("lost"));
    EXPECT_EQ(data.getCoins(), 999'999'500);
    data.addCoins(-1000);
    EXPECT_EQ(ledger.settleOrder("lost", 3, true, nullptr, true), PurchaseLedger::Outcome::Credited);
    EXPECT_TRUE(ledger.isSettled("lost"));
    EXPECT_EQ(data.getCoins(), 999'998'500 + 600);
}

// A settled order is forgotten after its days, and the store's word would then credit it again:
// so each hand-over of its still-kept transaction dates it anew. The transaction comes back at
// every start, so its order outlives it.
TEST(PurchaseLedgerPrune, AnOrderWhoseTransactionTheStoreStillKeepsIsNotForgotten) {
    ScopedVirtualClock clock;
    MemoryUserDefaults store;
    GameData data(&store);
    PurchaseLedger ledger(data, kCredits);
    const int64_t day = 24 * 3600;
    ASSERT_TRUE(ledger.addOrder("kept", 1));
    ASSERT_EQ(ledger.settleOrder("kept", 1, true, nullptr, true), PurchaseLedger::Outcome::Credited);
    ASSERT_TRUE(ledger.addOrder("finished", 1));
    ASSERT_EQ(ledger.settleOrder("finished", 1, true, nullptr, true), PurchaseLedger::Outcome::Credited);
    const int coins = data.getCoins();

    // Starts over the weeks: "kept" is handed over at each (its finish never reached the disk).
    for (int week = 1; week <= 8; ++week) {
        clock.clock.advanceMicroseconds(7 * day * 1'000'000);
        EXPECT_EQ(ledger.settleOrder("kept", 1, true, nullptr, true), PurchaseLedger::Outcome::Unknown);
        ledger.pruneSettled();
    }
    EXPECT_TRUE(ledger.isSettled("kept"));
    EXPECT_FALSE(ledger.isSettled("finished")) << "an order whose transaction was finished goes after its days";
    EXPECT_EQ(ledger.settleOrder("kept", 1, true, nullptr, true), PurchaseLedger::Outcome::Unknown);
    EXPECT_EQ(data.getCoins(), coins);
}

// Answers settled together settle as they would one by one, each over the values the ones before
// it left, and cost one write for the lot: a pending order, an order the values lost (on the
// store's word) handed over twice, a cancelled order, an answer for another pack, an order
// settled already, a charge the coins refuse, and a smaller one after it that still fits.
TEST(PurchaseLedgerTogether, AnswersSettledTogetherSettleAsOneByOneInOneWrite) {
    const std::vector<PurchaseLedger::Answer> answers = {
        {"pending", 2, true, true},     {"lost", 1, true, true},        {"lost", 1, true, true},
        {"cancelled", 0, false, false}, {"other-pack", 3, true, false}, {"settled", 3, true, true},
        {"too-much", 3, true, true},    {"fits", 0, true, true},
    };
    using Outcome = PurchaseLedger::Outcome;
    const std::vector<Outcome> expected = {Outcome::Credited, Outcome::Credited, Outcome::Unknown, Outcome::Declined,
                                           Outcome::Mismatch, Outcome::Unknown,  Outcome::Refused, Outcome::Credited};
    constexpr int kStartCoins = GameData::kMaxCoins - 500;
    auto plant = [](PurchaseLedger& ledger, GameData& data) {
        ASSERT_TRUE(ledger.addOrder("pending", 2));
        ASSERT_TRUE(ledger.addOrder("cancelled", 0));
        ASSERT_TRUE(ledger.addOrder("other-pack", 0));
        ASSERT_TRUE(ledger.addOrder("settled", 3));
        ASSERT_EQ(ledger.settleOrder("settled", 3, true), Outcome::Credited);
        ASSERT_TRUE(data.addCoins(kStartCoins - data.getCoins()));
    };

    KillableStore oneByOneDisk;
    GameData oneByOneData(&oneByOneDisk);
    PurchaseLedger oneByOne(oneByOneData, kCredits);
    plant(oneByOne, oneByOneData);
    std::vector<Outcome> oneByOneOutcomes;
    for (const PurchaseLedger::Answer& a : answers) {
        oneByOneOutcomes.push_back(oneByOne.settleOrder(a.orderId, a.packIndex, a.success, nullptr, a.storeCharged));
    }
    EXPECT_EQ(oneByOneOutcomes, expected);

    KillableStore togetherDisk;
    GameData togetherData(&togetherDisk);
    PurchaseLedger together(togetherData, kCredits);
    plant(together, togetherData);
    int calls = 0;
    int heardCoins = 0;
    togetherData.addCoinsListener(&calls, [&] {
        ++calls;
        heardCoins = togetherData.getCoins();
    });
    const int writesBefore = togetherDisk.writes;
    const std::vector<PurchaseLedger::Settlement> settled = together.settleOrders(answers);
    EXPECT_EQ(togetherDisk.writes - writesBefore, 1) << "one write for the lot";
    // A screen that shows the coins hears of the credits once, when they are stored.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(heardCoins, kStartCoins + 250 + 110 + 50);
    ASSERT_EQ(settled.size(), answers.size());
    for (size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(answers[i].orderId + " #" + std::to_string(i));
        EXPECT_EQ(settled[i].outcome, expected[i]);
        EXPECT_EQ(settled[i].credited, expected[i] == Outcome::Credited ? kCredits[answers[i].packIndex] : 0);
    }

    EXPECT_EQ(togetherData.getCoins(), kStartCoins + 250 + 110 + 50);
    EXPECT_EQ(togetherData.getCoins(), oneByOneData.getCoins());
    EXPECT_EQ(together.pendingCount(), 1) << "the answer for another pack leaves its order pending";
    EXPECT_EQ(together.pendingCount(), oneByOne.pendingCount());
    for (const char* order : {"pending", "lost", "cancelled", "other-pack", "settled", "too-much", "fits"}) {
        SCOPED_TRACE(order);
        EXPECT_EQ(together.isSettled(order), oneByOne.isSettled(order));
        EXPECT_EQ(together.isPending(order), oneByOne.isPending(order));
    }
    EXPECT_FALSE(together.isSettled("too-much")) << "a refused charge stays unsettled, its transaction kept";

    // Nothing to settle writes nothing.
    EXPECT_TRUE(together.settleOrders({}).empty());
    EXPECT_EQ(togetherDisk.writes - writesBefore, 1);
}

// Answers settled together report what their one write stored: when the coins fill up before it
// (another writer), at whatever read of them, a charge whose coins no longer fit is refused and
// stays unknown, its transaction kept, and is never reported credited; one reported credited is
// settled in the values. A cancelled order settled in the same write is reported declined only
// when the write stored it: refused with the charge, it stays pending and is reported refused.
TEST(PurchaseLedgerTogether, AnAnswerIsReportedSettledOnlyWhenItsWriteStoredIt) {
    int refusedAtTheWrite = 0;
    for (int reads = 0; reads <= 12; ++reads) {
        SCOPED_TRACE("coins full from read " + std::to_string(reads));
        CapturedLog log;
        FillingStore store;
        GameData data(&store);
        PurchaseLedger ledger(data, kCredits);
        ASSERT_TRUE(ledger.addOrder("cancelled", 1));
        store.readsBeforeFull = reads;
        const std::vector<PurchaseLedger::Settlement> settled =
            ledger.settleOrders({{"cancelled", 1, false, false}, {"lost", 3, true, true}});
        store.readsBeforeFull = -1;
        ASSERT_EQ(settled.size(), 2u);
        const bool declined = ledger.isSettled("cancelled");
        EXPECT_EQ(settled[0].outcome, declined ? PurchaseLedger::Outcome::Declined : PurchaseLedger::Outcome::Refused);
        EXPECT_EQ(settled[0].credited, 0);
        EXPECT_EQ(ledger.isPending("cancelled"), !declined);
        const bool stored = ledger.isSettled("lost");
        EXPECT_EQ(settled[1].outcome, stored ? PurchaseLedger::Outcome::Credited : PurchaseLedger::Outcome::Refused);
        EXPECT_EQ(settled[1].credited, stored ? 600 : 0);
        if (log.hasPrefix("PurchaseLedger::settleOrders the write of 2 answers was refused")) {
            ++refusedAtTheWrite;
            EXPECT_FALSE(declined) << "nothing of the refused write was stored";
        }
    }
    EXPECT_GT(refusedAtTheWrite, 0) << "the coins filled between the staging and the write at some read";
}

// The answers settled together are one write: a stop before it keeps none of their credits and a
// stop after it all of them, so the next hand-over credits each exactly once.
TEST(PurchaseLedgerKill, AKillAtTheWriteOfAnswersSettledTogetherKeepsAllOrNone) {
    const std::vector<PurchaseLedger::Answer> answers = {{"pending", 2, true, true}, {"lost", 1, true, true}};
    for (int killAfter = 0; killAfter <= 1; ++killAfter) {
        SCOPED_TRACE(killAfter);
        KillableStore disk;
        GameData data(&disk);
        PurchaseLedger ledger(data, kCredits);
        ASSERT_TRUE(ledger.addOrder("pending", 2));
        disk.writesLeft = killAfter;
        ledger.settleOrders(answers);
        disk.writesLeft = -1;
        EXPECT_EQ(ledger.isSettled("pending"), killAfter == 1);
        EXPECT_EQ(ledger.isSettled("lost"), killAfter == 1);
        EXPECT_EQ(data.getCoins(), killAfter == 1 ? 50 + 250 + 110 : 50);
        // The next start: the store hands both over again.
        ledger.settleOrders(answers);
        EXPECT_EQ(data.getCoins(), 50 + 250 + 110);
        EXPECT_EQ(ledger.pendingCount(), 0);
    }
}

}  // namespace
