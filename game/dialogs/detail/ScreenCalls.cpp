// The dialogs' calls into the screens, the board's routines and the analytics plug-in.
#include "ScreenCalls.h"

#include "CCArray.h"
#include "CCDirector.h"
#include "CCLayer.h"
#include "CCScene.h"
#include "CCSprite.h"
#include "CCSpriteFrameCache.h"
#include "GameData.h"
#include "GameLog.h"
#include "ProtocolAnalytics.h"
#include "app/AppDelegate.h"
#include "screens/GameScene.h"
#include "screens/GameSound.h"
#include "screens/LevelLayer.h"
#include "screens/MainScene.h"

#include <cstdio>

using namespace engine;

namespace dialogs_detail {
namespace {

// The kind of a stand-in screen is told by which of these its user data points at.
ScreenKind g_kinds[] = {ScreenKind::Other, ScreenKind::MainScene, ScreenKind::LevelMap, ScreenKind::Board};

// Gives the screen class name printed in the log for a kind. Other gives "screen".
const char* kindName(ScreenKind kind) {
    switch (kind) {
        case ScreenKind::MainScene:
            return "MainScene";
        case ScreenKind::LevelMap:
            return "LevelLayer";
        case ScreenKind::Board:
            return "GameScene";
        case ScreenKind::Other:
            break;
    }
    return "screen";
}

// Replaces the running scene if there is one, else runs this as the first scene, so these calls
// also work at start-up.
void runScene(CCScene* scene) {
    CCDirector* director = CCDirector::sharedDirector();
    if (director->getRunningScene() != nullptr) {
        director->replaceScene(scene);
    } else {
        director->runWithScene(scene);
    }
}

}  // namespace

// The real screen classes are tried first. After that, the user data is compared by address with
// the entries of g_kinds, so only a pointer set by markScreen matches. Any other user data gives
// Other.
ScreenKind screenKindOf(CCNode* node) {
    if (node == nullptr) return ScreenKind::Other;
    if (dynamic_cast<MainScene*>(node) != nullptr) return ScreenKind::MainScene;
    if (dynamic_cast<LevelLayer*>(node) != nullptr) return ScreenKind::LevelMap;
    if (dynamic_cast<GameScene*>(node) != nullptr) return ScreenKind::Board;
    void* data = node->getUserData();
    for (ScreenKind& kind : g_kinds) {
        if (data == &kind) return kind;
    }
    return ScreenKind::Other;
}

void markScreen(CCNode* node, ScreenKind kind) {
    if (node == nullptr) return;
    // The enum's order (Other, MainScene, LevelMap, Board) matches g_kinds, so the kind's value
    // indexes its own entry. The node's previous user data is overwritten.
    node->setUserData(&g_kinds[static_cast<int>(kind)]);
}

void replaceWithLevelMap() {
    runScene(LevelLayer::scene());
}

void replaceWithBoard() {
    runScene(GameScene::scene());
}

void replaceWithNewBoard() {
    CCScene* scene = CCScene::create();
    if (CCNode* board = GameScene::createFromCcbi()) scene->addChild(board);
    runScene(scene);
}

void replaceWithMainScene() {
    runScene(MainScene::scene());
}

void updateCoins(CCNode* screen) {
    // Only the level map and the board update their coins. The main scene and Other return without
    // a log line.
    switch (screenKindOf(screen)) {
        case ScreenKind::LevelMap:
            gameLog("levelLayer->updateCoins()");
            break;
        case ScreenKind::Board:
            gameLog("gameScene->updateCoins()");
            break;
        default:
            return;
    }
    if (auto* map = dynamic_cast<LevelLayer*>(screen)) {
        map->updateCoins();
        return;
    }
    if (auto* board = dynamic_cast<GameScene*>(screen)) {
        board->updateCoins();
        return;
    }
    // A node that is only marked, not of the screen class, just logs its kind's class name and the
    // stored coins.
    gameLog("[stand-in] %s::updateCoins %d", kindName(screenKindOf(screen)), GameData::sharedGameData()->getCoins());
}

void updateRunningScreenCoins() {
    CCScene* scene = CCDirector::sharedDirector()->getRunningScene();
    CCArray* children = scene != nullptr ? scene->getChildren() : nullptr;
    // Only direct children of the running scene are visited. With no running scene, or no
    // children, nothing happens.
    for (unsigned int i = 0; children != nullptr && i < children->count(); ++i) {
        auto* child = static_cast<CCNode*>(children->objectAtIndex(i));
        if (screenKindOf(child) != ScreenKind::Other) updateCoins(child);
    }
}

void requestQuit(CCNode* board) {
    // A real board gets the call. A node only marked Board gets a log line, and anything else
    // nothing. The same holds for showFinishBar and addSteps.
    if (auto* scene = dynamic_cast<GameScene*>(board)) return scene->requestQuit();
    if (screenKindOf(board) == ScreenKind::Board) gameLog("[stand-in] GameScene::requestQuit");
}

void showFinishBar(CCNode* board, bool won) {
    if (auto* scene = dynamic_cast<GameScene*>(board)) return scene->showFinishBar(won);
    if (screenKindOf(board) == ScreenKind::Board) gameLog("[stand-in] GameScene::showFinishBar %d", won ? 1 : 0);
}

void addSteps(CCNode* board, int steps) {
    if (auto* scene = dynamic_cast<GameScene*>(board)) return scene->addSteps(steps);
    if (screenKindOf(board) == ScreenKind::Board) gameLog("[stand-in] GameScene::addSteps %d", steps);
}

void playMusic(const char* file) {
    // Which tune a dialog starts shows in the log, as the board's own music does.
    gameLog("playMusic %s loop: 1", file);
    ::playMusic(file, true);
}

CCNode* createCandy(int type, int value) {
    char frame[32];
    // Example: type 2 with value 5 names the frame "2_5.png". Two ints plus "_" and ".png" take at
    // most 26 characters, which fits the 32.
    std::snprintf(frame, sizeof frame, "%d_%d.png", type, value);
    CCSpriteFrame* spriteFrame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(frame);
    if (spriteFrame == nullptr) {
        // On a miss, "share/candy.plist" is loaded into the cache and the lookup is tried once
        // more.
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("share/candy.plist");
        spriteFrame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(frame);
    }
    if (spriteFrame == nullptr) {
        gameLog("createCandy: no frame %s; the candy is left out", frame);
        return nullptr;
    }
    return CCSprite::createWithSpriteFrame(spriteFrame);
}

void logAnalyticsEvent(const char* eventId, const char* key, const std::string& value) {
    if (s_pAnalytics == nullptr) {
        gameLog("logEvent %s: no analytics plug-in; the event is dropped", eventId);
        return;
    }
    // The map holds the single key-value pair and is passed by address, living only for the
    // logEvent call.
    plugin::LogEventParamMap params{{key, value}};
    s_pAnalytics->logEvent(eventId, &params);
}

}  // namespace dialogs_detail
