// The hearts dialog.
#include "AddHeartLayer.h"

#include "CCControlButton.h"
#include "GameAnalytics.h"
#include "GameData.h"
#include "NoCoinsLayout.h"

using namespace engine;
using namespace engine::extension;

namespace {
// The life cap. Both buy paths return early and the buy buttons are disabled only when the stored
// life equals it exactly.
constexpr int kMaxLife = 5;
}  // namespace

// "layerButtons" is both the button holder, whose control buttons the frame lists for touches, and
// a bound member, so disableBuyButtons can look its buttons up by tag.
AddHeartLayer::AddHeartLayer() : DialogLayer("AddHeartLayer", "layerButtons") {
    bindMember("layerButtons", &m_pLayerButtons);
}

AddHeartLayer* AddHeartLayer::create() {
    return createDialogLayer<AddHeartLayer>();
}

AddHeartLayer* AddHeartLayer::createFromCcbi() {
    return readDialog<AddHeartLayer>("AddHeartLayer", AddHeartLayerLoader::create(), "AddHeartLayer.ccbi");
}

void AddHeartLayer::onNodeLoaded(CCNode* pNode, CCNodeLoader* pNodeLoader) {
    DialogLayer::onNodeLoaded(pNode, pNodeLoader);
    // The base call comes first: it logs unbound members and fills the button list. Here only a
    // full life disables the buy buttons.
    if (GameData::sharedGameData()->getLife() == kMaxLife) disableBuyButtons();
}

void AddHeartLayer::disableBuyButtons() {
    // A tag with no button is logged by buttonWithTag and skipped, so the other button is still
    // disabled.
    for (int tag : {HEART_BTN_FILL, HEART_BTN_ONE}) {
        if (CCControlButton* button = buttonWithTag(m_pLayerButtons, tag)) button->setEnabled(false);
    }
}

// Each buy event is logged after the attempt whether or not it bought anything (full life or too
// few coins).
void AddHeartLayer::onButtonTag(int tag, CCObject*) {
    switch (tag) {
        case HEART_BTN_CLOSE:
            close();
            break;
        case HEART_BTN_ONE:
            buyOneHeart();
            logEvent("add_heart", "type", "one");
            break;
        case HEART_BTN_FILL:
            buyRefill();
            logEvent("add_heart", "type", "full");
            break;
        default:
            break;
    }
}

// Example: with 4 hearts and 30 coins this gives 5 hearts and 18 coins, and then disables the
// buttons. With 3 hearts and 10 coins it opens the no-coins dialog and changes nothing.
void AddHeartLayer::buyOneHeart() {
    GameData* data = GameData::sharedGameData();
    if (data->getLife() == kMaxLife) return;
    if (data->getCoins() < kOneHeartPrice) {
        openNoCoins();
        return;
    }
    // The heart and its coins are one change of the stored values: a stop keeps both or neither.
    data->changeTogether([data] {
        data->addLife(1);
        data->addCoins(-kOneHeartPrice);
    });
    GameAnalytics::shared()->onItemPurchase("heart", 1, static_cast<double>(kOneHeartPrice));
    refreshParentCoins();
    // A single heart leaves the dialog open, unlike a refill.
    if (data->getLife() == kMaxLife) disableBuyButtons();
}

void AddHeartLayer::buyRefill() {
    GameData* data = GameData::sharedGameData();
    if (data->getLife() == kMaxLife) return;
    if (data->getCoins() < kFillPrice) {
        openNoCoins();
        return;
    }
    // The refill always costs kFillPrice, however many hearts are missing: going from 4 to 5 also
    // takes 50 coins.
    data->changeTogether([data] {
        data->setLife(kMaxLife);
        data->addCoins(-kFillPrice);
    });
    GameAnalytics::shared()->onItemPurchase("heart5", 1, static_cast<double>(kFillPrice));
    refreshParentCoins();
    close();
}

void AddHeartLayer::openNoCoins() {
    CCNode* parent = getParent();
    NoCoinsLayout* noCoins = NoCoinsLayout::createFromCcbi();
    // If either the parent or the read dialog is null, nothing opens and this dialog stays as it
    // is.
    if (parent != nullptr && noCoins != nullptr) parent->addChildWithZOrder(noCoins, 100);
}

AddHeartLayerLoader* AddHeartLayerLoader::create() {
    auto* loader = new AddHeartLayerLoader();
    loader->autorelease();
    return loader;
}

CCNode* AddHeartLayerLoader::createNode(CCNode*, CCBReader*) {
    return AddHeartLayer::create();
}
