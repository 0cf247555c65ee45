// The rules of the free coins: rating and sharing pay once ever, a recommended download once per
// application, the daily check-in once per local day of the web service's time. Everything the
// outside world hands in (online configuration values, the check-in answer) is checked here
// before it can reach the stored player values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class GameData;

class FreeCoinsRewards {
public:
    static constexpr int kRateCoins = 25;
    static constexpr int kShareCoins = 25;
    static constexpr int kCheckinCoins = 25;
    // Most coins a recommended download may give.
    static constexpr int kMaxDownloadCoins = 1000;
    // Earliest server time taken as plausible: 2020-01-01 00:00:00 UTC.
    static constexpr int64_t kEarliestServerTime = 1577836800;
    // How far the server time may run ahead of the local clock.
    static constexpr int64_t kMaxServerLeadSeconds = 24 * 60 * 60;

    // The recommended application as the online configuration names it, once checked.
    struct DownloadOffer {
        std::string key;  // the application's identifier ("apkkey")
        std::string url;  // its http or https address ("apkurl")
        int coins = 0;    // its reward, 0 to kMaxDownloadCoins ("apkcoins")
    };

    // `data` is not owned and must outlive this object.
    explicit FreeCoinsRewards(GameData& data) : data_(data) {}

    // Each gives its coins (and reports the reward to game analytics) the first time only and
    // answers whether it did.
    bool rewardRating();
    bool rewardSharing();
    bool rewardDownload(const DownloadOffer& offer);

    // Checks the three online values; false (each fault logged) when one is missing or empty, the
    // key is not a short printable name, the address is not http or https, or the coins are not
    // a whole number from 0 to kMaxDownloadCoins.
    static bool readDownloadOffer(const char* apkkey, const char* apkurl, const char* apkcoins, DownloadOffer* offer);
    // Where the download reward of an application is noted, under a prefix of its own so that no
    // configured identifier can name one of the player's other values.
    static std::string downloadRewardKey(const std::string& apkkey);

    // AlreadyCheckedIn: the day is the last paid one or earlier. Refused: the coins would pass
    // the most coins (nothing stored, logged).
    enum class CheckinResult { Rewarded, AlreadyCheckedIn, Refused };
    // Reads the check-in answer: exactly `length` bytes of decimal digits giving seconds since
    // 1970, no earlier than kEarliestServerTime and at most kMaxServerLeadSeconds after
    // `localNow`. False (logged) for anything else, with `serverTime` unchanged.
    static bool parseServerTime(const char* bytes, size_t length, int64_t localNow, int64_t* serverTime);
    // The local calendar day of a time as years since 1900 x 10000 + month (0 to 11) x 100 + day.
    static int dateCode(int64_t serverTime);
    // Gives the day's coins for a day after the last paid one (the stored "checkin"): a server
    // that answers an earlier day, or the same day again, pays nothing.
    CheckinResult checkin(int64_t serverTime);

    // What a balance of the offer wall did: the coins credited (one point, one coin), the points to
    // consume on the wall now, and whether new points were refused because the coins could not
    // take them whole.
    struct OfferWallCredit {
        int credited = 0;
        int toConsume = 0;
        bool refused = false;
    };
    // Turns the offer wall's balance into coins. Points are credited before they are consumed:
    // the stored "offerwall_credited" notes how far the wall's total is covered by coins already
    // given, and "offerwall_consumed" the consumed count the wall will reach once the points to
    // consume now are consumed. Both are stored before the consumption is asked for, in the same
    // write as the coins, so a stop before its answer leaves the count that was asked for. New
    // points (total past what is covered, worked out in 64 bits so that no total wraps) are
    // credited when the coins take them whole; otherwise they stay on the wall for a later balance
    // (logged, and `refused`). A wall whose total is below the mark, or whose consumed count is
    // below the stored one, is an account these values never credited (the wall's account
    // started again, or a stored value was edited): its points left are new ones, and the mark
    // and the count follow it. A save without the stored count is read as if its count were the
    // mark. Where the wall cannot tell the two apart (a consumption that never reached the wall
    // leaves the same account below the count asked for), the points are credited again rather
    // than consumed uncredited: only a consumption the wall refused (noteOfferWallConsumeRefused)
    // leaves credited points for the next balance to consume without a credit.
    OfferWallCredit creditOfferWallPoints(int64_t totalPoints, int64_t consumedPoints);
    // Notes the consumed count the wall answered a consumption with. Never lowers the stored
    // count: a lower one is an account started again before the consumption reached it, which the
    // next balance must still see as below the count asked for.
    void noteOfferWallConsumed(int64_t consumedPoints);
    // The wall refused to consume the `points` asked for at a balance that showed `consumedPoints`
    // consumed, or they were never asked for: the stored count goes back to that balance's, so a
    // next balance that shows it again consumes the credited points without crediting them again.
    // Nothing changes when the stored count is no longer the one that consumption was to reach.
    void noteOfferWallConsumeRefused(int64_t consumedPoints, int points);

    // Settings of this host, read from the environment.
    // GAME_CHECKIN_URL: the check-in service; by default an address that never resolves.
    static std::string checkinUrl();
    // GAME_HTTP_CA_FILE: certificate authorities for the check-in; empty for the system's.
    static std::string httpCaFile();
    // GAME_SHARE_LINK: the address at the end of the share text.
    static std::string shareLink();

private:
    bool rewardOnce(const char* key, int coins, const char* reason);
    // The stored "offerwall_consumed", or the credited mark in a save without it.
    int64_t storedOfferWallConsumed();

    GameData& data_;
};
