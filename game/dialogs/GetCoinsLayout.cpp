// The coin shop and the listener that credits answers arriving while no shop is open.
#include "GetCoinsLayout.h"

#include "CCArray.h"
#include "CCDictionary.h"
#include "CCDirector.h"
#include "CCScene.h"
#include "CCString.h"
#include "GameAnalytics.h"
#include "GameData.h"
#include "GameLog.h"
#include "GetFreeCoinsLayout.h"
#include "HostLog.h"
#include "HostRandom.h"
#include "NDKHelper.h"
#include "PurchaseLedger.h"
#include "StoreTransaction.h"
#include "ccMacros.h"
#include "detail/ScreenCalls.h"

#include <cstdio>
#include <vector>

using namespace engine;
using namespace engine::extension;

const int COIN_PACK_COINS[4] = {50, 110, 250, 600};
const int COIN_PACK_PRICES[4] = {6, 12, 25, 50};
const int COIN_PACK_CREDITS[4] = {50, 110, 250, 600};

namespace {

constexpr const char* kShopGroup = "GetCoinsLayoutSelectors";
constexpr const char* kListenerGroup = "PurchaseLedgerSelectors";
constexpr int kPackCount = 4;
constexpr const char* kCannotSell = "无法保存进度，暂时不能购买";
// A charged pack whose coins would pass the most coins: the store keeps it and hands it over at
// every start, so it is credited in the first run in which it fits.
constexpr const char* kCoinsFull = "金币已达上限，下次启动时补发";
constexpr float kToastSeconds = 2.0f;

PurchaseLedger ledger() {
    return PurchaseLedger(*GameData::sharedGameData(),
                          std::vector<int>(COIN_PACK_CREDITS, COIN_PACK_CREDITS + kPackCount));
}

// Whether the answer carries the store's transaction ("transaction": its number as decimal text,
// one the store gives): the store's word that it charged the order.
bool carriesStoreTransaction(CCDictionary* params) {
    const std::string text = params->valueForKey("transaction")->getCString();
    if (text.empty() || text.size() > 16 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const long long number = std::stoll(text);
    return number > 0 && number <= host::kMaxStoreTransaction;
}

// The answers a message of the store carries: the transactions it hands over together at a start
// come as a list under "answers", each one an answer of its own; any other message is one answer.
std::vector<CCDictionary*> answersIn(CCDictionary* params) {
    std::vector<CCDictionary*> answers;
    if (params == nullptr) return answers;
    auto* list = dynamic_cast<CCArray*>(params->objectForKey("answers"));
    if (list == nullptr) {
        answers.push_back(params);
        return answers;
    }
    CCObject* item = nullptr;
    CCARRAY_FOREACH(list, item) {
        if (auto* answer = dynamic_cast<CCDictionary*>(item)) answers.push_back(answer);
    }
    return answers;
}

// Settles the store's answers through the ledger in one write of the player's values, reporting
// each charge credited. Returns the coins added. When a credit was refused (the coins are at their
// most) or the values could not be stored the player is told with a toast over `toastParent`; the
// store keeps those transactions unfinished, so they come back at the next start.
int settleAnswers(CCDictionary* params, CCNode* toastParent) {
    std::vector<PurchaseLedger::Answer> answers;
    for (CCDictionary* answer : answersIn(params)) {
        int index = answer->valueForKey("index")->intValue();
        bool success = answer->valueForKey("success")->boolValue();
        std::string orderId = answer->valueForKey("orderId")->getCString();
        gameLog("onBuyed index: %d, success: %d, orderId: %s.", index, success ? 1 : 0,
                host::escapeLogText(orderId).c_str());
        if (static_cast<unsigned>(index) >= static_cast<unsigned>(kPackCount)) continue;
        answers.push_back({orderId, index, success, carriesStoreTransaction(answer)});
    }
    const std::vector<PurchaseLedger::Settlement> settled = ledger().settleOrders(answers);
    int credited = 0;
    bool refused = false;
    std::vector<std::string> changed;  // the orders whose settling has to reach the disk
    for (size_t i = 0; i < answers.size(); ++i) {
        if (settled[i].outcome == PurchaseLedger::Outcome::Refused) {
            refused = true;
            continue;
        }
        if (settled[i].outcome == PurchaseLedger::Outcome::Credited) {
            GameAnalytics::shared()->onChargeSuccess(answers[i].orderId);
            credited += settled[i].credited;
        }
        changed.push_back(answers[i].orderId);
    }
    if (refused) DialogLayer::showToastOn(toastParent, kCoinsFull, kToastSeconds);
    if (!changed.empty() && !GameData::sharedGameData()->flush()) {
        for (const std::string& orderId : changed) {
            gameLog("onBuyed order %s: the player's values cannot be saved", host::escapeLogText(orderId).c_str());
        }
        DialogLayer::showToastOn(toastParent, DialogLayer::kCannotSaveText, kToastSeconds);
    }
    return credited;
}

bool hasCallbackInGroup(const char* group) {
    for (const NDKCallback& record : NDKHelper::callbacks()) {
        if (record.getGroup() == group) return true;
    }
    return false;
}

// Receives "onBuyed" while no shop takes it: the answers to orders sent before the shop closed or
// before a restart, and the transactions the store hands over at every start, whether or not the
// ledger still notes their orders. The bridge delivers an answer by running an action on its
// target, so this node is made to run although it belongs to no scene.
class PendingPurchaseListener : public CCNode {
public:
    void onAnswer(CCNode*, void* data) {
        gameLog("onBuyed arrived with no shop open; settled through the purchase ledger");
        NDKHelper::removeCallbacksInGroup(kListenerGroup);
        // The coins credited show on the level map or the board that is running now.
        CCScene* scene = CCDirector::sharedDirector()->getRunningScene();
        if (settleAnswers(static_cast<CCDictionary*>(data), scene) > 0) dialogs_detail::updateRunningScreenCoins();
        listen();
    }
    void listen() {
        if (hasCallbackInGroup(kListenerGroup)) return;
        NDKHelper::addCallback(kListenerGroup, "onBuyed", callfuncND_selector(PendingPurchaseListener::onAnswer), this);
    }
};

PendingPurchaseListener* g_listener = nullptr;  // retained while listening

// A shop leaving the screen hands the answers back: to the listener the launch started, or to a
// new one when an order of the shop is still pending.
void resumeListening() {
    if (g_listener != nullptr || ledger().pendingCount() > 0) GetCoinsLayout::listenForPurchases();
}

}  // namespace

GetCoinsLayout::GetCoinsLayout() : DialogLayer("GetCoinsLayout", "") {
    bindMember("nodes", &m_pNodes);
    setCallbackGroup(kShopGroup);
}

GetCoinsLayout::~GetCoinsLayout() {
    // No answer may reach this shop any more; the listener takes them.
    NDKHelper::removeCallbacksInGroup(kShopGroup);
    resumeListening();
}

void GetCoinsLayout::onExit() {
    // A shop off the screen would hold an answer in a paused action for ever.
    NDKHelper::removeCallbacksInGroup(kShopGroup);
    resumeListening();
    DialogLayer::onExit();
}

GetCoinsLayout* GetCoinsLayout::create() {
    return createDialogLayer<GetCoinsLayout>();
}

GetCoinsLayout* GetCoinsLayout::createFromCcbi() {
    return readDialog<GetCoinsLayout>("GetCoinsLayout", GetCoinsLayoutLoader::create(), "GetCoinsLayout.ccbi");
}

void GetCoinsLayout::onNodeLoaded(CCNode* pNode, CCNodeLoader* pNodeLoader) {
    DialogLayer::onNodeLoaded(pNode, pNodeLoader);
    fillButtons(m_pNodes, "font/shopbutton.fnt");
}

void GetCoinsLayout::onButtonTag(int tag, CCObject*) {
    switch (tag) {
        case SHOP_BTN_CLOSE:
            close();
            break;
        case SHOP_BTN_FREE_COINS: {
            CCNode* parent = getParent();
            GetFreeCoinsLayout* freeCoins = GetFreeCoinsLayout::createFromCcbi();
            if (parent != nullptr && freeCoins != nullptr) parent->addChildWithZOrder(freeCoins, 200);
            break;
        }
        case SHOP_BTN_PACK_1:
        case SHOP_BTN_PACK_2:
        case SHOP_BTN_PACK_3:
        case SHOP_BTN_PACK_4:
            buyPack(tag - 1);
            break;
        default:
            break;
    }
}

void GetCoinsLayout::buyPack(int index) {
    // A pack paid for while the player's values cannot be stored would be lost at the next stop:
    // the shop sells nothing until they can.
    GameData* data = GameData::sharedGameData();
    if (!data->flush()) {
        gameLog("buyPack %d refused: the player's values cannot be saved", index);
        showToast(kCannotSell, kToastSeconds);
        return;
    }
    std::string orderId = makeOrderId();
    gameLog("orderId: %s", orderId.c_str());
    ledger().addOrder(orderId, index);
    if (!data->flush()) {
        // The order is noted in memory only; its answer after a restart would find nothing to
        // credit. It is settled unsent.
        ledger().settleOrder(orderId, index, false);
        gameLog("buyPack %d refused: order %s cannot be saved", index, orderId.c_str());
        showToast(kCannotSell, kToastSeconds);
        return;
    }
    // This shop takes the answer now; the listener would take it first otherwise.
    NDKHelper::removeCallbacksInGroup(kListenerGroup);
    NDKHelper::addCallback(kShopGroup, "onBuyed", callfuncND_selector(GetCoinsLayout::onBuyed), this);

    CCDictionary* params = CCDictionary::create();
    params->setObject(CCString::create("onBuyed"), "to_be_called");
    params->setObject(CCString::createWithFormat("%d", index), "index");
    params->setObject(CCString::create(orderId), "orderId");
    NDKHelper::sendMessage("startBuy", params);

    char product[32];
    std::snprintf(product, sizeof product, "%d金币", COIN_PACK_COINS[index]);
    GameAnalytics::shared()->onChargeRequest(orderId, product, static_cast<double>(COIN_PACK_PRICES[index]), "CNY",
                                             static_cast<double>(COIN_PACK_COINS[index]), "apple");
}

void GetCoinsLayout::onBuyed(CCNode*, void* data) {
    gameLog("game onBuyed");
    NDKHelper::removeCallbacksInGroup(kShopGroup);
    settleAnswers(static_cast<CCDictionary*>(data), this);
    // Another order of this shop, or a transaction the store hands over again, must find a
    // callback too.
    NDKHelper::addCallback(kShopGroup, "onBuyed", callfuncND_selector(GetCoinsLayout::onBuyed), this);
    if (getParent() != nullptr) refreshParentCoins();
}

std::string GetCoinsLayout::makeOrderId() {
    // rand() in [0, 2^31) scaled in single precision, so 10000 is reached only by rounding.
    float unit = static_cast<float>(host::random().next() >> 1) * (1.0f / 2147483648.0f);
    int number = static_cast<int>(unit * 10000.0f);
    char text[256];
    std::snprintf(text, sizeof text, "%s_%ld_%d", GameAnalytics::shared()->getDeviceId().c_str(),
                  static_cast<long>(GameData::now()), number);
    return text;
}

void GetCoinsLayout::listenForPurchases() {
    if (g_listener == nullptr) {
        g_listener = new PendingPurchaseListener();
        g_listener->onEnter();
    }
    g_listener->listen();
}

void GetCoinsLayout::stopListeningForPurchases() {
    NDKHelper::removeCallbacksInGroup(kListenerGroup);
    if (g_listener == nullptr) return;
    g_listener->onExit();
    g_listener->cleanup();
    g_listener->release();
    g_listener = nullptr;
}

GetCoinsLayoutLoader* GetCoinsLayoutLoader::create() {
    auto* loader = new GetCoinsLayoutLoader();
    loader->autorelease();
    return loader;
}

CCNode* GetCoinsLayoutLoader::createNode(CCNode*, CCBReader*) {
    return GetCoinsLayout::create();
}
