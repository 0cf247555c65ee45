// The simulated store keeps a charged purchase until the buyer has delivered it: a program stopped
// between the charge and the delivery gets the purchase back, with the buyer's payload, at its
// next start; a delivered, cancelled or failed purchase never comes back.
#include "SimulatedStore.h"

#include "HostFiles.h"
#include "HostMainQueue.h"
#include "ServicesConfig.h"
#include "ServicesJournal.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace engine;

namespace {

const char* const kCoins2 = "org.kelvorin.three.brisolade.coins2";
const char* const kCoins3 = "org.kelvorin.three.brisolade.coins3";

class SimulatedStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::setUserDataDirectory(dir.path() + "data");
        host::ServicesJournal::setPath(dir.path() + "journal.jsonl");
        std::ofstream(dir.path() + "services.json") << R"({"store": {"outcome": "approve", "delay": 0,
                             "products": {"org.kelvorin.three.brisolade.coins1": {"outcome": "cancel", "delay": 0},
                                          "org.kelvorin.three.brisolade.coins2": {"redeliver": true}}}})";
        host::ServicesConfig::setPath(dir.path() + "services.json");
        host::ServicesConfig::reload();
        store().reset();
        store().setRestorationHandler([this](int transaction, const std::string& product, json_t* payload) {
            const char* order = json_string_value(json_object_get(payload, "orderId"));
            restored.push_back(std::to_string(transaction) + " " + product + " " + (order ? order : "-"));
        });
    }
    void TearDown() override {
        store().reset();
        store().setRestorationHandler(nullptr);
        drain();
        host::ServicesConfig::setPath("");
        host::ServicesConfig::reload();
        host::ServicesJournal::setPath("");
        host::setUserDataDirectory("");
    }

    static SimulatedStore& store() { return SimulatedStore::sharedManager(); }
    static void drain() {
        while (host::drainMainQueue() > 0) {
        }
    }
    // What a program that stops and starts again does: everything in memory is gone.
    void restart() {
        store().reset();
        store().start();
        drain();
    }
    // Buys a product; the number of its transaction when it was charged, 0 when it was not.
    int buy(const char* product, const char* orderId) {
        json_t* payload = json_pack("{s:s, s:s, s:s}", "to_be_called", "onBuyed", "index", "2", "orderId", orderId);
        int charged = -1;
        store().buyProduct(
            product, payload, [&charged](const std::string&, int transaction) { charged = transaction; },
            [&charged] { charged = 0; });
        json_decref(payload);
        drain();
        return charged;
    }
    size_t journalLines(const std::string& text) {
        size_t count = 0;
        for (const std::string& line : host::ServicesJournal::lines()) {
            if (line.find(text) != std::string::npos) ++count;
        }
        return count;
    }

    test::TemporaryDirectory dir;
    std::vector<std::string> restored;
};

TEST_F(SimulatedStoreTest, AChargeNotDeliveredComesBackAtEveryStartUntilFinished) {
    const int first = buy(kCoins3, "o-1");
    const int second = buy(kCoins3, "o-2");
    ASSERT_GT(first, 0);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(store().unfinishedCount(), 2u);
    EXPECT_EQ(journalLines("\"call\":\"answer\",\"args\":{\"product\":\"org.kelvorin.three.brisolade.coins3\","
                           "\"outcome\":\"approve\",\"transaction\":" +
                           std::to_string(first) + "}"),
              1u);

    // The first was delivered before the stop; the second was not.
    store().finishTransaction(first);
    restart();
    EXPECT_EQ(restored, (std::vector<std::string>{std::to_string(second) + " " + kCoins3 + " o-2"}));
    EXPECT_EQ(journalLines("\"call\":\"restore\""), 1u);

    // Not taken this time either: it comes back again, under the same number.
    restart();
    ASSERT_EQ(restored.size(), 2u);
    EXPECT_EQ(restored[1], restored[0]);

    store().finishTransaction(second);
    store().finishTransaction(second);  // a repeated delivery finds nothing
    restart();
    EXPECT_EQ(restored.size(), 2u);
    EXPECT_EQ(store().unfinishedCount(), 0u);

    // Numbers go on across starts, so a journal line names one transaction.
    EXPECT_EQ(buy(kCoins3, "o-3"), second + 1);
}

TEST_F(SimulatedStoreTest, ARedeliveringStoreHandsAnApprovalOverTwiceUntilFinished) {
    // The buyer has not finished the transaction when the second delivery comes: it gets both.
    const int charged = buy(kCoins2, "o-1");
    ASSERT_GT(charged, 0);
    EXPECT_EQ(restored, (std::vector<std::string>{std::to_string(charged) + " " + kCoins2 + " o-1"}));
    EXPECT_EQ(journalLines("\"call\":\"redeliver\",\"args\":{\"product\":\"org.kelvorin.three.brisolade.coins2\","
                           "\"transaction\":" +
                           std::to_string(charged) + "}"),
              1u);
    // Not finished before a stop: the next start hands it over twice as well.
    restart();
    EXPECT_EQ(restored.size(), 3u);
    EXPECT_EQ(journalLines("\"call\":\"restore\""), 1u);
    EXPECT_EQ(journalLines("\"call\":\"redeliver\""), 2u);
    store().finishTransaction(charged);
    restart();
    EXPECT_EQ(restored.size(), 3u);

    // A buyer that finishes in its completion leaves nothing to hand over again.
    json_t* payload = json_pack("{s:s}", "orderId", "o-2");
    store().buyProduct(
        kCoins2, payload, [](const std::string&, int transaction) { store().finishTransaction(transaction); }, [] {});
    json_decref(payload);
    drain();
    EXPECT_EQ(restored.size(), 3u);
    EXPECT_EQ(journalLines("\"call\":\"redeliver\""), 2u);
    EXPECT_EQ(store().unfinishedCount(), 0u);

    // Only an approval is handed over again.
    EXPECT_EQ(buy("org.kelvorin.three.brisolade.coins1", "o-3"), 0);
    EXPECT_EQ(restored.size(), 3u);
}

TEST_F(SimulatedStoreTest, CancelledPurchasesAreNotKept) {
    EXPECT_EQ(buy("org.kelvorin.three.brisolade.coins1", "o-1"), 0);
    EXPECT_EQ(store().unfinishedCount(), 0u);
    restart();
    EXPECT_TRUE(restored.empty());
}

TEST_F(SimulatedStoreTest, AnUnreadableEntryIsSkippedAndTheRestRestored) {
    const std::string kept = R"({"next": 9, "transactions": [{"transaction": "x"},
        {"transaction": 7, "product": "org.kelvorin.three.brisolade.coins3", "payload": {"orderId": "o-7"}}]})";
    ASSERT_TRUE(host::writeFileAtomically(SimulatedStore::filePath(), kept.data(), kept.size()));
    restart();
    EXPECT_EQ(restored, (std::vector<std::string>{std::string("7 ") + kCoins3 + " o-7"}));
    EXPECT_EQ(buy(kCoins3, "o-9"), 9);
}

}  // namespace
