// The settings dialog.
#include "PauseLayer.h"

#include "CCControlButton.h"
#include "GameData.h"
#include "NDKHelper.h"
#include "SimpleAudioEngine.h"
#include "detail/ScreenCalls.h"

using namespace engine;
using namespace engine::extension;
using dialogs_detail::ScreenKind;

PauseLayer::PauseLayer() : DialogLayer("GameSetting", "layerButtons") {
    bindMember("layerButtons", &m_pLayerButtons);
}

PauseLayer* PauseLayer::create() {
    return createDialogLayer<PauseLayer>();
}

PauseLayer* PauseLayer::createFromCcbi() {
    return readDialog<PauseLayer>("GameSetting", PauseLayerLoader::create(), "GameSetting.ccbi");
}

void PauseLayer::onNodeLoaded(CCNode* pNode, CCNodeLoader* pNodeLoader) {
    DialogLayer::onNodeLoaded(pNode, pNodeLoader);
    updateSwitchButtons();
}

void PauseLayer::onEnter() {
    DialogLayer::onEnter();
    if (dialogs_detail::screenKindOf(getParent()) == ScreenKind::MainScene) {
        if (CCControlButton* home = buttonWithTag(m_pLayerButtons, PAUSE_BTN_HOME)) home->setVisible(false);
    }
}

void PauseLayer::updateSwitchButtons() {
    GameData* data = GameData::sharedGameData();
    setButtonFrame(buttonWithTag(m_pLayerButtons, PAUSE_BTN_MUSIC),
                   data->isMusicOn() ? "images/btn_music.png" : "images/btn_nomusic.png", CCControlState::Normal);
    setButtonFrame(buttonWithTag(m_pLayerButtons, PAUSE_BTN_SOUND),
                   data->isSoundOn() ? "images/btn_voice.png" : "images/btn_novoice.png", CCControlState::Normal);
}

void PauseLayer::onButtonTag(int tag, CCObject*) {
    GameData* data = GameData::sharedGameData();
    CCNode* parent = getParent();
    switch (tag) {
        case PAUSE_BTN_CLOSE:
            close();
            break;
        case PAUSE_BTN_HOME:
            if (dialogs_detail::screenKindOf(parent) == ScreenKind::Board) {
                close();
                dialogs_detail::requestQuit(parent);
            } else if (dialogs_detail::screenKindOf(parent) == ScreenKind::LevelMap) {
                close();
                dialogs_detail::replaceWithMainScene();
            }
            break;
        case PAUSE_BTN_FEEDBACK:
            NDKHelper::sendMessage("startFeedback", nullptr);
            break;
        case PAUSE_BTN_MUSIC:
            data->setMusicOn(!data->isMusicOn());
            if (data->isMusicOn()) {
                const bool overBoard = dialogs_detail::screenKindOf(parent) == ScreenKind::Board;
                dialogs_detail::playMusic(overBoard ? "sounds/bg2.mp3" : "sounds/bg1.mp3");
            } else {
                audio::SimpleAudioEngine::sharedEngine()->stopBackgroundMusic();
            }
            updateSwitchButtons();
            break;
        case PAUSE_BTN_SOUND:
            data->setSoundOn(!data->isSoundOn());
            updateSwitchButtons();
            break;
        default:
            break;
    }
}
