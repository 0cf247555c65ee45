// The stored player values, the heart rules and the stage table.
#include "GameData.h"

#include "CCFileUtils.h"
#include "GameTestSupport.h"
#include "MemoryUserDefaults.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

class GameDataTest : public ::testing::Test {
protected:
    MemoryUserDefaults store;
    GameData data{&store};
    ScopedVirtualClock clock;
    CapturedLog log;
};

TEST_F(GameDataTest, FreshInstallationReadsTheDefaults) {
    EXPECT_EQ(data.getLife(), 5);
    EXPECT_EQ(data.getCoins(), 50);
    EXPECT_EQ(data.getLevel(), 1);
    EXPECT_EQ(data.getMaxLevel(), 1);
    EXPECT_EQ(data.getGuideLevel(), 0);
    EXPECT_TRUE(data.isMusicOn());
    EXPECT_TRUE(data.isSoundOn());
    EXPECT_EQ(data.getScore(7), 0);
    EXPECT_FALSE(data.isPropIntroShown(1003));
    EXPECT_EQ(data.getLifeStartTime(), 0);
}

TEST_F(GameDataTest, ValuesAreStoredUnderTheirKeysAtOnce) {
    data.setScore(12, 87);
    data.setPropIntroShown(1003, true);
    data.setLevel(4);
    data.setMaxLevel(9);
    data.setMusicOn(false);
    data.addCoins(-70);
    EXPECT_EQ(store.getIntegerForKey("score12", -1), 87);
    EXPECT_TRUE(store.getBoolForKey("prop_intro_1003", false));
    EXPECT_EQ(store.getIntegerForKey("level", -1), 4);
    EXPECT_EQ(store.getIntegerForKey("ml", -1), 9);
    EXPECT_FALSE(store.getBoolForKey("music", true));
    EXPECT_EQ(data.getCoins(), -20) << "coins have no lower bound; spenders check the balance";
}

TEST_F(GameDataTest, HeartsAreClampedToZeroToFive) {
    struct Case {
        int set;
        int stored;
    } cases[] = {{7, 5}, {-2, 0}, {3, 3}, {5, 5}, {0, 0}};
    for (const auto& c : cases) {
        data.setLife(c.set);
        EXPECT_EQ(store.getIntegerForKey("life", -1), c.stored) << "set " << c.set;
    }
    data.setLife(1);
    data.addLife(-4);
    EXPECT_EQ(data.getLife(), 0);
    data.addLife(9);
    EXPECT_EQ(data.getLife(), 5);
}

TEST_F(GameDataTest, RefillClockStartsWhenHeartsFirstDropBelowFull) {
    data.setLife(4);
    EXPECT_EQ(data.getLifeStartTime(), clock.nowSeconds());
    clock.clock.advanceSeconds(300);
    data.setLife(3);
    EXPECT_EQ(data.getLifeStartTime(), clock.nowSeconds() - 300) << "a further drop keeps the clock";
}

TEST_F(GameDataTest, RefillCreditsOneHeartPer1500SecondsAndCarriesTheRemainder) {
    data.setLife(2);
    clock.clock.advanceSeconds(3100);
    data.updateLifeCount();
    EXPECT_EQ(data.getLife(), 4);
    EXPECT_EQ(data.getLifeStartTime(), clock.nowSeconds() - 100);
    EXPECT_TRUE(log.has("updateLifeCount elapse: 3100, durationCount: 2, leftElapse: 100"));

    // 1400 more seconds complete the carried period: one more heart, nothing carried.
    clock.clock.advanceSeconds(1400);
    data.updateLifeCount();
    EXPECT_EQ(data.getLife(), 5);
    EXPECT_EQ(data.getLifeStartTime(), clock.nowSeconds());
}

TEST_F(GameDataTest, RefillStopsAtFiveButStillRewritesTheClock) {
    data.setLife(4);
    clock.clock.advanceSeconds(7600);
    data.updateLifeCount();
    EXPECT_EQ(data.getLife(), 5);
    EXPECT_EQ(data.getLifeStartTime(), clock.nowSeconds() - 100);
}

