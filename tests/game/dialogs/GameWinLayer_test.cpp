// The win dialog over a board: the best result in percent, stars lit 0.3 s apart with their sparkle
// and sound, and its buttons by tag (the scene they open, the stored level, the analytics event).
#include "dialogs/GameWinLayer.h"

#include "CCControlButton.h"
#include "CCLabelTTF.h"
#include "CCParticleSystemQuad.h"
#include "CCSprite.h"
#include "DialogWorld.h"
#include "GameData.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace engine;
using namespace engine::extension;
using dialogs_detail::ScreenKind;

namespace {

// Fixture that records a win for a level, then opens the win dialog on a fresh board.
class GameWinLayerTest : public test::DialogWorld {
protected:
    void SetUp() override {
        DialogWorld::SetUp();
        // Stages are loaded so getStageItem can give each level's one-, two- and three-star
        // percents.
        loadStages();
    }

    // The dialog opened on a board after level `level` was won with `percent`.
    GameWinLayer* openAfterWin(int level, int percent) {
        GameData* data = GameData::sharedGameData();
        data->setLevel(level);
        // The percent is stored before the dialog is built, and the dialog reads it from there to
        // count stars.
        data->setScore(level, percent);
        board = showScreen(ScreenKind::Board);
        GameWinLayer* dialog = GameWinLayer::createFromCcbi();
        EXPECT_NE(dialog, nullptr);
        // No frames are run here, so the test decides when the star timing starts.
        if (dialog != nullptr) board->addChildWithZOrder(dialog, 200);
        return dialog;
    }

    // Looks the button up in the dialog's own button list by tag, and gives null when no button
    // has the tag.
    CCControlButton* button(GameWinLayer* dialog, int tag) {
        for (unsigned int i = 0; i < dialog->getButtons()->count(); ++i) {
            auto* b = static_cast<CCControlButton*>(dialog->getButtons()->objectAtIndex(i));
            if (b->getTag() == tag) return b;
        }
        return nullptr;
    }

    static std::vector<bool> litStars(GameWinLayer* dialog) { return test::litStars(dialog); }
    static int sparkles(GameWinLayer* dialog) { return test::countNodes<CCParticleSystemQuad>(dialog); }

