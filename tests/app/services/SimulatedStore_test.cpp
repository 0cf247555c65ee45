// The simulated store keeps a charged purchase until the buyer has delivered it: a program stopped
// between the charge and the delivery gets the purchase back, with the buyer's payload, at its
// next start; a delivered, cancelled or failed purchase never comes back.
#include "SimulatedStore.h"

#include "HostFiles.h"
#include "HostLog.h"
#include "HostMainQueue.h"
#include "ServicesConfig.h"
#include "ServicesJournal.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

const char* const kCoins2 = "org.kelvorin.three.brisolade.coins2";
const char* const kCoins3 = "org.kelvorin.three.brisolade.coins3";

struct Decref {
    void operator()(json_t* value) const { json_decref(value); }
};

// A JSON value as one line, for a message.
std::string compact(const json_t* value) {
    char* text = json_dumps(value, JSON_COMPACT | JSON_ENCODE_ANY);
    std::string line = text != nullptr ? text : "(none)";
    std::free(text);
    return line;
}

class SimulatedStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        messages.clear();
        host::setLogSink([](const char* message) { messages.emplace_back(message); });
        host::setUserDataDirectory(dir.path() + "data");
        host::ServicesJournal::setPath(dir.path() + "journal.jsonl");
        std::ofstream(dir.path() + "services.json") << R"({"store": {"outcome": "approve", "delay": 0,
                             "products": {"org.kelvorin.three.brisolade.coins1": {"outcome": "cancel", "delay": 0},
                                          "org.kelvorin.three.brisolade.coins2": {"redeliver": true}}}})";
        host::ServicesConfig::setPath(dir.path() + "services.json");
        host::ServicesConfig::reload();
        store().reset();
        store().setRestorationHandler([this](const std::vector<SimulatedStore::Restored>& transactions) {
            ++handOvers;
            for (const SimulatedStore::Restored& t : transactions) {
                const char* order = json_string_value(json_object_get(t.payload, "orderId"));
                restored.push_back(std::to_string(t.transaction) + " " + t.productId + " " + (order ? order : "-"));
            }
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
        host::setLogSink(nullptr);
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
    SimulatedStore::Transaction buy(const char* product, const char* orderId) {
        json_t* payload = json_pack("{s:s, s:s, s:s}", "to_be_called", "onBuyed", "index", "2", "orderId", orderId);
        SimulatedStore::Transaction charged = -1;
        store().buyProduct(
            product, payload,
            [&charged](const std::string&, SimulatedStore::Transaction transaction) { charged = transaction; },
            [&charged] { charged = 0; });
        json_decref(payload);
        drain();
        return charged;
    }
    // The store's memory emptied, and its file, as given, in a fresh data folder `name`.
    void plantInFolder(const std::string& name, const std::string& file) {
        store().reset();
        host::setUserDataDirectory(dir.path() + name + "/");
        ASSERT_TRUE(host::makeDirectories(host::userDataDirectory()));
        ASSERT_TRUE(test::writeTextFile(SimulatedStore::filePath(), file));
    }
    size_t journalLines(const std::string& text) {
        size_t count = 0;
        for (const std::string& line : host::ServicesJournal::lines()) {
            if (line.find(text) != std::string::npos) ++count;
        }
        return count;
    }

    bool logged(const std::string& text) const {
        return std::any_of(messages.begin(), messages.end(),
                           [&text](const std::string& m) { return m.find(text) != std::string::npos; });
    }

    test::TemporaryDirectory dir;
    std::vector<std::string> restored;
    int handOvers = 0;  // calls of the restoration handler
    static inline std::vector<std::string> messages;
};

TEST_F(SimulatedStoreTest, AChargeNotDeliveredComesBackAtEveryStartUntilFinished) {
    const SimulatedStore::Transaction first = buy(kCoins3, "o-1");
    const SimulatedStore::Transaction second = buy(kCoins3, "o-2");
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
    const SimulatedStore::Transaction charged = buy(kCoins2, "o-1");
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
        kCoins2, payload,
        [](const std::string&, SimulatedStore::Transaction transaction) { store().finishTransaction(transaction); },
        [] {});
    json_decref(payload);
    drain();
    EXPECT_EQ(restored.size(), 3u);
    EXPECT_EQ(journalLines("\"call\":\"redeliver\""), 2u);
    EXPECT_EQ(store().unfinishedCount(), 0u);

    // Only an approval is handed over again.
    EXPECT_EQ(buy("org.kelvorin.three.brisolade.coins1", "o-3"), 0);
    EXPECT_EQ(restored.size(), 3u);
}

