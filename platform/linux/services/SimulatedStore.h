// The store client of this host: in-app purchases answered from the services configuration.
// Section "store": {"outcome": "approve"|"cancel"|"fail"|"never", "delay": seconds,
// "products": {"<product id>": {"outcome": ..., "delay": ...}}}; by default every purchase is
// approved one second after it was asked for. "never" leaves the purchase waiting until the
// script's store command (or the window's user) answers it. Answers arrive on the main queue,
// never inside the call that asked.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

class SimulatedStore {
public:
    using Completion = std::function<void(const std::string& productId)>;
    using Cancellation = std::function<void()>;

    // The shared manager, made on first use.
    static SimulatedStore& sharedManager();

    // Starts observing the store's transactions.
    void start();
    // Buys one product; exactly one of the two handlers runs later: the completion with the
    // product's identifier when it was approved, the cancellation when the player cancelled or
    // the purchase failed.
    void buyProduct(const std::string& productId, Completion onPurchased, Cancellation onCancelled);
    // The player's answer in the store sheet for the oldest waiting purchase: "approve", "cancel"
    // or "fail". False when none is waiting.
    bool answerOldest(const std::string& outcome);
    size_t pendingCount() const { return m_pending.size(); }
    // Forgets every waiting purchase (tests).
    void reset();

private:
    SimulatedStore() = default;
    struct Purchase {
        int id;
        std::string product;
        Completion onPurchased;
        Cancellation onCancelled;
    };
    // Ends a waiting purchase with an outcome; nothing when it has already ended.
    void finish(int id, const std::string& outcome);

    std::vector<Purchase> m_pending;  // in the order they were asked for
    int m_nextId = 1;
    unsigned m_generation = 0;  // so reset() drops the answers already scheduled
};

}  // namespace engine
