// The level detail dialog over the level map: the stars earned on the stored level, no target
// labels, and its two buttons.
#include "dialogs/LevelDetailLayer.h"

#include "CCControlButton.h"
#include "CCLabelTTF.h"
#include "CCSprite.h"
#include "DialogWorld.h"
#include "GameData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using namespace engine::extension;
using dialogs_detail::ScreenKind;

namespace {

class LevelDetailLayerTest : public test::DialogWorld {
protected:
    // Stages are loaded after the world is set up, so getStageItem(12) in the star test finds that
    // level's thresholds.
    void SetUp() override {
        DialogWorld::SetUp();
        loadStages();
    }

    // The dialog opened on the level map for a level whose best result is `best`.
    LevelDetailLayer* open(int level, int best) {
        // Level and best score are stored before the dialog is built, so the stars it lights come
        // from `best`.
        GameData::sharedGameData()->setLevel(level);
        GameData::sharedGameData()->setScore(level, best);
        map = showScreen(ScreenKind::LevelMap);
        LevelDetailLayer* dialog = LevelDetailLayer::createFromCcbi(level);
        // A dialog that failed to load is not added; the null is returned for the test to assert
        // on.
        if (dialog != nullptr) map->addChild(dialog);
        runFrames(1);
        return dialog;
    }

    static CCControlButton* button(LevelDetailLayer* dialog, int tag) {
        // Searches the whole tree under the dialog for a button carrying the tag.
        return test::findNode<CCControlButton>(dialog, [&](CCControlButton* b) { return b->getTag() == tag; });
    }

    // Set by each open(), which shows a fresh level map, so it always points at the current map.
    CCNode* map = nullptr;
};

TEST_F(LevelDetailLayerTest, ShowsTheStarsOfTheBestResultAndNoTargetLabels) {
    const StageItem* stage = GameData::sharedGameData()->getStageItem(12);
    ASSERT_NE(stage, nullptr);
    struct Case {
        int best;
        std::vector<bool> lit;
    };
    // Each threshold is used exactly, so a score equal to oneStar must already light the first
    // star, and so on.
    for (const Case& c : {Case{0, {false, false, false}}, Case{stage->oneStar, {true, false, false}},
                          Case{stage->twoStar, {true, true, false}}, Case{stage->threeStar, {true, true, true}}}) {
        SCOPED_TRACE(c.best);
        LevelDetailLayer* dialog = open(12, c.best);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->getLevel(), 12);
        EXPECT_EQ(test::litStars(dialog), c.lit);
        // The two target labels of the file ("lbTargetType", "lbScoreTarget") are hidden.
        for (const char* text : {"达到目标分数", "0"}) {
            CCLabelTTF* label =
                test::findNode<CCLabelTTF>(dialog, [&](CCLabelTTF* l) { return std::string(l->getString()) == text; });
            ASSERT_NE(label, nullptr) << text;
            EXPECT_FALSE(label->isVisible()) << text;
        }
    }
}

TEST_F(LevelDetailLayerTest, StartOpensTheBoardWithoutTakingAHeartAndCloseLeavesTheMap) {
    // With one heart, a heart taken by Start would leave zero, which the last check would catch.
    GameData::sharedGameData()->setLife(1);
    LevelDetailLayer* dialog = open(3, 0);
    ASSERT_NE(dialog, nullptr);
    tapNode(button(dialog, DETAIL_BTN_CLOSE));
    runFrames(1);
    EXPECT_EQ(runningScreen(), ScreenKind::LevelMap);
    // The dialog was the map's only child, so closing it must leave the map empty.
    EXPECT_EQ(map->getChildren()->count(), 0u);

    dialog = open(3, 0);
    ASSERT_NE(dialog, nullptr);
    tapNode(button(dialog, DETAIL_BTN_START));
    // Two frames are run before the screen is checked.
    runFrames(2);
    EXPECT_EQ(runningScreen(), ScreenKind::Board);
    EXPECT_EQ(GameData::sharedGameData()->getLevel(), 3);
    EXPECT_EQ(GameData::sharedGameData()->getLife(), 1);
}

}  // namespace