TEST_F(GameDataTest, RefillWithFullHeartsChangesNothing) {
    store.setIntegerForKey("lst", 123);
    clock.clock.advanceSeconds(5000);
    data.updateLifeCount();
    EXPECT_EQ(data.getLife(), 5);
    EXPECT_EQ(data.getLifeStartTime(), 123);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(GameDataTest, ClockGoneBackwardsCreditsNoHeartAndTakesNone) {
    data.setLife(3);
    int started = data.getLifeStartTime();
    for (int back : {1, 1600, 40000}) {
        clock.clock.setMicroseconds((static_cast<int64_t>(started) - back) * 1'000'000);
        data.updateLifeCount();
        EXPECT_EQ(data.getLife(), 3) << "clock " << back << " s before the refill start";
    }
    // The refill restarts from the clock's present, so hearts come back 1500 s from there.
    EXPECT_EQ(data.getLifeStartTime(), clock.nowSeconds());
    clock.clock.advanceSeconds(1500);
    data.updateLifeCount();
    EXPECT_EQ(data.getLife(), 4);
}

const char* kTable = R"(<?xml version="1.0" encoding="utf-8"?>
<stages>
  <stage><stageID>0</stageID><move>0</move><oneStar>0</oneStar><twoStar>0</twoStar><threeStar>0</threeStar></stage>
  <!-- level 1 is the first real stage -->
  <stage>
    <stageID>1</stageID><move>20</move><oneStar>60</oneStar><twoStar>80</twoStar><threeStar>100</threeStar>
    <target>10,0,5,0,0,0,3,2</target><candy>1,2,3,4</candy><stageType>2</stageType>
  </stage>
  <stage>
    <stageID>2</stageID><move>+15x</move><oneStar>50</oneStar><twoStar>70</twoStar><threeStar>90</threeStar>
    <target>4,7</target>
  </stage>
  <stage><stageID>3</stageID><move>12</move><twoStar>70</twoStar><threeStar>90</threeStar></stage>
  <stage><stageID>4</stageID><move>abc</move><oneStar>-5</oneStar><twoStar>1</twoStar><threeStar>2</threeStar><candy></candy></stage>
</stages>
)";

TEST_F(GameDataTest, StageTableReadsEachElementAsTheLevelOfItsPosition) {
    ASSERT_TRUE(data.loadStageItemsFromText(kTable));
    ASSERT_EQ(data.m_stageItems.size(), 5u) << "the comment is not a stage";

    const StageItem* one = data.getStageItem(1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->stageID, 1);
    EXPECT_EQ(one->move, 20);
    EXPECT_EQ(one->threeStar, 100);
    const int targets[8] = {10, 0, 5, 0, 0, 0, 3, 2};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(one->target[i], targets[i]) << i;
    EXPECT_EQ(one->candy, "1,2,3,4");
    EXPECT_EQ(one->stageType, 2);

    const StageItem* two = data.getStageItem(2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->move, 15) << "a sign and leading digits are read";
    EXPECT_EQ(two->target[0], 4);
    EXPECT_EQ(two->target[1], 7);
    EXPECT_EQ(two->target[2], 0) << "a short target list leaves the rest without a target";
    EXPECT_EQ(two->candy, "");
    EXPECT_EQ(two->stageType, 1);

    const StageItem* four = data.getStageItem(4);
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->move, 0) << "a text that does not begin with a number reads as 0";
    EXPECT_EQ(four->oneStar, -5);
    EXPECT_TRUE(log.has("stage row int - stageId: 4, move: 0"));
}

TEST_F(GameDataTest, IncompleteStagesAndLevelsPastTheTableAreUnplayable) {
    ASSERT_TRUE(data.loadStageItemsFromText(kTable));
    EXPECT_EQ(data.m_stageItems[3], nullptr);
    EXPECT_EQ(data.getStageItem(3), nullptr);
    EXPECT_TRUE(log.has("stage row 3 has no \"oneStar\" value: level 3 cannot be played"));
    EXPECT_EQ(data.getStageItem(5), nullptr);
    EXPECT_EQ(data.getStageItem(-1), nullptr);
    EXPECT_TRUE(log.has("level 5 is past the stage table (5 rows): it cannot be played"));
}

TEST_F(GameDataTest, ReloadingKeepsLevelNAtIndexN) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(data.loadStageItemsFromText(kTable));
    EXPECT_EQ(data.m_stageItems.size(), 5u);
    EXPECT_EQ(data.getStageItem(2)->stageID, 2);
}

TEST_F(GameDataTest, UnreadableTablesLeaveTheTableAsItWas) {
    ASSERT_TRUE(data.loadStageItemsFromText(kTable));
    EXPECT_FALSE(data.loadStageItemsFromText("<stages><stage></stages>"));
    EXPECT_FALSE(data.loadStageItems("/nonexistent/share/stage.xml"));
    EXPECT_TRUE(
        log.has("cannot read the stage table '/nonexistent/share/stage.xml': no such readable file; "
                "no level can be played"));
    EXPECT_EQ(data.m_stageItems.size(), 5u);
}

TEST_F(GameDataTest, StageTableIsReadThroughTheFileUtilities) {
    engine::test::TemporaryDirectory dir;
    std::string path = dir.path() + "stage.xml";
    ASSERT_TRUE(engine::test::writeTextFile(path, kTable));
    ASSERT_TRUE(data.loadStageItems(path));
    EXPECT_EQ(data.getStageItem(1)->move, 20);
    engine::CCFileUtils::purgeFileUtils();
}

TEST(GameDataShared, IsOneObjectForTheWholeGame) {
    EXPECT_EQ(GameData::sharedGameData(), GameData::sharedGameData());
}

}  // namespace