// Every transaction kept across a stop is handed over at the next start in one call of the
// handler, in the order they were charged, so that the buyer can deliver them together; finishing
// them together writes the file once, and numbers finished already or never given change nothing.
TEST_F(SimulatedStoreTest, KeptTransactionsAreHandedOverTogetherAndFinishedInOneWrite) {
    std::vector<std::string> charged;
    for (const char* order : {"o-1", "o-2", "o-3", "o-4", "o-5"}) {
        charged.push_back(std::to_string(buy(kCoins3, order)) + " " + kCoins3 + " " + order);
    }
    handOvers = 0;
    restart();
    EXPECT_EQ(handOvers, 1);
    EXPECT_EQ(restored, charged);
    EXPECT_EQ(journalLines("\"call\":\"restore\""), 5u);

    test::AtomicWriteCounter writes(host::userDataDirectory());
    store().finishTransactions({1, 2, 3, 4, 99});
    EXPECT_EQ(writes.count("store-transactions.json"), 1);
    EXPECT_EQ(journalLines("\"call\":\"finish\""), 4u);
    EXPECT_EQ(store().unfinishedCount(), 1u);
    store().finishTransactions({1, 99});
    store().finishTransactions({});
    EXPECT_EQ(writes.count("store-transactions.json"), 1) << "nothing left to finish: no write";

    restored.clear();
    restart();
    EXPECT_EQ(restored, std::vector<std::string>{charged.back()});
}

TEST_F(SimulatedStoreTest, CancelledPurchasesAreNotKept) {
    EXPECT_EQ(buy("org.kelvorin.three.brisolade.coins1", "o-1"), 0);
    EXPECT_EQ(store().unfinishedCount(), 0u);
    restart();
    EXPECT_TRUE(restored.empty());
}

// The store says it finished a transaction only once its file no longer keeps it. A finish that
// cannot be written journals nothing and keeps the transaction, in memory as in the file, so the
// next start hands it over again; a later finish that is written is journaled.
TEST_F(SimulatedStoreTest, AFinishThatCannotBeWrittenIsNotJournaledAndTheTransactionStaysKept) {
    ASSERT_EQ(buy(kCoins3, "o-1"), 1);
    ASSERT_EQ(buy(kCoins3, "o-2"), 2);
    ASSERT_TRUE(test::writeTextFile(dir.path() + "blocked", "a file where the data folder should be"));
    host::setUserDataDirectory(dir.path() + "blocked/data");
    store().finishTransactions({1});
    EXPECT_EQ(journalLines("\"call\":\"finish\""), 0u);
    EXPECT_EQ(store().unfinishedCount(), 2u);

    host::setUserDataDirectory(dir.path() + "data");
    restart();
    EXPECT_EQ(restored,
              (std::vector<std::string>{std::string("1 ") + kCoins3 + " o-1", std::string("2 ") + kCoins3 + " o-2"}));
    store().finishTransactions({1});
    EXPECT_EQ(journalLines(R"("call":"finish","args":{"transaction":1})"), 1u);
    EXPECT_EQ(store().unfinishedCount(), 1u);
    restored.clear();
    restart();
    EXPECT_EQ(restored, std::vector<std::string>{std::string("2 ") + kCoins3 + " o-2"});
}

