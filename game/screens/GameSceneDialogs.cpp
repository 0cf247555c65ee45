// The dialogs the board opens and the tutorial overlay it shows. Until the dialog classes are in
// the game, each dialog is a logged stand-in layer named after its class, at the dialog's z order.
#include "GameScene.h"

#include "CCString.h"
#include "GameLog.h"
#include "GuideLayer.h"

using namespace engine;

void GameScene::openDialog(const char* name, int zOrder) {
    gameLog("GameScene opens %s at z %d", name, zOrder);
    CCLayer* dialog = CCLayer::create();
    dialog->setUserObject(CCString::create(name));
    addChildWithZOrder(dialog, zOrder);
}

void GameScene::showWinLayer() {
    openDialog("GameWinLayer", GAME_Z_DIALOG);
}

void GameScene::showFailLayer() {
    openDialog("GameFailLayer", GAME_Z_DIALOG);
}

void GameScene::showExtraMoves(const FinishInfo&) {
    openDialog("GameBack", 0);
}

void GameScene::showLeaveLevel(const FinishInfo&) {
    openDialog("GameBack", 0);
}

void GameScene::showLevelMap() {
    gameLog("GameScene goes back to the level map");
}

void GameScene::showSettings() {
    openDialog("GameSetting", GAME_Z_DIALOG);
}

void GameScene::showCoinShop() {
    openDialog("GetCoinsLayout", GAME_Z_DIALOG);
}

void GameScene::showNoCoins() {
    openDialog("NoCoinsLayout", GAME_Z_DIALOG);
}

void GameScene::logEvent(const std::string& eventId, const EventParams& params) {
    std::string text;
    for (const auto& [key, value] : params) text += (text.empty() ? "" : ", ") + key + ": " + value;
    gameLog("analytics event %s {%s}", eventId.c_str(), text.c_str());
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
