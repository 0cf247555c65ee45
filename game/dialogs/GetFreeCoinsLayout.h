// The free-coins dialog: coins for rating and sharing the game (once each), for downloading the
// recommended application the online configuration names (once per application), for the daily
// check-in against the maker's web service, and the way to the offer wall.
#pragma once

#include "CCLayerLoader.h"
#include "DialogLayer.h"

namespace engine::extension {
class CCHttpClient;
class CCHttpResponse;
}  // namespace engine::extension

enum GetFreeCoinsButtonTag {
    FREE_BTN_CLOSE = 0,
    FREE_BTN_RATE = 1,
    FREE_BTN_SHARE = 2,
    FREE_BTN_DOWNLOAD = 3,
    FREE_BTN_CHECKIN = 4,
    FREE_BTN_OFFER_WALL = 5,
};

class GetFreeCoinsLayout : public DialogLayer {
public:
    GetFreeCoinsLayout();

    // Autoreleased, or null.
    static GetFreeCoinsLayout* create();
    // The dialog read from "GetFreeCoinsLayout.ccbi" (autoreleased), or null (logged).
    static GetFreeCoinsLayout* createFromCcbi();

    // Lists the buttons with their shop font; the rate, download and offer-wall buttons show only
    // when the online "showRate" is 5 or more; "apktitle" titles the download button.
    void onNodeLoaded(engine::CCNode* pNode, engine::extension::CCNodeLoader* pNodeLoader) override;

    void onRateClicked();
    void onShareClicked();
    // The recommended download (its historical name is kept).
    void onFollowWeiboClicked();
    // Asks the check-in service for its time.
    void onCheckinClicked();

    // Bridge answers; the platform never sends them, and nothing waits for them.
    void onRated(engine::CCNode* pNode, void* data);
    void onShared(engine::CCNode* pNode, void* data);
    // The check-in service's answer: its time in seconds since 1970 as decimal text.
    void onHttpRequestCompleted(engine::extension::CCHttpClient* client, engine::extension::CCHttpResponse* response);

protected:
    void onButtonTag(int tag, engine::CCObject* pSender) override;

private:
    // A toast about the check-in over this dialog; only logged once the dialog has closed.
    void tell(const char* text);

    engine::CCNode* m_pNodes = nullptr;  // weak view of the frame's retained binding "nodes"
};

class GetFreeCoinsLayoutLoader : public engine::extension::CCLayerLoader {
public:
    // Autoreleased.
    static GetFreeCoinsLayoutLoader* create();
    engine::CCNode* createNode(engine::CCNode* pParent, engine::extension::CCBReader* pCCBReader) override;
};
