// The fail dialog over a board: each button by tag, with the scene it opens and the stored level;
// retry looks at the hearts alone and next at nothing but the level number.
#include "dialogs/GameFailLayer.h"

#include "CCControlButton.h"
#include "DialogWorld.h"
#include "GameData.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::extension;
using dialogs_detail::ScreenKind;

namespace {

// One tap per row: the level, max level and hearts stored before the tap, the button's tag, the
// screen expected to run after it, and the level stored after it.
struct FailCase {
    const char* name;
    int tag;
    int level, maxLevel, life;
    ScreenKind opens;
    int storedLevel;
};

using GameFailLayerTest = test::DialogWorld;

// The rows show that next goes to the board at level + 1 up to level 120, whatever the hearts.
// Past 120 it goes to the map but still stores 121. Retry with no hearts goes to the map.
TEST_F(GameFailLayerTest, ButtonsOpenTheBoardOrTheMap) {
    // clang-format off
    const FailCase cases[] = {
        {"close",                               FAIL_BTN_CLOSE, 7,   9,   3, ScreenKind::LevelMap, 7},
        {"retry with hearts",                   FAIL_BTN_RETRY, 7,   9,   2, ScreenKind::Board,    7},
        {"retry without hearts, an old level",  FAIL_BTN_RETRY, 7,   9,   0, ScreenKind::LevelMap, 7},
        {"next after 119",                      FAIL_BTN_NEXT,  119, 120, 0, ScreenKind::Board,    120},
        {"next after 120",                      FAIL_BTN_NEXT,  120, 120, 5, ScreenKind::LevelMap, 121},
        {"next after the newest level",         FAIL_BTN_NEXT,  9,   9,   0, ScreenKind::Board,    10},
    };
    // clang-format on
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameData* data = GameData::sharedGameData();
        data->setLevel(c.level);
        data->setMaxLevel(c.maxLevel);
        data->setLife(c.life);
        CCNode* board = showScreen(ScreenKind::Board);
        GameFailLayer* dialog = GameFailLayer::createFromCcbi();
        ASSERT_NE(dialog, nullptr);
        // Added at z-order 200 over a fresh board, so each row starts from its own board.
        board->addChildWithZOrder(dialog, 200);
        runFrames(1);
        // Two frames after the tap give the scene change time to run before the running screen is
        // read.
        tapNode(test::findNode<CCControlButton>(dialog, [&](CCControlButton* b) { return b->getTag() == c.tag; }));
        runFrames(2);
        EXPECT_EQ(runningScreen(), c.opens);
        EXPECT_EQ(data->getLevel(), c.storedLevel);
        // Max level is never raised, even when next stores a level above it (10 over 9, 121 over
        // 120).
        EXPECT_EQ(data->getMaxLevel(), c.maxLevel) << "the dialog unlocks nothing";
    }
    EXPECT_TRUE(analyticsEvents().empty()) << "the board reports the lost level, not this dialog";
}

}  // namespace