// A kept transaction whose product cannot be read is a charge all the same: it is handed over
// with no product (the buyer's payload then says what was bought) and stays in the file, its
// product's value and every other field as the file held them, until it is finished. Without a
// usable number either, it gets a new one.
TEST_F(SimulatedStoreTest, AKeptTransactionWhoseProductCannotBeReadIsHandedOverAndKeptAsItWas) {
    const struct {
        const char* what;
        const char* fields;  // of the transaction, but its number and payload
    } cases[] = {
        {"no product", ""},
        {"a null product", R"("product": null, )"},
        {"a number", R"("product": 600, )"},
        {"an object", R"("product": {"id": "org.kelvorin.three.brisolade.coins4"}, )"},
        {"a list", R"("product": ["org.kelvorin.three.brisolade.coins4"], )"},
        {"a boolean", R"("product": true, )"},
        {"a damaged key", R"("prodwct": "org.kelvorin.three.brisolade.coins4", )"},
    };
    const size_t unreadable = std::size(cases);
    std::vector<std::string> planted;
    std::vector<std::string> expected;
    for (size_t i = 0; i < unreadable; ++i) {
        const std::string number = std::to_string(i + 1);
        planted.push_back(R"({"transaction": )" + number + ", " + cases[i].fields +
                          R"("payload": {"index": "3", "orderId": "o-)" + number + "\"}}");
        expected.push_back(number + "  o-" + number);
    }
    std::string file = R"({"next": 20, "transactions": [)";
    for (const std::string& item : planted) file += item + ", ";
    file += R"({"transaction": "x"}, )";
    file +=
        R"({"transaction": 10, "product": "org.kelvorin.three.brisolade.coins3", "payload": {"orderId": "o-10"}}]})";
    expected.push_back("20  -");
    expected.push_back(std::string("10 ") + kCoins3 + " o-10");
    ASSERT_TRUE(host::makeDirectories(dir.path() + "data/"));
    ASSERT_TRUE(test::writeTextFile(SimulatedStore::filePath(), file));
    restart();
    EXPECT_EQ(restored, expected);
    EXPECT_EQ(journalLines("\"call\":\"restore\""), unreadable + 2);

    // Written again by a charge and by a finish: the unreadable ones are still there, as they were.
    EXPECT_EQ(buy(kCoins3, "o-21"), 21);
    store().finishTransactions({10, 21});
    json_error_t error;
    const std::unique_ptr<json_t, Decref> written(json_load_file(SimulatedStore::filePath().c_str(), 0, &error));
    ASSERT_NE(written, nullptr) << error.text;
    json_t* list = json_object_get(written.get(), "transactions");
    ASSERT_EQ(json_array_size(list), unreadable + 1);
    for (size_t i = 0; i < unreadable; ++i) {
        SCOPED_TRACE(cases[i].what);
        json_t* item = json_loads(planted[i].c_str(), 0, &error);
        EXPECT_TRUE(json_equal(json_array_get(list, i), item))
            << compact(json_array_get(list, i)) << " was " << planted[i];
        json_decref(item);
    }

    restored.clear();
    restart();
    expected.pop_back();
    EXPECT_EQ(restored, expected);
    std::vector<SimulatedStore::Transaction> all;
    for (SimulatedStore::Transaction t = 1; t <= 20; ++t) all.push_back(t);
    store().finishTransactions(all);
    EXPECT_EQ(journalLines("\"call\":\"finish\""), unreadable + 3);
    restored.clear();
    restart();
    EXPECT_TRUE(restored.empty());
}

