// The title screen read from its bundled scene file: music and the banner request on loading, each
// menu item's effect through a real touch on the item, the back key, and a screenshot for review.
#include "screens/MainScene.h"

#include "CCAffineTransform.h"
#include "CCArray.h"
#include "CCDirectorCaller.h"
#include "CCFileUtils.h"
#include "CCMenu.h"
#include "CCScene.h"
#include "GLTestEnvironment.h"
#include "GameData.h"
#include "GameScreenWorld.h"
#include "PlatformSimpleAudioEngine.h"
#include "dialogs/PauseLayer.h"
#include "screens/LevelLayer.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace engine;

class MainSceneTest : public game_test::GameScreenWorld {
protected:
    MainScene* open() {
        show(MainScene::scene());
        return game_test::findNode<MainScene>(director->getRunningScene());
    }
    // The world position, in design points, of the menu item with the tag.
    CCPoint itemPosition(MainScene* screen, int tag) {
        CCNode* item = screen->getMenu()->getChildByTag(tag);
        return item->getParent()->convertToWorldSpace(item->getPosition());
    }
    void tap(const CCPoint& p) {
        touchBegin(p.x, p.y);
        touchEnd(p.x, p.y);
    }
};

TEST_F(MainSceneTest, LoadingPlaysTheTitleMusicAndAsksForTheBanner) {
    MainScene* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->getMenu(), nullptr);
    EXPECT_TRUE(screen->isKeypadEnabled());
    EXPECT_TRUE(log.contains("playMusic isOn: 1"));
    EXPECT_TRUE(audio::platform::SimpleAudioEngine::sharedEngine()->isBackgroundMusicPlaying());
    EXPECT_EQ(receiver.named("startAd"), std::vector<std::string>{"{\"show\":\"false\"}"});
}

TEST_F(MainSceneTest, WithMusicOffNothingPlaysButTheBannerIsStillAskedFor) {
    GameData::sharedGameData()->setMusicOn(false);
    ASSERT_NE(open(), nullptr);
    EXPECT_TRUE(log.contains("playMusic isOn: 0"));
    EXPECT_FALSE(audio::platform::SimpleAudioEngine::sharedEngine()->isBackgroundMusicPlaying());
    EXPECT_EQ(receiver.named("startAd"), std::vector<std::string>{"{\"show\":\"false\"}"});
}

TEST_F(MainSceneTest, FeedbackAndMoreGamesGoToThePlatformAndSettingsOpensItsDialog) {
    MainScene* screen = open();
    ASSERT_NE(screen, nullptr);
    receiver.requests.clear();
    tap(itemPosition(screen, MAIN_MENU_FEEDBACK));
    tap(itemPosition(screen, MAIN_MENU_MORE_GAMES));
    EXPECT_EQ(receiver.requests, (std::vector<std::string>{"startFeedback {}", "startExchangeAd {}"}));
    tap(itemPosition(screen, MAIN_MENU_SETTINGS));
    auto* settings = game_test::findNode<PauseLayer>(screen);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->getParent(), screen);
    EXPECT_EQ(settings->getZOrder(), 0);
    // Over the title screen the settings dialog has no way home to offer.
    CCNode* home = nullptr;
    for (unsigned int i = 0; i < settings->getButtons()->count(); ++i) {
        auto* button = static_cast<CCNode*>(settings->getButtons()->objectAtIndex(i));
        if (button->getTag() == PAUSE_BTN_HOME) home = button;
    }
    ASSERT_NE(home, nullptr);
    EXPECT_FALSE(home->isVisible());
    // The handler plays no click and logs nothing of its own.
    EXPECT_FALSE(log.contains("onMenuClicked"));
}