    CCNode* board = nullptr;
};

// Counts log lines containing the text, so repeated sounds or star calls can be told apart from a
// single one.
int count(const test::LogCapture& log, const std::string& text) {
    return static_cast<int>(std::count_if(log.messages().begin(), log.messages().end(),
                                          [&](const std::string& m) { return m.find(text) != std::string::npos; }));
}

TEST_F(GameWinLayerTest, StarsLightOneEveryThreeTenthsOfASecondWithTheirSparkleAndSound) {
    GameData::sharedGameData()->setSoundOn(true);
    const StageItem* stage = GameData::sharedGameData()->getStageItem(5);
    ASSERT_NE(stage, nullptr);
    test::LogCapture log;
    GameWinLayer* dialog = openAfterWin(5, stage->twoStar);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(log.contains("level: 5, percent: " + std::to_string(stage->twoStar) + ", starCount: 2"))
        << log.joined();

    runFrames(2);  // the first star needs no wait: its zero delay ends on the frame after the first
    EXPECT_EQ(litStars(dialog), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(count(log, "playEffect sounds/star.mp3"), 1);
    EXPECT_EQ(sparkles(dialog), 1);
    // 0.22 s leaves the second star unlit; 0.08 s more makes 0.3 s, when it lights with a second
    // star sound.
    runSeconds(0.22f);
    EXPECT_EQ(litStars(dialog), (std::vector<bool>{true, false, false}));
    runSeconds(0.08f);
    EXPECT_EQ(litStars(dialog), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(count(log, "playEffect sounds/star.mp3"), 2);
    // A further second lights no third star, since the score reached only the two-star percent.
    runSeconds(1.0f);
    EXPECT_EQ(litStars(dialog), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(count(log, "onShowStar index: "), 2);
    // The file's "lbScore" shows the percent.
    CCLabelTTF* score = test::shownLabel(dialog);
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(std::string(score->getString()), std::to_string(stage->twoStar) + "%");
}

TEST_F(GameWinLayerTest, ThreeStarsAtThreeStarAndNoneBelowOneStarSilentWithSoundOff) {
    const StageItem* stage = GameData::sharedGameData()->getStageItem(6);
    ASSERT_NE(stage, nullptr);
    GameData::sharedGameData()->setSoundOn(false);
    test::LogCapture log;
    GameWinLayer* dialog = openAfterWin(6, stage->threeStar);
    ASSERT_NE(dialog, nullptr);
    // 0.7 s covers stars due at 0, 0.3 and 0.6 s.
    runSeconds(0.7f);
    EXPECT_EQ(litStars(dialog), (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(log.contains("playEffect")) << log.joined();

    dialog->close();
    // One below the one-star percent, so no star lights and the log shows a star count of 0.
    GameWinLayer* none = openAfterWin(6, stage->oneStar - 1);
    ASSERT_NE(none, nullptr);
    runSeconds(0.7f);
    EXPECT_EQ(litStars(none), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(log.contains("starCount: 0"));
}

// One tap of next: the level and max level stored before, the hearts, the screen expected after,
// the level stored after, and whether the next event is sent.
struct NextCase {
    const char* name;
    int level, maxLevel, life;
    ScreenKind opens;
    int storedLevel;
    bool event;
};

// Only a win on the newest level with no heart stays on the map, keeps level 5 and sends no event.
// An older level goes on even without a heart. After level 120 the map opens with 121 stored.
TEST_F(GameWinLayerTest, NextGoesOnUnlessTheNewestLevelHasNoHeartToPlayIt) {
    // clang-format off
    const NextCase cases[] = {
        {"newest level, no heart",      5,   6,   0, ScreenKind::LevelMap, 5,   false},
        {"newest level, one heart",     5,   6,   1, ScreenKind::Board,    6,   true},
        {"older level, no heart",       3,   6,   0, ScreenKind::Board,    4,   true},
        {"the last level",              120, 121, 2, ScreenKind::LevelMap, 121, true},
    };
    // clang-format on
    for (const NextCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameData* data = GameData::sharedGameData();
        data->setMaxLevel(c.maxLevel);
        data->setLife(c.life);
        GameWinLayer* dialog = openAfterWin(c.level, 100);
        ASSERT_NE(dialog, nullptr);
        runFrames(1);
        // Events add up across the rows, so only those after this row's tap are compared.
        const size_t eventsBefore = analyticsEvents().size();
        tapNode(button(dialog, WIN_BTN_NEXT));
        runFrames(2);
        EXPECT_EQ(runningScreen(), c.opens);
        EXPECT_EQ(data->getLevel(), c.storedLevel);
        std::vector<std::string> events = analyticsEvents();
        events.erase(events.begin(), events.begin() + eventsBefore);
        EXPECT_EQ(events, c.event ? std::vector<std::string>{"game_win_click type=next"} : std::vector<std::string>{});
    }
}

TEST_F(GameWinLayerTest, ReplayPlaysTheLevelAgainAndCloseGoesToTheMapEvenBeforeTheLastStar) {
    const StageItem* stage = GameData::sharedGameData()->getStageItem(5);
    ASSERT_NE(stage, nullptr);
    GameWinLayer* dialog = openAfterWin(5, stage->threeStar);
    ASSERT_NE(dialog, nullptr);
    runFrames(2);
    test::LogCapture log;
    tapNode(button(dialog, WIN_BTN_REPLAY));  // after the first star, before the second
    // One second is well past the 0.3 s mark at which the second star was due had the dialog
    // stayed.
    runSeconds(1.0f);
    EXPECT_EQ(runningScreen(), ScreenKind::Board);
    EXPECT_EQ(GameData::sharedGameData()->getLevel(), 5);
    EXPECT_EQ(analyticsEvents(), std::vector<std::string>{"game_win_click type=replay"});
    EXPECT_FALSE(log.contains("onShowStar index: 1")) << "a star lit after the dialog had gone";

    GameWinLayer* again = openAfterWin(5, stage->oneStar);
    ASSERT_NE(again, nullptr);
    runFrames(1);
    tapNode(button(again, WIN_BTN_CLOSE));
    runFrames(2);
    EXPECT_EQ(runningScreen(), ScreenKind::LevelMap);
    // Still only the replay event: close adds none.
    EXPECT_EQ(analyticsEvents().size(), 1u);
}

}  // namespace
