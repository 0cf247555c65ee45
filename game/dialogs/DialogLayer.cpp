// The dialog frame: member binding, the button list and touch capture, and the shared services.
#include "DialogLayer.h"

#include "CCBReader.h"
#include "CCCallFuncN.h"
#include "CCControlButton.h"
#include "CCDelayTime.h"
#include "CCDirector.h"
#include "CCFadeIn.h"
#include "CCFadeOut.h"
#include "CCLabelTTF.h"
#include "CCNodeLoaderLibrary.h"
#include "CCNodeRGBA.h"
#include "CCSequence.h"
#include "CCSprite.h"
#include "CCSpriteFrameCache.h"
#include "CCTouchDispatcher.h"
#include "GameData.h"
#include "GameLog.h"
#include "NDKHelper.h"
#include "SimpleAudioEngine.h"
#include "ccMacros.h"
#include "detail/ScreenCalls.h"

using namespace engine;
using namespace engine::extension;

namespace {

// The toast's removal at the end of its sequence.
class ToastRemover : public CCObject {
public:
    // Cleanup also stops the toast's actions as it leaves its parent.
    void remove(CCNode* node) { node->removeFromParentAndCleanup(true); }
};

// The single file-level target of every toast's final CCCallFuncN. It lives for the whole program,
// so it is there whenever a sequence ends.
ToastRemover g_toastRemover;

}  // namespace

DialogLayer::DialogLayer(const char* className, const char* buttonHolder)
    : m_className(className), m_buttonHolder(buttonHolder) {
    // CCArray::create returns an autoreleased array, so it is retained here to outlive the frame,
    // and the destructor releases it.
    m_pButtons = CCArray::create();
    m_pButtons->retain();
}

DialogLayer::~DialogLayer() {
    // An empty group means no bridge answers were registered, so nothing is removed.
    if (!m_callbackGroup.empty()) NDKHelper::removeCallbacksInGroup(m_callbackGroup.c_str());
    // This balances the retain taken in assignMemberVariable for each node still bound.
    for (Binding& binding : m_bindings) {
        if (binding.node != nullptr) binding.node->release();
    }
    m_pButtons->release();
}

void DialogLayer::onEnter() {
    // Swallowing registration at -129 makes the dispatcher offer this dialog each touch before the
    // handlers beneath it.
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kDialogTouchPriority, true);
    CCLayer::onEnter();
}

void DialogLayer::onExit() {
    CCDirector::sharedDirector()->getTouchDispatcher()->removeDelegate(this);
    CCLayer::onExit();
}

// State is reset on every touch. The first button in list order whose own ccTouchBegan accepts the
// touch takes it. Returning true in every case claims the touch, so the moves and end come here
// and nothing below sees it.
bool DialogLayer::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) {
    m_bButtonTouched = false;
    m_pTouchedButton = nullptr;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pButtons, object) {
        auto* button = static_cast<CCControlButton*>(object);
        if (button->ccTouchBegan(pTouch, pEvent)) {
            m_pTouchedButton = button;
            m_bButtonTouched = true;
            break;
        }
    }
    return true;
}

void DialogLayer::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) {
    // Only the button captured at touch start gets the moves.
    if (m_bButtonTouched) static_cast<CCControlButton*>(m_pTouchedButton)->ccTouchMoved(pTouch, pEvent);
}

void DialogLayer::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) {
    if (!m_bButtonTouched) return;
    // The button stays alive while it reacts, even when its handler closes the dialog.
    CCNode* button = m_pTouchedButton;
    button->retain();
    // The fields are cleared before the button reacts, so if its handler removes it, no stale
    // pointer to it is left here.
    m_bButtonTouched = false;
    m_pTouchedButton = nullptr;
    static_cast<CCControlButton*>(button)->ccTouchEnded(pTouch, pEvent);
    button->release();
}

void DialogLayer::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent) {
    if (!m_bButtonTouched) return;
    // Same order as ccTouchEnded: retain, clear the fields, forward, then release.
    CCNode* button = m_pTouchedButton;
    button->retain();
    m_bButtonTouched = false;
    m_pTouchedButton = nullptr;
    static_cast<CCControlButton*>(button)->ccTouchCancelled(pTouch, pEvent);
    button->release();
}

