// The settings dialog.
#include "PauseLayer.h"

#include "CCControlButton.h"
#include "GameData.h"
#include "NDKHelper.h"
#include "SimpleAudioEngine.h"
#include "ccMacros.h"
#include "detail/ScreenCalls.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace engine;
using namespace engine::extension;
using dialogs_detail::ScreenKind;

// "GameSetting" is the dialog's name, matching the scene file "GameSetting.ccbi". buttonWithTag
// finds the buttons by tag inside the layer bound to m_pLayerButtons.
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
    // The switch pictures are set as soon as the read has filled the buttons, before the dialog is
    // shown.
    updateSwitchButtons();
}

void PauseLayer::onEnter() {
    DialogLayer::onEnter();
    // The parent is checked on each entry. Over the board or the level map the home button stays.
    if (dialogs_detail::screenKindOf(getParent()) == ScreenKind::MainScene) {
        CCControlButton* home = buttonWithTag(m_pLayerButtons, PAUSE_BTN_HOME);
        if (home != nullptr && home->isVisible()) {  // once: a second entry finds it hidden
            home->setVisible(false);
            centreRowOf(home);
        }
    }
}

void PauseLayer::centreRowOf(CCNode* hidden) {
    // The row is every button on the hidden one's line; the ones still shown keep the row's
    // spacing and are centred on the middle of the row as it was laid out.
    std::vector<CCNode*> shown;
    // left and right start at the hidden button's x, so the hidden button counts in the row's
    // span. Example: buttons at x 100, 200 and 300, with the one at 100 hidden: inRow 3, spacing
    // (300 − 100) / 2 = 100, first = 200 − 100 × 1 / 2 = 150. The two shown buttons move to 150
    // and 250, centred on 200.
    float left = hidden->getPositionX(), right = left, spacing = 0;
    int inRow = 0;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pLayerButtons->getChildren(), object) {
        auto* button = dynamic_cast<CCControlButton*>(object);
        // A row is every button child within half a point of the hidden button's y. The hidden
        // button itself counts in inRow but, being invisible, not in shown.
        if (button == nullptr || std::fabs(button->getPositionY() - hidden->getPositionY()) > 0.5f) continue;
        left = std::min(left, button->getPositionX());
        right = std::max(right, button->getPositionX());
        ++inRow;
        if (button->isVisible()) shown.push_back(button);
    }
    if (shown.empty()) return;
    // The inRow > 1 guard keeps the division from being by zero.
    if (inRow > 1) spacing = (right - left) / static_cast<float>(inRow - 1);
    // Sorting by x keeps the shown buttons in their left-to-right order.
    std::sort(shown.begin(), shown.end(), [](CCNode* a, CCNode* b) { return a->getPositionX() < b->getPositionX(); });
    const float first = (left + right) / 2 - spacing * static_cast<float>(shown.size() - 1) / 2;
    for (size_t i = 0; i < shown.size(); ++i) shown[i]->setPositionX(first + spacing * static_cast<float>(i));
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
    // The parent is read before any close(), so requestQuit below still reaches the board.
    CCNode* parent = getParent();
    switch (tag) {
        case PAUSE_BTN_CLOSE:
            close();
            break;
        case PAUSE_BTN_HOME:
            // Over any screen other than the board or the level map, home does nothing.
            if (dialogs_detail::screenKindOf(parent) == ScreenKind::Board) {
                close();
                dialogs_detail::requestQuit(parent);
            } else if (dialogs_detail::screenKindOf(parent) == ScreenKind::LevelMap) {
                close();
                dialogs_detail::replaceWithMainScene();
            }
            break;
        case PAUSE_BTN_FEEDBACK:
            // The feedback screen is asked of the platform by message, with no data. The dialog
            // stays open.
            NDKHelper::sendMessage("startFeedback", nullptr);
            break;
        case PAUSE_BTN_MUSIC:
            // The stored switch is flipped first, so playMusic, which plays only while the switch
            // is on, sees the new value.
            data->setMusicOn(!data->isMusicOn());
            if (data->isMusicOn()) {
                const bool overBoard = dialogs_detail::screenKindOf(parent) == ScreenKind::Board;
                // Over the board the tune is "sounds/bg2.mp3", elsewhere "sounds/bg1.mp3".
                dialogs_detail::playMusic(overBoard ? "sounds/bg2.mp3" : "sounds/bg1.mp3");
            } else {
                audio::SimpleAudioEngine::sharedEngine()->stopBackgroundMusic();
            }
            updateSwitchButtons();
            break;
        case PAUSE_BTN_SOUND:
            // Only the stored switch flips here. Effects read it when they play, as
            // playEffectIfSoundOn does.
            data->setSoundOn(!data->isSoundOn());
            updateSwitchButtons();
            break;
        default:
            break;
    }
}
