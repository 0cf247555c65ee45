// Pictures of the hearts, coin-shop, no-coins and free-coins dialogs over the real level map, for a
// person to judge as a player would (docs/screens/ keeps the reviewed copies). Each picture is also
// checked for what a player must be able to read: the dialog is drawn, not blank.
#include "CoinDialogsWorld.h"
#include "GLTestEnvironment.h"
#include "HostMainQueue.h"
#include "PluginManager.h"
#include "PluginProtocol.h"
#include "ServicesConfig.h"
#include "dialogs/AddHeartLayer.h"
#include "dialogs/GetCoinsLayout.h"
#include "dialogs/GetFreeCoinsLayout.h"
#include "dialogs/NoCoinsLayout.h"
#include "screens/LevelLayer.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace engine;

namespace {

class CoinDialogScreenshotsTest : public test::CoinDialogsWorld {
protected:
    // The real level map as the screen below.
    LevelLayer* showLevelMap() {
        CCScene* scene = LevelLayer::scene();
        director->replaceScene(scene);
        runFrames(2);
        LevelLayer* map = childOfKind<LevelLayer>(scene);
        EXPECT_NE(map, nullptr);
        if (map != nullptr) screen = map;
        return map;
    }

    void picture(DialogLayer* dialog, int z, const std::string& name) {
        ASSERT_NE(dialog, nullptr);
        open(dialog, z);
        runSeconds(1.2f);  // the map's heart clock has caught up
        test::saveScreenshot(name);
        // The dialog's panel covers the centre: not the map's colours, not black.
        auto centre = test::readPixel(test::kSurfaceWidth / 2, test::kSurfaceHeight / 2);
        EXPECT_GT(int(centre[0]) + centre[1] + centre[2], 120) << name;
        dialog->close();
        runFrames(1);
    }
};

TEST_F(CoinDialogScreenshotsTest, EachDialogOverTheLevelMap) {
    data->setLife(2);
    data->addCoins(100);
    ASSERT_NE(showLevelMap(), nullptr);
    picture(AddHeartLayer::createFromCcbi(), 50, "dialog_hearts");
    picture(GetCoinsLayout::createFromCcbi(), 50, "dialog_coin_shop");
    picture(NoCoinsLayout::createFromCcbi(), 100, "dialog_no_coins");
    picture(GetFreeCoinsLayout::createFromCcbi(), 200, "dialog_free_coins");
    data->setLife(5);
    picture(AddHeartLayer::createFromCcbi(), 50, "dialog_hearts_full");

    // With the online configuration showing every way to free coins.
    std::string config = dir.path() + "services.json";
    std::ofstream(config) << R"({"analytics": {"onlineConfig": {"showRate": "5", "apktitle": "下载游戏领金币"}}})";
    host::ServicesConfig::setPath(config);
    plugin::PluginManager::sharedPluginManager()
        ->loadPlugin("AnalyticsTavrin")
        ->callFuncWithParam("updateOnlineConfig", nullptr);
    host::drainMainQueue();
    picture(GetFreeCoinsLayout::createFromCcbi(), 200, "dialog_free_coins_all");
    host::ServicesConfig::setPath("");
}

}  // namespace
