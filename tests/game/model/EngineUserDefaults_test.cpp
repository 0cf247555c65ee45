// The game's stored values and log lines reach the engine's user defaults and log.
#include "EngineUserDefaults.h"

#include "CCCommon.h"
#include "CCFileUtils.h"
#include "CCUserDefault.h"
#include "GameData.h"
#include "GameLog.h"
#include "HostDefaultsStore.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drops the shared user defaults, the host store and the file utilities, so the next access reads
// the stored values again as a new process would.
void resetEngineStore() {
    engine::CCUserDefault::purgeSharedUserDefault();
    engine::host::purgeDefaultsStore();
    engine::CCFileUtils::purgeFileUtils();
}

// The isolated folders keep this test's stored values apart. A new store starts with 50 coins, and
// adding 7 makes 57.
TEST(EngineUserDefaults, GameValuesAreStoredInTheEngineStore) {
    engine::test::IsolatedUserFolders folders;
    resetEngineStore();
    EngineUserDefaults store;
    GameData data(&store);
    EXPECT_EQ(data.getCoins(), 50);
    data.addCoins(7);
    data.setLife(2);
    data.setPropIntroShown(1002, true);
    engine::CCUserDefault* defaults = engine::CCUserDefault::sharedUserDefault();
    EXPECT_EQ(defaults->getIntegerForKey("coins", 0), 57);
    EXPECT_EQ(defaults->getIntegerForKey("life", 0), 2);
    EXPECT_TRUE(defaults->getBoolForKey("prop_intro_1002", false));

    // A new process finds them again.
    resetEngineStore();
    // After a reset, a new GameData reads the same 57 coins and 2 lives back from the engine
    // store.
    GameData again(&store);
    EXPECT_EQ(again.getCoins(), 57);
    EXPECT_EQ(again.getLife(), 2);
    resetEngineStore();
}

TEST(EngineUserDefaults, GameLogGoesToTheEngineLogByDefault) {
    std::vector<std::string> seen;
    // The previous hook is kept and put back after the two lines, so later tests log as before.
    engine::CCLogHook previous = engine::CCLogSetHook([&](const char* message) { seen.emplace_back(message); });
    gameLog("judgeFinish");
    gameLog("eventId: %s", "game_finish_score_3");
    engine::CCLogSetHook(previous);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "judgeFinish");
    EXPECT_EQ(seen[1], "eventId: game_finish_score_3");
}

}  // namespace
