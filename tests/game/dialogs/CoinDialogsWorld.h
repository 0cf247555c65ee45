// The world of the hearts, coin-shop, no-coins and free-coins tests: the dialog world with a level
// map stand-in as the screen below, the bridge's platform end recording requests, the game
// analytics written to a journal of the test's own, and the game's log captured.
#pragma once

#include "BridgeRecorder.h"
#include "CCArray.h"
#include "CCControlButton.h"
#include "CCLayer.h"
#include "CCScene.h"
#include "CCSprite.h"
#include "DialogWorld.h"
#include "GameAnalyticsRecorder.h"
#include "GameData.h"
#include "LogCapture.h"
#include "NDKHelper.h"
#include "dialogs/GetCoinsLayout.h"
#include "dialogs/detail/ScreenCalls.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace engine::test {

class CoinDialogsWorld : public DialogWorld {
public:
    // The first child of the node that is a T, or null.
    template <class T>
    static T* childOfKind(CCNode* node) {
        CCArray* children = node->getChildren();
        for (unsigned int i = 0; children != nullptr && i < children->count(); ++i) {
            if (auto* child = dynamic_cast<T*>(children->objectAtIndex(i))) return child;
        }
        return nullptr;
    }

    // The dialog's button with a tag; a test fails when there is none.
    static extension::CCControlButton* buttonOf(DialogLayer* dialog, int tag) {
        for (unsigned int i = 0; i < dialog->getButtons()->count(); ++i) {
            auto* button = static_cast<extension::CCControlButton*>(dialog->getButtons()->objectAtIndex(i));
            if (button->getTag() == tag) return button;
        }
        ADD_FAILURE() << "no button " << tag;
        return nullptr;
    }

protected:
    void SetUp() override {
        DialogWorld::SetUp();
        GameAnalytics::setShared(&analytics);
        data = GameData::sharedGameData();
        screen = CCLayer::create();
        if (CCSprite* background = CCSprite::createWithFile("level_bg.png")) {
            background->setPosition(CCPoint(160, 240));
            screen->addChild(background);
        }
        dialogs_detail::markScreen(screen, kind());
        showScene(screen);
    }

    void TearDown() override {
        // The dialogs go first, so that a shop leaving an order pending hands it to the listener,
        // which is then stopped before the world checks that nothing is left alive.
        if (CCScene* scene = director->getRunningScene()) scene->removeAllChildrenWithCleanup(true);
        for (CCNode* dialog : opened) dialog->release();
        opened.clear();
        runFrames(1);
        GetCoinsLayout::stopListeningForPurchases();
        GameAnalytics::setShared(nullptr);
        DialogWorld::TearDown();
    }

    virtual dialogs_detail::ScreenKind kind() const { return dialogs_detail::ScreenKind::LevelMap; }

    // Opens a dialog over the screen at a z order and lets it enter. The test keeps a reference,
    // so the dialog can still be looked at after it has closed.
    template <class T>
    T* open(T* dialog, int z) {
        EXPECT_NE(dialog, nullptr) << log.joined();
        if (dialog == nullptr) return nullptr;
        dialog->retain();
        opened.push_back(dialog);
        screen->addChildWithZOrder(dialog, z);
        runFrames(1);
        return dialog;
    }

    static unsigned int childCount(CCNode* node) {
        return node->getChildren() != nullptr ? node->getChildren()->count() : 0;
    }

    // How many times a call was written to the game-analytics journal.
    int analyticsCalls(const std::string& call) const {
        std::string text = journal.str();
        std::string needle = "\"call\":\"" + call + "\"";
        int n = 0;
        for (size_t at = 0; (at = text.find(needle, at)) != std::string::npos; ++at) ++n;
        return n;
    }

    int count(const std::string& message) const {
        int n = 0;
        for (const std::string& line : log.messages()) n += line == message ? 1 : 0;
        return n;
    }

    LogCapture log;
    BridgeRecorder bridge;
    std::ostringstream journal;
    GameAnalyticsRecorder analytics{&journal, "dev-7"};
    GameData* data = nullptr;
    CCLayer* screen = nullptr;    // weak: owned by the running scene
    std::vector<CCNode*> opened;  // retained until the end of the test
};

}  // namespace engine::test
