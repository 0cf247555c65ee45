// The simulated store.
#include "SimulatedStore.h"

#include "HostFiles.h"
#include "HostLog.h"
#include "HostMainQueue.h"
#include "JsonDataFile.h"
#include "ServicesConfig.h"
#include "ServicesJournal.h"

#include <jansson.h>

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

namespace engine {
namespace {

const char* const kService = "store";
const double kMaximumDelay = 24 * 3600.0;

void journal(const char* call, json_t* args) {
    host::ServicesJournal::record(kService, call, args);
    json_decref(args);
}

}  // namespace

SimulatedStore& SimulatedStore::sharedManager() {
    static SimulatedStore store;
    return store;
}

SimulatedStore::~SimulatedStore() {
    for (Purchase& purchase : m_pending) {
        json_decref(purchase.payload);
    }
    clearUnfinished();
}

std::string SimulatedStore::filePath() {
    return host::userDataDirectory() + "store-transactions.json";
}

void SimulatedStore::release(Kept& transaction) {
    json_decref(transaction.payload);
    json_decref(transaction.asRead);
    transaction.payload = nullptr;
    transaction.asRead = nullptr;
}

json_t* SimulatedStore::journaledProduct(const Kept& transaction) {
    if (transaction.asRead == nullptr) {
        return json_string(transaction.product.c_str());
    }
    json_t* value = json_object_get(transaction.asRead, "product");
    return value != nullptr ? json_incref(value) : json_null();
}

void SimulatedStore::clearUnfinished() {
    for (Kept& transaction : m_unfinished) {
        release(transaction);
    }
    m_unfinished.clear();
}

void SimulatedStore::load() {
    clearUnfinished();
    m_nextTransaction = 1;
    // From a damaged file, every whole transaction and the next number.
    json_t* root = loadJsonDataFile(filePath(), kService, [](const std::string& text) {
        return salvageJsonList(text, "next", "transactions", "transaction");
    });
    if (root == nullptr) {
        return;  // nothing kept yet
    }
    // Every transaction is kept: it was charged. One whose product cannot be read is kept as the
    // file holds it, and handed over for the buyer's payload to say what was bought. Those whose
    // number cannot be used (not a number, out of range, or another transaction's) are numbered
    // once the numbers in use are known.
    std::vector<size_t> renumbered;
    // The first transaction kept under each usable number, for the "kept twice" rule.
    std::unordered_map<Transaction, size_t> byNumber;
    Transaction highest = 0;
    size_t i;
    json_t* item;
    json_array_foreach(json_object_get(root, "transactions"), i, item) {
        if (!json_is_object(item)) {
            // No number, product or payload to hand over (the salvage recovers objects only).
            host::hostWarning("store: a kept entry is no transaction (not an object) and is left out");
            continue;
        }
        const char* product = json_string_value(json_object_get(item, "product"));
        json_t* payload = json_object_get(item, "payload");
        Kept kept{
            0, product != nullptr ? product : "", json_is_object(payload) ? json_deep_copy(payload) : json_object(),
            json_is_true(json_object_get(item, "redeliver")), product == nullptr ? json_deep_copy(item) : nullptr};
        json_t* number = json_object_get(item, "transaction");
        const json_int_t value = json_integer_value(number);
        const bool usable = json_is_integer(number) && value > 0 && value <= kMaxTransaction;
        const auto same = usable ? byNumber.find(value) : byNumber.end();
        const auto sameContents = [&kept](const Kept& other) {
            const bool bothRead = other.asRead == nullptr && kept.asRead == nullptr;
            const bool bothUnread = other.asRead != nullptr && kept.asRead != nullptr;
            return other.product == kept.product && other.redeliver == kept.redeliver &&
                   json_equal(other.payload, kept.payload) &&
                   (bothRead || (bothUnread && json_equal(other.asRead, kept.asRead)));
        };
        if (usable && same == byNumber.end()) {
            kept.number = value;
            highest = std::max(highest, kept.number);
            byNumber.emplace(value, m_unfinished.size());
        } else if (usable && sameContents(m_unfinished[same->second])) {
            host::hostLog("store: transaction %lld is kept twice; the first is used", static_cast<long long>(value));
            release(kept);
            continue;
        } else {
            renumbered.push_back(m_unfinished.size());
        }
        m_unfinished.push_back(std::move(kept));
    }
    json_t* next = json_object_get(root, "next");
    const json_int_t nextValue = json_integer_value(next);
    if (json_is_integer(next) && nextValue > highest && nextValue <= kMaxTransaction) {
        m_nextTransaction = nextValue;
    } else {
        m_nextTransaction = highest + 1;
        if (next != nullptr && !(json_is_integer(next) && nextValue == highest + 1)) {
            host::hostLog("store: the kept next number cannot be used; numbering goes on at %lld",
                          static_cast<long long>(m_nextTransaction));
        }
    }
    NumbersInUse inUse;
    if (!renumbered.empty()) {
        inUse.held.reserve(byNumber.size() + renumbered.size());
        for (const auto& entry : byNumber) {
            inUse.held.insert(entry.first);
        }
    }
    for (size_t index : renumbered) {
        const Transaction number = newTransactionNumber(&inUse);
        const Kept& kept = m_unfinished[index];
        host::hostLog(
            "store: a kept transaction of %s has no usable number; it is transaction %lld now",
            kept.asRead != nullptr ? "a product that cannot be read" : host::escapeLogText(kept.product).c_str(),
            static_cast<long long>(number));
        m_unfinished[index].number = number;
    }
    if (!renumbered.empty()) {
        host::hostLog("store: %zu kept transactions were numbered anew; %lld numbers were tested for being held",
                      renumbered.size(), static_cast<long long>(inUse.tested));
    }
    for (const Kept& kept : m_unfinished) {
        if (kept.asRead != nullptr) {
            host::hostLog(
                "store: kept transaction %lld names no product that can be read; it is handed over for its "
                "payload to say what was bought",
                static_cast<long long>(kept.number));
        }
    }
    json_decref(root);
    if (!renumbered.empty()) {
        save();  // the new numbers are the ones handed over and finished
    }
}

SimulatedStore::Transaction SimulatedStore::newTransactionNumber(NumbersInUse* inUse) {
    if (m_nextTransaction >= 1 && m_nextTransaction <= kMaxTransaction) {
        const Transaction number = m_nextTransaction++;
        if (inUse != nullptr) {
            inUse->held.insert(number);
        }
        return number;
    }
    // Every number up to the limit has been given: the lowest one no kept transaction holds (the
    // kept ones are few, so there always is one).
    NumbersInUse own;
    if (inUse == nullptr) {
        own.held.reserve(m_unfinished.size());
        for (const Kept& transaction : m_unfinished) {
            own.held.insert(transaction.number);
        }
        inUse = &own;
    }
    for (;;) {
        ++inUse->tested;
        if (inUse->held.count(inUse->lowestFree) == 0) {
            break;
        }
        ++inUse->lowestFree;
    }
    const Transaction number = inUse->lowestFree;
    inUse->held.insert(number);
    return number;
}

bool SimulatedStore::save() const {
    json_t* list = json_array();
    for (const Kept& transaction : m_unfinished) {
        if (transaction.asRead != nullptr) {
            // As the file held it: only its number may have changed.
            json_t* entry = json_deep_copy(transaction.asRead);
            json_object_set_new(entry, "transaction", json_integer(static_cast<json_int_t>(transaction.number)));
            json_array_append_new(list, entry);
            continue;
        }
        json_t* entry = json_pack("{s:I, s:s, s:O}", "transaction", static_cast<json_int_t>(transaction.number),
                                  "product", transaction.product.c_str(), "payload", transaction.payload);
        if (transaction.redeliver) {
            json_object_set_new(entry, "redeliver", json_true());
        }
        json_array_append_new(list, entry);
    }
    // The next number first: a file cut short keeps it.
    json_t* root = json_pack("{s:I, s:o}", "next", static_cast<json_int_t>(m_nextTransaction), "transactions", list);
    const bool saved = saveJsonDataFile(filePath(), kService, root);
    json_decref(root);
    if (!saved) {
        host::hostWarning("store: a charged purchase may not survive a stop");
    }
    return saved;
}

void SimulatedStore::start() {
    journal("start", nullptr);
    load();
    // Handed over together on a later turn, once the application has finished launching and listens.
    std::vector<std::pair<Transaction, const char*>> kept;
    for (const Kept& transaction : m_unfinished) {
        kept.emplace_back(transaction.number, "restore");
        if (transaction.redeliver) {
            kept.emplace_back(transaction.number, "redeliver");
        }
    }
    if (kept.empty()) {
        return;
    }
    const unsigned generation = m_generation;
    host::postToMainQueue([this, kept = std::move(kept), generation] {
        if (generation == m_generation) {
            handOver(kept);
        }
    });
}

void SimulatedStore::handOver(const std::vector<std::pair<Transaction, const char*>>& transactions) {
    std::vector<Restored> handed;
    // Each number's kept transaction, looked up once for the whole hand-over: a start hands over
    // every kept one, and going over the list for each would grow with the square of their number.
    std::unordered_map<Transaction, const Kept*> kept;
    kept.reserve(m_unfinished.size());
    for (const Kept& transaction : m_unfinished) {
        kept.emplace(transaction.number, &transaction);
    }
    for (const auto& [number, call] : transactions) {
        const auto found = kept.find(number);
        if (found == kept.end()) {
            continue;  // finished meanwhile
        }
        const Kept* const it = found->second;
        journal(call, json_pack("{s:o, s:I}", "product", journaledProduct(*it), "transaction",
                                static_cast<json_int_t>(number)));
        if (!m_restoration) {
            host::hostLog(
                "store: transaction %lld (%s) is kept, but nothing takes it", static_cast<long long>(number),
                it->asRead != nullptr ? "a product that cannot be read" : host::escapeLogText(it->product).c_str());
            continue;
        }
        // Copies: the handler may finish the transactions, which frees the kept ones.
        handed.push_back(Restored{number, it->product, json_incref(it->payload), it->asRead != nullptr});
    }
    if (!handed.empty()) {
        m_restoration(handed);
    }
    for (Restored& transaction : handed) {
        json_decref(transaction.payload);
    }
}

void SimulatedStore::finishTransactions(const std::vector<Transaction>& transactions) {
    const std::unordered_set<Transaction> delivered(transactions.begin(), transactions.end());
    std::vector<Kept> kept;
    std::vector<Kept> finished;
    for (Kept& transaction : m_unfinished) {
        (delivered.count(transaction.number) != 0 ? finished : kept).push_back(transaction);
    }
    if (finished.empty()) {
        return;
    }
    // Finished only once the file no longer keeps them: a file that cannot be written still hands
    // them over at the next start, so they stay kept here too, and nothing says they were finished.
    std::vector<Kept> before = std::move(m_unfinished);
    m_unfinished = std::move(kept);
    if (!save()) {
        m_unfinished = std::move(before);
        for (const Kept& transaction : finished) {
            host::hostLog("store: transaction %lld is not finished: its file cannot be written; it stays kept",
                          static_cast<long long>(transaction.number));
        }
        return;
    }
    for (Kept& transaction : finished) {
        journal("finish", json_pack("{s:I}", "transaction", static_cast<json_int_t>(transaction.number)));
        release(transaction);
    }
}

void SimulatedStore::buyProduct(const std::string& productId, json_t* payload, Completion onPurchased,
                                Cancellation onCancelled) {
    // The product's own answer, else the section's, else an approval after one second.
    json_t* section = host::ServicesConfig::section(kService);
    std::string outcome = "approve";
    double delay = 1.0;
    bool redeliver = false;
    auto read = [&](json_t* object) {
        if (!json_is_object(object)) {
            return;
        }
        if (json_is_boolean(json_object_get(object, "redeliver"))) {
            redeliver = json_is_true(json_object_get(object, "redeliver"));
        }
        if (json_is_string(json_object_get(object, "outcome"))) {
            outcome = json_string_value(json_object_get(object, "outcome"));
        }
        if (json_is_number(json_object_get(object, "delay"))) {
            delay = json_number_value(json_object_get(object, "delay"));
        }
    };
    read(section);
    read(json_object_get(json_object_get(section, "products"), productId.c_str()));
    delay = std::min(std::max(delay, 0.0), kMaximumDelay);

    const int id = m_nextId++;
    m_pending.push_back(Purchase{id, productId, json_is_object(payload) ? json_deep_copy(payload) : json_object(),
                                 std::move(onPurchased), std::move(onCancelled), redeliver});
    journal("buy",
            json_pack("{s:s, s:s, s:f}", "product", productId.c_str(), "outcome", outcome.c_str(), "delay", delay));
    if (outcome == "approve" || outcome == "cancel" || outcome == "fail") {
        const unsigned generation = m_generation;
        host::postToMainQueueAfter(delay, [this, id, outcome, generation] {
            if (generation == m_generation) {
                finish(id, outcome);
            }
        });
    }
}

bool SimulatedStore::answerOldest(const std::string& outcome) {
    if (m_pending.empty()) {
        return false;
    }
    finish(m_pending.front().id, outcome);
    return true;
}

void SimulatedStore::finish(int id, std::string outcome) {
    auto it = std::find_if(m_pending.begin(), m_pending.end(), [id](const Purchase& p) { return p.id == id; });
    if (it == m_pending.end()) {
        return;  // answered already (by the player before its scheduled answer)
    }
    Purchase purchase = std::move(*it);
    m_pending.erase(it);
    Transaction transaction = 0;
    if (outcome == "approve") {
        // Charged: kept in the file before anyone hears of it, so that a stop from here on hands
        // it over again at the next start. A charge the store cannot keep is not made: the
        // purchase fails, as a store that cannot reach its records refuses to charge.
        const Transaction next = m_nextTransaction;
        transaction = newTransactionNumber();
        m_unfinished.push_back(Kept{transaction, purchase.product, json_incref(purchase.payload), purchase.redeliver});
        if (!save()) {
            release(m_unfinished.back());
            m_unfinished.pop_back();
            m_nextTransaction = next;
            transaction = 0;
            outcome = "fail";
            host::hostWarning("store: purchase of %s failed: its transaction cannot be kept",
                              host::escapeLogText(purchase.product).c_str());
        }
    }
    if (transaction != 0) {
        journal("answer", json_pack("{s:s, s:s, s:I}", "product", purchase.product.c_str(), "outcome", outcome.c_str(),
                                    "transaction", static_cast<json_int_t>(transaction)));
    } else {
        journal("answer", json_pack("{s:s, s:s}", "product", purchase.product.c_str(), "outcome", outcome.c_str()));
    }
    json_decref(purchase.payload);
    purchase.payload = nullptr;
    const bool redeliver = purchase.redeliver && transaction != 0;
    // The store's handlers run on the main thread, on a later turn than the answer.
    host::postToMainQueue([purchase = std::move(purchase), outcome, transaction] {
        if (outcome == "approve") {
            if (purchase.onPurchased) {
                purchase.onPurchased(purchase.product, transaction);
            }
        } else if (purchase.onCancelled) {
            purchase.onCancelled();
        }
    });
    if (redeliver) {
        // The same turn as the answer, so the buyer gets both before it can finish either.
        const unsigned generation = m_generation;
        host::postToMainQueue([this, transaction, generation] {
            if (generation == m_generation) {
                handOver({{transaction, "redeliver"}});
            }
        });
    }
}

void SimulatedStore::reset() {
    for (Purchase& purchase : m_pending) {
        json_decref(purchase.payload);
    }
    m_pending.clear();
    clearUnfinished();
    m_nextTransaction = 1;
    ++m_generation;
}

}  // namespace engine
