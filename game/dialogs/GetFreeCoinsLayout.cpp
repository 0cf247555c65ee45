// The free-coins dialog. The rules and the checks on outside values are FreeCoinsRewards'; this
// class turns the buttons into requests, rewards and toasts.
#include "GetFreeCoinsLayout.h"

#include "CCBMFontConfiguration.h"
#include "CCControlButton.h"
#include "CCDictionary.h"
#include "CCHttpClient.h"
#include "CCHttpRequest.h"
#include "CCHttpResponse.h"
#include "CCString.h"
#include "FreeCoinsRewards.h"
#include "GameData.h"
#include "GameLog.h"
#include "HostLog.h"
#include "NDKHelper.h"
#include "PluginManager.h"
#include "PluginParam.h"
#include "ProtocolAnalytics.h"
#include "ccUTF8.h"
#include "detail/ScreenCalls.h"
#include "detail/SystemFontTitle.h"

#include <memory>
#include <set>
#include <string>
#include <string_view>

using namespace engine;
using namespace engine::extension;

namespace {

constexpr const char* kButtonFont = "font/shopbutton.fnt";
constexpr float kButtonFontSize = 18;  // points, the size the bitmap font was made at

constexpr const char* kGroup = "GetFreeCoinsLayoutSelectors";
constexpr const char* kNetworkFailed = "联网失败，请检查网络情况";
constexpr const char* kCoinsFull = "金币已达上限，暂时不能签到";
constexpr float kToastSeconds = 1.0f;
constexpr int kShowRateAt = 5;
// The check-in answer is the server's time in seconds: a few digits.
constexpr size_t kCheckinMaxAnswerBytes = 4096;

// An online configuration value through the analytics plug-in; "" when it has none.
std::string onlineValue(const char* key) {
    auto* analytics = dynamic_cast<plugin::ProtocolAnalytics*>(
        plugin::PluginManager::sharedPluginManager()->loadPlugin("AnalyticsTavrin"));
    if (analytics == nullptr) {
        gameLog("getConfigParams %s: no analytics plug-in", key);
        return "";
    }
    plugin::PluginParam param(key);
    const char* value = analytics->callStringFuncWithParam("getConfigParams", &param, nullptr);
    return value != nullptr ? value : "";
}

FreeCoinsRewards rewards() {
    return FreeCoinsRewards(*GameData::sharedGameData());
}

// Whether the bitmap font has a glyph for every character of the text: a title from the online
// configuration may hold characters the shop font was never made with.
bool fontDrawsAll(const char* fntFile, const std::string& text) {
    CCBMFontConfiguration* font = ccLoadBMFontConfiguration(fntFile);
    const std::set<unsigned int>* glyphs = font != nullptr ? font->getCharacterSet() : nullptr;
    if (glyphs == nullptr) return false;
    int length = 0;
    std::unique_ptr<unsigned short[]> units(ccUTF8ToUTF16(text.c_str(), -1, &length));
    for (int i = 0; i < length; ++i) {
        if (glyphs->count(units[i]) == 0) return false;
    }
    return true;
}

}  // namespace

GetFreeCoinsLayout::GetFreeCoinsLayout() : DialogLayer("GetFreeCoinsLayout", "") {
    bindMember("nodes", &m_pNodes);
    setCallbackGroup(kGroup);
    // This dialog notes the press before its click, unlike the other dialogs.
    setLogsBeforeClick(true);
}

GetFreeCoinsLayout* GetFreeCoinsLayout::create() {
    return createDialogLayer<GetFreeCoinsLayout>();
}

GetFreeCoinsLayout* GetFreeCoinsLayout::createFromCcbi() {
    return readDialog<GetFreeCoinsLayout>("GetFreeCoinsLayout", GetFreeCoinsLayoutLoader::create(),
                                          "GetFreeCoinsLayout.ccbi");
}

