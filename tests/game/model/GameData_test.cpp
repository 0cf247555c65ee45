// The stored player values, the heart rules and the stage table.
#include "GameData.h"

#include "CCFileUtils.h"
#include "CCUserDefault.h"
#include "EngineUserDefaults.h"
#include "GameTestSupport.h"
#include "HostDefaultsStore.h"
#include "MemoryUserDefaults.h"
#include "RecordingUserDefaults.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
    data.addCoins(-20);
    EXPECT_EQ(store.getIntegerForKey("score12", -1), 87);
    EXPECT_TRUE(store.getBoolForKey("prop_intro_1003", false));
    EXPECT_EQ(store.getIntegerForKey("level", -1), 4);
    EXPECT_EQ(store.getIntegerForKey("ml", -1), 9);
    EXPECT_FALSE(store.getBoolForKey("music", true));
    EXPECT_EQ(store.getIntegerForKey("coins", -1), 30);
}

// Coins stay within 0 to 999,999,999: a change that would leave that range is refused whole and
// logged, and no sum of a stored balance and a credit can wrap.
TEST_F(GameDataTest, CoinChangesThatWouldLeaveTheRangeAreRefusedWhole) {
    struct Case {
        int stored;
        int change;
        int after;
        bool refused;
    } cases[] = {
        {50, 25, 75, false},
        {50, -50, 0, false},
        {50, -70, 50, true},  // spenders check the balance; a spend past it takes nothing
        {999'999'990, 9, 999'999'999, false},
        {999'999'990, 25, 999'999'990, true},
        {999'999'999, 600, 999'999'999, true},
        {0, -1, 0, true},
        {2'147'483'600, 100, 999'999'999, true},  // read as the most coins, and 100 more do not fit
    };
    for (const Case& c : cases) {
        store.setIntegerForKey("coins", c.stored);
        log.lines.clear();
        data.addCoins(c.change);
        EXPECT_EQ(data.getCoins(), c.after) << c.stored << " + " << c.change;
        EXPECT_EQ(store.getIntegerForKey("coins", -1), c.after) << c.stored << " + " << c.change;
        EXPECT_EQ(log.hasPrefix("addCoins " + std::to_string(c.change) + " refused"), c.refused)
            << c.stored << " + " << c.change;
    }
    // The same rule holds for a credit stored together with other values: nothing of it is stored.
    store.setIntegerForKey("coins", 999'999'000);
    data.addCoinsAlongside(1000, {{"purchase_order_x", 0}});
    EXPECT_EQ(data.getCoins(), 999'999'000);
    EXPECT_FALSE(store.hasKey("purchase_order_x"));
}

// Every stored change of the coins calls the listeners in the order they were added, each reading
// the new count and what was stored alongside; a change refused or of no coins calls nobody. A
// second listener of the same owner is ignored, and a removed one is called no more.
TEST_F(GameDataTest, EveryStoredChangeOfTheCoinsIsPosted) {
    std::vector<std::string> calls;
    const int first = 0;
    const int second = 0;
    auto note = [&](const char* who) {
        calls.push_back(std::string(who) + " " + std::to_string(data.getCoins()) + " " +
                        std::to_string(store.getIntegerForKey("purchase_order_x", -1)));
    };
    data.addCoinsListener(&first, [&] { note("first"); });
    data.addCoinsListener(&second, [&] { note("second"); });
    data.addCoinsListener(&first, [&] { note("first again"); });
    data.addCoins(25);
    data.addCoins(-100);                          // refused
    data.addCoinsAlongside(0, {{"checkin", 1}});  // no coins
    data.addCoinsAlongside(600, {{"purchase_order_x", 0}});
    data.removeCoinsListener(&first);
    data.removeCoinsListener(&first);  // no longer listening: nothing
    data.addCoins(-10);
    data.removeCoinsListener(&second);
    data.addCoins(1);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"first 75 -1", "second 75 -1", "first 675 0", "second 675 0", "second 665 0"}));
}

