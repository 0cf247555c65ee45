// The free-coins rules and the checks on what the online configuration and the check-in service
// hand in.
#include "FreeCoinsRewards.h"

#include "GameAnalytics.h"
#include "GameData.h"
#include "GameLog.h"
#include "GameSettings.h"
#include "UserDefaultsStore.h"

#include <strings.h>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kDownloadKeyPrefix = "apk_reward_";
constexpr size_t kMaxApkKeyLength = 100;
constexpr size_t kMaxServerTimeDigits = 18;  // far past any plausible time, well inside 64 bits
constexpr const char* kOfferWallCreditedKey = "offerwall_credited";
constexpr const char* kOfferWallConsumedKey = "offerwall_consumed";

bool isEmpty(const char* text) {
    return text == nullptr || text[0] == '\0';
}

bool isDigits(const char* bytes, size_t length) {
    return length > 0 && std::all_of(bytes, bytes + length, [](char c) { return c >= '0' && c <= '9'; });
}

bool isPrintableWithoutSpaces(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

bool hasWebScheme(const std::string& url) {
    for (const char* scheme : {"http://", "https://"}) {
        size_t n = std::strlen(scheme);
        if (url.size() > n && strncasecmp(url.c_str(), scheme, n) == 0) return true;
    }
    return false;
}

}  // namespace

bool FreeCoinsRewards::rewardOnce(const char* key, int coins, const char* reason) {
    if (data_.store().getBoolForKey(key, false)) return false;
    // The coins and the mark that they were given are one change: apart, a stop could keep the
    // coins without the mark, and the reward would be given again.
    bool given = false;
    data_.changeTogether([&] {
        // A credit refused (the coins are at their most) leaves the reward to be given later.
        given = data_.addCoins(coins);
        if (given) data_.store().setBoolForKey(key, true);
    });
    if (!given) return false;
    GameAnalytics::shared()->onReward(static_cast<double>(coins), reason);
    return true;
}

bool FreeCoinsRewards::rewardRating() {
    return rewardOnce("rated", kRateCoins, "评分");
}

bool FreeCoinsRewards::rewardSharing() {
    return rewardOnce("shared", kShareCoins, "分享");
}

bool FreeCoinsRewards::rewardDownload(const DownloadOffer& offer) {
    return rewardOnce(downloadRewardKey(offer.key).c_str(), offer.coins, "下载推荐");
}

std::string FreeCoinsRewards::downloadRewardKey(const std::string& apkkey) {
    return kDownloadKeyPrefix + apkkey;
}

bool FreeCoinsRewards::readDownloadOffer(const char* apkkey, const char* apkurl, const char* apkcoins,
                                         DownloadOffer* offer) {
    if (isEmpty(apkkey) || isEmpty(apkurl) || isEmpty(apkcoins)) return false;
    std::string key = apkkey;
    if (key.size() > kMaxApkKeyLength || !isPrintableWithoutSpaces(key)) {
        gameLog("readDownloadOffer: apkkey '%.*s' is not a short printable name", 120, apkkey);
        return false;
    }
    std::string url = apkurl;
    if (!hasWebScheme(url) || !isPrintableWithoutSpaces(url)) {
        gameLog("readDownloadOffer: apkurl '%.*s' is not an http or https address", 200, apkurl);
        return false;
    }
    size_t length = std::strlen(apkcoins);
    if (!isDigits(apkcoins, length) || length > 4 || std::atoi(apkcoins) > kMaxDownloadCoins) {
        gameLog("readDownloadOffer: apkcoins '%.*s' is not a number from 0 to %d", 20, apkcoins, kMaxDownloadCoins);
        return false;
    }
    if (offer) {
        offer->key = std::move(key);
        offer->url = std::move(url);
        offer->coins = std::atoi(apkcoins);
    }
    return true;
}

bool FreeCoinsRewards::parseServerTime(const char* bytes, size_t length, int64_t localNow, int64_t* serverTime) {
    if (bytes == nullptr || length == 0) {
        gameLog("parseServerTime: empty answer");
        return false;
    }
    if (!isDigits(bytes, length) || length > kMaxServerTimeDigits) {
        gameLog("parseServerTime: answer of %zu bytes is not a number of seconds", length);
        return false;
    }
    int64_t t = 0;
    for (size_t i = 0; i < length; ++i) t = t * 10 + (bytes[i] - '0');
    if (t < kEarliestServerTime || t > localNow + kMaxServerLeadSeconds) {
        gameLog("parseServerTime: %lld is not a plausible time (local clock %lld)", static_cast<long long>(t),
                static_cast<long long>(localNow));
        return false;
    }
    if (serverTime) *serverTime = t;
    return true;
}

int FreeCoinsRewards::dateCode(int64_t serverTime) {
    time_t t = static_cast<time_t>(serverTime);
    struct tm fields {};
    if (localtime_r(&t, &fields) == nullptr) return 0;
    return fields.tm_year * 10000 + fields.tm_mon * 100 + fields.tm_mday;
}

FreeCoinsRewards::CheckinResult FreeCoinsRewards::checkin(int64_t serverTime) {
    int code = dateCode(serverTime);
    const int64_t lastPaid = data_.getStoredInteger("checkin", 0, 0, GameData::kMaxDateCode);
    // Date codes grow with the date, so only a later day pays: a server that answers today and
    // yesterday in turn must not pay each time.
    if (code <= lastPaid) {
        if (code < lastPaid) gameLog("checkin: day %d is before the last paid day %lld: nothing paid", code, static_cast<long long>(lastPaid));
        return CheckinResult::AlreadyCheckedIn;
    }
    if (!data_.addCoinsAlongside(kCheckinCoins, {{"checkin", code}})) return CheckinResult::Refused;
    GameAnalytics::shared()->onReward(static_cast<double>(kCheckinCoins), "签到");
    return CheckinResult::Rewarded;
}

