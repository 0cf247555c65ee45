// The level detail dialog.
#include "LevelDetailLayer.h"

#include "CCLabelTTF.h"
#include "CCSprite.h"
#include "GameData.h"
#include "GameLog.h"
#include "detail/ScreenCalls.h"
#include "detail/Stars.h"

using namespace engine;

// The base gets the dialog name and "layerButtons", the layer its buttons are taken from. Each
// bindMember names a member of the scene file whose node fills the field once the file is read.
LevelDetailLayer::LevelDetailLayer() : DialogLayer("LevelDetailLayer", "layerButtons") {
    bindMember("layerButtons", &m_pLayerButtons);
    bindMember("starLayer", &m_pStarLayer);
    bindMember("lbScoreTarget", &m_pLbScoreTarget);
    bindMember("lbTargetType", &m_pLbTargetType);
}

LevelDetailLayer* LevelDetailLayer::create() {
    return createDialogLayer<LevelDetailLayer>();
}

// On a failed read the level is dropped and null is returned. m_nLevel is set only after
// readDialog returns.
LevelDetailLayer* LevelDetailLayer::createFromCcbi(int level) {
    LevelDetailLayer* layer =
        readDialog<LevelDetailLayer>("LevelDetailLayer", LevelDetailLayerLoader::create(), "LevelDetailLayer.ccbi");
    if (layer != nullptr) layer->m_nLevel = level;
    return layer;
}

void LevelDetailLayer::onNodeLoaded(CCNode* pNode, extension::CCNodeLoader* pNodeLoader) {
    DialogLayer::onNodeLoaded(pNode, pNodeLoader);
    // The level map has just stored the tapped level; the argument arrives only after the read.
    GameData* data = GameData::sharedGameData();
    const int level = data->getLevel();
    // The star count is computed even when the star layer is missing. Example: with oneStar 30,
    // twoStar 60, threeStar 90 and a stored score of 75, starsFor gives 2, so the sprites tagged 0
    // and 1 light.
    const int stars = dialogs_detail::starsFor(data->getStageItem(level), data->getScore(level));
    if (m_pStarLayer == nullptr) return;
    // Stars are looked up by tag from 0 up to stars − 1, so the scene file must tag its star
    // sprites from 0 in order. A missing or non-sprite child is logged and skipped, and the later
    // stars still light.
    for (int i = 0; i < stars; ++i) {
        auto* star = dynamic_cast<CCSprite*>(m_pStarLayer->getChildByTag(i));
        if (star == nullptr) {
            gameLog("LevelDetailLayer: no star sprite with tag %d; it stays dark", i);
            continue;
        }
        showFrame(star, "images/star03.png");
    }
}

void LevelDetailLayer::onEnter() {
    DialogLayer::onEnter();
    if (m_pLbTargetType != nullptr) m_pLbTargetType->setVisible(false);
    if (m_pLbScoreTarget != nullptr) m_pLbScoreTarget->setVisible(false);
}

// Tags other than close and start are ignored.
void LevelDetailLayer::onButtonTag(int tag, CCObject*) {
    switch (tag) {
        case DETAIL_BTN_CLOSE:
            close();
            break;
        case DETAIL_BTN_START:
            // The board plays the stored level; its first swap takes the heart, not this button.
            dialogs_detail::replaceWithNewBoard();
            // The dialog is not closed before the scene is replaced.
            break;
        default:
            break;
    }
}
