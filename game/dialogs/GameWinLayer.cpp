// The win dialog.
#include "GameWinLayer.h"

#include "CCCallFuncND.h"
#include "CCDelayTime.h"
#include "CCInteger.h"
#include "CCLabelTTF.h"
#include "CCParticleSystemQuad.h"
#include "CCSequence.h"
#include "CCSprite.h"
#include "GameData.h"
#include "GameLog.h"
#include "detail/ScreenCalls.h"
#include "detail/Stars.h"

#include <cstdio>

using namespace engine;

namespace {

// Levels above this one do not exist: the level map is shown instead.
constexpr int kLastLevel = 120;
// Seconds between two stars.
constexpr float kStarStep = 0.3f;

}  // namespace

GameWinLayer::GameWinLayer() : DialogLayer("GameWinLayer", "layerButtons") {
    bindMember("layerButtons", &m_pLayerButtons);
    bindMember("starLayer", &m_pStarLayer);
    bindMember("lbScore", &m_pLbScore);
    bindMember("lbCoins", &m_pLbCoins);
    // The array is retained here and released only in the destructor, so the boxed indexes passed
    // as raw pointers to the delayed calls stay valid for the dialog's whole life.
    m_pStarIndexes = CCArray::create();
    m_pStarIndexes->retain();
}

GameWinLayer::~GameWinLayer() {
    m_pStarIndexes->release();
}

GameWinLayer* GameWinLayer::create() {
    return createDialogLayer<GameWinLayer>();
}

GameWinLayer* GameWinLayer::createFromCcbi() {
    return readDialog<GameWinLayer>("GameWinLayer", GameWinLayerLoader::create(), "GameWinLayer.ccbi");
}

void GameWinLayer::onEnter() {
    DialogLayer::onEnter();
    GameData* data = GameData::sharedGameData();
    const int level = data->getLevel();
    const int percent = data->getScore(level);
    // The star count comes from the level's stage item and its stored best percent, the same
    // percent the label shows.
    const int stars = dialogs_detail::starsFor(data->getStageItem(level), percent);
    gameLog("level: %d, percent: %d, starCount: %d", level, percent, stars);
    if (m_pLbScore != nullptr) {
        // Sixteen bytes hold any int with its sign, the "%" and the terminator: "-2147483648%"
        // takes twelve characters.
        char text[16];
        std::snprintf(text, sizeof text, "%d%%", percent);
        m_pLbScore->setString(text);
    }
    // Star i is lit after i * 0.3 s, so three stars light at 0, 0.3 and 0.6 s; each boxed index
    // joins m_pStarIndexes before its action runs.
    for (int i = 0; i < stars; ++i) {
        CCInteger* index = CCInteger::create(i);
        m_pStarIndexes->addObject(index);
        gameLog("runAction i: %d", i);
        runAction(CCSequence::create(CCDelayTime::create(i * kStarStep),
                                     CCCallFuncND::create(this, callfuncND_selector(GameWinLayer::onShowStar), index),
                                     nullptr));
    }
}

void GameWinLayer::onShowStar(CCNode*, void* data) {
    const int index = static_cast<CCInteger*>(data)->getValue();
    gameLog("onShowStar index: %d", index);
    // The star sprite is the star layer's child whose tag equals the index; a missing layer or a
    // child that is not a sprite leaves that star dark, but the sound below still plays.
    auto* star = m_pStarLayer != nullptr ? dynamic_cast<CCSprite*>(m_pStarLayer->getChildByTag(index)) : nullptr;
    if (star == nullptr) {
        gameLog("GameWinLayer: no star sprite with tag %d; it stays dark", index);
    } else {
        showFrame(star, "images/star03.png");
        // The sparkle goes into the star layer at the star's position and removes itself when it
        // finishes.
        if (CCParticleSystemQuad* sparkle = CCParticleSystemQuad::createWithFile("share/particle/shanliang.plist")) {
            sparkle->setPosition(star->getPosition());
            sparkle->setAutoRemoveOnFinish(true);
            m_pStarLayer->addChild(sparkle);
        } else {
            gameLog("GameWinLayer: no particle file share/particle/shanliang.plist; the star lights without it");
        }
    }
    playEffectIfSoundOn("sounds/star.mp3");
}

void GameWinLayer::onButtonTag(int tag, CCObject*) {
    GameData* data = GameData::sharedGameData();
    switch (tag) {
        case WIN_BTN_CLOSE:
            close();
            dialogs_detail::replaceWithLevelMap();
            break;
        case WIN_BTN_NEXT: {
            const int level = data->getLevel();
            // The next level is the newest one and no heart is left to play it.
            if (level + 1 == data->getMaxLevel() && data->getLife() == 0) {
                dialogs_detail::replaceWithLevelMap();
                break;
            }
            // Past the last level, 120 stores 121 and shows the level map; the "next" event is
            // logged in both branches.
            data->setLevel(level + 1);
            if (level + 1 <= kLastLevel) {
                dialogs_detail::replaceWithBoard();
            } else {
                dialogs_detail::replaceWithLevelMap();
            }
            logEvent("game_win_click", "type", "next");
            break;
        }
        case WIN_BTN_REPLAY:
            // Replay keeps the stored level and loads the board again.
            dialogs_detail::replaceWithBoard();
            logEvent("game_win_click", "type", "replay");
            break;
        default:
            break;
    }
}
