// The dialog frame with a small dialog of its own over a real scene file of the bundle: members
// bound by name and type, touches claimed at the dialog's priority and handed to its buttons only,
// the click sound and log line of every button, closing from a handler, the toast, the coin
// refresh of the screen below and bridge answers that arrive after the dialog has gone.
#include "dialogs/DialogLayer.h"

#include "CCControlButton.h"
#include "CCDictionary.h"
#include "CCLabelTTF.h"
#include "CCLayerColor.h"
#include "CCLayerLoader.h"
#include "CCMenu.h"
#include "CCMenuItemImage.h"
#include "CCScene.h"
#include "CCSprite.h"
#include "CCString.h"
#include "CCTouchDispatcher.h"
#include "DialogWorld.h"
#include "GameData.h"
#include "LogCapture.h"
#include "NDKHelper.h"
#include "dialogs/detail/ScreenCalls.h"

#include <gtest/gtest.h>

#include <jansson.h>

#include <string>
#include <vector>

using namespace engine;
using namespace engine::extension;

namespace {

// A dialog over the fail dialog's scene file (three buttons, tags 0 to 2), recording its buttons.
class ProbeDialog : public DialogLayer {
public:
    ProbeDialog() : DialogLayer("ProbeDialog", "layerButtons") {
        bindMember("layerButtons", &m_pLayerButtons);
        bindMember("lbMissing", &m_pMissing);  // no such node in the file
    }
    static ProbeDialog* create() { return createDialogLayer<ProbeDialog>(); }

    using DialogLayer::fillButtons;

    void onAnswer(CCNode*, void* data) {
        auto* params = static_cast<CCDictionary*>(data);
        answers.push_back(params != nullptr ? params->valueForKey("v")->getCString() : "");
    }

    CCLayer* m_pLayerButtons = nullptr;  // weak view of the frame's binding
    CCLabelTTF* m_pMissing = nullptr;
    std::vector<int> tags;
    std::vector<std::string> answers;
    bool closeOnClick = false;
    CCNode* parentAfterClose = reinterpret_cast<CCNode*>(1);

protected:
    void onButtonTag(int tag, CCObject*) override {
        tags.push_back(tag);
        if (closeOnClick) {
            close();
            parentAfterClose = getParent();
        }
    }
};

class ProbeDialogLoader : public CCLayerLoader {
public:
    static ProbeDialogLoader* create() {
        auto* loader = new ProbeDialogLoader();
        loader->autorelease();
        return loader;
    }
    CCNode* createNode(CCNode*, CCBReader*) override { return ProbeDialog::create(); }
};

ProbeDialog* openProbe() {
    return readDialog<ProbeDialog>("GameFailLayer", ProbeDialogLoader::create(), "GameFailLayer.ccbi");
}

// A screen below the dialogs that records every touch offered to it.
class ScreenBelow : public CCLayer {
public:
    static ScreenBelow* create() { return createDialogLayer<ScreenBelow>(); }
    bool init() override {
        if (!CCLayer::init()) return false;
        setTouchMode(kCCTouchesOneByOne);
        setTouchEnabled(true);
        return true;
    }
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        ++touches;
        return true;
    }
    int touches = 0;
};

class MenuTarget : public CCObject {
public:
    void onItem(CCObject*) { ++activated; }
    int activated = 0;
};

CCControlButton* button(ProbeDialog* dialog, int tag) {
    return static_cast<CCControlButton*>(dialog->m_pLayerButtons->getChildByTag(tag));
}

using DialogLayerTest = engine::test::DialogWorld;

TEST_F(DialogLayerTest, MembersBindByNameAndKindAndAMissingOneIsLogged) {
    test::LogCapture log;
    ProbeDialog* dialog = openProbe();
    ASSERT_NE(dialog, nullptr) << log.joined();
    ASSERT_NE(dialog->m_pLayerButtons, nullptr);
    EXPECT_EQ(dialog->m_pMissing, nullptr);
    EXPECT_TRUE(log.contains("ProbeDialog: member \"lbMissing\" is missing from its scene file")) << log.joined();

    // The button list holds the control buttons of the button layer, in child order.
    ASSERT_EQ(dialog->getButtons()->count(), 3u);
    for (unsigned int i = 0; i < 3; ++i) {
        EXPECT_EQ(static_cast<CCNode*>(dialog->getButtons()->objectAtIndex(i)), button(dialog, i));
    }

    // A node of another kind binds null; the same node again changes nothing; other names and
    // targets are not the dialog's.
    CCLayer* buttons = dialog->m_pLayerButtons;
    const unsigned int retained = buttons->retainCount();
    EXPECT_TRUE(dialog->assignMemberVariable(dialog, "layerButtons", buttons));
    EXPECT_EQ(buttons->retainCount(), retained);
    CCSprite* sprite = CCSprite::create();
    EXPECT_TRUE(dialog->assignMemberVariable(dialog, "layerButtons", sprite));
    EXPECT_EQ(dialog->m_pLayerButtons, nullptr);
    EXPECT_EQ(buttons->retainCount(), retained - 1);
    EXPECT_TRUE(log.contains("member \"layerButtons\" is not of the kind the dialog needs"));
    EXPECT_FALSE(dialog->assignMemberVariable(dialog, "starLayer", buttons));
    EXPECT_FALSE(dialog->assignMemberVariable(sprite, "layerButtons", buttons));
    EXPECT_EQ(dialog->resolveControlSelector(sprite, "onButtonClicked"), nullptr);
    EXPECT_EQ(dialog->resolveControlSelector(dialog, "onConfirmClicked"), nullptr);
    EXPECT_EQ(dialog->resolveMenuItemSelector(dialog, "onButtonClicked"), nullptr);
}

