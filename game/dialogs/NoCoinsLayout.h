// The no-coins dialog: tells the player the coins do not suffice and offers the coin shop. Its two
// buttons are bound members, each with its own handler.
#pragma once

#include "CCLayerLoader.h"
#include "DialogLayer.h"

namespace engine::extension {
class CCControlButton;
}

class NoCoinsLayout : public DialogLayer {
public:
    NoCoinsLayout();

    // Autoreleased, or null.
    static NoCoinsLayout* create();
    // The dialog read from "NoCoinsLayout.ccbi" (autoreleased), or null (logged).
    static NoCoinsLayout* createFromCcbi();

    // "onConfirmClicked" and "onCancelClicked" of this dialog; anything else the null selector.
    engine::extension::ControlEventHandler resolveControlSelector(engine::CCObject* pTarget,
                                                                  const char* pSelectorName) override;
    // The button list is the confirm button, then the cancel button.
    void onNodeLoaded(engine::CCNode* pNode, engine::extension::CCNodeLoader* pNodeLoader) override;

    // Opens the coin shop on the parent at z 150 and closes this dialog.
    void onConfirmClicked(engine::CCObject* pSender, unsigned int controlEvent);
    // Closes this dialog.
    void onCancelClicked(engine::CCObject* pSender, unsigned int controlEvent);

private:
    engine::extension::CCControlButton* m_pBtnConfirm = nullptr;  // weak views of the frame's
    engine::extension::CCControlButton* m_pBtnCancel = nullptr;   // retained bindings
};

class NoCoinsLayoutLoader : public engine::extension::CCLayerLoader {
public:
    // Autoreleased.
    static NoCoinsLayoutLoader* create();
    engine::CCNode* createNode(engine::CCNode* pParent, engine::extension::CCBReader* pCCBReader) override;
};
