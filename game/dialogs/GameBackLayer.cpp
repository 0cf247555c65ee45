// The extra-moves and leave-level dialog.
#include "GameBackLayer.h"

#include "CCArray.h"
#include "ccMacros.h"
#include "CCControlButton.h"
#include "CCLabelTTF.h"
#include "CCSprite.h"
#include "GameAnalytics.h"
#include "GameData.h"
#include "GameLog.h"
#include "NoCoinsLayout.h"
#include "detail/ScreenCalls.h"

#include <cstdio>

using namespace engine;
using namespace engine::extension;

namespace {

// Five more moves cost this many coins.
constexpr int kFiveMovesPrice = 15;
// Width of one target in the row, in points.
constexpr float kTargetWidth = 60;

}  // namespace

// "layerButtons" also names the button holder, so its buttons get the touches. The other two
// members are only positioned and shown.
GameBackLayer::GameBackLayer() : DialogLayer("GameBack", "layerButtons") {
    bindMember("layerButtons", &m_pLayerButtons);
    bindMember("layerTargets", &m_pLayerTargets);
    bindMember("spriteText", &m_pSpriteText);
}

GameBackLayer* GameBackLayer::create() {
    return createDialogLayer<GameBackLayer>();
}

// The mode and finish info are set after the read. That is why the mode-dependent setup is in
// onEnter and not in onNodeLoaded. Only the pointer to finishInfo is kept, so it must stay valid
// until onEnter reads it.
GameBackLayer* GameBackLayer::createFromCcbi(GameBackMode mode, const FinishInfo* finishInfo) {
    GameBackLayer* layer = readDialog<GameBackLayer>("GameBack", GameBackLayerLoader::create(), "GameBack.ccbi");
    if (layer != nullptr) {
        layer->m_nMode = mode;
        layer->m_pFinishInfo = finishInfo;
    }
    return layer;
}

void GameBackLayer::onEnter() {
    DialogLayer::onEnter();
    // Every mode other than BACK_MODE_OUT_OF_STEPS gets the leave-level look: the second confirm
    // frames, no offer text, and raised targets.
    const bool outOfSteps = m_nMode == BACK_MODE_OUT_OF_STEPS;
    CCControlButton* confirm = buttonWithTag(m_pLayerButtons, BACK_BTN_CONFIRM);
    setButtonFrame(confirm, outOfSteps ? "images/btn_goon.png" : "images/btn_goon02.png", CCControlState::Normal);
    setButtonFrame(confirm, outOfSteps ? "images/btn_goon_s.png" : "images/btn_goon02_s.png",
                   CCControlState::Highlighted);
    if (m_pSpriteText != nullptr) m_pSpriteText->setVisible(outOfSteps);
    if (!outOfSteps) centreTargetsInTheFreedSpace(confirm);
    layOutTargets();
}

void GameBackLayer::centreTargetsInTheFreedSpace(CCControlButton* confirm) {
    // Without the offer the target panel would sit low in the plate under an empty band: it
    // moves up to stand midway between the top of the offer's place and the confirm button,
    // together with the panel drawn behind it (the sibling sprite under the targets' centre).
    if (m_pLayerTargets == nullptr || m_pSpriteText == nullptr || confirm == nullptr) return;
    CCNode* plate = m_pLayerTargets->getParent();
    if (plate == nullptr || m_pSpriteText->getParent() != plate || confirm->getParent() == nullptr) return;
    const CCRect targets = m_pLayerTargets->boundingBox();
    CCSprite* panel = nullptr;
    CCObject* object = nullptr;
    // The last matching sprite wins. The height test (under half the plate) keeps the plate's own
    // full-size background from being taken as the panel.
    CCARRAY_FOREACH(plate->getChildren(), object) {
        auto* sprite = dynamic_cast<CCSprite*>(object);
        if (sprite != nullptr && sprite != m_pSpriteText &&
            sprite->boundingBox().containsPoint(CCPoint(targets.getMidX(), targets.getMidY())) &&
            sprite->boundingBox().size.height < plate->getContentSize().height / 2) {
            panel = sprite;
        }
    }
    if (panel == nullptr) return;
    const CCRect box = panel->boundingBox();
    const float top = m_pSpriteText->boundingBox().getMaxY();
    // The confirm button's top is taken from its parent's space through world space into the
    // plate's space, so both bounds are compared in the same space.
    const float bottom = plate->convertToNodeSpace(confirm->getParent()->convertToWorldSpace(
                                                       CCPoint(0, confirm->boundingBox().getMaxY())))
                             .y;
    // Example: with offer top 200, button top 120 and panel centre 140, the shift is 20, and the
    // panel and targets each move up by 20. A zero or negative shift moves nothing.
    const float shift = (top + bottom) / 2 - box.getMidY();
    if (shift <= 0) return;
    panel->setPositionY(panel->getPositionY() + shift);
    m_pLayerTargets->setPositionY(m_pLayerTargets->getPositionY() + shift);
}