TEST_F(DialogLayerTest, OnlyControlButtonsOfTheButtonLayerAreHandedTouches) {
    ProbeDialog* dialog = openProbe();
    ASSERT_NE(dialog, nullptr);
    CCLayer* holder = CCLayer::create();
    holder->addChild(CCSprite::create());
    holder->addChild(CCLabelTTF::createWithString("x", "Helvetica", 12));
    dialog->fillButtons(holder);
    EXPECT_EQ(dialog->getButtons()->count(), 3u);
    dialog->fillButtons(nullptr);
    EXPECT_EQ(dialog->getButtons()->count(), 3u);
}

TEST_F(DialogLayerTest, AButtonTapReachesTheHandlerWithItsTagAndNothingBelowSeesATouch) {
    // The screen below has a layer at priority 0 and a menu at -128 covering the whole window.
    ScreenBelow* screen = ScreenBelow::create();
    MenuTarget target;
    CCMenuItemImage* item = CCMenuItemImage::create();
    item->setNormalImage(CCLayerColor::createWithColorAndSize(ccc4(0, 0, 0, 0), 320, 480));
    item->setTarget(&target, static_cast<MenuHandler>(&MenuTarget::onItem));
    item->setPosition(CCPoint(160, 240));
    CCMenu* menu = CCMenu::createWithItems(item, nullptr);
    menu->setPosition(CCPoint(0, 0));
    screen->addChild(menu);
    CCScene* scene = showScene(screen);
    (void)scene;

    ProbeDialog* dialog = openProbe();
    ASSERT_NE(dialog, nullptr);
    screen->addChildWithZOrder(dialog, 200);
    runFrames(1);

    test::LogCapture log;
    GameData::sharedGameData()->setSoundOn(true);
    tapNode(button(dialog, 1));
    tapNode(button(dialog, 2));
    EXPECT_EQ(dialog->tags, (std::vector<int>{1, 2}));
    EXPECT_TRUE(log.contains("onButtonClicked tag: 1"));
    EXPECT_TRUE(log.contains("playEffect sounds/button_click.wav"));

    // A touch outside every button is claimed too: its moves and end go nowhere.
    touchBegin(5, 5);
    touchMove(160, 240);
    touchEnd(160, 240);
    tap(160, 470);
    EXPECT_EQ(dialog->tags.size(), 2u);
    EXPECT_EQ(screen->touches, 0);
    EXPECT_EQ(target.activated, 0);

    // A touch that begins on a button and ends off it does not fire it.
    const CCPoint centre = button(dialog, 0)->convertToWorldSpace(CCPoint(20, 20));
    touchBegin(centre.x, centre.y);
    touchMove(5, 5);
    touchEnd(5, 5);
    EXPECT_EQ(dialog->tags.size(), 2u);

    // Once the dialog has gone, the screen gets its touches again.
    dialog->close();
    tap(160, 240);
    EXPECT_EQ(target.activated, 1);
}

TEST_F(DialogLayerTest, ADisabledOrHiddenButtonNeverFiresAndSoundOffStaysSilent) {
    ProbeDialog* dialog = openProbe();
    ASSERT_NE(dialog, nullptr);
    showScene(dialog);
    button(dialog, 1)->setEnabled(false);
    button(dialog, 2)->setVisible(false);
    GameData::sharedGameData()->setSoundOn(false);
    test::LogCapture log;
    tapNode(button(dialog, 1));
    tapNode(button(dialog, 2));
    tapNode(button(dialog, 0));
    EXPECT_EQ(dialog->tags, std::vector<int>{0});
    EXPECT_TRUE(log.contains("onButtonClicked tag: 0"));
    EXPECT_FALSE(log.contains("playEffect")) << log.joined();
}

TEST_F(DialogLayerTest, StackedDialogsGiveTheTouchToTheUpperOne) {
    ScreenBelow* screen = ScreenBelow::create();
    showScene(screen);
    ProbeDialog* lower = openProbe();
    ProbeDialog* upper = openProbe();
    ASSERT_TRUE(lower != nullptr && upper != nullptr);
    screen->addChildWithZOrder(lower, 50);
    screen->addChildWithZOrder(upper, 50);
    runFrames(1);
    tapNode(button(lower, 1));  // the two files put their buttons at the same places
    EXPECT_EQ(upper->tags, std::vector<int>{1});
    EXPECT_TRUE(lower->tags.empty());
    upper->close();
    tapNode(button(lower, 1));
    EXPECT_EQ(lower->tags, std::vector<int>{1});
}

