// The simulated store.
#include "SimulatedStore.h"

#include "HostMainQueue.h"
#include "ServicesConfig.h"
#include "ServicesJournal.h"

#include <jansson.h>

#include <algorithm>

namespace engine {
namespace {

// Names both the configuration section read in buyProduct and the service every journal entry is
// recorded under.
const char* const kService = "store";
const double kMaximumDelay = 24 * 3600.0;

// Takes over the reference in args, dropping it after recording; start passes null, which
// json_decref ignores.
void journal(const char* call, json_t* args) {
    host::ServicesJournal::record(kService, call, args);
    json_decref(args);
}

}  // namespace

SimulatedStore& SimulatedStore::sharedManager() {
    static SimulatedStore store;
    return store;
}

void SimulatedStore::start() {
    journal("start", nullptr);
}

void SimulatedStore::buyProduct(const std::string& productId, Completion onPurchased, Cancellation onCancelled) {
    // The product's own answer, else the section's, else an approval after one second.
    json_t* section = host::ServicesConfig::section(kService);
    std::string outcome = "approve";
    double delay = 1.0;
    auto read = [&](json_t* object) {
        if (!json_is_object(object)) {
            return;
        }
        if (json_is_string(json_object_get(object, "outcome"))) {
            outcome = json_string_value(json_object_get(object, "outcome"));
        }
        if (json_is_number(json_object_get(object, "delay"))) {
            delay = json_number_value(json_object_get(object, "delay"));
        }
    };
    read(section);
    // Read after the section, so a product's own fields override the section's; a missing products
    // table or entry leaves the section's values.
    read(json_object_get(json_object_get(section, "products"), productId.c_str()));
    // Clamps to between zero and one day: -5 becomes 0 and 100000 becomes 86400.
    delay = std::min(std::max(delay, 0.0), kMaximumDelay);

    const int id = m_nextId++;
    m_pending.push_back(Purchase{id, productId, std::move(onPurchased), std::move(onCancelled)});
    journal("buy",
            json_pack("{s:s, s:s, s:f}", "product", productId.c_str(), "outcome", outcome.c_str(), "delay", delay));
    // Any other outcome, such as "never", schedules nothing, leaving the purchase pending until
    // answerOldest ends it.
    if (outcome == "approve" || outcome == "cancel" || outcome == "fail") {
        // A reset() before the delay ends bumps m_generation, so the scheduled answer sees a
        // mismatch and does nothing.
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
    // The front is the oldest because purchases are appended in request order.
    finish(m_pending.front().id, outcome);
    return true;
}

void SimulatedStore::finish(int id, const std::string& outcome) {
    auto it = std::find_if(m_pending.begin(), m_pending.end(), [id](const Purchase& p) { return p.id == id; });
    if (it == m_pending.end()) {
        return;  // answered already (by the player before its scheduled answer)
    }
    // Moved out and erased before the handlers are posted, so a second answer for the same id
    // stops at the check above.
    Purchase purchase = std::move(*it);
    m_pending.erase(it);
    journal("answer", json_pack("{s:s, s:s}", "product", purchase.product.c_str(), "outcome", outcome.c_str()));
    // The store's handlers run on the main thread, on a later turn than the answer.
    host::postToMainQueue([purchase = std::move(purchase), outcome] {
        // Only "approve" calls the completion; "cancel", "fail" or any other string calls the
        // cancellation.
        if (outcome == "approve") {
            if (purchase.onPurchased) {
                purchase.onPurchased(purchase.product);
            }
        } else if (purchase.onCancelled) {
            purchase.onCancelled();
        }
    });
}

void SimulatedStore::reset() {
    m_pending.clear();
    ++m_generation;
}

}  // namespace engine
