// The free-coins rules and the checks on the online configuration and the check-in answer.
#include "FreeCoinsRewards.h"

#include "GameAnalyticsRecorder.h"
#include "GameData.h"
#include "GameTestSupport.h"
#include "MemoryUserDefaults.h"
#include "RecordingUserDefaults.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace {

// Local time is UTC while it lives, so date codes do not depend on the machine's zone.
struct UtcZone {
    struct Reread {
        ~Reread() { tzset(); }
    } reread;  // destroyed last, once TZ is back as it was
    engine::test::ScopedEnvironment tz{"TZ", "UTC"};
    UtcZone() { tzset(); }
};

class FreeCoinsRewardsTest : public ::testing::Test {
protected:
    void SetUp() override { GameAnalytics::setShared(&analytics); }
    void TearDown() override { GameAnalytics::setShared(nullptr); }

    int rewardsReported() const {
        std::string text = journal.str();
        int n = 0;
        for (size_t at = 0; (at = text.find("\"onReward\"", at)) != std::string::npos; ++at) ++n;
        return n;
    }

    // Whether an offer-wall balance was logged as refused.
    bool refusalLogged() const {
        return std::any_of(log.lines.begin(), log.lines.end(),
                           [](const std::string& line) { return line.find(" points refused: ") != std::string::npos; });
    }

    MemoryUserDefaults store;
    GameData data{&store};
    FreeCoinsRewards rewards{data};
    std::ostringstream journal;
    GameAnalyticsRecorder analytics{&journal};
    CapturedLog log;
};

TEST_F(FreeCoinsRewardsTest, RatingAndSharingPayOnceEver) {
    EXPECT_TRUE(rewards.rewardRating());
    EXPECT_FALSE(rewards.rewardRating());
    EXPECT_TRUE(rewards.rewardSharing());
    EXPECT_FALSE(rewards.rewardSharing());
    EXPECT_EQ(data.getCoins(), 100);
    EXPECT_TRUE(store.getBoolForKey("rated", false));
    EXPECT_TRUE(store.getBoolForKey("shared", false));
    EXPECT_EQ(rewardsReported(), 2);
    EXPECT_NE(journal.str().find(R"("coins":25.0,"reason":"评分")"), std::string::npos);
    EXPECT_NE(journal.str().find(R"("coins":25.0,"reason":"分享")"), std::string::npos);
}

