// The dialogs the board opens, its analytics events and the tutorial overlay it shows.
#include "GameScene.h"

#include "CCArray.h"
#include "CCDirector.h"
#include "GameLog.h"
#include "GuideLayer.h"
#include "ProtocolAnalytics.h"
#include "app/AppDelegate.h"
#include "dialogs/DialogLayer.h"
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
    addChildWithZOrder(dialog, zOrder);
    gameLog("GameScene opens %s at z %d", name, dialog->getZOrder());
}

void GameScene::addChildWithZOrderAndTag(CCNode* child, int zOrder, int tag) {
    // The guide's veil lies at GAME_Z_GUIDE, over the board's own layers; a dialog below it would
    // be darkened by it and, opened before the guide, have its touches swallowed by it. A guide
    // that has ended is hidden for good and takes no touch, so dialogs keep their own height then,
    // unless dialogs lifted earlier are still open: a new one joins them, above them as before.
    if (dynamic_cast<DialogLayer*>(child) && zOrder < GAME_Z_ABOVE_GUIDE &&
        ((guideLayer && guideLayer->isGuiding()) || hasDialogAboveGuide())) {
        zOrder += GAME_Z_ABOVE_GUIDE;
        gameLog("GameScene lifts a dialog above the guide: z %d", zOrder);
    }
    CCLayer::addChildWithZOrderAndTag(child, zOrder, tag);
}

bool GameScene::hasDialogAboveGuide() {
    CCArray* children = getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i) {
        auto* node = static_cast<CCNode*>(children->objectAtIndex(i));
        if (dynamic_cast<DialogLayer*>(node) && node->getZOrder() >= GAME_Z_ABOVE_GUIDE) return true;
    }
    return false;
}

void GameScene::liftDialogsAboveGuide() {
    if (!guideLayer || !guideLayer->isGuiding()) return;
    CCArray* children = getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i) {
        auto* dialog = dynamic_cast<DialogLayer*>(static_cast<CCNode*>(children->objectAtIndex(i)));
        if (!dialog || dialog->getZOrder() >= GAME_Z_ABOVE_GUIDE) continue;
        const int zOrder = dialog->getZOrder() + GAME_Z_ABOVE_GUIDE;
        gameLog("GameScene lifts a dialog above the guide: z %d", zOrder);
        reorderChild(dialog, zOrder);
    }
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
    // A dialog opened before the guide came (the pause button during the level's opening) stays
    // above it; the guide itself lets touches go while something lies over it.
    liftDialogsAboveGuide();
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