// A listener's call may remove listeners and add them, itself included: the calls go on with the
// others. One removed before its turn is not called, even when its owner was added again in the
// same call (what the old call reaches is gone: here it is freed, so a call would be caught by the
// address checks); one added is called from the next change on.
TEST_F(GameDataTest, AListenerMayAddAndRemoveListenersFromItsCall) {
    std::vector<std::string> calls;
    const int first = 0;
    const int second = 0;
    const int third = 0;
    const int late = 0;
    auto* secondState = new std::string("second");
    data.addCoinsListener(&first, [&, secondState]() mutable {
        data.removeCoinsListener(&first);
        data.removeCoinsListener(&second);
        delete secondState;
        secondState = nullptr;
        data.addCoinsListener(&second, [&] { calls.push_back("second again"); });
        data.addCoinsListener(&late, [&] { calls.push_back("late"); });
        // Its own function has been removed from the list; what it captured is still there.
        calls.push_back("first");
    });
    data.addCoinsListener(&second, [&calls, secondState] { calls.push_back(*secondState); });
    data.addCoinsListener(&third, [&] { calls.push_back("third"); });
    data.addCoins(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
    calls.clear();
    data.addCoins(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"third", "second again", "late"}));
    for (const int* owner : {&second, &third, &late}) data.removeCoinsListener(owner);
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

TEST_F(GameDataTest, SettersStoreOnlyValuesInsideTheirRange) {
    struct Case {
        const char* key;
        void (GameData::*set)(int);
        int value;
        int stored;
    } cases[] = {
        {"level", &GameData::setLevel, 0, 1},     {"level", &GameData::setLevel, 121, 121},
        {"level", &GameData::setLevel, 122, 121}, {"ml", &GameData::setMaxLevel, -5, 1},
        {"ml", &GameData::setMaxLevel, 40, 40},   {"ml", &GameData::setMaxLevel, 2'000'000'000, 121},
    };
    for (const Case& c : cases) {
        (data.*c.set)(c.value);
        EXPECT_EQ(store.getIntegerForKey(c.key, -1), c.stored) << c.key << " " << c.value;
    }
    data.setScore(3, -1);
    EXPECT_EQ(store.getIntegerForKey("score3", -1), 0);
    data.setScore(3, 250);
    EXPECT_EQ(store.getIntegerForKey("score3", -1), 250) << "a best result may pass 100 percent";
}

// Values the game changes together reach the store as one call, which a stop of the program cannot
// split: the hearts with their refill clock, a heart with the coins it cost, a switch with the
// coins that bought it; changes made inside another join it, and one that sets nothing stores
// nothing.
TEST(GameDataChanges, ValuesChangedTogetherAreOneChangeOfTheStore) {
    ScopedVirtualClock clock;
    CapturedLog log;
    const std::string now = std::to_string(clock.nowSeconds());
    const std::string before = std::to_string(clock.nowSeconds() - 100);
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, int>> stored;
        std::function<void(GameData&)> change;
        std::vector<std::string> changes;
    } cases[] = {
        {"a heart spent from five", {}, [](GameData& d) { d.addLife(-1); }, {"{life=4 lst=" + now + "}"}},
        {"a heart spent from three", {{"life", 3}, {"lst", 5}}, [](GameData& d) { d.addLife(-1); }, {"life=2"}},
        {"hearts refilled",
         {{"life", 2}, {"lst", clock.nowSeconds() - 3100}},
         [](GameData& d) { d.updateLifeCount(); },
         {"{life=4 lst=" + before + "}"}},
        {"a heart bought",
         {{"life", 4}},
         [](GameData& d) {
             d.changeTogether([&d] {
                 d.addLife(1);
                 d.addCoins(-12);
             });
         },
         {"{coins=38 life=5}"}},
        {"five hearts bought",
         {{"life", 0}, {"lst", 5}},
         [](GameData& d) {
             d.changeTogether([&d] {
                 d.setLife(5);
                 d.addCoins(-50);
             });
         },
         {"{coins=0 life=5}"}},
        {"a booster's introduction and coins",
         {},
         [](GameData& d) {
             d.changeTogether([&d] {
                 d.setPropIntroShown(1003, true);
                 d.addCoins(-10);
             });
         },
         {"{coins=40 prop_intro_1003=true}"}},
        {"a win's values, the hearts' own change inside it",
         {{"life", 4}, {"lst", clock.nowSeconds() - 60}},
         [](GameData& d) {
             d.changeTogether([&d] {
                 d.addLife(1);
                 d.updateLifeCount();
                 d.setMaxLevel(2);
                 d.setScore(1, 266);
             });
         },
         {"{life=5 ml=2 score1=266}"}},
        {"nothing", {}, [](GameData& d) { d.changeTogether([] {}); }, {}},
    };
    for (const Case& c : cases) {
        RecordingUserDefaults store;
        for (const auto& [key, value] : c.stored) store.values.setIntegerForKey(key, value);
        GameData data(&store);
        c.change(data);
        EXPECT_EQ(store.changes, c.changes) << c.what;
    }
}

