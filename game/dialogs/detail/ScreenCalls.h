// The dialogs' calls into the rest of the game, gathered in one place: the screens they are opened
// over (main scene, level map, board) and the scenes they open, the board's music routine, the
// board's candy sprite and the analytics plug-in loaded at start-up. Where a screen class is not
// part of the game yet, a stand-in logs the call and builds an empty screen of that kind.
#pragma once

#include <string>

namespace engine {
class CCNode;
class CCScene;
}  // namespace engine

namespace dialogs_detail {

enum class ScreenKind { Other, MainScene, LevelMap, Board };

// What kind of screen a dialog's parent is.
ScreenKind screenKindOf(engine::CCNode* node);
// Marks a node as a screen of the given kind (the stand-in screens made below, and tests).
void markScreen(engine::CCNode* node, ScreenKind kind);

// Replaces the running scene: LevelLayer::scene, GameScene::scene (the stored level), a new scene
// holding GameScene::createFromCcbi, MainScene::scene.
void replaceWithLevelMap();
void replaceWithBoard();
void replaceWithNewBoard();
void replaceWithMainScene();

// The screens' own operations, on a node of the matching kind.
void updateCoins(engine::CCNode* screen);
// updateCoins on every screen of the running scene: where coins that came in while no dialog of
// that screen was open (a late answer) are shown.
void updateRunningScreenCoins();
void requestQuit(engine::CCNode* board);
void showFinishBar(engine::CCNode* board, bool won);
void addSteps(engine::CCNode* board, int steps);

// The board's music routine: plays looped while the stored music switch is on.
void playMusic(const char* file);

// The board's candy sprite of a type with its badge value (autoreleased), or null.
engine::CCNode* createCandy(int type, int value);

// One analytics event with one string parameter, on the analytics plug-in of start-up.
void logAnalyticsEvent(const char* eventId, const char* key, const std::string& value);

}  // namespace dialogs_detail