void GetFreeCoinsLayout::onNodeLoaded(CCNode* pNode, CCNodeLoader* pNodeLoader) {
    DialogLayer::onNodeLoaded(pNode, pNodeLoader);
    fillButtons(m_pNodes, kButtonFont);
    gameLog("GetFreeCoinsLayout::onNodeLoaded");

    CCControlButton* offerWall = m_pNodes != nullptr ? buttonWithTag(m_pNodes, FREE_BTN_OFFER_WALL) : nullptr;
    CCControlButton* rate = m_pNodes != nullptr ? buttonWithTag(m_pNodes, FREE_BTN_RATE) : nullptr;
    CCControlButton* download = m_pNodes != nullptr ? buttonWithTag(m_pNodes, FREE_BTN_DOWNLOAD) : nullptr;
    if (offerWall != nullptr) {
        offerWall->setVisible(false);
        offerWall->setTitleForState(CCString::create("做任务，领金币"), CCControlState::Normal);
    }
    if (rate != nullptr) rate->setVisible(false);
    if (download != nullptr) download->setVisible(false);

    std::string apktitle = onlineValue("apktitle");
    gameLog("getConfigParams apktitle: %s", host::escapeLogText(apktitle).c_str());
    if (!apktitle.empty() && download != nullptr) {
        if (!fontDrawsAll(kButtonFont, apktitle)) {
            // The bitmap font would leave gaps where it lacks a character: the system font draws
            // the whole title in the shop font's place, size and colours.
            gameLog("apktitle '%s' has characters the button font lacks: drawn in the system font",
                    host::escapeLogText(apktitle).c_str());
            if (auto* title = dialogs_detail::SystemFontTitle::create(apktitle, kButtonFontSize)) {
                download->setTitleLabelForState(title, CCControlState::Normal);
            }
        }
        download->setTitleForState(CCString::create(apktitle), CCControlState::Normal);
    }
    std::string showRate = onlineValue("showRate");
    gameLog("getConfigParams showRate: %s", host::escapeLogText(showRate).c_str());
    int rateFlag = CCString::create(showRate)->intValue();
    gameLog("getConfigParams rateFlag: %d", rateFlag);
    if (rateFlag >= kShowRateAt) {
        for (CCControlButton* button : {rate, offerWall, download}) {
            if (button != nullptr) button->setVisible(true);
        }
    }
}

void GetFreeCoinsLayout::onButtonTag(int tag, CCObject*) {
    logEvent("add_free_coins", "type", std::to_string(tag));
    switch (tag) {
        case FREE_BTN_CLOSE:
            refreshParentCoins();
            close();
            break;
        case FREE_BTN_RATE:
            onRateClicked();
            break;
        case FREE_BTN_SHARE:
            onShareClicked();
            break;
        case FREE_BTN_DOWNLOAD:
            onFollowWeiboClicked();
            break;
        case FREE_BTN_CHECKIN:
            onCheckinClicked();
            break;
        case FREE_BTN_OFFER_WALL:
            NDKHelper::sendMessage("startOffer", nullptr);
            break;
        default:
            break;
    }
}

void GetFreeCoinsLayout::onRateClicked() {
    gameLog("onRateClicked");
    NDKHelper::addCallback(kGroup, "onRated", callfuncND_selector(GetFreeCoinsLayout::onRated), this);
    CCDictionary* params = CCDictionary::create();
    params->setObject(CCString::create("onRated"), "to_be_called");
    NDKHelper::sendMessage("startRate", params);
    rewards().rewardRating();
}

void GetFreeCoinsLayout::onShareClicked() {
    gameLog("onShareClicked");
    NDKHelper::addCallback(kGroup, "onShared", callfuncND_selector(GetFreeCoinsLayout::onShared), this);
    CCDictionary* params = CCDictionary::create();
    params->setObject(CCString::create("onShared"), "to_be_called");
    std::string content = "#Quorlin# 很好玩的三消游戏，快来试试！" + FreeCoinsRewards::shareLink() + "。";
    params->setObject(CCString::create(content), "content");
    params->setObject(CCString::create(""), "imagePath");
    NDKHelper::sendMessage("startShare", params);
    rewards().rewardSharing();
}

