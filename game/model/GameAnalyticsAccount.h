// The game-analytics account handle that GameAnalytics::setAccount returns.
#pragma once

class GameAnalyticsAccount {
public:
    virtual ~GameAnalyticsAccount() = default;
    virtual void setAccountType(int type) = 0;
    virtual void setLevel(int level) = 0;
};