TEST_F(DialogLayerTest, ClosingFromTheHandlerLeavesTheDialogReadableWithoutAParent) {
    ScreenBelow* screen = ScreenBelow::create();
    showScene(screen);
    ProbeDialog* dialog = openProbe();
    ASSERT_NE(dialog, nullptr);
    dialog->closeOnClick = true;
    dialog->retain();  // the test reads the dialog after it has gone from the tree
    screen->addChild(dialog);
    runFrames(1);
    tapNode(button(dialog, 0));
    EXPECT_EQ(dialog->tags, std::vector<int>{0});
    EXPECT_EQ(dialog->parentAfterClose, nullptr);
    EXPECT_FALSE(screen->getChildren() != nullptr && screen->getChildren()->containsObject(dialog));
    // It no longer takes touches.
    tap(160, 240);
    EXPECT_EQ(screen->touches, 1);
    dialog->release();
}

TEST_F(DialogLayerTest, AToastFadesInStaysAndGoes) {
    ProbeDialog* dialog = openProbe();
    ASSERT_NE(dialog, nullptr);
    showScene(dialog);
    const unsigned int before = dialog->getChildren()->count();
    dialog->showToast("已签到", 1.0f);
    ASSERT_EQ(dialog->getChildren()->count(), before + 1);
    auto* toast = dynamic_cast<CCNodeRGBA*>(dialog->getChildren()->lastObject());
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->getZOrder(), 1000);
    EXPECT_TRUE(toast->getPosition().equals(CCPoint(160, 100)));
    EXPECT_EQ(toast->getOpacity(), 0);
    runSeconds(0.5f);
    EXPECT_EQ(toast->getOpacity(), 255);
    runSeconds(1.1f);
    EXPECT_EQ(dialog->getChildren()->count(), before);
}

TEST_F(DialogLayerTest, CoinRefreshAsksTheLevelMapOrTheBoardOnly) {
    struct Case {
        dialogs_detail::ScreenKind kind;
        const char* line;
    };
    for (const Case& c : {Case{dialogs_detail::ScreenKind::LevelMap, "levelLayer->updateCoins()"},
                          Case{dialogs_detail::ScreenKind::Board, "gameScene->updateCoins()"},
                          Case{dialogs_detail::ScreenKind::MainScene, nullptr}}) {
        CCLayer* screen = CCLayer::create();
        dialogs_detail::markScreen(screen, c.kind);
        ProbeDialog* dialog = openProbe();
        ASSERT_NE(dialog, nullptr);
        screen->addChild(dialog);
        test::LogCapture log;
        dialog->refreshParentCoins();
        if (c.line != nullptr) {
            EXPECT_TRUE(log.contains(c.line)) << log.joined();
        } else {
            EXPECT_FALSE(log.contains("updateCoins")) << log.joined();
        }
        dialog->close();
        dialog->refreshParentCoins();  // no parent: nothing
    }
}

TEST_F(DialogLayerTest, ABridgeAnswerAfterTheDialogHasGoneIsDroppedAndLogged) {
    ScreenBelow* screen = ScreenBelow::create();
    showScene(screen);
    ProbeDialog* dialog = openProbe();
    ASSERT_NE(dialog, nullptr);
    screen->addChild(dialog);
    NDKHelper::addCallback("ProbeSelectors", "onProbe", callfuncND_selector(ProbeDialog::onAnswer), dialog);

    json_t* name = json_string("onProbe");
    json_t* params = json_pack("{s:s}", "v", "first");
    NDKHelper::handleMessage(name, params);
    runFrames(2);
    EXPECT_EQ(dialog->answers, std::vector<std::string>{"first"});

    dialog->close();
    runFrames(1);  // the pool lets go of the dialog
    test::LogCapture log;
    NDKHelper::handleMessage(name, params);
    runFrames(2);
    EXPECT_TRUE(log.contains("no callback for \"onProbe\"")) << log.joined();
    json_decref(params);
    json_decref(name);
}

TEST_F(DialogLayerTest, TheDialogsCallbackGroupGoesWithIt) {
    showScene();
    ProbeDialog* dialog = openProbe();
    ASSERT_NE(dialog, nullptr);
    NDKHelper::addCallback("ProbeSelectors", "onProbe", callfuncND_selector(ProbeDialog::onAnswer), dialog);
    EXPECT_EQ(NDKHelper::callbacks().size(), 1u);
    runFrames(1);  // the autoreleased dialog goes
    EXPECT_TRUE(NDKHelper::callbacks().empty());
}

TEST_F(DialogLayerTest, AMissingSceneFileOpensNothing) {
    test::LogCapture log;
    EXPECT_EQ(readDialog<ProbeDialog>("GameFailLayer", ProbeDialogLoader::create(), "NoSuchDialog.ccbi"), nullptr);
    EXPECT_TRUE(log.contains("cannot read NoSuchDialog.ccbi")) << log.joined();
    // A file whose root is another layer class.
    EXPECT_EQ(readDialog<ProbeDialog>("GameFailLayer", ProbeDialogLoader::create(), "GameWinLayer.ccbi"), nullptr);
}

}  // namespace
