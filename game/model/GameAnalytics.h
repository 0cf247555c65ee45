// The client of the outside game-analytics service: account, level, missions, items, charges and
// rewards. The game reaches it through shared(); the default client is a recorder that writes
// nowhere until a journal is given to it. Texts are UTF-8; a call with an empty name does nothing.
#pragma once

#include "GameAnalyticsAccount.h"

#include <string>

class GameAnalytics {
public:
    virtual ~GameAnalytics() = default;

    // The client in use (never null) and its replacement (not owned; null restores the default).
    static GameAnalytics* shared();
    static void setShared(GameAnalytics* client);

    virtual void onStart(const std::string& appId, const std::string& channel) = 0;
    virtual std::string getDeviceId() = 0;
    // The account handle stays owned by the client and lives as long as it.
    virtual GameAnalyticsAccount* setAccount(const std::string& accountId) = 0;
    virtual void onItemPurchase(const std::string& item, int number, double price) = 0;
    virtual void onItemUse(const std::string& item, int number) = 0;
    virtual void onMissionBegin(const std::string& mission) = 0;
    virtual void onMissionCompleted(const std::string& mission) = 0;
    virtual void onMissionFailed(const std::string& mission, const std::string& cause) = 0;
    virtual void onChargeRequest(const std::string& orderId, const std::string& product, double money,
                                 const std::string& currency, double coins, const std::string& paymentType) = 0;
    virtual void onChargeSuccess(const std::string& orderId) = 0;
    virtual void onReward(double coins, const std::string& reason) = 0;
};
