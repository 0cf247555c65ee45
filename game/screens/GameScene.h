// The screen on which a level is played. It is read from "GameScene.ccbi", builds the level's map,
// candies, target bar, moves counter, progress bar and stars, and drives the board's rules
// (BoardModel): touches and buttons go in, and what the rules report comes out as actions,
// particles, sounds, banners, dialogs and the tutorial guide.
#pragma once

#include "BoardListener.h"
#include "BoardModel.h"
#include "CCBAnimationManagerDelegate.h"
#include "CCBMemberVariableAssigner.h"
#include "CCBSelectorResolver.h"
#include "CCLayer.h"
#include "CCNodeLoaderListener.h"
#include "HostRandom.h"

#include <memory>
#include <string>

namespace engine {
class CCArray;
class CCFiniteTimeAction;
class CCLabelAtlas;
class CCLabelBMFont;
class CCLabelTTF;
class CCProgressTimer;
class CCScene;
class CCSprite;
class CCTMXLayer;
class CCTMXTiledMap;
namespace extension {
class CCBAnimationManager;
}
}  // namespace engine

class BoardActionAnimator;
class Candy;
class GuideLayer;

// The z orders of the board's own layers and of what it opens.
enum GameSceneZOrder {
    GAME_Z_EFFECTS = 50,
    GAME_Z_FLY = 60,
    GAME_Z_TOP = 70,
    GAME_Z_DIALOG = 200,
    GAME_Z_GUIDE = 1000,
    // While a guide is on the board, every dialog added to it goes this much higher, so that the
    // dialogs keep their stacking among themselves and all of them lie above the guide's veil.
    GAME_Z_ABOVE_GUIDE = GAME_Z_GUIDE + 1,
};

