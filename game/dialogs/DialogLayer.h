// The frame every dialog of the game stands on: a layer read from its own scene file that binds the
// file's named nodes, claims every touch while it is open and hands each one to its own buttons,
// and offers the small services the dialogs share (click sound, toast, close, coin refresh below).
#pragma once

#include "CCArray.h"
#include "CCBMemberVariableAssigner.h"
#include "CCBSelectorResolver.h"
#include "CCCommon.h"
#include "CCControl.h"
#include "CCLayer.h"
#include "CCLayerLoader.h"
#include "CCNodeLoaderListener.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class CCSprite;
class CCSpriteFrame;
namespace extension {
class CCControlButton;
}
}  // namespace engine

// Touch priority of an open dialog: offered every touch before menus (-128), layers and controls.
constexpr int kDialogTouchPriority = -129;

class DialogLayer : public engine::CCLayer,
                    public engine::extension::CCBSelectorResolver,
                    public engine::extension::CCBMemberVariableAssigner,
                    public engine::extension::CCNodeLoaderListener {
public:
    ~DialogLayer() override;

    // Registers with the touch dispatcher at kDialogTouchPriority, swallowing, then enters as a
    // layer. Dialogs never switch CCLayer's own touch handling on.
    void onEnter() override;
    // Unregisters from the touch dispatcher, then exits as a layer.
    void onExit() override;

    // Every touch is claimed: the first button of the list that accepts it receives the rest of
    // that touch; a touch no button takes goes nowhere, and nothing below the dialog sees it.
    bool ccTouchBegan(engine::CCTouch* pTouch, engine::CCEvent* pEvent) override;
    void ccTouchMoved(engine::CCTouch* pTouch, engine::CCEvent* pEvent) override;
    void ccTouchEnded(engine::CCTouch* pTouch, engine::CCEvent* pEvent) override;
    void ccTouchCancelled(engine::CCTouch* pTouch, engine::CCEvent* pEvent) override;

    // No dialog binds menu items.
    engine::MenuHandler resolveMenuItemSelector(engine::CCObject* pTarget, const char* pSelectorName) override;
    // "onButtonClicked" of this dialog gives onButtonClicked; anything else the null selector.
    engine::extension::ControlEventHandler resolveControlSelector(engine::CCObject* pTarget,
                                                                  const char* pSelectorName) override;
    // Binds a declared member of this dialog (see bindMember); false for other names and targets.
    bool assignMemberVariable(engine::CCObject* pTarget, const char* pMemberVariableName,
                              engine::CCNode* pNode) override;
    // Logs every declared member the scene file left unbound, then fills the button list from the
    // button holder named at construction. Dialogs that override it call it first.
    void onNodeLoaded(engine::CCNode* pNode, engine::extension::CCNodeLoader* pNodeLoader) override;

    // The handler bound to the buttons: plays the click sound when the sound switch is on, logs
    // "onButtonClicked tag: %d" (a dialog may ask for the log line first, see
    // setLogsBeforeClick), then hands the tag to onButtonTag.
    void onButtonClicked(engine::CCObject* pSender, unsigned int controlEvent);

    // The buttons this dialog hands its touches to, in order (tests and diagnostics).
    engine::CCArray* getButtons() const { return m_pButtons; }

    // Shows a toast over the dialog: the text in black on the light plate "title_bg.png" at
    // (160, 100), z 1000, fading in for 0.25 s, staying `seconds`, fading out for 0.25 s. A dialog
    // that is not on the screen shows none (logged).
    void showToast(const char* text, float seconds);
    // The same toast over any node (a screen with no dialog open).
    static void showToastOn(engine::CCNode* parent, const char* text, float seconds);
    // The toast that tells the player the values cannot reach storage (a full disk, a read-only
    // data folder).
    static constexpr const char* kCannotSaveText = "无法保存进度，请检查存储空间";

    // Removes the dialog from its parent with cleanup. During a touch the dispatcher keeps the
    // dialog alive until the touch is handled, so a handler may go on reading its fields.
    void close();

    // Asks the screen below (the level map or the board) to show the stored coins again, with the
    // screen's log line; another parent, or none, is left alone.
    void refreshParentCoins();

    // Sends an analytics event with one string parameter.
    static void logEvent(const char* eventId, const char* key, const std::string& value);
    // Plays an effect once when the stored sound switch is on.
    static void playEffectIfSoundOn(const char* file);

protected:
    // `className` names the dialog in log lines; `buttonHolder` is the member whose control-button
    // children become the button list (empty when the dialog adds its buttons itself).
    DialogLayer(const char* className, const char* buttonHolder);

    // Declares a member bound by name from the scene file: the node is kept retained by the frame
    // and `*field` is set to it cast to T, or null when it is another kind of node.
    template <class T>
    void bindMember(const char* name, T** field) {
        *field = nullptr;
        m_bindings.push_back({name, [field](engine::CCNode* node) {
                                  T* typed = dynamic_cast<T*>(node);
                                  *field = typed;
                                  return static_cast<engine::CCNode*>(typed);
                              }});
    }

    // Appends the control-button children of `holder` to the button list, in child order; other
    // children are decoration and never handed a touch. With `titleFont`, each button gets it as
    // its bitmap-font title for the Normal state.
    void fillButtons(engine::CCNode* holder, const char* titleFont = nullptr);
    void addButton(engine::extension::CCControlButton* button);

    // A bound button holder's child button with the given tag, or null (logged).
    engine::extension::CCControlButton* buttonWithTag(engine::CCNode* holder, int tag) const;
    // The sprite frame of that name from the frame cache, or null (logged).
    engine::CCSpriteFrame* spriteFrame(const char* name) const;
    // Shows the named frame on the sprite; false (logged) when either is missing.
    bool showFrame(engine::CCSprite* sprite, const char* frameName) const;
    // Gives the button the named background frame for a state; false (logged) when either is missing.
    bool setButtonFrame(engine::extension::CCControlButton* button, const char* frameName,
                        engine::extension::CCControlState state) const;

    // Bridge answers of this dialog are registered under this group; it is removed when the
    // dialog is destroyed, so no answer reaches a dialog that has gone.
    void setCallbackGroup(const char* group) { m_callbackGroup = group; }

    // The button handler logs the pressed tag before the click sound instead of after it.
    void setLogsBeforeClick(bool first) { m_bLogsBeforeClick = first; }

    // The dialog's own reaction to a button, after the preamble. Unknown tags do nothing.
    virtual void onButtonTag(int tag, engine::CCObject* pSender);

    const std::string& className() const { return m_className; }

    engine::CCNode* m_pTouchedButton = nullptr;  // weak: a button of m_pButtons during a touch
    bool m_bButtonTouched = false;
    engine::CCArray* m_pButtons = nullptr;  // retained: the buttons handed the touches

private:
    struct Binding {
        std::string name;
        std::function<engine::CCNode*(engine::CCNode*)> cast;
        engine::CCNode* node = nullptr;  // retained
    };

    std::string m_className;
    std::string m_buttonHolder;
    std::string m_callbackGroup;
    std::vector<Binding> m_bindings;
    bool m_bLogsBeforeClick = false;
};

