// The orders sent to the store and not yet answered, kept in the stored player values so that each
// charged order is credited exactly once: whichever screen is open when the answer comes, however
// many orders are pending, and across a restart of the program.
#pragma once

#include <string>
#include <vector>

class GameData;

class PurchaseLedger {
public:
    // What an answer did.
    enum class Outcome {
        Credited,  // a pending order charged: its pack's coins were added
        Declined,  // a pending order cancelled or failed: settled, nothing added
        Unknown,   // no such order pending (never sent, or already settled): nothing changes
        Mismatch,  // the order is pending for another pack: nothing changes, it stays pending
        Refused,   // a charged order whose coins would pass the most coins: it stays pending
    };

    // `data` (not owned) holds the ledger and receives the coins; `packCredits[i]` is what pack i
    // credits on success.
    PurchaseLedger(GameData& data, std::vector<int> packCredits);

    // Notes an order sent to the store for pack `packIndex`. False (logged, nothing stored) for an
    // order id that cannot be kept or a pack that does not exist; an id already pending stays as
    // it is.
    bool addOrder(const std::string& orderId, int packIndex);

    // Settles the answer to an order. Only a pending order with the same pack is settled; it
    // leaves the ledger first and then, when `success`, its pack's coins are added, so a repeated
    // answer finds nothing. `credited` (may be null) receives the coins added.
    Outcome settleOrder(const std::string& orderId, int packIndex, bool success, int* credited = nullptr);

    bool isPending(const std::string& orderId);
    // Orders sent and not yet settled, 0 to kMaxPendingCount. The count saturates there rather than
    // wrap, so it never reads 0 while an order is pending.
    int pendingCount();
    static constexpr int kMaxPendingCount = 1'000'000;

    // Forgets the orders settled more than kKeepSettledDays ago; pending orders are never
    // forgotten. Noting an order does it first, so the ledger holds only the pending orders and
    // those of the last weeks. Returns how many were forgotten.
    int pruneSettled();

    // How long a settled order stays noted. Its answer may come again only while the store still
    // keeps its transaction, which it hands over at the next start at the latest; a forgotten order
    // is answered exactly as a settled one (nothing credited), so the days only bound what is kept.
    static constexpr int kKeepSettledDays = 30;

    // The longest order id the ledger keeps; the game's ids are far shorter.
    static constexpr size_t kMaxOrderIdLength = 160;

private:
    GameData& data_;
    std::vector<int> packCredits_;
};
