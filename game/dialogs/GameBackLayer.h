// The dialog the board shows over a started level, in two modes: leaving the level, and, when a
// level from 5 on has run out of moves, the offer of five more moves for 15 coins. Both show the
// level's targets and how far each one got.
#pragma once

#include "DialogLayer.h"
#include "FinishInfo.h"

enum GameBackMode {
    BACK_MODE_QUIT = 1,
    BACK_MODE_OUT_OF_STEPS = 2,
};

enum GameBackButtonTag {
    BACK_BTN_CLOSE = 0,
    BACK_BTN_CONFIRM = 1,
    BACK_BTN_GIVE_UP = 2,
};

class GameBackLayer : public DialogLayer {
public:
    GameBackLayer();

    // Autoreleased, or null.
    static GameBackLayer* create();
    // The dialog read from "GameBack.ccbi" (autoreleased), or null. The record is the board's and
    // must outlive the dialog; it is not copied.
    static GameBackLayer* createFromCcbi(GameBackMode mode, const FinishInfo* finishInfo);

    // Dresses the confirm button and the offer for the mode, and lays out the target row.
    void onEnter() override;

    GameBackMode getMode() const { return m_nMode; }

protected:
    void onButtonTag(int tag, engine::CCObject* pSender) override;

private:
    void buyFiveMoves();
    void layOutTargets();
    void centreTargetsInTheFreedSpace(engine::extension::CCControlButton* confirm);

    GameBackMode m_nMode = BACK_MODE_QUIT;
    const FinishInfo* m_pFinishInfo = nullptr;  // weak: the board keeps it
    // Weak views of the frame's retained bindings.
    engine::CCLayer* m_pLayerButtons;
    engine::CCLayer* m_pLayerTargets;
    engine::CCSprite* m_pSpriteText;
};

using GameBackLayerLoader = DialogLoader<GameBackLayer>;