// Each reward's coins and the mark that it was given are one change of the stored values: kept
// apart, a stop could keep the coins without the mark and the reward would be given again. The
// check-in's day goes with its coins the same way; a reward refused stores nothing.
TEST_F(FreeCoinsRewardsTest, ARewardsCoinsAndItsMarkAreOneChange) {
    UtcZone utc;
    RecordingUserDefaults recording;
    data.setStore(&recording);
    FreeCoinsRewards::DownloadOffer offer;
    ASSERT_TRUE(FreeCoinsRewards::readDownloadOffer("app", "https://example.org/app", "40", &offer));
    EXPECT_TRUE(rewards.rewardRating());
    EXPECT_TRUE(rewards.rewardSharing());
    EXPECT_TRUE(rewards.rewardDownload(offer));
    EXPECT_EQ(rewards.checkin(1'700'000'000), FreeCoinsRewards::CheckinResult::Rewarded);
    EXPECT_FALSE(rewards.rewardRating());
    recording.values.setIntegerForKey("coins", GameData::kMaxCoins);
    EXPECT_FALSE(rewards.rewardDownload(FreeCoinsRewards::DownloadOffer{"other", "https://example.org/o", 1}));
    EXPECT_EQ(recording.changes,
              (std::vector<std::string>{"{coins=75 rated=true}", "{coins=100 shared=true}",
                                        "{apk_reward_app=true coins=140}", "{checkin=1231014 coins=165}"}));
    data.setStore(&store);
}

TEST_F(FreeCoinsRewardsTest, DownloadPaysOncePerApplicationUnderItsOwnKey) {
    FreeCoinsRewards::DownloadOffer offer;
    ASSERT_TRUE(FreeCoinsRewards::readDownloadOffer("coins", "https://example.org/app", "40", &offer));
    EXPECT_TRUE(rewards.rewardDownload(offer));
    EXPECT_FALSE(rewards.rewardDownload(offer));
    EXPECT_EQ(data.getCoins(), 90) << "an application named \"coins\" must not overwrite the coins";
    EXPECT_FALSE(store.hasKey("coins") && store.getBoolForKey("coins", false));

    ASSERT_TRUE(FreeCoinsRewards::readDownloadOffer("life", "http://example.org/other", "1000", &offer));
    EXPECT_TRUE(rewards.rewardDownload(offer)) << "a new application is rewarded again";
    EXPECT_EQ(data.getCoins(), 1090);
    EXPECT_EQ(data.getLife(), 5);
    EXPECT_NE(journal.str().find(R"("coins":1000.0,"reason":"下载推荐")"), std::string::npos);
}

TEST_F(FreeCoinsRewardsTest, DownloadOffersAreCheckedBeforeUse) {
    struct Case {
        const char *key, *url, *coins;
        bool ok;
    } cases[] = {
        {"app", "https://a.example/x", "0", true},
        {"app", "HTTP://a.example/x", "1000", true},
        {"app", "https://a.example/x", "1001", false},
        {"app", "https://a.example/x", "-5", false},
        {"app", "https://a.example/x", "12abc", false},
        {"app", "https://a.example/x", "99999999999", false},
        {"app", "https://a.example/x", "", false},
        {"app", "https://a.example/x", nullptr, false},
        {"app", "file:///etc/passwd", "10", false},
        {"app", "javascript:alert(1)", "10", false},
        {"app", "https://", "10", false},
        {"app", "https://a.example/x y", "10", false},
        {"app", "", "10", false},
        {"", "https://a.example/x", "10", false},
        {nullptr, "https://a.example/x", "10", false},
        {"two words", "https://a.example/x", "10", false},
    };
    for (const auto& c : cases) {
        FreeCoinsRewards::DownloadOffer offer;
        EXPECT_EQ(FreeCoinsRewards::readDownloadOffer(c.key, c.url, c.coins, &offer), c.ok)
            << (c.key ? c.key : "(null)") << " " << (c.url ? c.url : "(null)") << " " << (c.coins ? c.coins : "(null)");
    }
}

TEST_F(FreeCoinsRewardsTest, ServerTimeMustBePlausible) {
    const int64_t now = 1'700'000'000;
    struct Case {
        const char* body;
        size_t length;
        bool ok;
    } cases[] = {
        {"1700000000", 10, true},
        {"1577836800", 10, true},                   // the first second of 2020
        {"1577836799", 10, false},                  // still 2019
        {"1700086400", 10, true},                   // a day ahead
        {"1700086401", 10, false},                  // more than a day ahead
        {"", 0, false},                             // empty
        {"17000000000", 10, true},                  // only the announced length is read
        {"1700000000\n", 11, false},                // not only digits
        {"-1700000000", 11, false},                 // not only digits
        {"1.7e9", 5, false},                        // not only digits
        {"<html>404</html>", 16, false},            // garbage
        {"0", 1, false},                            // before 2020
        {"99999999999999999999999999", 26, false},  // past 64 bits
        {"0001700000000", 13, true},                // leading zeros are still a number
    };
    for (const auto& c : cases) {
        int64_t t = -1;
        EXPECT_EQ(FreeCoinsRewards::parseServerTime(c.body, c.length, now, &t), c.ok) << c.body;
        if (c.ok) {
            EXPECT_GE(t, FreeCoinsRewards::kEarliestServerTime) << c.body;
        } else {
            EXPECT_EQ(t, -1) << c.body;
        }
    }
    // A body that is not terminated is read to its length and never past it.
    char unterminated[10];
    std::memcpy(unterminated, "1700000000", 10);
    int64_t t = 0;
    EXPECT_TRUE(FreeCoinsRewards::parseServerTime(unterminated, sizeof unterminated, now, &t));
    EXPECT_EQ(t, 1'700'000'000);
    EXPECT_FALSE(FreeCoinsRewards::parseServerTime(nullptr, 0, now, &t));
}

TEST_F(FreeCoinsRewardsTest, CheckinPaysOncePerLocalDay) {
    UtcZone utc;
    const int64_t day = 1'700'000'000;  // 2023-11-14 22:13:20 UTC
    EXPECT_EQ(FreeCoinsRewards::dateCode(day), 123 * 10000 + 10 * 100 + 14);
    EXPECT_EQ(rewards.checkin(day), FreeCoinsRewards::CheckinResult::Rewarded);
    EXPECT_EQ(rewards.checkin(day + 3600), FreeCoinsRewards::CheckinResult::AlreadyCheckedIn) << "same day";
    EXPECT_EQ(data.getCoins(), 75);
    EXPECT_EQ(store.getIntegerForKey("checkin", 0), 1231014);
    EXPECT_EQ(rewards.checkin(day + 7200), FreeCoinsRewards::CheckinResult::Rewarded) << "past midnight";
    EXPECT_EQ(data.getCoins(), 100);
    EXPECT_EQ(rewardsReported(), 2);
    EXPECT_NE(journal.str().find(R"("coins":25.0,"reason":"签到")"), std::string::npos);
}

// Only a day after the last paid one pays: a server answering today and yesterday in turn (or a
// stored last day later than the answer) gives nothing more.
TEST_F(FreeCoinsRewardsTest, CheckinPaysOnlyForADayAfterTheLastPaidDay) {
    UtcZone utc;
    const int64_t today = 1'700'000'000;  // 2023-11-14
    const int64_t day = 24 * 60 * 60;
    struct Tap {
        int64_t serverTime;
        FreeCoinsRewards::CheckinResult result;
        int coins;
    } taps[] = {
        {today, FreeCoinsRewards::CheckinResult::Rewarded, 75},
        {today - day, FreeCoinsRewards::CheckinResult::AlreadyCheckedIn, 75},
        {today, FreeCoinsRewards::CheckinResult::AlreadyCheckedIn, 75},
        {today - day, FreeCoinsRewards::CheckinResult::AlreadyCheckedIn, 75},
        {today, FreeCoinsRewards::CheckinResult::AlreadyCheckedIn, 75},
        {today - day, FreeCoinsRewards::CheckinResult::AlreadyCheckedIn, 75},
        {today - 400 * day, FreeCoinsRewards::CheckinResult::AlreadyCheckedIn, 75},  // a year earlier
        {today + day, FreeCoinsRewards::CheckinResult::Rewarded, 100},
        {today, FreeCoinsRewards::CheckinResult::AlreadyCheckedIn, 100},
    };
    for (const Tap& tap : taps) {
        EXPECT_EQ(rewards.checkin(tap.serverTime), tap.result) << tap.serverTime;
        EXPECT_EQ(data.getCoins(), tap.coins) << tap.serverTime;
    }
    EXPECT_EQ(store.getIntegerForKey("checkin", 0), FreeCoinsRewards::dateCode(today + day));
    EXPECT_EQ(rewardsReported(), 2);
}

// The offer wall's balance turns into coins only as a whole that fits, and before any point is
// consumed: the difference is worked out without wrapping, points that would pass the most coins
// stay on the wall unconsumed, and points credited but left on the wall by a consumption the wall
// refused are consumed at the next balance without being credited again. An account with fewer
// points than the values have credited, or fewer consumed than the count stored, is a new one:
// what it has left is credited before it is consumed. A save without the stored count reads it as
// the credited mark.
TEST_F(FreeCoinsRewardsTest, OfferWallPointsAreCreditedWholeBeforeTheyAreConsumed) {
    constexpr int kNone = -1;
    struct Case {
        int coins;
        int covered;  // the stored "offerwall_credited", or kNone
        int seen;     // the stored "offerwall_consumed", or kNone
        int64_t total;
        int64_t consumed;
        int credited;
        int toConsume;
        bool refused;
    } cases[] = {
        {50, kNone, kNone, 130, 100, 30, 30, false},
        {50, kNone, kNone, 100, 100, 0, 0, false},
        {50, kNone, kNone, 90, 100, 0, 0, false},  // more consumed than earned: nothing
        {50, kNone, kNone, 2'147'483'647, 0, 0, 0, true},
        {50, kNone, kNone, 2'147'483'647, -2'147'483'648LL, 0, 0, true},  // past int: no wrap to a negative balance
        {50, kNone, kNone, -2'147'483'648LL, 2'147'483'647, 0, 0, false},
        {999'999'900, kNone, kNone, 200, 100, 0, 0, true},  // 100 would pass the most coins by one
        {999'999'899, kNone, kNone, 200, 100, 100, 100, false},
        // Credited at the last balance, whose consumption the wall refused (the count went back
        // to 100): consumed now, not credited again.
        {80, 130, 100, 130, 100, 0, 30, false},
        // ... and with coins at their most: the credited points still leave the wall.
        {999'999'990, 130, 100, 130, 100, 0, 30, false},
        // ... with new points the coins cannot take: those stay.
        {999'999'990, 130, 100, 160, 100, 0, 30, true},
        // ... with new points that fit: both.
        {80, 130, 100, 150, 100, 20, 50, false},
        // Consumed already (the answer was lost in a stop): nothing.
        {80, 130, 130, 130, 130, 0, 0, false},
        // Accounts below what the values credited (the wall's account started again, or the
        // stored mark was edited): what they have left is credited, then consumed.
        {50, 130, kNone, 50, 0, 50, 50, false},
        {50, 130, kNone, 50, 20, 30, 30, false},
        {80, 130, kNone, 110, 100, 10, 10, false},
        {50, 130, kNone, 50, 50, 0, 0, false},   // nothing left
        {50, 130, kNone, 50, 80, 0, 0, false},   // more consumed than earned, below the mark
        {50, 130, kNone, 50, 200, 0, 0, false},  // ... and past it
        {50, 130, kNone, 0, 0, 0, 0, false},     // an empty account
        {50, 2'147'483'647, kNone, 50, 0, 50, 50, false},
        // ... and with coins that cannot take them: they stay on the wall, none consumed.
        {999'999'990, 130, kNone, 50, 0, 0, 0, true},
        // Accounts with fewer consumed than the count a consumption asked for (its answer lost in
        // a stop), however many points they have: all they have left is credited, none consumed
        // uncredited. The same account, if that consumption never reached the wall, has those
        // points credited again.
        {50, 130, 130, 200, 0, 200, 200, false},
        {50, 130, 130, 130, 0, 130, 130, false},
        {50, 130, 130, 150, 100, 50, 50, false},
        // A save from before the count was stored reads it as the mark: the same.
        {50, 130, kNone, 200, 0, 200, 200, false},
        {50, 130, kNone, 130, 100, 30, 30, false},
        {50, 130, kNone, 150, 130, 20, 20, false},
        // A consumption the wall refused at 0, and the account grew: the new points only.
        {50, 130, 0, 200, 0, 70, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + " - " + std::to_string(c.consumed) + ", covered " +
                     std::to_string(c.covered) + ", seen " + std::to_string(c.seen));
        store.clear();
        store.setIntegerForKey("coins", c.coins);
        if (c.covered != kNone) store.setIntegerForKey("offerwall_credited", c.covered);
        if (c.seen != kNone) store.setIntegerForKey("offerwall_consumed", c.seen);
        log.lines.clear();
        const FreeCoinsRewards::OfferWallCredit credit = rewards.creditOfferWallPoints(c.total, c.consumed);
        EXPECT_EQ(credit.credited, c.credited);
        EXPECT_EQ(credit.toConsume, c.toConsume);
        EXPECT_EQ(credit.refused, c.refused);
        EXPECT_EQ(refusalLogged(), c.refused);
        EXPECT_EQ(data.getCoins(), c.coins + c.credited);
        // The consumed count the consumption will reach is stored before it is asked for.
        if (credit.toConsume > 0) {
            EXPECT_EQ(store.getIntegerForKey("offerwall_consumed", -1),
                      std::max<int64_t>(0, c.consumed) + credit.toConsume);
        }
        // The wall refuses the consumption; the same balance again credits nothing more and asks
        // for the same points.
        rewards.noteOfferWallConsumeRefused(c.consumed, credit.toConsume);
        const FreeCoinsRewards::OfferWallCredit again = rewards.creditOfferWallPoints(c.total, c.consumed);
        EXPECT_EQ(again.credited, 0);
        EXPECT_EQ(again.toConsume, c.toConsume);
        EXPECT_EQ(data.getCoins(), c.coins + c.credited);
    }
}

// A new account on the wall (fewer points than the values have credited) across the steps of its
// balances, with a stop at each point: after the credit (the same balance comes again), after the
// consumption, and with coins too full to take its points until the account has grown past the
// old mark. Each point is credited before it leaves the wall. A stop before the consumption
// reached the wall leaves the same account below the count asked for, which an account started
// again also shows: its points are credited again, the game's loss rather than the player's.
TEST_F(FreeCoinsRewardsTest, ANewOfferWallAccountIsCreditedBeforeItsPointsLeaveAcrossStops) {
    struct Step {
        int64_t total;
        int64_t consumed;
        int coinsBefore;  // set before the balance; -1 keeps the coins as they are
        int credited;
        int toConsume;
        bool refused;
    } steps[] = {
        {50, 0, -1, 50, 50, false},   // the new account's 50 points, credited first
        {50, 0, -1, 50, 50, false},   // stopped before the consumption reached the wall: credited again
        {50, 50, -1, 0, 0, false},    // consumed
        {80, 50, -1, 30, 30, false},  // the new account grows
        {80, 80, -1, 0, 0, false},
        // Started again with coins too full to take the points, then grown past the old mark
        // while the player spends coins: every point of it is credited before it leaves.
        {40, 0, 999'999'990, 0, 0, true},
        {40, 0, -1, 0, 0, true},
        {150, 0, 100, 150, 150, false},
        {150, 150, -1, 0, 0, false},
    };
    store.setIntegerForKey("coins", 50);
    store.setIntegerForKey("offerwall_credited", 130);
    int expectedCoins = 50;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.total) + " - " + std::to_string(step.consumed));
        if (step.coinsBefore >= 0) {
            store.setIntegerForKey("coins", step.coinsBefore);
            expectedCoins = step.coinsBefore;
        }
        // A new run at each balance: only the stored values carry over.
        GameData run(&store);
        const FreeCoinsRewards::OfferWallCredit credit =
            FreeCoinsRewards(run).creditOfferWallPoints(step.total, step.consumed);
        EXPECT_EQ(credit.credited, step.credited);
        EXPECT_EQ(credit.toConsume, step.toConsume);
        EXPECT_EQ(credit.refused, step.refused);
        expectedCoins += step.credited;
        EXPECT_EQ(run.getCoins(), expectedCoins);
    }
}

// The wall's account started again after its points were credited: its consumed count falls below
// the one stored (the count a consumption asked for, or one a balance or an answer showed), while
// its total may stay at or above what was credited, and the answer to a consumption may be lost in
// a stop though the wall consumed. Each sequence is replayed with a new run at every step (only
// the stored values carry over); at its end, every point the wall has consumed was credited first.
// A point is credited twice only where the wall cannot tell a new account from the old one.
TEST_F(FreeCoinsRewardsTest, NoOfferWallPointIsConsumedUncredited) {
    enum Kind {
        Balance,
        ConsumeAnswer,  // the wall consumed and answered with its counts
        // The wall refused a consumption: the one the last balance asked for, or, where the step
        // gives them, the one of the balance that showed `consumed` and asked for `toConsume`.
        ConsumeRefused,
    };
    struct Step {
        Kind kind;
        int64_t total;
        int64_t consumed;
        int credited;   // for a balance: the coins it adds
        int toConsume;  // for a balance: the points it asks the wall to consume
    };
    struct Sequence {
        const char* name;
        std::vector<Step> steps;
    } sequences[] = {
        {"started again at 200 after the consumption's answer",
         {{Balance, 130, 0, 130, 130},
          {ConsumeAnswer, 130, 130, 0, 0},
          {Balance, 200, 0, 200, 200},
          {ConsumeAnswer, 200, 200, 0, 0},
          {Balance, 200, 200, 0, 0}}},
        {"started again at the same 130",
         {{Balance, 130, 0, 130, 130},
          {ConsumeAnswer, 130, 130, 0, 0},
          {Balance, 130, 0, 130, 130},
          {ConsumeAnswer, 130, 130, 0, 0},
          {Balance, 130, 130, 0, 0}}},
        {"started again after a balance that showed the consumption",
         {{Balance, 130, 0, 130, 130},
          {Balance, 130, 130, 0, 0},
          {Balance, 200, 0, 200, 200},
          {Balance, 200, 200, 0, 0}}},
        // The answer to the consumption of 130 lost in a stop, then the account started again
        // with 200 points and then with 130: 460 consumed, 460 credited.
        {"started again at 200 and at 130 after an answer lost in a stop",
         {{Balance, 130, 0, 130, 130},
          {Balance, 200, 0, 200, 200},
          {ConsumeAnswer, 200, 200, 0, 0},
          {Balance, 130, 0, 130, 130},
          {ConsumeAnswer, 130, 130, 0, 0},
          {Balance, 130, 130, 0, 0}}},
        // Started again between a balance and its consumption, which the new account answers:
        // its count (20) is below the one asked for (150) and does not lower it, so the next
        // balance credits the new account's 180 points left.
        {"started again before a consumption reached the wall",
         {{Balance, 130, 0, 130, 130},
          {ConsumeAnswer, 130, 130, 0, 0},
          {Balance, 150, 130, 20, 20},
          {ConsumeAnswer, 200, 20, 0, 0},
          {Balance, 200, 20, 180, 180},
          {ConsumeAnswer, 200, 200, 0, 0},
          {Balance, 200, 200, 0, 0}}},
        {"started again with some points consumed elsewhere",
         {{Balance, 130, 100, 30, 30},
          {ConsumeAnswer, 130, 130, 0, 0},
          {Balance, 180, 20, 160, 160},
          {ConsumeRefused, 0, 0, 0, 0},
          {Balance, 180, 20, 0, 160},  // the refused points consumed, not credited again
          {ConsumeAnswer, 180, 180, 0, 0},
          {Balance, 180, 180, 0, 0}}},
        // A consumption the wall refused leaves its consumed count where it was: the same
        // account, whose credited points the next balance consumes.
        {"a refused consumption",
         {{Balance, 130, 0, 130, 130},
          {ConsumeRefused, 0, 0, 0, 0},
          {Balance, 130, 0, 0, 130},
          {ConsumeRefused, 0, 0, 0, 0},
          {Balance, 150, 0, 20, 150},
          {ConsumeAnswer, 150, 150, 0, 0},
          {Balance, 150, 150, 0, 0}}},
        // The refusal puts back only the 30 points it asked for: an account that then shows 80
        // consumed, fewer than the 100 the wall stayed at, is a new one, all of whose 120 points
        // left are credited before they are consumed.
        {"a refused consumption, then an account started again",
         {{Balance, 130, 100, 30, 30},
          {ConsumeRefused, 0, 0, 0, 0},
          {Balance, 200, 80, 120, 120},
          {ConsumeAnswer, 200, 200, 0, 0},
          {Balance, 200, 200, 0, 0}}},
        // The refusal of the first consumption comes after a later balance has stored the count
        // its own consumption will reach (180): that count stays, so an account that then shows
        // 150 consumed is a new one, whose 30 points left are credited before they are consumed.
        {"a refusal after the stored count moved on",
         {{Balance, 130, 100, 30, 30},
          {Balance, 180, 130, 50, 50},
          {ConsumeRefused, 0, 100, 0, 30},
          {Balance, 180, 150, 30, 30},
          {ConsumeAnswer, 180, 180, 0, 0},
          {Balance, 180, 180, 0, 0}}},
        // An answer lost in a stop: the next balance shows the consumption, nothing new.
        {"a lost answer", {{Balance, 130, 0, 130, 130}, {Balance, 130, 130, 0, 0}, {Balance, 150, 130, 20, 20}}},
        // Stopped before the consumption reached the wall: the same account shows fewer consumed
        // than the count asked for, as one started again with 130 would. Its points are credited
        // again: twice, the game's loss, where the other reading would consume them uncredited.
        {"stopped before the consumption reached the wall",
         {{Balance, 130, 0, 130, 130},
          {Balance, 130, 0, 130, 130},
          {ConsumeAnswer, 130, 130, 0, 0},
          {Balance, 130, 130, 0, 0}}},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        store.clear();
        store.setIntegerForKey("coins", 50);
        int expectedCoins = 50;
        const Step* lastBalance = nullptr;
        for (const Step& step : sequence.steps) {
            const char* const kinds[] = {"balance ", "consumed ", "refused "};
            SCOPED_TRACE(kinds[step.kind] + std::to_string(step.total) + " - " + std::to_string(step.consumed));
            GameData run(&store);
            if (step.kind == ConsumeAnswer) {
                FreeCoinsRewards(run).noteOfferWallConsumed(step.consumed);
                continue;
            }
            if (step.kind == ConsumeRefused) {
                const Step* refused = step.toConsume > 0 ? &step : lastBalance;
                ASSERT_NE(refused, nullptr);
                FreeCoinsRewards(run).noteOfferWallConsumeRefused(refused->consumed, refused->toConsume);
                continue;
            }
            lastBalance = &step;
            const FreeCoinsRewards::OfferWallCredit credit =
                FreeCoinsRewards(run).creditOfferWallPoints(step.total, step.consumed);
            EXPECT_EQ(credit.credited, step.credited);
            EXPECT_EQ(credit.toConsume, step.toConsume);
            EXPECT_FALSE(credit.refused);
            expectedCoins += step.credited;
            EXPECT_EQ(run.getCoins(), expectedCoins);
        }
    }
}

// A reward whose coins would pass the most coins is not given and not marked as given.
TEST_F(FreeCoinsRewardsTest, ARewardThatWouldPassTheMostCoinsIsLeftForLater) {
    store.setIntegerForKey("coins", 999'999'990);
    EXPECT_FALSE(rewards.rewardRating());
    EXPECT_FALSE(store.getBoolForKey("rated", false));
    EXPECT_NE(rewards.checkin(1'700'000'000), FreeCoinsRewards::CheckinResult::Rewarded);
    EXPECT_EQ(store.getIntegerForKey("checkin", 0), 0);
    EXPECT_EQ(data.getCoins(), 999'999'990);
    EXPECT_EQ(rewardsReported(), 0);
    store.setIntegerForKey("coins", 100);
    EXPECT_TRUE(rewards.rewardRating());
    EXPECT_EQ(data.getCoins(), 125);
}

TEST_F(FreeCoinsRewardsTest, SettingsComeFromTheEnvironmentWithSafeDefaults) {
    unsetenv("GAME_CHECKIN_URL");
    EXPECT_NE(FreeCoinsRewards::checkinUrl().find(".invalid"), std::string::npos)
        << "without a setting the check-in goes nowhere";
    setenv("GAME_CHECKIN_URL", "http://127.0.0.1:1/time", 1);
    EXPECT_EQ(FreeCoinsRewards::checkinUrl(), "http://127.0.0.1:1/time");
    unsetenv("GAME_CHECKIN_URL");
    unsetenv("GAME_HTTP_CA_FILE");
    EXPECT_EQ(FreeCoinsRewards::httpCaFile(), "");
}

}  // namespace
