// The dialogs the board opens, its analytics events and the tutorial overlay it shows.
#include "GameScene.h"

#include "CCDirector.h"
#include "GameLog.h"
#include "GuideLayer.h"
#include "ProtocolAnalytics.h"
#include "app/AppDelegate.h"
#include "dialogs/GameBackLayer.h"
#include "dialogs/GameFailLayer.h"
#include "dialogs/GameWinLayer.h"
#include "dialogs/GetCoinsLayout.h"
#include "dialogs/NoCoinsLayout.h"
#include "dialogs/PauseLayer.h"
#include "screens/LevelLayer.h"

using namespace engine;

void GameScene::openDialog(CCNode* dialog, const char* name, int zOrder) {
    if (!dialog) {
        // The dialog's scene file is missing from the bundle: logged by the reader, and the
        // board stays as it is.
        gameLog("GameScene cannot open %s", name);
        return;
    }
    gameLog("GameScene opens %s at z %d", name, zOrder);
    addChildWithZOrder(dialog, zOrder);
}

void GameScene::showWinLayer() {
    openDialog(GameWinLayer::createFromCcbi(), "GameWinLayer", GAME_Z_DIALOG);
}

void GameScene::showFailLayer() {
    openDialog(GameFailLayer::createFromCcbi(), "GameFailLayer", GAME_Z_DIALOG);
}

void GameScene::showExtraMoves(const FinishInfo& info) {
    openDialog(GameBackLayer::createFromCcbi(BACK_MODE_OUT_OF_STEPS, &info), "GameBack", 0);
}

void GameScene::showLeaveLevel(const FinishInfo& info) {
    openDialog(GameBackLayer::createFromCcbi(BACK_MODE_QUIT, &info), "GameBack", 0);
}

void GameScene::showLevelMap() {
    CCDirector::sharedDirector()->replaceScene(LevelLayer::scene());
}

void GameScene::showSettings() {
    openDialog(PauseLayer::createFromCcbi(), "GameSetting", GAME_Z_DIALOG);
}

void GameScene::showCoinShop() {
    openDialog(GetCoinsLayout::createFromCcbi(), "GetCoinsLayout", GAME_Z_DIALOG);
}

void GameScene::showNoCoins() {
    openDialog(NoCoinsLayout::createFromCcbi(), "NoCoinsLayout", GAME_Z_DIALOG);
}

void GameScene::logEvent(const std::string& eventId, const EventParams& params) {
    if (!s_pAnalytics) {
        gameLog("logEvent %s: no analytics plug-in; the event is dropped", eventId.c_str());
        return;
    }
    plugin::LogEventParamMap map;
    for (const auto& [key, value] : params) map[key] = value;
    s_pAnalytics->logEvent(eventId.c_str(), &map);
}

// ---------------------------------------------------------------------------------------------
// The tutorial overlay over the rules' guide steps

void GameScene::guideShown(GuideSteps& steps) {
    if (guideLayer) guideLayer->removeFromParent();
    guideLayer = GuideLayer::create(steps.guideIndex + 1, boardScale(), boardOrigin(), BoardModel::kCellSize, &steps);
    if (!guideLayer) return;
    guideLayer->setAdvance([this] { return m_model && m_model->advanceGuide(); });
    if (CCNode* pause = pauseButton()) {
        const CCSize size = pause->getContentSize();
        const CCPoint a = pause->convertToWorldSpace(CCPoint(0, 0));
        const CCPoint b = pause->convertToWorldSpace(CCPoint(size.width, size.height));
        guideLayer->setPassRect(
            CCRect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)));
    }
    addChildWithZOrder(guideLayer, GAME_Z_GUIDE);
}

void GameScene::guideHidden() {
    if (guideLayer) guideLayer->setVisible(false);
}

void GameScene::guideStepShown(GuideSteps&) {
    if (guideLayer) guideLayer->refresh();
}

void GameScene::guideRemoved() {
    if (!guideLayer) return;
    guideLayer->removeFromParent();
    guideLayer = nullptr;
}