MenuHandler DialogLayer::resolveMenuItemSelector(CCObject*, const char*) {
    return nullptr;
}

ControlEventHandler DialogLayer::resolveControlSelector(CCObject* pTarget, const char* pSelectorName) {
    // Both the target and the name must match. Any other pairing yields null.
    if (pTarget == this && std::string(pSelectorName) == "onButtonClicked") {
        return cccontrol_selector(DialogLayer::onButtonClicked);
    }
    return nullptr;
}

// Only names declared through bindMember are handled. For those it returns true even when the node
// has the wrong kind, so the name counts as handled.
bool DialogLayer::assignMemberVariable(CCObject* pTarget, const char* pMemberVariableName, CCNode* pNode) {
    if (pTarget != this) return false;
    for (Binding& binding : m_bindings) {
        if (binding.name != pMemberVariableName) continue;
        CCNode* typed = binding.cast(pNode);
        if (pNode != nullptr && typed == nullptr) {
            CCLog("%s: member \"%s\" is not of the kind the dialog needs; it stays unbound", m_className.c_str(),
                  pMemberVariableName);
        }
        // When a name is assigned again, the new node is retained before the old one is released.
        // Reassigning the same node changes no reference count.
        if (typed != binding.node) {
            if (typed != nullptr) typed->retain();
            if (binding.node != nullptr) binding.node->release();
            binding.node = typed;
        }
        return true;
    }
    return false;
}

// The holder is the node bound under the holder's name. If that binding is unbound, fillButtons
// receives null and adds nothing.
void DialogLayer::onNodeLoaded(CCNode*, CCNodeLoader*) {
    CCNode* holder = nullptr;
    for (const Binding& binding : m_bindings) {
        if (binding.node == nullptr) {
            CCLog("%s: member \"%s\" is missing from its scene file; what it shows is skipped", m_className.c_str(),
                  binding.name.c_str());
        }
        if (binding.name == m_buttonHolder) holder = binding.node;
    }
    if (!m_buttonHolder.empty()) fillButtons(holder);
}

void DialogLayer::fillButtons(CCNode* holder, const char* titleFont) {
    if (holder == nullptr) return;
    CCObject* object = nullptr;
    // Child order becomes list order, and list order decides which of two overlapping buttons wins
    // a touch in ccTouchBegan.
    CCARRAY_FOREACH(holder->getChildren(), object) {
        auto* button = dynamic_cast<CCControlButton*>(object);
        if (button == nullptr) continue;
        if (titleFont != nullptr) {
            button->setTitleBMFontForState(titleFont, CCControlState::Normal);
            // The new title label starts centred; the button's layout gives it the scene file's label
            // anchor only at its next layout (the first press), so the title would jump then.
            button->setLabelAnchorPoint(button->getLabelAnchorPoint());
        }
        addButton(button);
    }
}

void DialogLayer::addButton(CCControlButton* button) {
    // There is no duplicate check. A button added twice is listed twice, though ccTouchBegan stops
    // at its first entry.
    if (button != nullptr) m_pButtons->addObject(button);
}

void DialogLayer::onButtonClicked(CCObject* pSender, unsigned int) {
    auto* node = dynamic_cast<CCNode*>(pSender);
    // A sender that is not a node reaches onButtonTag as kCCNodeTagInvalid, which matches no
    // dialog tag here and does nothing.
    const int tag = node != nullptr ? node->getTag() : kCCNodeTagInvalid;
    // Exactly one of the two log lines runs, before or after the sound, depending on
    // setLogsBeforeClick.
    if (m_bLogsBeforeClick) gameLog("onButtonClicked tag: %d", tag);
    playEffectIfSoundOn("sounds/button_click.wav");
    if (!m_bLogsBeforeClick) gameLog("onButtonClicked tag: %d", tag);
    onButtonTag(tag, pSender);
}

void DialogLayer::onButtonTag(int, CCObject*) {}

void DialogLayer::showToast(const char* text, float seconds) {
    showToastOn(this, text, seconds);
}

