// The dialog the level map opens for an open level: the stars already earned there, and the start
// of the board.
#pragma once

#include "DialogLayer.h"

namespace engine {
class CCLabelTTF;
}

enum LevelDetailButtonTag {
    DETAIL_BTN_CLOSE = 0,
    DETAIL_BTN_START = 1,
};

class LevelDetailLayer : public DialogLayer {
public:
    LevelDetailLayer();

    // Autoreleased, or null.
    static LevelDetailLayer* create();
    // The dialog read from "LevelDetailLayer.ccbi" for a level (autoreleased), or null.
    static LevelDetailLayer* createFromCcbi(int level);

    // Lights the stars earned on the stored level.
    void onNodeLoaded(engine::CCNode* pNode, engine::extension::CCNodeLoader* pNodeLoader) override;
    // Hides the two target labels, which this dialog does not show.
    void onEnter() override;

    int getLevel() const { return m_nLevel; }

protected:
    void onButtonTag(int tag, engine::CCObject* pSender) override;

private:
    int m_nLevel = 0;
    // Weak views of the frame's retained bindings.
    engine::CCLayer* m_pLayerButtons;
    engine::CCLayer* m_pStarLayer;
    engine::CCLabelTTF* m_pLbScoreTarget;
    engine::CCLabelTTF* m_pLbTargetType;
};

using LevelDetailLayerLoader = DialogLoader<LevelDetailLayer>;
