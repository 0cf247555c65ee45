// The ledger of pending store orders. The stored values hold only integers and booleans, so each
// order lives under a key made from its id: the pack index plus one while it is pending, and once
// it has been settled minus one minus the day it was settled (days since 1970), so that settled
// orders can be forgotten after a while; 0 is a settlement of unknown day, as earlier versions
// wrote it. A count of pending orders sits beside them so callers can tell whether an answer is
// still expected.
#include "PurchaseLedger.h"

#include "GameData.h"
#include "GameLog.h"
#include "HostLog.h"
#include "StagedUserDefaults.h"
#include "UserDefaultsStore.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr const char* kPendingCountKey = "purchase_pending";
constexpr const char* kOrderKeyPrefix = "purchase_order_";
constexpr int kSecondsPerDay = 24 * 3600;

int today() {
    return static_cast<int>(std::max<int64_t>(0, GameData::now()) / kSecondsPerDay);
}

// The stored value of an order settled today: always below 0.
int settledMark() {
    return -(today() + 1);
}


std::string orderKey(const std::string& orderId) {
    return kOrderKeyPrefix + orderId;
}

// Writes what settling held back (`staged`) to `data`'s values as one change, nothing when it set
// nothing. The coins go through `data`'s own way of adding them, so that whoever shows them hears
// of it. False when the values refused the change (the coins they hold no longer take it): then
// nothing of it was stored. Settling sets integers only (the orders, their count, the coins).
bool commitSettled(StagedUserDefaults& staged, GameData& data) {
    StagedUserDefaults::Held held = staged.take();
    std::optional<int> coins;
    std::vector<std::pair<std::string, int>> changes;
    for (const auto& [key, value] : held.integers) {
        if (key == GameData::kCoinsKey) {
            coins = UserDefaultsStore::saturatedInt(value);
        } else {
            changes.emplace_back(key, UserDefaultsStore::saturatedInt(value));
        }
    }
    if (!held.bools.empty()) data.store().setValuesForKeys({}, held.bools);
    const int gained = coins ? *coins - data.getCoins() : 0;
    if (gained != 0) {
        return data.addCoinsAlongside(gained, std::move(changes));
    }
    if (!changes.empty()) {
        data.store().setIntegersForKeys(changes);
    }
    return true;
}

}  // namespace