// Until a change ends its values are held back from the store, and every read answers them (the
// win's refill reads the heart it gave back); the coin listeners hear of it once, after it is
// stored.
TEST(GameDataChanges, AChangeIsHeldUntilItEndsAndReadsAnswerIt) {
    ScopedVirtualClock clock;
    RecordingUserDefaults store;
    GameData data(&store);
    store.values.setIntegerForKey("life", 3);
    store.values.setIntegerForKey("lst", clock.nowSeconds() - 1500);
    std::vector<std::string> heard;
    const int owner = 0;
    data.addCoinsListener(&owner, [&] {
        heard.push_back(std::to_string(data.getCoins()) + " after " + std::to_string(store.changes.size()) +
                        " changes");
    });
    data.changeTogether([&] {
        data.addLife(1);
        EXPECT_EQ(data.getLife(), 4);
        data.updateLifeCount();
        EXPECT_EQ(data.getLife(), 5) << "the refill counts from the heart given back";
        data.addCoins(-10);
        data.addCoins(-2);
        EXPECT_EQ(data.getCoins(), 38);
        EXPECT_TRUE(store.changes.empty()) << store.changes.front();
        EXPECT_TRUE(heard.empty());
    });
    EXPECT_EQ(store.changes,
              (std::vector<std::string>{"{coins=38 life=5 lst=" + std::to_string(clock.nowSeconds()) + "}"}));
    EXPECT_EQ(heard, (std::vector<std::string>{"38 after 1 changes"}));
    data.removeCoinsListener(&owner);
}

// The engine's own store over a values file the test writes, holding what a damaged or edited file
// would; reopen() reads the file afresh, as the next start of the game does.
class StoredValuesFileTest : public ::testing::Test {
protected:
    void SetUp() override { engine::CCUserDefault::purgeSharedUserDefault(); }
    void TearDown() override {
        engine::host::setDefaultsStore(nullptr);
        engine::CCUserDefault::purgeSharedUserDefault();
    }

    // Writes the file with the entries ("<key>coins</key><integer>5</integer>...") and opens it.
    void writeValues(const std::string& entries) {
        close();
        ASSERT_TRUE(engine::test::writeTextFile(
            path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries +
                      "</dict></plist>\n"));
        reopen();
    }
    void reopen() {
        close();
        file = std::make_unique<engine::host::FileDefaultsStore>(path);
        engine::host::setDefaultsStore(file.get());
    }
    // Drops the store once its last writes are done, as the end of a run does: the file is then
    // the store's last values, and nothing of it is written later.
    void close() {
        engine::host::setDefaultsStore(nullptr);
        file.reset();
    }
    static std::string integer(const std::string& key, const std::string& value) {
        return "<key>" + key + "</key><integer>" + value + "</integer>";
    }

    engine::test::IsolatedUserFolders folders;
    engine::test::TemporaryDirectory dir;
    std::string path = dir.path() + "UserDefaults.plist";
    std::unique_ptr<engine::host::FileDefaultsStore> file;
    EngineUserDefaults engineStore;
    GameData data{&engineStore};
    ScopedVirtualClock clock;
    CapturedLog log;
};