// Static `create` of a dialog class: allocates, constructs and inits; autoreleased, or null.
template <class T>
T* createDialogLayer() {
    T* layer = new T();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

// The loader of a dialog class: the layer loader whose nodes are new dialogs of the class. Each
// dialog names it after itself (`using GameWinLayerLoader = DialogLoader<GameWinLayer>`).
template <class T>
class DialogLoader : public engine::extension::CCLayerLoader {
public:
    // Autoreleased.
    static DialogLoader* create() {
        auto* loader = new DialogLoader();
        loader->autorelease();
        return loader;
    }
    ~DialogLoader() override = default;
    engine::CCNode* createNode(engine::CCNode*, engine::extension::CCBReader*) override { return T::create(); }
};

// The scene-file read shared by every dialog's createFromCcbi: a new loader library with the
// engine's loaders and `loader` under `loaderName`, a new reader without fallbacks of its own, the
// file read without an owner. The root (autoreleased) when it is a T, else null (logged).
engine::CCNode* readDialogFile(const char* loaderName, engine::extension::CCNodeLoader* loader, const char* file);

template <class T>
T* readDialog(const char* loaderName, engine::extension::CCNodeLoader* loader, const char* file) {
    engine::CCNode* node = readDialogFile(loaderName, loader, file);
    T* dialog = dynamic_cast<T*>(node);
    if (node != nullptr && dialog == nullptr) {
        engine::CCLog("%s: the root of %s is not the dialog's layer; nothing is opened", loaderName, file);
    }
    return dialog;
}
