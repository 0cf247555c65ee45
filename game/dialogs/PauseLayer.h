// The settings dialog, and the pause dialog over the board: music and sound switches, the feedback
// screen, and a home button that leaves the board or the level map.
#pragma once

#include "DialogLayer.h"

enum PauseLayerButtonTag {
    PAUSE_BTN_CLOSE = 0,
    PAUSE_BTN_HOME = 1,
    PAUSE_BTN_FEEDBACK = 2,
    PAUSE_BTN_MUSIC = 3,
    PAUSE_BTN_SOUND = 4,
};

class PauseLayer : public DialogLayer {
public:
    PauseLayer();

    // Autoreleased, or null.
    static PauseLayer* create();
    // The dialog read from "GameSetting.ccbi" (autoreleased), or null.
    static PauseLayer* createFromCcbi();

    // Shows the stored switches on their buttons.
    void onNodeLoaded(engine::CCNode* pNode, engine::extension::CCNodeLoader* pNodeLoader) override;
    // Over the main scene there is nothing to go home to: the home button is hidden and the
    // feedback button left on its row is centred.
    void onEnter() override;

    // The music and sound buttons show the stored switches (Normal state; the other states keep
    // the scene file's pictures).
    void updateSwitchButtons();

protected:
    void onButtonTag(int tag, engine::CCObject* pSender) override;

private:
    // Centres the buttons still shown on the row of a button just hidden.
    void centreRowOf(engine::CCNode* hidden);

    engine::CCLayer* m_pLayerButtons;  // weak view of the frame's retained binding
};

using PauseLayerLoader = DialogLoader<PauseLayer>;
