// The no-coins dialog.
#include "NoCoinsLayout.h"

#include "CCControlButton.h"
#include "GameLog.h"
#include "GetCoinsLayout.h"

#include <cstring>

using namespace engine;
using namespace engine::extension;

// The empty second argument names no button layer. The buttons are the two bound members, listed
// in onNodeLoaded.
NoCoinsLayout::NoCoinsLayout() : DialogLayer("NoCoinsLayout", "") {
    bindMember("btnConfirm", &m_pBtnConfirm);
    bindMember("btnCancel", &m_pBtnCancel);
}

NoCoinsLayout* NoCoinsLayout::create() {
    return createDialogLayer<NoCoinsLayout>();
}

NoCoinsLayout* NoCoinsLayout::createFromCcbi() {
    return readDialog<NoCoinsLayout>("NoCoinsLayout", NoCoinsLayoutLoader::create(), "NoCoinsLayout.ccbi");
}

ControlEventHandler NoCoinsLayout::resolveControlSelector(CCObject* pTarget, const char* pSelectorName) {
    // Only selectors requested with this dialog as target resolve. A null name or any other target
    // gets the null handler.
    if (pTarget != this || pSelectorName == nullptr) return nullptr;
    if (std::strcmp(pSelectorName, "onConfirmClicked") == 0) return cccontrol_selector(NoCoinsLayout::onConfirmClicked);
    if (std::strcmp(pSelectorName, "onCancelClicked") == 0) return cccontrol_selector(NoCoinsLayout::onCancelClicked);
    return nullptr;
}

void NoCoinsLayout::onNodeLoaded(CCNode* pNode, CCNodeLoader* pNodeLoader) {
    DialogLayer::onNodeLoaded(pNode, pNodeLoader);
    addButton(m_pBtnConfirm);
    addButton(m_pBtnCancel);
}

void NoCoinsLayout::onConfirmClicked(CCObject*, unsigned int) {
    gameLog("onConfirmClicked");
    playEffectIfSoundOn("sounds/button_click.wav");
    // The parent is read before close(), so the shop is added to the screen this dialog sat on.
    CCNode* parent = getParent();
    GetCoinsLayout* shop = GetCoinsLayout::createFromCcbi();
    // If the parent or the shop is missing, no shop opens, but this dialog still closes.
    if (parent != nullptr && shop != nullptr) parent->addChildWithZOrder(shop, 150);
    close();
}

void NoCoinsLayout::onCancelClicked(CCObject*, unsigned int) {
    gameLog("onCancelClicked");
    playEffectIfSoundOn("sounds/button_click.wav");
    close();
}

// The loader is autoreleased, so a caller that keeps it must retain it.
NoCoinsLayoutLoader* NoCoinsLayoutLoader::create() {
    auto* loader = new NoCoinsLayoutLoader();
    loader->autorelease();
    return loader;
}

// The parent and reader are ignored: the reader fills a fresh dialog from create(), which may be
// null.
CCNode* NoCoinsLayoutLoader::createNode(CCNode*, CCBReader*) {
    return NoCoinsLayout::create();
}