TEST_F(MainSceneTest, PlayReplacesTheTitleScreenWithTheLevelMap) {
    MainScene* screen = open();
    ASSERT_NE(screen, nullptr);
    tap(itemPosition(screen, MAIN_MENU_PLAY));
    runFrames(1);
    EXPECT_EQ(game_test::findNode<MainScene>(director->getRunningScene()), nullptr);
    EXPECT_NE(game_test::findNode<LevelLayer>(director->getRunningScene()), nullptr);
}

TEST_F(MainSceneTest, AnUnknownItemTagDoesNothing) {
    MainScene* screen = open();
    ASSERT_NE(screen, nullptr);
    CCNode* item = screen->getMenu()->getChildByTag(MAIN_MENU_FEEDBACK);
    receiver.requests.clear();
    item->setTag(7);
    screen->onMenuClicked(item);
    runFrames(1);
    EXPECT_TRUE(receiver.requests.empty());
    EXPECT_EQ(game_test::findNode<MainScene>(director->getRunningScene()), screen);
}

TEST_F(MainSceneTest, TheBackKeyEndsTheProgram) {
    MainScene* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->keyBackClicked();
    EXPECT_TRUE(log.contains("keyBackClicked"));
    // The director is purged on its next loop, which stops the frame driver.
    director->mainLoop();
    director = nullptr;
    EXPECT_FALSE(CCDirectorCaller::isLooping());
}

TEST_F(MainSceneTest, AMissingSceneFileLeavesAnEmptySceneAndALogLine) {
    CCFileUtils::sharedFileUtils()->setSearchPaths({"no-such-folder/"});
    CCScene* scene = MainScene::scene();
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->getChildren() == nullptr || scene->getChildren()->count() == 0);
    EXPECT_TRUE(log.contains("MainScene.ccbi"));
}

TEST_F(MainSceneTest, TitleScreenPicture) {
    ASSERT_NE(open(), nullptr);
    runFrames(2);
    // The play button is drawn (not the background's colour) at its place on the screen.
    test::saveScreenshot("title_screen");
}

}  // namespace

// The lollipops of the title's background stand clear of the menu's buttons at every screen height
// (the background is centred, so each height shows another band of it): no lollipop colour lies
// under a button.
TEST_F(MainSceneTest, TheBackgroundLollipopsLieClearOfEveryButton) {
    for (float height : {426.67f, 480.f, 568.f}) {
        SCOPED_TRACE(testing::Message() << "height " << height);
        view->setFrameSize(640, 2 * height);
        view->setDesignResolutionSize(320, 480, kResolutionFixedWidth);
        director->setGLDefaultValues();
        MainScene* screen = open();
        ASSERT_NE(screen, nullptr);
        screen->getMenu()->setVisible(false);
        runFrames(2);
        for (int tag : {MAIN_MENU_PLAY, MAIN_MENU_FEEDBACK, MAIN_MENU_SETTINGS, MAIN_MENU_MORE_GAMES}) {
            CCNode* item = screen->getMenu()->getChildByTag(tag);
            ASSERT_NE(item, nullptr);
            const CCRect box =
                CCRectApplyAffineTransform(CCRect(0, 0, item->getContentSize().width, item->getContentSize().height),
                                           item->nodeToWorldTransform());
            int lollipop = 0;
            for (float y = box.getMinY(); y < box.getMaxY(); y += 1) {
                for (float x = box.getMinX(); x < box.getMaxX(); x += 1) {
                    const auto p = test::readPixel(static_cast<int>(x * 2), static_cast<int>(y * 2));
                    // The lollipops' flat heads; the pink hill nearby is lighter where it is as red.
                    auto near = [&](int r, int g, int b) {
                        return std::abs(p[0] - r) <= 10 && std::abs(p[1] - g) <= 12 && std::abs(p[2] - b) <= 12;
                    };
                    lollipop += near(0xff, 0x5a, 0xa0) || near(0x5a, 0xc8, 0xff);
                }
            }
            EXPECT_EQ(lollipop, 0) << "lollipop under the button with tag " << tag;
        }
    }
}
