// The title screen, the first scene of the game: a menu leading to the level map, the feedback
// screen, the settings dialog and the recommended-apps list. Its node tree comes from
// "MainScene.ccbi"; it starts the title music and sends the banner request.
#pragma once

#include "CCBMemberVariableAssigner.h"
#include "CCBSelectorResolver.h"
#include "CCLayer.h"
#include "CCNodeLoaderListener.h"

namespace engine {
class CCMenu;
class CCScene;
}  // namespace engine

// The tags of the menu items.
enum MainSceneMenuTag {
    MAIN_MENU_PLAY = 0,
    MAIN_MENU_FEEDBACK = 1,
    MAIN_MENU_SETTINGS = 2,
    MAIN_MENU_MORE_GAMES = 3,
};

class MainScene : public engine::CCLayer,
                  public engine::extension::CCBSelectorResolver,
                  public engine::extension::CCBMemberVariableAssigner,
                  public engine::extension::CCNodeLoaderListener {
public:
    MainScene() = default;
    ~MainScene() override;

    // A new layer after init, autoreleased; null when init fails.
    static MainScene* create();
    // A new scene (autoreleased) holding the screen read from "MainScene.ccbi"; an empty scene
    // (logged) when the file cannot be read.
    static engine::CCScene* scene();

    // Ends the program.
    void keyBackClicked() override;

    engine::MenuHandler resolveMenuItemSelector(engine::CCObject* target, const char* name) override;
    engine::extension::ControlEventHandler resolveControlSelector(engine::CCObject* target, const char* name) override;
    bool assignMemberVariable(engine::CCObject* target, const char* name, engine::CCNode* node) override;
    void onNodeLoaded(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    // The first time the title screen shows in a run whose data folder cannot be written, a toast
    // tells the player that progress will not be kept.
    void onEnter() override;

    // The handler of every menu item: acts on the item's tag.
    void onMenuClicked(engine::CCObject* sender);

    engine::CCMenu* getMenu() const { return menu; }

private:
    engine::CCMenu* menu = nullptr;  // retained; bound from the scene file
};
