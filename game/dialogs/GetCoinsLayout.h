// The coin shop: four packs of coins bought for real money through the platform's store, and the
// way to the free coins. Every order sent is noted in the purchase ledger, so that its answer is
// credited exactly once whether the shop is still open, has closed, or the game was restarted.
#pragma once

#include "CCLayerLoader.h"
#include "DialogLayer.h"

#include <string>

enum GetCoinsButtonTag {
    SHOP_BTN_CLOSE = 0,
    SHOP_BTN_PACK_1 = 1,
    SHOP_BTN_PACK_2 = 2,
    SHOP_BTN_PACK_3 = 3,
    SHOP_BTN_PACK_4 = 4,
    SHOP_BTN_FREE_COINS = 5,
};

// The packs by index (button tag - 1): the coins named in the charge request, the price in CNY,
// and the coins credited when the store charged the order.
extern const int COIN_PACK_COINS[4];
extern const int COIN_PACK_PRICES[4];
extern const int COIN_PACK_CREDITS[4];

class GetCoinsLayout : public DialogLayer {
public:
    GetCoinsLayout();
    ~GetCoinsLayout() override;

    // Autoreleased, or null.
    static GetCoinsLayout* create();
    // The shop read from "GetCoinsLayout.ccbi" (autoreleased), or null (logged) when the file
    // cannot be read.
    static GetCoinsLayout* createFromCcbi();

    // A shop that leaves the screen takes no answer any more: the listener for purchases takes
    // them.
    void onExit() override;

    // Gives the button titles their shop font and lists the buttons.
    void onNodeLoaded(engine::CCNode* pNode, engine::extension::CCNodeLoader* pNodeLoader) override;

    // The store's answer ("index", "success", "orderId"), or the transactions it hands over
    // together (a list of such answers under "answers"), on a later frame; credits through the
    // ledger and refreshes the coins of the screen below while the shop is open.
    void onBuyed(engine::CCNode* pNode, void* data);

    // "<device id>_<seconds since 1970>_<0 to 10000>".
    static std::string makeOrderId();

    // Makes sure that every store answer is settled through the ledger when no shop is open to
    // take it: the answers to orders sent before the shop closed or before a restart, and the
    // charged transactions the store hands over at each start, whatever the ledger still notes.
    // The game calls it at launch; a shop that took the answers hands them back as it leaves (and
    // starts the listening for an order of its own still pending).
    static void listenForPurchases();
    // Stops that listening (the game's end, and tests).
    static void stopListeningForPurchases();

protected:
    void onButtonTag(int tag, engine::CCObject* pSender) override;

private:
    void buyPack(int index);

    engine::CCNode* m_pNodes = nullptr;  // weak view of the frame's retained binding "nodes"
};

class GetCoinsLayoutLoader : public engine::extension::CCLayerLoader {
public:
    // Autoreleased.
    static GetCoinsLayoutLoader* create();
    engine::CCNode* createNode(engine::CCNode* pParent, engine::extension::CCBReader* pCCBReader) override;
};