// Numbers a file holds, damaged or planted, never cost a charged transaction: a `next` at the
// old int limit or past the numbers' range is replaced by one past the highest kept; a kept
// transaction whose number is out of range, not a number, or another one's with other contents
// gets a new number and is handed over under it (a true copy of another is the same transaction).
// Numbers too big for the JSON reader (past 64 bits, past the reals) are out of range like any
// other, as the number, as `next` or in a payload: the file reads as damaged, yet nothing is lost.
TEST_F(SimulatedStoreTest, NumbersOutOfRangeNeverCostAChargedTransaction) {
    const std::string limit = std::to_string(SimulatedStore::kMaxTransaction);
    const struct {
        const char* what;
        std::string file;
        std::vector<std::string> handed;  // at the start that reads the file
        SimulatedStore::Transaction nextCharge;
    } cases[] = {
        {"next at the int limit", R"({"next": 2147483647, "transactions": []})", {}, 2147483647},
        {"next just below the int limit", R"({"next": 2147483646, "transactions": []})", {}, 2147483646},
        {"next past the range",
         R"({"next": 9007199254740993, "transactions": [{"transaction": 4, "product": "p4", "payload": {}}]})",
         {"4 p4 -"},
         5},
        {"next a text", R"({"next": "7", "transactions": []})", {}, 1},
        {"the last number of the range in use",
         R"({"next": 9007199254740992, "transactions": [{"transaction": )" + limit +
             R"(, "product": "pmax", "payload": {"orderId": "o-max"}}]})",
         {limit + " pmax o-max"},
         1},
        {"numbers out of range, not numbers, repeated",
         R"({"next": 3, "transactions": [
              {"transaction": 2147483647, "product": "p-int", "payload": {"orderId": "o-int"}},
              {"transaction": 2, "product": "p2", "payload": {"orderId": "o-2"}},
              {"transaction": 0, "product": "p-zero", "payload": {}},
              {"transaction": -4, "product": "p-negative", "payload": {}},
              {"transaction": 9007199254740992, "product": "p-past", "payload": {}},
              {"transaction": 2.5, "product": "p-half", "payload": {}},
              {"transaction": 2, "product": "p2", "payload": {"orderId": "o-2"}},
              {"transaction": 2, "product": "p2-other", "payload": {"orderId": "o-other"}}]})",
         {"2147483647 p-int o-int", "2 p2 o-2", "2147483648 p-zero -", "2147483649 p-negative -", "2147483650 p-past -",
          "2147483651 p-half -", "2147483652 p2-other o-other"},
         2147483653},
        {"next too big for the reader, a payload naming a next of its own",
         R"({"next": 99999999999999999999, "transactions": [
              {"transaction": 4, "product": "p4", "payload": {"orderId": "o-4", "next": 900}}]})",
         {"4 p4 o-4"},
         5},
        {"next past the reals",
         R"({"next": 1e400, "transactions": [{"transaction": 4, "product": "p4", "payload": {}}]})",
         {"4 p4 -"},
         5},
        {"next past the negative reals",
         R"({"next": -1e400, "transactions": [{"transaction": 4, "product": "p4", "payload": {}}]})",
         {"4 p4 -"},
         5},
        {"numbers too big for the reader, as numbers and in payloads",
         R"({"next": 3, "transactions": [
              {"transaction": 99999999999999999999, "product": "p-big", "payload": {"orderId": "o-big"}},
              {"transaction": 2, "product": "p2", "payload": {"orderId": "o-2", "receipt": 99999999999999999999}},
              {"transaction": 1e400, "product": "p-huge", "payload": {"orderId": "o-huge", "at": [1e400, -1e400]}},
              {"transaction": -1e400, "product": "p-low", "payload": {"orderId": "o-low"}},
              {"transaction": -99999999999999999999, "product": "p-small", "payload": {"orderId": "o-small"}}]})",
         {"3 p-big o-big", "2 p2 o-2", "4 p-huge o-huge", "5 p-low o-low", "6 p-small o-small"},
         7},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(plantInFolder("numbers-" + std::to_string(++round), c.file));
        host::ServicesJournal::clear();
        restored.clear();
        restart();
        std::vector<std::string> handed = c.handed;
        EXPECT_EQ(restored, handed);
        // The next charges get numbers in range, are journaled under them and are handed over
        // again at the next start with every transaction kept before.
        for (const char* order : {"o-new", "o-newer"}) {
            const SimulatedStore::Transaction charged = buy(kCoins3, order);
            EXPECT_EQ(charged, c.nextCharge + (order == std::string("o-new") ? 0 : 1));
            EXPECT_EQ(journalLines("\"transaction\":" + std::to_string(charged) + "}"), 1u);
            handed.push_back(std::to_string(charged) + " " + kCoins3 + " " + order);
        }
        restored.clear();
        restart();
        EXPECT_EQ(restored, handed);
        for (const std::string& entry : handed) store().finishTransaction(std::stoll(entry));
        EXPECT_EQ(store().unfinishedCount(), 0u);
    }
}

