// The recording game-analytics client: one JSON line per call in the services journal.
#include "GameAnalyticsRecorder.h"

#include "ServicesJournal.h"

#include <jansson.h>

#include <cstdlib>

// Carries the id that setAccount last gave and records its calls under that id, even an empty one;
// owner_ stays valid because the recorder holds this object in account_ for its whole life.
class GameAnalyticsRecorder::Account final : public GameAnalyticsAccount {
public:
    explicit Account(GameAnalyticsRecorder& owner) : owner_(owner) {}
    void setAccountType(int type) override {
        owner_.record("setAccountType", json_pack("{s:s,s:i}", "account", id.c_str(), "type", type));
    }
    void setLevel(int level) override {
        owner_.record("setLevel", json_pack("{s:s,s:i}", "account", id.c_str(), "level", level));
    }
    std::string id;

private:
    GameAnalyticsRecorder& owner_;
};

// The single Account is made here, and every setAccount returns that same handle.
GameAnalyticsRecorder::GameAnalyticsRecorder(std::ostream* journal, std::string deviceId)
    : journal_(journal), deviceId_(std::move(deviceId)), account_(new Account(*this)) {}

GameAnalyticsRecorder::~GameAnalyticsRecorder() = default;

// Owns `arguments` in every path and releases it at the end; a null object (json_pack failing) is
// dropped. A stream wins over the services journal. The line is built with "service" and "call"
// first, and json_object_update then adds the arguments after them, in the order
// JSON_PRESERVE_ORDER keeps. Each line is flushed at once, so a reader sees it even if the process
// stops, and one that json_dumps cannot render is skipped.
void GameAnalyticsRecorder::record(const char* call, json_t* arguments) {
    if (!arguments) return;
    if (journal_) {
        json_t* line = json_pack("{s:s,s:s}", "service", "gameAnalytics", "call", call);
        json_object_update(line, arguments);
        if (char* text = json_dumps(line, JSON_COMPACT | JSON_PRESERVE_ORDER)) {
            *journal_ << text << '\n';
            journal_->flush();
            std::free(text);
        }
        json_decref(line);
    } else if (toServicesJournal_) {
        engine::host::ServicesJournal::record("gameAnalytics", call, arguments);
    }
    json_decref(arguments);
}

void GameAnalyticsRecorder::onStart(const std::string& appId, const std::string& channel) {
    // Only the application id must be non-empty; an empty channel is still recorded.
    if (appId.empty()) return;
    record("onStart", json_pack("{s:s,s:s}", "appId", appId.c_str(), "channel", channel.c_str()));
}

GameAnalyticsAccount* GameAnalyticsRecorder::setAccount(const std::string& accountId) {
    // The id is replaced even when empty, so the handle's later calls carry the empty id, while
    // only this call's record is skipped.
    account_->id = accountId;
    if (!accountId.empty()) record("setAccount", json_pack("{s:s}", "account", accountId.c_str()));
    return account_.get();
}

void GameAnalyticsRecorder::onItemPurchase(const std::string& item, int number, double price) {
    if (item.empty()) return;
    record("onItemPurchase", json_pack("{s:s,s:i,s:f}", "item", item.c_str(), "number", number, "price", price));
}

void GameAnalyticsRecorder::onItemUse(const std::string& item, int number) {
    if (item.empty()) return;
    record("onItemUse", json_pack("{s:s,s:i}", "item", item.c_str(), "number", number));
}

void GameAnalyticsRecorder::onMissionBegin(const std::string& mission) {
    if (mission.empty()) return;
    record("onMissionBegin", json_pack("{s:s}", "mission", mission.c_str()));
}

void GameAnalyticsRecorder::onMissionCompleted(const std::string& mission) {
    if (mission.empty()) return;
    record("onMissionCompleted", json_pack("{s:s}", "mission", mission.c_str()));
}

void GameAnalyticsRecorder::onMissionFailed(const std::string& mission, const std::string& cause) {
    if (mission.empty()) return;
    record("onMissionFailed", json_pack("{s:s,s:s}", "mission", mission.c_str(), "cause", cause.c_str()));
}

void GameAnalyticsRecorder::onChargeRequest(const std::string& orderId, const std::string& product, double money,
                                            const std::string& currency, double coins, const std::string& paymentType) {
    if (orderId.empty()) return;
    record("onChargeRequest",
           json_pack("{s:s,s:s,s:f,s:s,s:f,s:s}", "orderId", orderId.c_str(), "product", product.c_str(), "money",
                     money, "currency", currency.c_str(), "coins", coins, "paymentType", paymentType.c_str()));
}

void GameAnalyticsRecorder::onChargeSuccess(const std::string& orderId) {
    if (orderId.empty()) return;
    record("onChargeSuccess", json_pack("{s:s}", "orderId", orderId.c_str()));
}

void GameAnalyticsRecorder::onReward(double coins, const std::string& reason) {
    if (reason.empty()) return;
    record("onReward", json_pack("{s:f,s:s}", "coins", coins, "reason", reason.c_str()));
}
