// The title screen.
#include "screens/MainScene.h"

#include "CCBReader.h"
#include "CCDictionary.h"
#include "CCDirector.h"
#include "CCMenu.h"
#include "CCNodeLoaderLibrary.h"
#include "CCScene.h"
#include "CCString.h"
#include "GameData.h"
#include "GameLog.h"
#include "NDKHelper.h"
#include "dialogs/DialogLayer.h"
#include "dialogs/PauseLayer.h"
#include "screens/GameSound.h"
#include "screens/LevelLayer.h"
#include "screens/MainSceneLoader.h"
#include "screens/detail/ScreenDialogs.h"

#include <cstring>

using namespace engine;
using namespace engine::extension;

namespace {
// Longer than a shop's toast: it is the first thing the player sees and may be missed.
constexpr float kCannotSaveSeconds = 4.0f;
}  // namespace

MainScene::~MainScene() {
    // menu is still null when the file never bound it, or bound a node that is not a menu; this
    // release pairs with the retain in assignMemberVariable.
    if (menu) menu->release();
}

MainScene* MainScene::create() {
    auto* layer = new MainScene();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

CCScene* MainScene::scene() {
    CCScene* scene = CCScene::create();
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::createWithDefaultLoaders();
    // Nodes of class "MainScene" in the file are built through MainSceneLoader, which this
    // registration puts in the library.
    library->registerNodeLoader("MainScene", MainSceneLoader::create());
    auto* reader = new CCBReader(library);
    CCNode* node = reader->readNodeGraphFromFileWithOwner("MainScene.ccbi", scene);
    // The reader is released as soon as the graph is read, before the node is added to the scene.
    reader->release();
    if (node) {
        scene->addChild(node);
    } else {
        gameLog("cannot read the title screen \"MainScene.ccbi\": the first scene stays empty");
    }
    return scene;
}

void MainScene::keyBackClicked() {
    gameLog("keyBackClicked");
    CCLayer::keyBackClicked();
    // The base handler runs first, then the director is ended.
    CCDirector::sharedDirector()->end();
}

MenuHandler MainScene::resolveMenuItemSelector(CCObject* target, const char* name) {
    // Only onMenuClicked on this layer resolves; any other name gets null.
    if (target == this && std::strcmp(name, "onMenuClicked") == 0) {
        return static_cast<MenuHandler>(&MainScene::onMenuClicked);
    }
    return nullptr;
}

ControlEventHandler MainScene::resolveControlSelector(CCObject*, const char*) {
    return nullptr;
}

bool MainScene::assignMemberVariable(CCObject* target, const char* name, CCNode* node) {
    // Another target or any name but "menu" returns false, so this layer binds nothing else.
    if (target != this || std::strcmp(name, "menu") != 0) return false;
    auto* bound = dynamic_cast<CCMenu*>(node);
    if (!bound) gameLog("the title screen's \"menu\" is not a menu: it stays unbound");
    // A node that is not a menu releases any earlier menu and leaves it null; binding the same
    // menu again changes no counts.
    if (bound != menu) {
        if (bound) bound->retain();
        if (menu) menu->release();
        menu = bound;
    }
    return true;
}

void MainScene::onNodeLoaded(CCNode*, CCNodeLoader*) {
    // This lets the back key reach keyBackClicked.
    setKeypadEnabled(true);
    playMusic("sounds/bg1.mp3", true);
    CCDictionary* params = CCDictionary::create();
    params->setObject(CCString::create("false"), "show");
    // Each scene() call loads the file again, so every new title scene sends this request once
    // more.
    NDKHelper::sendMessage("startAd", params);
}

void MainScene::onEnter() {
    CCLayer::onEnter();
    // The flag is static and set before the test, so the check runs once per process for all title
    // screens, whether or not the toast shows.
    static bool checked = false;
    if (checked) return;
    checked = true;
    if (!GameData::sharedGameData()->canSave()) {
        gameLog("the player's values cannot be saved: the data folder cannot be written");
        DialogLayer::showToastOn(this, DialogLayer::kCannotSaveText, kCannotSaveSeconds);
    }
}

void MainScene::onMenuClicked(CCObject* sender) {
    auto* item = dynamic_cast<CCNode*>(sender);
    // A sender that is not a node is ignored.
    if (!item) return;
    switch (item->getTag()) {
        case MAIN_MENU_PLAY:
            // The map scene is built fresh on each tap; if its file cannot be read, the new scene
            // is empty.
            CCDirector::sharedDirector()->replaceScene(LevelLayer::scene());
            break;
        case MAIN_MENU_FEEDBACK:
            NDKHelper::sendMessage("startFeedback", nullptr);
            break;
        case MAIN_MENU_SETTINGS:
            screens::detail::addDialog(this, PauseLayer::createFromCcbi(), "settings");
            break;
        case MAIN_MENU_MORE_GAMES:
            NDKHelper::sendMessage("startExchangeAd", nullptr);
            break;
        default:
            // Unknown tags do nothing.
            break;
    }
}