bool PurchaseLedger::isKeepableOrderId(const std::string& orderId) {
    if (orderId.empty() || orderId.size() > kMaxOrderIdLength) return false;
    return std::all_of(orderId.begin(), orderId.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

PurchaseLedger::PurchaseLedger(GameData& data, std::vector<int> packCredits)
    : data_(data), packCredits_(std::move(packCredits)) {}

bool PurchaseLedger::addOrder(const std::string& orderId, int packIndex) {
    if (!isKeepableOrderId(orderId)) {
        gameLog("PurchaseLedger::addOrder refused order id '%s'", engine::host::escapeLogText(orderId, 200).c_str());
        return false;
    }
    if (packIndex < 0 || static_cast<size_t>(packIndex) >= packCredits_.size()) {
        gameLog("PurchaseLedger::addOrder refused pack %d of order %s", packIndex, orderId.c_str());
        return false;
    }
    UserDefaultsStore& store = data_.store();
    std::string key = orderKey(orderId);
    if (store.getIntegerForKey(key.c_str(), 0) > 0) return true;
    pruneSettled();
    // The order and the count move together, so the count never says less than what is pending.
    store.setIntegersForKeys({{key, packIndex + 1}, {kPendingCountKey, std::min(pendingCount() + 1, kMaxPendingCount)}});
    return true;
}

PurchaseLedger::Outcome PurchaseLedger::settleOrder(const std::string& orderId, int packIndex, bool success,
                                                    int* credited, bool storeCharged) {
    if (credited) *credited = 0;
    if (!isKeepableOrderId(orderId)) {
        gameLog("PurchaseLedger::settleOrder unknown order id '%s'", engine::host::escapeLogText(orderId, 200).c_str());
        return Outcome::Unknown;
    }
    const bool packExists = packIndex >= 0 && static_cast<size_t>(packIndex) < packCredits_.size();
    const bool charged = success && storeCharged && packExists;
    UserDefaultsStore& store = data_.store();
    std::string key = orderKey(orderId);
    // No record reads as kNoRecord, past every pack, as does a value no version wrote.
    constexpr int kNoRecord = INT_MAX;
    int stored = store.getIntegerForKey(key.c_str(), kNoRecord);
    const bool pending = stored > 0 && static_cast<size_t>(stored) <= packCredits_.size();
    if (stored <= 0) {
        gameLog("PurchaseLedger::settleOrder order %s is not pending: nothing credited", orderId.c_str());
        // Still kept by the store: the order must outlive its transaction (kKeepSettledDays).
        if (charged && stored != settledMark()) store.setIntegerForKey(key.c_str(), settledMark());
        return Outcome::Unknown;
    }
    if (!pending && !charged) {
        gameLog("PurchaseLedger::settleOrder order %s is not pending: nothing credited", orderId.c_str());
        return Outcome::Unknown;
    }
    if (pending && stored - 1 != packIndex) {
        if (!charged) {
            gameLog("PurchaseLedger::settleOrder order %s was sent for pack %d, answered for pack %d: nothing credited",
                    orderId.c_str(), stored - 1, packIndex);
            return Outcome::Mismatch;
        }
        gameLog(
            "PurchaseLedger::settleOrder order %s was sent for pack %d; the store charged pack %d, which is credited",
            orderId.c_str(), stored - 1, packIndex);
    }
    if (!pending) {
        gameLog("PurchaseLedger::settleOrder order %s has no record; the store charged pack %d, which is credited",
                orderId.c_str(), packIndex);
    }
    // The settled mark and the coins are one write: a program stopped at any point has either
    // neither (the order is still pending and its answer credits it later) or both.
    std::vector<std::pair<std::string, int>> settled = {{key, settledMark()}};
    if (pending) settled.emplace_back(kPendingCountKey, std::max(0, pendingCount() - 1));
    if (!success) {
        store.setIntegersForKeys(settled);
        return Outcome::Declined;
    }
    int coins = packCredits_[static_cast<size_t>(packIndex)];
    if (!data_.addCoinsAlongside(coins, std::move(settled))) {
        gameLog("PurchaseLedger::settleOrder order %s stays %s: its %d coins do not fit", orderId.c_str(),
                pending ? "pending" : "unsettled", coins);
        return Outcome::Refused;
    }
    if (credited) *credited = coins;
    return Outcome::Credited;
}

std::vector<PurchaseLedger::Settlement> PurchaseLedger::settleOrders(const std::vector<Answer>& answers) {
    // Each answer settled by the one rule, over values that already hold the answers before it.
    StagedUserDefaults staged(data_.store());
    GameData values(&staged);
    PurchaseLedger ledger(values, packCredits_);
    std::vector<Settlement> settled;
    settled.reserve(answers.size());
    for (const Answer& answer : answers) {
        Settlement settlement{Outcome::Unknown, 0};
        settlement.outcome = ledger.settleOrder(answer.orderId, answer.packIndex, answer.success, &settlement.credited,
                                                answer.storeCharged);
        settled.push_back(settlement);
    }
    if (!commitSettled(staged, data_)) {
        // Nothing was stored: what each answer would have settled stays as it was, its
        // transaction kept, and none is reported as done.
        int undone = 0;
        for (Settlement& settlement : settled) {
            if (settlement.outcome == Outcome::Credited || settlement.outcome == Outcome::Declined) {
                settlement = Settlement{Outcome::Refused, 0};
                ++undone;
            }
        }
        gameLog("PurchaseLedger::settleOrders the write of %d answers was refused: %d of them stay unsettled",
                static_cast<int>(answers.size()), undone);
    }
    return settled;
}

bool PurchaseLedger::isPending(const std::string& orderId) {
    if (!isKeepableOrderId(orderId)) return false;
    return data_.store().getIntegerForKey(orderKey(orderId).c_str(), 0) > 0;
}

bool PurchaseLedger::isSettled(const std::string& orderId) {
    if (!isKeepableOrderId(orderId)) return false;
    return data_.store().getIntegerForKey(orderKey(orderId).c_str(), 1) <= 0;
}

int PurchaseLedger::pendingCount() {
    return static_cast<int>(data_.getStoredInteger(kPendingCountKey, 0, 0, kMaxPendingCount));
}

int PurchaseLedger::pruneSettled() {
    UserDefaultsStore& store = data_.store();
    const int day = today();
    std::vector<std::string> forgotten;
    std::vector<std::pair<std::string, int>> dated;
    for (const std::string& key : store.integerKeysWithPrefix(kOrderKeyPrefix)) {
        const int value = store.getIntegerForKey(key.c_str(), 1);
        if (value > 0) continue;  // pending: kept until its answer comes
        if (value == 0) {
            // Settled on a day nobody noted: counted from today.
            dated.emplace_back(key, settledMark());
        } else if (day - (-static_cast<int64_t>(value) - 1) > kKeepSettledDays) {
            forgotten.push_back(key);
        }
    }
    if (!forgotten.empty()) {
        store.removeKeys(forgotten);
        gameLog("PurchaseLedger: %d orders settled more than %d days ago are forgotten",
                static_cast<int>(forgotten.size()), kKeepSettledDays);
    }
    if (!dated.empty()) store.setIntegersForKeys(dated);
    return static_cast<int>(forgotten.size());
}
