// The dialog over the board when a level is lost: back to the level map, the level again, or on to
// the next level.
#pragma once

#include "DialogLayer.h"

enum GameFailButtonTag {
    FAIL_BTN_CLOSE = 0,
    FAIL_BTN_RETRY = 1,
    FAIL_BTN_NEXT = 2,
};

class GameFailLayer : public DialogLayer {
public:
    GameFailLayer();

    // Autoreleased, or null.
    static GameFailLayer* create();
    // The dialog read from "GameFailLayer.ccbi" (autoreleased), or null when it cannot be read.
    static GameFailLayer* createFromCcbi();

protected:
    void onButtonTag(int tag, engine::CCObject* pSender) override;

private:
    engine::CCLayer* m_pLayerButtons;  // weak view of the frame's retained binding
};

using GameFailLayerLoader = DialogLoader<GameFailLayer>;