// At the top of the range, once the last number has been given, a transaction that needs a new
// number takes the lowest one no kept transaction holds: those whose numbers cannot be used fill
// the gaps below the kept ones in the order the file keeps them, a true copy of another is still
// the same transaction, and a number that runs into the range's end while they are numbered goes
// on at the lowest free one. The file is written once, with the new numbers, and a later start
// hands them over under those numbers and writes nothing. Charges that follow take the lowest free
// numbers too, one finished meanwhile included.
TEST_F(SimulatedStoreTest, PastTheRangesEndNewNumbersFillTheLowestGaps) {
    const SimulatedStore::Transaction top = SimulatedStore::kMaxTransaction;
    const auto entry = [](const std::string& number, const char* product, const char* order) {
        return R"({"transaction": )" + number + R"(, "product": ")" + product + R"(", "payload": {"orderId": ")" +
               order + "\"}}";
    };
    const auto handedAs = [](SimulatedStore::Transaction number, const char* product, const char* order) {
        return std::to_string(number) + " " + product + " " + order;
    };
    const struct {
        const char* what;
        SimulatedStore::Transaction next;
        std::vector<std::string> entries;
        std::vector<std::string> handed;
        int renumbered;
        bool keptTwice;                                      // a true copy of transaction 2
        std::vector<SimulatedStore::Transaction> charges;    // the next two charges
        std::vector<SimulatedStore::Transaction> finished;   // then finished
        std::vector<SimulatedStore::Transaction> recharges;  // the charges after those
    } cases[] = {
        {"the range's last number kept, gaps below it",
         top + 1,
         {entry(std::to_string(top), "pmax", "o-max"), entry("1", "p1", "o-1"), entry("2", "p2", "o-2"),
          entry("4", "p4", "o-4"), entry("7", "p7", "o-7"), entry("0", "p-zero", "o-zero"),
          entry("\"5\"", "p-text", "o-text"), entry("2", "p2-other", "o-other"),
          entry(std::to_string(top), "pmax-other", "o-max-other"), entry("2", "p2", "o-2"),
          entry(std::to_string(top + 1), "p-past", "o-past"), entry("-3", "p-negative", "o-negative")},
         {handedAs(top, "pmax", "o-max"), handedAs(1, "p1", "o-1"), handedAs(2, "p2", "o-2"), handedAs(4, "p4", "o-4"),
          handedAs(7, "p7", "o-7"), handedAs(3, "p-zero", "o-zero"), handedAs(5, "p-text", "o-text"),
          handedAs(6, "p2-other", "o-other"), handedAs(8, "pmax-other", "o-max-other"), handedAs(9, "p-past", "o-past"),
          handedAs(10, "p-negative", "o-negative")},
         6,
         true,
         {11, 12},
         {4, 6, 11},
         {4, 6, 11, 13}},
        {"the next number runs into the range's end while they are numbered",
         top - 1,
         {entry(std::to_string(top - 2), "p-high", "o-high"), entry("0", "p-a", "o-a"), entry("-1", "p-b", "o-b"),
          entry("\"x\"", "p-c", "o-c"), entry(std::to_string(top - 2), "p-d", "o-d")},
         {handedAs(top - 2, "p-high", "o-high"), handedAs(top - 1, "p-a", "o-a"), handedAs(top, "p-b", "o-b"),
          handedAs(1, "p-c", "o-c"), handedAs(2, "p-d", "o-d")},
         4,
         false,
         {3, 4},
         {1},
         {1, 5}},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = R"({"next": )" + std::to_string(c.next) + R"(, "transactions": [)";
        for (const std::string& item : c.entries) file += (item == c.entries.front() ? "" : ", ") + item;
        ASSERT_NO_FATAL_FAILURE(plantInFolder("top-" + std::to_string(++round), file + "]}"));
        messages.clear();
        restored.clear();
        {
            test::AtomicWriteCounter writes(host::userDataDirectory());
            restart();
            EXPECT_EQ(writes.count("store-transactions.json"), 1) << "the new numbers, written once";
        }
        EXPECT_EQ(restored, c.handed);
        EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                                [](const std::string& m) {
                                    return m.find("has no usable number; it is transaction") != std::string::npos;
                                }),
                  c.renumbered);
        EXPECT_EQ(logged("store: transaction 2 is kept twice; the first is used"), c.keptTwice);
        {
            test::AtomicWriteCounter writes(host::userDataDirectory());
            restored.clear();
            restart();
            EXPECT_EQ(restored, c.handed) << "the numbers given are kept";
            EXPECT_EQ(writes.count("store-transactions.json"), 0);
        }
        std::vector<SimulatedStore::Transaction> charged;
        for (size_t i = 0; i < c.charges.size(); ++i) charged.push_back(buy(kCoins3, "o-new"));
        EXPECT_EQ(charged, c.charges);
        store().finishTransactions(c.finished);
        charged.clear();
        for (size_t i = 0; i < c.recharges.size(); ++i) charged.push_back(buy(kCoins3, "o-again"));
        EXPECT_EQ(charged, c.recharges);
    }
}

