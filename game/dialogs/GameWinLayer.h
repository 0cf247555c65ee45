// The dialog over the board when a level is won: the level's best result in percent, its stars lit
// one after another, and the way back to the level map, on to the next level or into this one again.
#pragma once

#include "DialogLayer.h"

namespace engine {
class CCLabelTTF;
}

enum GameWinButtonTag {
    WIN_BTN_CLOSE = 0,
    WIN_BTN_NEXT = 1,
    WIN_BTN_REPLAY = 2,
};

class GameWinLayer : public DialogLayer {
public:
    GameWinLayer();
    ~GameWinLayer() override;

    // Autoreleased, or null.
    static GameWinLayer* create();
    // The dialog read from "GameWinLayer.ccbi" (autoreleased), or null.
    static GameWinLayer* createFromCcbi();

    // Shows the best result of the stored level and starts lighting its stars, 0.3 s apart.
    void onEnter() override;
    // Lights the star whose index the boxed CCInteger holds, with its sparkle and sound.
    void onShowStar(engine::CCNode* node, void* data);

protected:
    void onButtonTag(int tag, engine::CCObject* pSender) override;

private:
    // Weak views of the frame's retained bindings.
    engine::CCLayer* m_pLayerButtons;
    engine::CCLayer* m_pStarLayer;
    engine::CCLabelTTF* m_pLbScore;
    engine::CCLabelTTF* m_pLbCoins;  // bound, not used
    // Retained: the boxed star indexes handed to the delayed calls. They live as long as the
    // dialog, so a call that never runs (the scene was left first) leaves nothing behind.
    engine::CCArray* m_pStarIndexes;
};

using GameWinLayerLoader = DialogLoader<GameWinLayer>;
