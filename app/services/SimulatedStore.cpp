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
#include <climits>
#include <cstdlib>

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

void SimulatedStore::clearUnfinished() {
    for (Transaction& transaction : m_unfinished) {
        json_decref(transaction.payload);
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
    json_t* next = json_object_get(root, "next");
    if (json_is_integer(next) && json_integer_value(next) > 0 && json_integer_value(next) < INT_MAX) {
        m_nextTransaction = static_cast<int>(json_integer_value(next));
    }
    size_t i;
    json_t* item;
    json_array_foreach(json_object_get(root, "transactions"), i, item) {
        json_t* number = json_object_get(item, "transaction");
        const char* product = json_string_value(json_object_get(item, "product"));
        const json_int_t value = json_integer_value(number);
        if (!json_is_integer(number) || product == nullptr || value <= 0 || value >= INT_MAX) {
            host::hostWarning("store: a kept transaction cannot be read and is skipped");
            continue;
        }
        const bool known = std::any_of(m_unfinished.begin(), m_unfinished.end(),
                                       [value](const Transaction& t) { return t.number == value; });
        if (known) {
            host::hostLog("store: transaction %d is kept twice; the first is used", static_cast<int>(value));
            continue;
        }
        json_t* payload = json_object_get(item, "payload");
        m_unfinished.push_back(Transaction{static_cast<int>(value), product,
                                           json_is_object(payload) ? json_deep_copy(payload) : json_object(),
                                           json_is_true(json_object_get(item, "redeliver"))});
        m_nextTransaction = std::max(m_nextTransaction, static_cast<int>(value) + 1);
    }
    json_decref(root);
}

bool SimulatedStore::save() const {
    json_t* list = json_array();
    for (const Transaction& transaction : m_unfinished) {
        json_t* entry = json_pack("{s:i, s:s, s:O}", "transaction", transaction.number, "product",
                                  transaction.product.c_str(), "payload", transaction.payload);
        if (transaction.redeliver) {
            json_object_set_new(entry, "redeliver", json_true());
        }
        json_array_append_new(list, entry);
    }
    // The next number first: a file cut short keeps it.
    json_t* root = json_pack("{s:i, s:o}", "next", m_nextTransaction, "transactions", list);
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
    // Handed over on a later turn, once the application has finished launching and listens.
    for (const Transaction& transaction : m_unfinished) {
        const int number = transaction.number;
        const bool redeliver = transaction.redeliver;
        const unsigned generation = m_generation;
        host::postToMainQueue([this, number, redeliver, generation] {
            if (generation != m_generation) {
                return;
            }
            handOver(number, "restore");
            if (redeliver) {
                handOver(number, "redeliver");
            }
        });
    }
}

void SimulatedStore::handOver(int number, const char* call) {
    auto it = std::find_if(m_unfinished.begin(), m_unfinished.end(),
                           [number](const Transaction& t) { return t.number == number; });
    if (it == m_unfinished.end()) {
        return;  // finished meanwhile
    }
    journal(call, json_pack("{s:s, s:i}", "product", it->product.c_str(), "transaction", number));
    if (m_restoration) {
        // A copy: the handler may finish the transaction, which frees the kept one.
        const std::string product = it->product;
        json_t* payload = json_incref(it->payload);
        m_restoration(number, product, payload);
        json_decref(payload);
    } else {
        host::hostLog("store: transaction %d (%s) is kept, but nothing takes it", number, it->product.c_str());
    }
}

void SimulatedStore::finishTransaction(int transaction) {
    auto it = std::find_if(m_unfinished.begin(), m_unfinished.end(),
                           [transaction](const Transaction& t) { return t.number == transaction; });
    if (it == m_unfinished.end()) {
        return;
    }
    json_decref(it->payload);
    m_unfinished.erase(it);
    save();
    journal("finish", json_pack("{s:i}", "transaction", transaction));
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
    int transaction = 0;
    if (outcome == "approve") {
        // Charged: kept in the file before anyone hears of it, so that a stop from here on hands
        // it over again at the next start. A charge the store cannot keep is not made: the
        // purchase fails, as a store that cannot reach its records refuses to charge.
        transaction = m_nextTransaction++;
        m_unfinished.push_back(
            Transaction{transaction, purchase.product, json_incref(purchase.payload), purchase.redeliver});
        if (!save()) {
            json_decref(m_unfinished.back().payload);
            m_unfinished.pop_back();
            --m_nextTransaction;
            transaction = 0;
            outcome = "fail";
            host::hostWarning("store: purchase of %s failed: its transaction cannot be kept", purchase.product.c_str());
        }
    }
    if (transaction != 0) {
        journal("answer", json_pack("{s:s, s:s, s:i}", "product", purchase.product.c_str(), "outcome", outcome.c_str(),
                                    "transaction", transaction));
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
                handOver(transaction, "redeliver");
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
