// The game-analytics client of this host: it records every call as one JSON line in the services
// journal (a stream, or nothing), the way every simulated platform service does, so tests and
// end-to-end runs read what the game reported.
#pragma once

#include "GameAnalytics.h"

#include <memory>
#include <ostream>
#include <string>

struct json_t;

class GameAnalyticsRecorder final : public GameAnalytics {
public:
    // journal: not owned, may be null (calls are then dropped); deviceId: what getDeviceId gives.
    explicit GameAnalyticsRecorder(std::ostream* journal = nullptr, std::string deviceId = "linux-device");
    ~GameAnalyticsRecorder() override;

    void setJournal(std::ostream* journal) { journal_ = journal; }
    // With no stream, records go to the platform's services journal beside the other services'
    // calls (the game program's choice); otherwise they are dropped.
    void setRecordsToServicesJournal(bool on) { toServicesJournal_ = on; }

    void onStart(const std::string& appId, const std::string& channel) override;
    std::string getDeviceId() override { return deviceId_; }
    GameAnalyticsAccount* setAccount(const std::string& accountId) override;
    void onItemPurchase(const std::string& item, int number, double price) override;
    void onItemUse(const std::string& item, int number) override;
    void onMissionBegin(const std::string& mission) override;
    void onMissionCompleted(const std::string& mission) override;
    void onMissionFailed(const std::string& mission, const std::string& cause) override;
    void onChargeRequest(const std::string& orderId, const std::string& product, double money,
                         const std::string& currency, double coins, const std::string& paymentType) override;
    void onChargeSuccess(const std::string& orderId) override;
    void onReward(double coins, const std::string& reason) override;

private:
    class Account;
    // Writes {"service":"gameAnalytics","call":call,...arguments} as one line; takes the object.
    void record(const char* call, struct json_t* arguments);

    std::ostream* journal_;  // weak
    bool toServicesJournal_ = false;
    std::string deviceId_;
    std::unique_ptr<Account> account_;
};