// A payload holding numbers too big for the JSON reader is handed over with each such number as
// a string of its text, everything else in it as it was; the damaged file is kept aside, and the
// file written in its place reads whole at the next start, with the same payload.
TEST_F(SimulatedStoreTest, APayloadKeepsANumberTooBigForTheReaderAsItsText) {
    const std::string kept = R"({"next": 8, "transactions": [{"transaction": 7, "product": "p7",
        "payload": {"orderId": "o-7", "index": "3", "receipt": {"id": 99999999999999999999, "at": [1e400, 2]}}}]})";
    ASSERT_TRUE(host::makeDirectories(host::userDataDirectory()));
    ASSERT_TRUE(test::writeTextFile(SimulatedStore::filePath(), kept));
    std::vector<std::string> payloads;
    store().setRestorationHandler([&payloads](const std::vector<SimulatedStore::Restored>& transactions) {
        for (const SimulatedStore::Restored& t : transactions) {
            char* text = json_dumps(t.payload, JSON_COMPACT | JSON_SORT_KEYS);
            payloads.push_back(std::to_string(t.transaction) + " " + text);
            std::free(text);
        }
    });
    const std::string expected =
        R"(7 {"index":"3","orderId":"o-7","receipt":{"at":["1e400",2],"id":"99999999999999999999"}})";
    restart();
    EXPECT_EQ(payloads, std::vector<std::string>{expected});
    EXPECT_TRUE(logged("too big integer"));
    EXPECT_EQ(test::readTextFile(SimulatedStore::filePath() + ".damaged-1"), kept);

    messages.clear();
    restart();
    EXPECT_EQ(payloads, (std::vector<std::string>{expected, expected}));
    EXPECT_FALSE(logged("is damaged"));
    store().finishTransaction(7);
    restart();
    EXPECT_EQ(payloads.size(), 2u);
}

// A store that cannot keep the charge (full disk, read-only data folder) does not make it: the
// purchase fails, and nothing is charged that a stop would then lose.
TEST_F(SimulatedStoreTest, AChargeThatCannotBeKeptIsNotMade) {
    ASSERT_TRUE(test::writeTextFile(dir.path() + "blocked", "a file where the data folder should be"));
    host::setUserDataDirectory(dir.path() + "blocked/data");
    EXPECT_EQ(buy(kCoins3, "o-1"), 0);
    EXPECT_EQ(store().unfinishedCount(), 0u);
    EXPECT_EQ(
        journalLines(R"("call":"answer","args":{"product":"org.kelvorin.three.brisolade.coins3","outcome":"fail"})"),
        1u);

    host::setUserDataDirectory(dir.path() + "data");
    EXPECT_EQ(buy(kCoins3, "o-2"), 1) << "the failed charge used no number";
}