void GetFreeCoinsLayout::onFollowWeiboClicked() {
    gameLog("onFollowWeiboClicked");
    std::string apkkey = onlineValue("apkkey");
    std::string apkurl = onlineValue("apkurl");
    std::string apkcoins = onlineValue("apkcoins");
    gameLog("apkkey: %s, apkurl: %s, apkcoins: %s", host::escapeLogText(apkkey).c_str(),
            host::escapeLogText(apkurl).c_str(), host::escapeLogText(apkcoins).c_str());
    FreeCoinsRewards::DownloadOffer offer;
    if (!FreeCoinsRewards::readDownloadOffer(apkkey.c_str(), apkurl.c_str(), apkcoins.c_str(), &offer)) return;
    CCDictionary* params = CCDictionary::create();
    params->setObject(CCString::create(offer.url), "apkurl");
    NDKHelper::sendMessage("startRec", params);
    rewards().rewardDownload(offer);
}

void GetFreeCoinsLayout::onCheckinClicked() {
    CCHttpClient* client = CCHttpClient::sharedHttpClient();
    client->setCaCertificateFile(FreeCoinsRewards::httpCaFile());
    auto* request = new CCHttpRequest();
    request->setRequestType(CCHttpRequestType::Get);
    request->setUrl(FreeCoinsRewards::checkinUrl().c_str());
    // The answer is the server's time, a few digits: anything longer is not a check-in answer.
    request->setMaxResponseSize(kCheckinMaxAnswerBytes);
    request->setResponseCallback(this, static_cast<HttpResponseHandler>(&GetFreeCoinsLayout::onHttpRequestCompleted));
    client->send(request);
    request->release();
}

void GetFreeCoinsLayout::onHttpRequestCompleted(CCHttpClient*, CCHttpResponse* response) {
    gameLog("onHttpRequestCompleted");
    if (response == nullptr) {
        tell(kNetworkFailed);
        return;
    }
    gameLog("response code: %d", response->getResponseCode());
    if (!response->isSucceed()) {
        tell(kNetworkFailed);
        gameLog("response failed");
        gameLog("error buffer: %s", host::escapeLogText(response->getErrorBuffer()).c_str());
        return;
    }
    const std::vector<char>& body = response->getResponseData();
    // The body is not terminated: it is only ever read up to its length.
    // The server's text, escaped: it cannot end the log line or forge the next one.
    gameLog("response: %s", host::escapeLogText(std::string_view(body.data(), body.size()), 64).c_str());
    int64_t serverTime = 0;
    if (!FreeCoinsRewards::parseServerTime(body.data(), body.size(), GameData::now(), &serverTime)) {
        tell(kNetworkFailed);
        return;
    }
    int code = FreeCoinsRewards::dateCode(serverTime);
    gameLog("timeinfo year: %d, month: %d, day: %d, tt: %d", code / 10000, code / 100 % 100, code % 100, code);
    switch (rewards().checkin(serverTime)) {
        case FreeCoinsRewards::CheckinResult::AlreadyCheckedIn:
            tell("已签到");
            break;
        case FreeCoinsRewards::CheckinResult::Rewarded:
            tell("签到成功");
            // A dialog closed before the answer came has already shown its coins below: the
            // screen running now shows the new count.
            if (!isRunning()) dialogs_detail::updateRunningScreenCoins();
            break;
        case FreeCoinsRewards::CheckinResult::Refused:
            // The day stays unpaid: a check-in once the coins have room pays it.
            tell(kCoinsFull);
            break;
    }
}

void GetFreeCoinsLayout::tell(const char* text) {
    if (isRunning()) {
        showToast(text, kToastSeconds);
    } else {
        // The request kept this dialog alive after it was closed; nothing of it shows any more.
        gameLog("check-in answered after the dialog closed: toast \"%s\" not shown", text);
    }
}

void GetFreeCoinsLayout::onRated(CCNode*, void*) {
    gameLog("game onRated");
}

void GetFreeCoinsLayout::onShared(CCNode*, void*) {
    gameLog("game onShared");
}

GetFreeCoinsLayoutLoader* GetFreeCoinsLayoutLoader::create() {
    auto* loader = new GetFreeCoinsLayoutLoader();
    loader->autorelease();
    return loader;
}

CCNode* GetFreeCoinsLayoutLoader::createNode(CCNode*, CCBReader*) {
    return GetFreeCoinsLayout::create();
}
