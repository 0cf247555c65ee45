// The store client of this host: in-app purchases answered from the services configuration.
// Section "store": {"outcome": "approve"|"cancel"|"fail"|"never", "delay": seconds,
// "redeliver": true|false, "products": {"<product id>": {"outcome": ..., "delay": ..., "redeliver": ...}}};
// by default every purchase is approved one second after it was asked for. "never" leaves the
// purchase waiting until the script's store command (or the window's user) answers it. Answers
// arrive on the main queue, never inside the call that asked. "redeliver" makes the store hand an
// approved transaction over twice, as a real store may: with its answer, and at once again as a
// kept transaction (journaled "redeliver"), before the buyer has had the time to finish it; a
// transaction kept across a stop is then handed over twice at the next start too.
//
// As a real store does, it keeps each charged purchase as a numbered transaction until the buyer
// says it has delivered it (finishTransaction); the kept ones live in "store-transactions.json" in
// the data folder, so a purchase charged just before the program stopped is handed over again at
// the next start instead of being lost. A damaged file is kept aside and every transaction it still
// holds is recovered, numbering going on after the highest; a charge that cannot be written to
// the file is not made (the purchase fails). A kept transaction whose product cannot be read is
// still a charge: it is handed over (for the buyer's payload to say what was bought) and written
// back as the file held it, never left out. A finish is journaled only once the file no longer
// keeps the transaction; one that cannot be written leaves it kept.
//
// Transaction numbers run from 1 to kMaxTransaction (host::kMaxStoreTransaction, the range the game
// reads them back in). A kept `next` outside that range (damaged, or planted) is replaced by one past
// the highest number kept, and a kept transaction whose number is outside it, or repeats another
// one's with other contents, gets a new number: a charged transaction is never dropped for its
// number.
#pragma once

#include "StoreTransaction.h"

#include <jansson.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace engine {

class SimulatedStore {
public:
    // A transaction's number, 1 to kMaxTransaction.
    using Transaction = int64_t;
    static constexpr Transaction kMaxTransaction = host::kMaxStoreTransaction;

    using Completion = std::function<void(const std::string& productId, Transaction transaction)>;
    using Cancellation = std::function<void()>;
    // A transaction kept from an earlier run: its number, product and the buyer's payload
    // (borrowed; an empty object when there was none). A kept transaction whose product cannot be
    // read (none, not a text, under a damaged key) is a charge all the same: it comes with an
    // empty productId and productUnreadable set, for the payload to say what was bought.
    struct Restored {
        Transaction transaction;
        std::string productId;
        json_t* payload;
        bool productUnreadable = false;
    };
    // Takes kept transactions handed over together, in the order they are kept, so that the
    // buyer can deliver them all at once and finish them with one write of the file.
    using Restoration = std::function<void(const std::vector<Restored>& transactions)>;

    // The shared manager, made on first use.
    static SimulatedStore& sharedManager();

    // Starts observing the store's transactions: the transactions kept from earlier runs are read
    // and handed, together on one turn of the main queue, to the restoration handler (each
    // journaled "restore").
    void start();
    // Who takes the transactions kept from earlier runs; set before start().
    void setRestorationHandler(Restoration handler) { m_restoration = std::move(handler); }
    // Buys one product; exactly one of the two handlers runs later: the completion with the
    // product's identifier and the transaction's number when it was approved (the transaction is
    // kept until finished), the cancellation when the player cancelled or the purchase failed.
    // `payload` (borrowed, may be null) is the buyer's own data, kept with the transaction and
    // handed back with it after a restart.
    void buyProduct(const std::string& productId, json_t* payload, Completion onPurchased, Cancellation onCancelled);
    // The buyer has delivered what the transactions bought: they are no longer kept, and the file
    // is written once for them all. Unknown numbers (finished already) do nothing. When the file
    // cannot be written they stay kept, and nothing journals them finished.
    void finishTransactions(const std::vector<Transaction>& transactions);
    void finishTransaction(Transaction transaction) { finishTransactions({transaction}); }
    // Charged transactions not yet finished.
    size_t unfinishedCount() const { return m_unfinished.size(); }
    // The file of the kept transactions, in the data folder.
    static std::string filePath();
    // The player's answer in the store sheet for the oldest waiting purchase: "approve", "cancel"
    // or "fail". False when none is waiting.
    bool answerOldest(const std::string& outcome);
    size_t pendingCount() const { return m_pending.size(); }
    // Forgets every waiting purchase and the kept transactions in memory, as a process that
    // stops does; the file stays (tests).
    void reset();

private:
    SimulatedStore() = default;
    ~SimulatedStore();
    struct Purchase {
        int id;
        std::string product;
        json_t* payload;  // owned
        Completion onPurchased;
        Cancellation onCancelled;
        bool redeliver;  // an approval is handed over a second time
    };
    struct Kept {
        Transaction number;
        std::string product;  // empty when it cannot be read
        json_t* payload;      // owned
        bool redeliver;       // handed over twice each time: with its answer and at every start
        // Owned: the file's entry as it was read, when its product cannot be read; it is written
        // back as it was (under the transaction's number), so nothing of the charge is lost or
        // rewritten as something else. Null for every other transaction.
        json_t* asRead = nullptr;
    };
    static void release(Kept& transaction);
    // The product as the journal shows it: its text, or the file's value when it cannot be read
    // (null when there was none). A new reference.
    static json_t* journaledProduct(const Kept& transaction);
    // Ends a waiting purchase with an outcome; nothing when it has already ended.
    void finish(int id, std::string outcome);
    // Hands kept transactions to the restoration handler in one call, each journaled as its call
    // ("restore", "redeliver"); those finished meanwhile are left out.
    void handOver(const std::vector<std::pair<Transaction, const char*>>& transactions);
    void load();
    // The numbers the kept transactions hold, and the lowest number that may still be free. While
    // no number is freed the lowest free one only climbs, so numbering many transactions at once
    // finds each new number without going over the kept ones again.
    struct NumbersInUse {
        std::unordered_set<Transaction> held;
        Transaction lowestFree = 1;
        // Numbers tested for being held while looking for free ones: at most about two for each
        // new number plus one for each number already held. The start logs it, so that a look
        // that goes back to the lowest number each time shows in a count and not only in time.
        int64_t tested = 0;
    };
    // The number of a new transaction: the next one, or past the limit the lowest one no kept
    // transaction holds. It is added to `inUse`, the numbers held while many are numbered at once;
    // a single new number (null) finds the kept ones' numbers itself when it needs them.
    Transaction newTransactionNumber(NumbersInUse* inUse = nullptr);
    bool save() const;
    void clearUnfinished();

    std::vector<Purchase> m_pending;  // in the order they were asked for
    std::vector<Kept> m_unfinished;   // charged, not yet delivered; mirrored in the file
    int m_nextId = 1;
    // Kept in the file, so numbers stay unique across runs; past kMaxTransaction the lowest free
    // number is given.
    Transaction m_nextTransaction = 1;
    unsigned m_generation = 0;  // so reset() drops the answers already scheduled
    Restoration m_restoration;
};

}  // namespace engine