// A damaged file of kept transactions is not replaced in silence: it is logged and kept aside,
// every transaction it still holds is handed over, and numbering goes on where it was.
TEST_F(SimulatedStoreTest, ADamagedFileIsKeptAsideAndEveryReadableTransactionRecovered) {
    struct Damage {
        const char* what;
        std::function<void(std::string&)> apply;
        std::vector<int> recovered;  // of transactions 2, 3 and 4 (1 was finished)
    };
    const std::vector<Damage> damages = {
        {"three bytes cut", [](std::string& t) { t.resize(t.size() - 3); }, {2, 3, 4}},
        {"half cut", [](std::string& t) { t.resize(t.find("o-3")); }, {2}},
        {"one bad byte in a transaction", [](std::string& t) { t[t.find("o-3") - 3] = '{'; }, {2, 4}},
        {"the root broken", [](std::string& t) { t[0] = '['; }, {2, 3, 4}},
    };
    int round = 0;
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        store().reset();
        host::setUserDataDirectory(dir.path() + "data-" + std::to_string(++round));
        const SimulatedStore::Transaction first = buy(kCoins3, "o-1");
        ASSERT_EQ(first, 1);
        for (const char* order : {"o-2", "o-3", "o-4"}) buy(kCoins3, order);
        store().finishTransaction(first);
        std::string text = *test::readTextFile(SimulatedStore::filePath());
        damage.apply(text);
        ASSERT_TRUE(test::writeTextFile(SimulatedStore::filePath(), text));

        restored.clear();
        messages.clear();
        restart();
        std::vector<std::string> expected;
        for (int number : damage.recovered) {
            expected.push_back(std::to_string(number) + " " + kCoins3 + " o-" + std::to_string(number));
        }
        EXPECT_EQ(restored, expected);
        EXPECT_EQ(test::readTextFile(SimulatedStore::filePath() + ".damaged-1"), text);
        EXPECT_TRUE(logged("is damaged")) << "the damage is logged";
        // Numbering goes on: no number is given twice.
        EXPECT_EQ(buy(kCoins3, "o-5"), 5);
        // What was recovered is in the file again, whole.
        restored.clear();
        restart();
        EXPECT_EQ(restored.size(), expected.size() + 1);
        EXPECT_FALSE(test::fileExists(SimulatedStore::filePath() + ".damaged-2"));
    }
}

// Anything but a regular file in place of the file is refused at once, never waited on.
TEST_F(SimulatedStoreTest, AFifoInPlaceOfTheFileIsRefusedAtOnce) {
    ASSERT_TRUE(host::makeDirectories(dir.path() + "data/"));
    ASSERT_EQ(::mkfifo(SimulatedStore::filePath().c_str(), 0600), 0);
    restart();  // would block for ever opening the FIFO for reading
    EXPECT_TRUE(restored.empty());
    EXPECT_TRUE(logged("a FIFO"));
    EXPECT_EQ(buy(kCoins3, "o-1"), 1);
    restored.clear();
    restart();
    EXPECT_EQ(restored.size(), 1u);
}

// A kill between writing a temporary file and renaming it leaves the temporary file (it holds
// purchase payloads); the next start removes it.
TEST_F(SimulatedStoreTest, AStartRemovesTheTemporaryFilesOfKilledWrites) {
    ASSERT_EQ(buy(kCoins3, "o-1"), 1);
    const std::string folder = host::userDataDirectory();
    const std::string stale = folder + ".store-transactions.json.match-three-temporary-Xy12Z9";
    ASSERT_TRUE(test::writeTextFile(stale, R"({"next": 2, "transactions": [)"));
    // Names without the program's mark are the player's (the second is an older version's form).
    const std::string players[] = {SimulatedStore::filePath() + ".backup", SimulatedStore::filePath() + ".Xy12Z9"};
    for (const std::string& name : players) ASSERT_TRUE(test::writeTextFile(name, "the player's"));
    restart();
    EXPECT_FALSE(test::fileExists(stale));
    for (const std::string& name : players) EXPECT_EQ(test::readTextFile(name), "the player's") << name;
    EXPECT_EQ(restored.size(), 1u);
}

}  // namespace