void DialogLayer::showToastOn(CCNode* parent, const char* text, float seconds) {
    gameLog("toast: %s", text);
    if (parent == nullptr || !parent->isRunning()) {
        // A node off the screen never runs its actions again: the toast's fade would wait for
        // ever in the action manager and keep the toast alive with it.
        CCLog("toast \"%s\" not shown: its node is not on the screen", text);
        return;
    }
    // A node that passes its opacity on, so the plate and the text fade together.
    CCNodeRGBA* toast = CCNodeRGBA::create();
    toast->setCascadeOpacityEnabled(true);
    // This is a fixed point in the parent's space, not its centre.
    toast->setPosition(CCPoint(160, 100));
    if (CCSprite* plate = CCSprite::createWithFile("title_bg.png")) {
        toast->addChild(plate);
    } else {
        CCLog("toast: no plate \"title_bg.png\"; the text is shown alone");
    }
    // The label is added after the plate, so at equal z it draws on top of it.
    CCLabelTTF* label = CCLabelTTF::createWithString(text, "Helvetica", 14);
    if (label != nullptr) {
        label->setColor(ccc3(0, 0, 0));
        label->setHorizontalAlignment(kCCTextAlignmentCenter);
        label->setVerticalAlignment(kCCVerticalTextAlignmentCenter);
        toast->addChild(label);
    }
    // The toast starts invisible, and cascading opacity carries this zero to the plate and label
    // before the fade-in.
    toast->setOpacity(0);
    parent->addChildWithZOrder(toast, 1000);
    // The toast is on screen for seconds + 0.5 in all, and the last step removes it from its
    // parent.
    toast->runAction(CCSequence::create(CCFadeIn::create(0.25f), CCDelayTime::create(seconds), CCFadeOut::create(0.25f),
                                        CCCallFuncN::create(&g_toastRemover, callfuncN_selector(ToastRemover::remove)),
                                        nullptr));
}

void DialogLayer::close() {
    removeFromParentAndCleanup(true);
}

void DialogLayer::refreshParentCoins() {
    // dialogs_detail::updateCoins decides by the kind of the parent; a null parent is passed on as
    // it is.
    dialogs_detail::updateCoins(getParent());
}

void DialogLayer::logEvent(const char* eventId, const char* key, const std::string& value) {
    dialogs_detail::logAnalyticsEvent(eventId, key, value);
}

void DialogLayer::playEffectIfSoundOn(const char* file) {
    if (!GameData::sharedGameData()->isSoundOn()) return;
    gameLog("playEffect %s", file);
    audio::SimpleAudioEngine::sharedEngine()->playEffect(file, false);
}

CCControlButton* DialogLayer::buttonWithTag(CCNode* holder, int tag) const {
    auto* button = holder != nullptr ? dynamic_cast<CCControlButton*>(holder->getChildByTag(tag)) : nullptr;
    if (button == nullptr) CCLog("%s: no button with tag %d; it is left as it is", m_className.c_str(), tag);
    return button;
}

CCSpriteFrame* DialogLayer::spriteFrame(const char* name) const {
    // On a miss, the sheet "share/images.plist" is loaded and the name looked up once more. A
    // frame missing from both is logged and returned as null.
    CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
    if (frame == nullptr) {
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("share/images.plist");
        frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
    }
    if (frame == nullptr) CCLog("%s: no sprite frame \"%s\"; it is not shown", m_className.c_str(), name);
    return frame;
}

bool DialogLayer::showFrame(CCSprite* sprite, const char* frameName) const {
    if (sprite == nullptr) return false;
    CCSpriteFrame* frame = spriteFrame(frameName);
    if (frame == nullptr) return false;
    sprite->setDisplayFrame(frame);
    return true;
}

bool DialogLayer::setButtonFrame(CCControlButton* button, const char* frameName, CCControlState state) const {
    if (button == nullptr) return false;
    CCSpriteFrame* frame = spriteFrame(frameName);
    if (frame == nullptr) return false;
    button->setBackgroundSpriteFrameForState(frame, state);
    return true;
}

CCNode* readDialogFile(const char* loaderName, CCNodeLoader* loader, const char* file) {
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::createWithDefaultLoaders();
    library->registerNodeLoader(loaderName, loader);
    // The reader comes from new and is released right after the read. The root node is returned
    // untouched.
    auto* reader = new CCBReader(library);
    CCNode* node = reader->readNodeGraphFromFile(file);
    reader->release();
    if (node == nullptr) CCLog("%s: cannot read %s; the dialog is not opened", loaderName, file);
    return node;
}