// Every stored value has its range: one outside it is logged, read as the nearest sound value and
// stored back as that, and the other values of the file are kept. The ranges: coins 0 to
// 999,999,999, hearts 0 to 5, levels 1 to 121, the guide level 0 to 1005, best results 0 to
// 1,000,000 percent, the refill clock 0 to the end of the year 9999.
TEST_F(StoredValuesFileTest, ValuesOutsideTheirRangeReadAsTheNearestSoundValueAndTheRestIsKept) {
    const std::map<std::string, std::function<int64_t(GameData&)>> getters = {
        {"coins", [](GameData& d) { return d.getCoins(); }},
        {"life", [](GameData& d) { return d.getLife(); }},
        {"level", [](GameData& d) { return d.getLevel(); }},
        {"ml", [](GameData& d) { return d.getMaxLevel(); }},
        {"gl", [](GameData& d) { return d.getGuideLevel(); }},
        {"score7", [](GameData& d) { return d.getScore(7); }},
        {"lst", [](GameData& d) { return d.getLifeStartTime(); }},
    };
    struct Case {
        const char* key;
        const char* stored;
        int64_t read;
    } cases[] = {
        {"coins", "-40", 0},
        {"coins", "4294967596", 999'999'999},  // not its low 32 bits, 300
        {"coins", "1000000000", 999'999'999},
        {"coins", "1234", 1234},
        {"life", "9", 5},
        {"life", "-1", 0},
        {"life", "4294967298", 5},  // not 2
        {"level", "0", 1},
        {"level", "4294967297", 121},  // not 1
        {"ml", "-99999999999", 1},     // not -1215752191
        {"ml", "500", 121},
        {"ml", "121", 121},
        {"gl", "-3", 0},
        {"gl", "1000", 1000},  // past every level: no level guide is offered
        {"gl", "5000", 1005},
        {"score7", "-1", 0},
        {"score7", "1099511627776", 1'000'000},
        {"lst", "-7", 0},
        {"lst", "4294967396", 4'294'967'396},  // a time past 2038 is a sound time
        {"lst", "999999999999999", 253'402'300'799},
    };
    for (const Case& c : cases) {
        writeValues("<key>music</key><false/>" + integer("score12", "87") + integer("checkin", "1231014") +
                    integer(c.key, c.stored));
        log.lines.clear();
        const auto& get = getters.at(c.key);
        EXPECT_EQ(get(data), c.read) << c.key << " " << c.stored;
        const bool outside = std::to_string(c.read) != c.stored;
        EXPECT_EQ(log.hasPrefix(std::string("stored value \"") + c.key + "\" " + c.stored + " is outside"), outside)
            << c.key << " " << c.stored;
        EXPECT_EQ(get(data), c.read) << "read again";
        EXPECT_EQ(data.getScore(12), 87) << c.key << " " << c.stored;
        EXPECT_FALSE(data.isMusicOn());
        EXPECT_EQ(engineStore.getIntegerForKey("checkin", 0), 1231014);
        // The next start reads the repaired value, without a log line.
        reopen();
        log.lines.clear();
        EXPECT_EQ(get(data), c.read) << c.key << " " << c.stored << " after a restart";
        EXPECT_FALSE(log.hasPrefix("stored value"));
    }
}

// Seconds since 1970 pass int in 2038: the refill clock is kept whole, so the hearts owed are
// credited and the remainder carried, and a restart finds the same clock.
TEST_F(StoredValuesFileTest, TheRefillClockPast2038KeepsTheHeartsOwed) {
    const int64_t now = (int64_t{1} << 32) + 5000;  // February 2106
    clock.clock.setMicroseconds(now * 1'000'000);
    writeValues(integer("life", "2") + integer("lst", std::to_string(now - 3100)));
    data.updateLifeCount();
    EXPECT_EQ(data.getLife(), 4);
    EXPECT_EQ(static_cast<int64_t>(data.getLifeStartTime()), now - 100);
    reopen();
    EXPECT_EQ(static_cast<int64_t>(data.getLifeStartTime()), now - 100);
    clock.clock.advanceSeconds(1400);
    data.updateLifeCount();
    EXPECT_EQ(data.getLife(), 5);

    // Dropping below full starts the clock at the present, past 2038 as well.
    data.setLife(3);
    EXPECT_EQ(static_cast<int64_t>(data.getLifeStartTime()), now + 1400);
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
