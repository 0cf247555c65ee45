// Pictures of the level detail, win, fail, extra-moves and leave-level, and settings dialogs over
// the screens that open them, for a person to judge as a player would (docs/screens/ keeps the
// reviewed copies). Each picture is also checked for what a player must see: the dialog's panel
// at the centre, and the title inside its ribbon.
#include "CCLabelBMFont.h"
#include "CCScene.h"
#include "CCSprite.h"
#include "DialogWorld.h"
#include "GLTestEnvironment.h"
#include "GameData.h"
#include "dialogs/GameBackLayer.h"
#include "dialogs/GameFailLayer.h"
#include "dialogs/GameWinLayer.h"
#include "dialogs/LevelDetailLayer.h"
#include "dialogs/PauseLayer.h"
#include "screens/GameScene.h"
#include "screens/LevelLayer.h"
#include "screens/MainScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using dialogs_detail::ScreenKind;

namespace {

// The bounding box of a node in world space.
CCRect worldBox(CCNode* node) {
    const CCSize size = node->getContentSize();
    return CCRectApplyAffineTransform(CCRect(0, 0, size.width, size.height), node->nodeToWorldTransform());
}

class DialogScreenshotsTest : public test::DialogWorld {
protected:
    void SetUp() override {
        DialogWorld::SetUp();
        loadStages();
        GameData::sharedGameData()->setSoundOn(false);
        GameData::sharedGameData()->setMusicOn(false);
    }

    // The first child of the running scene, once the scene has switched.
    CCNode* runScene(CCScene* scene) {
        if (director->getRunningScene() == nullptr) {
            director->runWithScene(scene);
        } else {
            director->replaceScene(scene);
        }
        runFrames(2);
        return static_cast<CCNode*>(scene->getChildren()->objectAtIndex(0));
    }

    // The board of the stored level below its dialogs, once its level card has gone.
    CCNode* showBoard() {
        CCNode* board = runScene(GameScene::scene());
        // Only the picture is looked at: the opening's frames are updated, not drawn.
        runSecondsUndrawn(4.0f);
        return board;
    }

    static CCScene* scene(CCNode* screen) {
        CCScene* s = CCScene::create();
        s->addChild(screen);
        return s;
    }

    void picture(CCNode* screen, DialogLayer* dialog, int z, const std::string& name, float seconds = 0.2f) {
        ASSERT_NE(dialog, nullptr) << name;
        screen->addChildWithZOrder(dialog, z);
        runSeconds(seconds);
        test::saveScreenshot(name);
        const auto centre = test::readPixel(test::kSurfaceWidth / 2, test::kSurfaceHeight / 2);
        EXPECT_GT(int(centre[0]) + centre[1] + centre[2], 120) << name << ": no panel at the centre";
        // The title lies inside its ribbon.
        CCLabelBMFont* title = test::findNode<CCLabelBMFont>(dialog, [](CCLabelBMFont*) { return true; });
        CCSprite* ribbon = test::findNode<CCSprite>(
            dialog, [](CCSprite* s) { return test::spriteShows(s, "images/dialog_ribbon.png"); });
        if (title != nullptr && ribbon != nullptr) {
            const CCRect text = worldBox(title);
            const CCRect plate = worldBox(ribbon);
            // The ribbon's band is its middle; its tails hang at both ends.
            EXPECT_GE(text.getMinX(), plate.getMinX() + plate.size.width * 0.15f)
                << name << ": the title runs past its ribbon";
            EXPECT_LE(text.getMaxX(), plate.getMaxX() - plate.size.width * 0.15f)
                << name << ": the title runs past its ribbon";
        }
        dialog->close();
        runFrames(1);
    }
};

TEST_F(DialogScreenshotsTest, LevelDetailOverTheLevelMap) {
    GameData* data = GameData::sharedGameData();
    data->setMaxLevel(6);
    data->setLevel(5);
    data->setScore(5, data->getStageItem(5)->twoStar);
    CCNode* map = runScene(LevelLayer::scene());
    picture(map, LevelDetailLayer::createFromCcbi(5), 0, "dialog_level_detail");
}

TEST_F(DialogScreenshotsTest, WinFailAndExtraMovesOverTheBoard) {
    GameData* data = GameData::sharedGameData();
    data->setLevel(5);
    data->setScore(5, data->getStageItem(5)->twoStar + 20);
    CCNode* board = showBoard();
    picture(board, GameWinLayer::createFromCcbi(), 200, "dialog_win", 1.0f);
    picture(board, GameFailLayer::createFromCcbi(), 200, "dialog_fail");
    std::vector<SlotItem> slots{{1, 12, 12}, {3, 7, 10}, {7, 2, 2}};
    FinishInfo info{64, 100, &slots};
    picture(board, GameBackLayer::createFromCcbi(BACK_MODE_OUT_OF_STEPS, &info), 0, "dialog_extra_moves");
    picture(board, GameBackLayer::createFromCcbi(BACK_MODE_QUIT, &info), 0, "dialog_leave_level");
}

TEST_F(DialogScreenshotsTest, SettingsOverEachScreen) {
    CCNode* board = showBoard();
    picture(board, PauseLayer::createFromCcbi(), 200, "dialog_pause_board");
    GameData::sharedGameData()->setSoundOn(true);
    CCNode* map = runScene(LevelLayer::scene());
    picture(map, PauseLayer::createFromCcbi(), 50, "dialog_settings_map");
    CCNode* title = runScene(MainScene::scene());
    picture(title, PauseLayer::createFromCcbi(), 0, "dialog_settings_title");
}

}  // namespace
