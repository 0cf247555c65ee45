// The hearts dialog over the level map: one heart for 12 coins or a refill to five for 50; with
// too few coins it opens the no-coins dialog beside itself.
#pragma once

#include "CCLayerLoader.h"
#include "DialogLayer.h"

enum AddHeartButtonTag {
    HEART_BTN_CLOSE = 0,
    HEART_BTN_FILL = 1,
    HEART_BTN_ONE = 2,
};

class AddHeartLayer : public DialogLayer {
public:
    static constexpr int kOneHeartPrice = 12;
    static constexpr int kFillPrice = 50;

    AddHeartLayer();

    // Autoreleased, or null.
    static AddHeartLayer* create();
    // The dialog read from "AddHeartLayer.ccbi" (autoreleased), or null (logged).
    static AddHeartLayer* createFromCcbi();

    // Lists the buttons; with five hearts both buy buttons are disabled.
    void onNodeLoaded(engine::CCNode* pNode, engine::extension::CCNodeLoader* pNodeLoader) override;

protected:
    void onButtonTag(int tag, engine::CCObject* pSender) override;

private:
    void buyOneHeart();
    void buyRefill();
    // Opens the no-coins dialog on the parent at z 100; this dialog stays open below it.
    void openNoCoins();
    void disableBuyButtons();

    engine::CCLayer* m_pLayerButtons = nullptr;  // weak view of the frame's retained binding
};

class AddHeartLayerLoader : public engine::extension::CCLayerLoader {
public:
    // Autoreleased.
    static AddHeartLayerLoader* create();
    engine::CCNode* createNode(engine::CCNode* pParent, engine::extension::CCBReader* pCCBReader) override;
};