class GameScene : public engine::CCLayer,
                  public engine::extension::CCBSelectorResolver,
                  public engine::extension::CCBMemberVariableAssigner,
                  public engine::extension::CCNodeLoaderListener,
                  public engine::extension::CCBAnimationManagerDelegate,
                  public BoardListener {
public:
    // Autoreleased; null when init fails.
    static GameScene* create();
    // The screen read from "GameScene.ccbi" (autoreleased), or null (logged) when the file cannot
    // be read.
    static engine::CCNode* createFromCcbi();
    // A new scene holding the screen; autoreleased.
    static engine::CCScene* scene();

    GameScene();
    ~GameScene() override;

    // While the board is on the stage its coin count follows every change of the coins.
    void onEnter() override;
    void onExit() override;
    // Brings the target bar's counts up to date (see targetsChanged), then draws.
    void visit() override;
    void ccTouchesBegan(engine::CCSet* touches, engine::CCEvent* event) override;
    void ccTouchesMoved(engine::CCSet* touches, engine::CCEvent* event) override;
    void ccTouchesEnded(engine::CCSet* touches, engine::CCEvent* event) override;
    void keyBackClicked() override;
    // Every child added to the board comes through here: a dialog (whoever opens it: the board, or
    // a dialog opening another on the board) added while a guide is shown is lifted above the
    // guide (GAME_Z_ABOVE_GUIDE), so the veil never covers it.
    void addChildWithZOrderAndTag(engine::CCNode* child, int zOrder, int tag) override;

    engine::MenuHandler resolveMenuItemSelector(engine::CCObject* target, const char* name) override;
    engine::extension::ControlEventHandler resolveControlSelector(engine::CCObject* target, const char* name) override;
    bool assignMemberVariable(engine::CCObject* target, const char* name, engine::CCNode* node) override;
    void onNodeLoaded(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    void completedAnimationSequenceNamed(const char* name) override;

    // ---- Set-up ----
    // Places a new candy in an empty cell.
    Candy* addCandy(int x, int y, int type, int value);
    int randomType(const bool exclusions[8]);
    static engine::CCPoint getCellPosition(int x, int y);
    void initTargetShow();
    void updateCoins();

    // ---- Display of the rules' state ----
    void updateTargets();
    void updateStars();
    // The candy shown in a cell, or null.
    Candy* candyAt(int x, int y) const;

    // ---- Buttons and what the dialogs call ----
    void onButtonClicked(engine::CCObject* sender, unsigned int controlEvent);
    const FinishInfo& getFinishInfo();
    void addSteps(int n);
    void requestQuit();
    void showFinishBar(bool win);
    void showGuide(int guideId);

    // An action callback: the node leaves its parent.
    void removeNode(engine::CCNode* node);

    // ---- For the animator ----
    // Draws a timed sequence of the board; `end` is its last step (the rules' completion).
    void runBoardSequence(BoardSequence sequence, int arg, engine::CCFiniteTimeAction* end);
    // Stops every board action (the board goes).
    void stopBoardActions();

    // ---- BoardListener ----
    void candyAdded(BoardPiece& piece) override;
    void candyRemoved(BoardPiece& piece, int slot) override;
    void playEffect(const std::string& file) override;
    void playMusic(const std::string& file, bool loop) override;
    void showEffect(BoardEffect effect, BoardPoint at, int arg) override;
    void targetsChanged() override;
    void movesChanged() override;
    void movesWarning() override;
    void showAchievement() override;
    void showWinLayer() override;
    void showFailLayer() override;
    void showExtraMoves(const FinishInfo& info) override;
    void showLeaveLevel(const FinishInfo& info) override;
    void showLevelMap() override;
    void showSettings() override;
    void showCoinShop() override;
    void showNoCoins() override;
    void setButtonEnabled(int tag, bool enabled) override;
    void coinsChanged() override;
    void guideShown(GuideSteps& steps) override;
    void guideHidden() override;
    void guideStepShown(GuideSteps& steps) override;
    void guideRemoved() override;
    void logEvent(const std::string& eventId, const EventParams& params) override;

    // The seed of the board's own random source (drawn from the game's source when the level is
    // built), so that effects drawing random numbers never change the board.
    unsigned int boardSeed() const { return m_boardSeed; }
    // The rules this screen drives (null before the level is built).
    BoardModel* model() const { return m_model.get(); }
    engine::CCLayer* getBottomLayer() const { return bottomLayer; }
    engine::CCLayer* getGameLayer() const { return gameLayer; }
    engine::CCLayer* getTopLayer() const { return topLayer; }
    engine::CCLayer* getEffectLayer() const { return effectLayer; }
    engine::CCLayer* getFlyLayer() const { return flyLayer; }
    engine::CCLayer* getLayerBottom() const { return layerBottom; }
    engine::CCLayer* getLayerStars() const { return layerStars; }
    engine::CCLayer* getLayerTargetFruit() const { return layerTargetFruit; }
    engine::CCLabelAtlas* getStepLabel() const { return stepLabel; }
    engine::CCLabelTTF* getCoinsLabel() const { return lbCoins; }
    engine::CCProgressTimer* getProgressTimer() const { return progressTimer; }
    engine::CCTMXTiledMap* getTiledMap() const { return tiledMap; }
    GuideLayer* getGuideLayer() const { return guideLayer; }
    // The board's lower-left corner on screen and its scale.
    engine::CCPoint boardOrigin() const;
    float boardScale() const;
    // The screen point of a slot's entry in the target bar (where collected candies fly).
    engine::CCPoint getSlotTarget(int slot) const;

private:
    void buildLevel();
    void buildMap(const BoardMap& map);
    void placeLayers();
    void clipCandiesAtTheBoardTop();
    void drawTheStillBottomFromATexture();
    void logLayout();
    void showIntroTip(engine::CCFiniteTimeAction* end);
    // An image that comes down from above the window to its centre, stays, goes back up and
    // leaves, then `end` runs; returns it (null when the image is missing: `end` still runs).
    engine::CCSprite* runBanner(const char* image, float firstDelay, float hold, engine::CCFiniteTimeAction* end);
    // The call step that removes the node running it.
    engine::CCFiniteTimeAction* removeStep();
    void addParticle(const char* file, BoardPoint at, engine::CCNode* parent);
    // Adds a dialog (named for the log) at its z order; a dialog that could not be read is logged.
    void openDialog(engine::CCNode* dialog, const char* name, int zOrder);
    // The pause button of the scene file, or null.
    engine::CCNode* pauseButton();
    // Lifts the dialogs already open on the board above a guide that has just been added.
    void liftDialogsAboveGuide();
    // Whether a dialog on the board has been lifted above the guide.
    bool hasDialogAboveGuide();

    engine::extension::CCBAnimationManager* animationManager = nullptr;  // weak: the root's user object
    engine::CCTMXTiledMap* tiledMap = nullptr;                           // weak: child of bottomLayer
    engine::CCTMXLayer* titleLayer = nullptr;                            // weak: the map's
    engine::CCTMXLayer* candyLayer = nullptr;                            // weak: the map's
    engine::CCTMXLayer* startLayer = nullptr;                            // weak: the map's
    engine::CCTMXLayer* iceLayer = nullptr;                              // weak: the map's
    engine::CCTMXLayer* blockLayer = nullptr;                            // weak: the map's
    engine::CCLayer* bottomLayer = nullptr;                              // retained
    engine::CCLayer* gameLayer = nullptr;                                // retained
    engine::CCLayer* effectLayer = nullptr;                              // weak: child
    engine::CCLayer* flyLayer = nullptr;                                 // weak: child
    engine::CCLayer* topLayer = nullptr;                                 // weak: child
    engine::CCLayer* layerStars = nullptr;                               // retained
    engine::CCLabelBMFont* lbScore = nullptr;                            // retained
    engine::CCLabelBMFont* lbLeftStep = nullptr;                         // retained
    engine::CCLabelAtlas* stepLabel = nullptr;                           // weak: child
    engine::CCLayer* layerTargetFruit = nullptr;                         // retained
    GuideLayer* guideLayer = nullptr;                                    // weak: child
    engine::CCSprite* spriteProgressStub = nullptr;                      // retained
    engine::CCProgressTimer* progressTimer = nullptr;                    // weak: child
    engine::CCLayer* layerBottom = nullptr;                              // retained
    engine::CCLabelTTF* lbCoins = nullptr;                               // retained

    std::unique_ptr<BoardActionAnimator> m_animator;
    unsigned int m_boardSeed = 0;
    std::unique_ptr<engine::host::SeededRandom> m_random;
    std::unique_ptr<BoardModel> m_model;
    // Every candy sprite made for a board piece, retained so each outlives the model's piece
    // that names it; detached from the pieces before the model goes.
    engine::CCArray* m_candies = nullptr;
    // The level's opening has run (a later entry of the same screen does not repeat it).
    bool m_opened = false;
    // The target bar's "collected/required" texts wait for the next drawing: each collected candy
    // changes them, a cascade collects several in one frame, and each new text is rendered again.
    bool m_targetTextsStale = false;
    void showTargetTexts();
};