void GameBackLayer::layOutTargets() {
    if (m_pLayerTargets == nullptr) return;
    if (m_pFinishInfo == nullptr || m_pFinishInfo->slots == nullptr) {
        gameLog("GameBack: no targets were handed over; the row stays empty");
        return;
    }
    const std::vector<SlotItem>& slots = *m_pFinishInfo->slots;
    const int count = static_cast<int>(slots.size());
    const CCSize area = m_pLayerTargets->getContentSize();
    CCNode* row = CCNode::create();
    // This centres the row. With 3 targets in an area 240 wide, the row starts at x = 120 − 60 =
    // 60, so items at 0, 60 and 120 sit at 60, 120 and 180, symmetric about 120.
    row->setPosition(CCPoint(area.width / 2 - (count - 1) * kTargetWidth / 2, area.height / 2));
    row->setContentSize(CCSize(count * kTargetWidth, kTargetWidth));
    gameLog("onEnter slots->count(): %d", count);
    m_pLayerTargets->addChild(row);
    for (int i = 0; i < count; ++i) {
        const SlotItem& slot = slots[i];
        const float x = i * kTargetWidth;
        char text[32];
        std::snprintf(text, sizeof text, "%d/%d", slot.collected, slot.required);
        CCLabelTTF* label = CCLabelTTF::createWithString(text, "Arial", 12);
        label->setPosition(CCPoint(x, -30));
        // A target counts as done once collected reaches required: green text and the complete
        // mark, otherwise red and the open mark.
        const bool done = slot.collected >= slot.required;
        label->setColor(done ? ccc3(127, 195, 0) : ccc3(243, 66, 74));
        CCSpriteFrame* markFrame = spriteFrame(done ? "images/complete.png" : "images/no_complete.png");
        CCSprite* mark = markFrame != nullptr ? CCSprite::createWithSpriteFrame(markFrame) : nullptr;
        // A null candy is skipped, and the mark and count are still shown.
        if (CCNode* candy = dialogs_detail::createCandy(slot.type, 0)) {
            candy->setPosition(CCPoint(x, 0));
            row->addChild(candy);
        }
        if (mark != nullptr) {
            mark->setPosition(CCPoint(x + kTargetWidth / 2, 0));
            row->addChild(mark);
        }
        row->addChild(label);
    }
}

void GameBackLayer::onButtonTag(int tag, CCObject*) {
    const bool outOfSteps = m_nMode == BACK_MODE_OUT_OF_STEPS;
    switch (tag) {
        case BACK_BTN_CLOSE:
            close();
            // A close from the out-of-steps offer also leaves the level for the map.
            if (outOfSteps) dialogs_detail::replaceWithLevelMap();
            break;
        case BACK_BTN_CONFIRM:
            if (outOfSteps) {
                buyFiveMoves();
            } else {
                close();
            }
            break;
        case BACK_BTN_GIVE_UP: {
            CCNode* parent = getParent();
            // The finish bar is shown only when the dialog sits on the board screen.
            if (dialogs_detail::screenKindOf(parent) == dialogs_detail::ScreenKind::Board) {
                dialogs_detail::showFinishBar(parent, false);
            }
            close();
            if (outOfSteps) logEvent("add_five_step", "type", "cancel");
            break;
        }
        default:
            break;
    }
}

void GameBackLayer::buyFiveMoves() {
    GameData* data = GameData::sharedGameData();
    CCNode* parent = getParent();
    bool bought = false;
    // Example: with 14 coins the no-coins dialog opens over the offer and "confirm_no" is logged.
    // With 15 coins on the board, 5 moves are added, coins drop to 0, "confirm_yes" is logged and
    // the dialog closes. Off the board it closes without charging and logs "confirm_no".
    if (data->getCoins() < kFiveMovesPrice) {
        // The offer stays open under the no-coins dialog, so the player can buy coins and return.
        if (parent != nullptr) {
            // Added at the parent's default z order, and only when the read succeeds.
            if (NoCoinsLayout* noCoins = NoCoinsLayout::createFromCcbi()) parent->addChild(noCoins);
        }
    } else {
        if (dialogs_detail::screenKindOf(parent) == dialogs_detail::ScreenKind::Board) {
            dialogs_detail::addSteps(parent, 5);
            data->addCoins(-kFiveMovesPrice);
            dialogs_detail::updateCoins(parent);
            GameAnalytics::shared()->onItemPurchase("plus5", 1, kFiveMovesPrice);
            GameAnalytics::shared()->onItemUse("plus5", 1);
            bought = true;
        }
        close();
    }
    logEvent("add_five_step", "type", bought ? "confirm_yes" : "confirm_no");
}