int64_t FreeCoinsRewards::storedOfferWallConsumed() {
    // A save from before the count was stored may have had every credited point consumed (an
    // answer lost in a stop): read as less, an account started again would have those points
    // consumed uncredited.
    const int64_t mark = data_.getStoredInteger(kOfferWallCreditedKey, 0, 0, INT_MAX);
    return data_.getStoredInteger(kOfferWallConsumedKey, mark, 0, INT_MAX);
}

FreeCoinsRewards::OfferWallCredit FreeCoinsRewards::creditOfferWallPoints(int64_t totalPoints, int64_t consumedPoints) {
    OfferWallCredit result;
    // Both come from a server as ints: every difference fits in 64 bits whatever they are.
    const int64_t total = std::max<int64_t>(0, totalPoints);
    const int64_t consumed = std::max<int64_t>(0, consumedPoints);
    const int64_t mark = data_.getStoredInteger(kOfferWallCreditedKey, 0, 0, INT_MAX);
    const int64_t lastConsumed = storedOfferWallConsumed();
    // The wall's consumed count grows only by what this game asked, so what it covers is credited.
    int64_t covered = std::max(mark, consumed);
    // An account is not the one these values were credited from (it started again, or a stored
    // value was edited) when it shows fewer points than they have credited, or fewer consumed than
    // the stored count: the one the last consumption asked for, or a higher one the wall showed.
    // An account's consumed count never falls, so none of its points left was credited: they are
    // new points, credited before any of them is consumed. The same account shows fewer only when
    // that consumption never reached the wall; its points are then credited again, the game's
    // loss rather than the player's. The mark and the count follow the new account at once, even
    // when nothing can be credited now: left at the old ones, an account that grows past them
    // before its points fit would have them consumed uncredited.
    const bool newAccount = total < mark || consumed < lastConsumed;
    if (newAccount) {
        covered = consumed;
        gameLog(
            "offer wall: %lld points earned and %lld consumed, fewer than the %lld credited or the %lld consumed "
            "before: a new account, whose %lld points left are credited before they are consumed",
            static_cast<long long>(total), static_cast<long long>(consumed), static_cast<long long>(mark),
            static_cast<long long>(lastConsumed), static_cast<long long>(std::max<int64_t>(0, total - consumed)));
    }
    // What the balance stores, with or without the credit of its new points: the mark, and the
    // count the wall reaches once the credited points left on it are consumed (only those, and no
    // more than it has left). Stored before that consumption is asked for, so a stop before its
    // answer leaves the count asked for; a count above int is the wall's, never this game's, and is
    // kept at int's most.
    std::vector<std::pair<std::string, int>> values;
    const auto settle = [&](bool credit) {
        const int64_t coveredNow = credit ? total : std::min(covered, total);
        result.toConsume = static_cast<int>(std::max<int64_t>(0, coveredNow - consumed));
        const int reached = static_cast<int>(std::min<int64_t>(consumed + result.toConsume, INT_MAX));
        values.clear();
        if (credit || newAccount) values.emplace_back(kOfferWallCreditedKey, static_cast<int>(coveredNow));
        if (credit || newAccount || reached != lastConsumed) values.emplace_back(kOfferWallConsumedKey, reached);
    };
    const int64_t earned = total - covered;
    if (earned > 0) {
        settle(true);
        if (data_.canAddCoins(earned) && data_.addCoinsAlongside(static_cast<int>(earned), values)) {
            result.credited = static_cast<int>(earned);
            return result;
        }
        gameLog("offer wall: %lld points refused: %d coins would pass %d; the points stay on the wall",
                static_cast<long long>(earned), data_.getCoins(), GameData::kMaxCoins);
        result.refused = true;
    }
    settle(false);
    if (!values.empty()) data_.store().setIntegersForKeys(values);
    return result;
}

void FreeCoinsRewards::noteOfferWallConsumed(int64_t consumedPoints) {
    // Only a higher count is noted: a lower one is an account started again, which the next
    // balance must still see as below the count asked for.
    const int64_t consumed = std::min<int64_t>(consumedPoints, INT_MAX);
    if (consumed > storedOfferWallConsumed()) {
        data_.store().setIntegerForKey(kOfferWallConsumedKey, static_cast<int>(consumed));
    }
}

void FreeCoinsRewards::noteOfferWallConsumeRefused(int64_t consumedPoints, int points) {
    if (points <= 0) return;
    const int64_t consumed = std::clamp<int64_t>(consumedPoints, 0, INT_MAX);
    // Only the count this consumption asked for is taken back: one stored since (a later balance,
    // an answer showing more) stays.
    if (storedOfferWallConsumed() != std::min<int64_t>(consumed + points, INT_MAX)) return;
    gameLog("offer wall: %d points were not consumed; the wall stays at %lld consumed", points,
            static_cast<long long>(consumed));
    data_.store().setIntegerForKey(kOfferWallConsumedKey, static_cast<int>(consumed));
}

std::string FreeCoinsRewards::checkinUrl() {
    return game_settings::setting("GAME_CHECKIN_URL", "https://checkin.invalid/time");
}

std::string FreeCoinsRewards::httpCaFile() {
    return game_settings::setting("GAME_HTTP_CA_FILE", "");
}

std::string FreeCoinsRewards::shareLink() {
    return game_settings::setting("GAME_SHARE_LINK", "https://quorlin.invalid/");
}
