// The orders sent to the store and not yet answered, kept in the stored player values so that each
// charged order is credited exactly once: whichever screen is open when the answer comes, however
// many orders are pending, and across a restart of the program.
//
// The store keeps each charged transaction until it is told the pack was delivered, and hands it
// over again at every start until then. An answer that carries the store's transaction is its word
// that it charged the order, so what the ledger lost (a values file recovered without its orders,
// an order noted only in memory) is credited all the same: an order it has no record of is
// credited once and noted settled in the same write as its coins. The store is told the pack was
// delivered only once the values on disk show the order settled, so a credit refused or lost in a
// stop comes back with the transaction.
#pragma once

#include <string>
#include <vector>

class GameData;

class PurchaseLedger {
public:
    // What an answer did.
    enum class Outcome {
        Credited,  // a charged order, pending or (charged by the store's word) unknown: its pack's coins were added
        Declined,  // a pending order cancelled or failed: settled, nothing added
        Unknown,   // no such order pending (never sent, or already settled): nothing changes
        Mismatch,  // the order is pending for another pack: nothing changes, it stays pending
        Refused,   // a charged order whose coins would pass the most coins: nothing changes, it
                   // stays pending (or unknown), so its next answer credits it once they fit; also
                   // any answer of settleOrders whose one write the values refused
    };

    // `data` (not owned) holds the ledger and receives the coins; `packCredits[i]` is what pack i
    // credits on success. Without packs the ledger only answers what it notes (isPending,
    // isSettled) and settles nothing.
    explicit PurchaseLedger(GameData& data, std::vector<int> packCredits = {});

    // Notes an order sent to the store for pack `packIndex`. False (logged, nothing stored) for an
    // order id that cannot be kept or a pack that does not exist; an id already pending stays as
    // it is.
    bool addOrder(const std::string& orderId, int packIndex);

    // Settles the answer to an order. Only a pending order with the same pack is settled; it
    // leaves the ledger first and then, when `success`, its pack's coins are added, so a repeated
    // answer finds nothing. `credited` (may be null) receives the coins added.
    // `storeCharged`: the answer carries the store's transaction, the store's word that it charged
    // pack `packIndex` for this order. A successful answer then credits that pack also for an
    // order the ledger has no record of, or one pending for another pack, and settles it in the
    // same write; an order already settled is not credited again (its settled day becomes today:
    // see kKeepSettledDays).
    Outcome settleOrder(const std::string& orderId, int packIndex, bool success, int* credited = nullptr,
                        bool storeCharged = false);

    // One answer of the store, as settleOrder takes it.
    struct Answer {
        std::string orderId;
        int packIndex;
        bool success;
        bool storeCharged;
    };
    // What settling one answer did, and the coins it added.
    struct Settlement {
        Outcome outcome;
        int credited;
    };
    // Settles answers in their order, each as settleOrder would once those before it are settled,
    // and stores every change they make in one write: the transactions the store hands over
    // together at a start cost one write however many they are, and a stop keeps all their credits
    // or none of them (the store then hands them all over again). When the values refuse that
    // write (their coins changed meanwhile and no longer take it), nothing is stored, and each
    // answer that would have been credited or declined is reported Refused.
    std::vector<Settlement> settleOrders(const std::vector<Answer>& answers);

    bool isPending(const std::string& orderId);
    // Whether the order's answer has been settled (credited or declined) and not yet forgotten.
    bool isSettled(const std::string& orderId);
    // Orders sent and not yet settled, 0 to kMaxPendingCount. The count saturates there rather than
    // wrap, so it never reads 0 while an order is pending.
    int pendingCount();
    static constexpr int kMaxPendingCount = 1'000'000;

    // Forgets the orders settled more than kKeepSettledDays ago; pending orders are never
    // forgotten. Noting an order does it first, so the ledger holds only the pending orders and
    // those of the last weeks. Returns how many were forgotten.
    int pruneSettled();

    // How long a settled order stays noted. Its answer may come again only while the store still
    // keeps its transaction: normally it is finished as soon as its credit is on disk, and a stop
    // or a store file that cannot be written in between leaves it kept, to be handed over at every
    // start. A forgotten order would look unknown to the store's word and be credited again, so
    // each answer that finds an order settled dates it today: as a kept transaction comes back at
    // every start, before the player can note a new order (which prunes), its order is forgotten
    // only by a run that lasts the whole days after its hand-over.
    static constexpr int kKeepSettledDays = 30;

    // The longest order id the ledger keeps; the game's ids are far shorter.
    static constexpr size_t kMaxOrderIdLength = 160;
    // Whether an order id can be kept in the stored values unchanged: printable ASCII, no spaces,
    // 1 to kMaxOrderIdLength bytes. Any other id is unknown to every operation.
    static bool isKeepableOrderId(const std::string& orderId);

private:
    GameData& data_;
    std::vector<int> packCredits_;
};
