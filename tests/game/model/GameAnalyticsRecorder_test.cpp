// The recording game-analytics client writes one JSON line per call.
#include "GameAnalyticsRecorder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Splits the journal's text at newline characters, dropping them; a last line without a trailing
// newline is still returned, and an empty journal gives no lines.
std::vector<std::string> lines(const std::ostringstream& journal) {
    std::vector<std::string> out;
    std::istringstream in(journal.str());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(GameAnalyticsRecorder, WritesOneJsonLinePerCall) {
    std::ostringstream journal;
    GameAnalyticsRecorder client(&journal, "dev-1");
    client.onStart("0123456789abcdef0123456789abcdef", "App Store");
    // setAccount returns an object whose setAccountType call writes its own line naming the same
    // account. So these seven calls are expected to give eight lines.
    client.setAccount(client.getDeviceId())->setAccountType(0);
    client.onItemPurchase("hammer", 1, 10.0);
    client.onItemUse("shuffle", 1);
    client.onMissionBegin("level3");
    client.onMissionFailed("mission3", "fail");
    client.onReward(25, "签到");
    auto got = lines(journal);
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(got[0], R"({"service":"gameAnalytics","call":"onStart","appId":"0123456789abcdef0123456789abcdef",)"
                      R"("channel":"App Store"})");
    EXPECT_EQ(got[1], R"({"service":"gameAnalytics","call":"setAccount","account":"dev-1"})");
    EXPECT_EQ(got[2], R"({"service":"gameAnalytics","call":"setAccountType","account":"dev-1","type":0})");
    EXPECT_EQ(got[3], R"({"service":"gameAnalytics","call":"onItemPurchase","item":"hammer","number":1,)"
                      R"("price":10.0})");
    EXPECT_EQ(got[5], R"({"service":"gameAnalytics","call":"onMissionBegin","mission":"level3"})");
    EXPECT_EQ(got[6], R"({"service":"gameAnalytics","call":"onMissionFailed","mission":"mission3","cause":"fail"})");
    // Only checks that the reward's line holds the reason's UTF-8 bytes exactly as given, not
    // escaped.
    EXPECT_NE(got[7].find("签到"), std::string::npos);
}

TEST(GameAnalyticsRecorder, CallsWithAnEmptyNameDoNothing) {
    std::ostringstream journal;
    // Built with a journal but no device id.
    GameAnalyticsRecorder client(&journal);
    client.onItemPurchase("", 1, 10.0);
    client.onItemUse("", 1);
    client.onMissionBegin("");
    client.onMissionCompleted("");
    client.onMissionFailed("", "quit");
    client.onChargeSuccess("");
    client.onReward(25, "");
    EXPECT_EQ(journal.str(), "");
    // Built with no journal at all; the test passes as long as the next call neither throws nor
    // crashes.
    GameAnalyticsRecorder silent;
    silent.onMissionBegin("level1");  // no journal: dropped without harm
}

TEST(GameAnalyticsRecorder, SharedClientCanBeReplacedAndRestored) {
    // The default is read before any replacement so it can be compared after setShared(nullptr).
    // Restoring it leaves the shared client as the other tests found it.
    GameAnalytics* fallback = GameAnalytics::shared();
    ASSERT_NE(fallback, nullptr);
    GameAnalyticsRecorder mine;
    GameAnalytics::setShared(&mine);
    EXPECT_EQ(GameAnalytics::shared(), &mine);
    GameAnalytics::setShared(nullptr);
    EXPECT_EQ(GameAnalytics::shared(), fallback);
}

}  // namespace
