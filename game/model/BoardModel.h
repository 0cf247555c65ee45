// The match-three board as a model without drawing: every cell, candy, flow marker, target slot
// and counter of a level, and the rules that act on them (set-up, swaps, runs and their badge
// bonus, removal, falls, diagonal slides, spawns, cascades, move end, judging, boosters, shuffle
// and hints). Time passes only through the animator: the rules start a motion or sequence there
// and continue in its completion. The board screen feeds touches and buttons in and shows what
// the listener and the animator report; the level tools drive the same model headless.
#pragma once

#include "BoardAnimator.h"
#include "BoardListener.h"
#include "BoardMap.h"
#include "BoardPiece.h"
#include "FinishInfo.h"
#include "GuideSteps.h"
#include "SlotItem.h"
#include "StageItem.h"

#include <memory>
#include <string>
#include <vector>

class GameAnalytics;
class GameData;
namespace engine::host {
class RandomSource;
}

// The shape found through a candy (its bonus: 3, none, 2, 2, 1).
enum MatchPower { POWER_NORMAL = 0, POWER_BZ, POWER_CS, POWER_S, POWER_H };

// The booster waiting for a tap on the board.
enum PropMode { PROP_NONE = 0, PROP_HAMMER = 1, PROP_FRUIT = 2 };

// The control tags of the board's buttons.
enum GameSceneButtonTag {
    GAME_BTN_PAUSE = 0,
    GAME_BTN_HAMMER = 1,
    GAME_BTN_FRUIT = 2,
    GAME_BTN_SHUFFLE = 3,
    GAME_BTN_COINS = 4,
};

// Two neighbouring cells whose candies a player could swap.
struct BoardSwap {
    int x1, y1, x2, y2;
};

// Where the board's outside services come from; each null entry takes the process default
// (GameData::sharedGameData, GameAnalytics::shared, engine::host::random). The animator is required.
struct BoardServices {
    BoardAnimator* animator = nullptr;
    BoardListener* listener = nullptr;
    GameData* gameData = nullptr;
    GameAnalytics* analytics = nullptr;
    engine::host::RandomSource* random = nullptr;
};

class BoardModel {
public:
    static constexpr float kCellSize = 40.0f;
    // The distance a finger must travel, in screen points, before a swipe swaps.
    static constexpr float kSwipeThreshold = 40.0f;

    explicit BoardModel(const BoardServices& services);
    ~BoardModel();
    BoardModel(const BoardModel&) = delete;
    BoardModel& operator=(const BoardModel&) = delete;

    // ---- Set-up ----
    // Builds the selected level (GameData::getLevel) from the stage table and the given map; false
    // (logged) when the level has no usable stage row, and the board then stays empty and closed.
    bool loadLevel(const BoardMap& map);
    // Builds a level from an explicit stage row and map.
    bool loadLevel(const StageItem& stage, const BoardMap& map);
    // The opening: music, then the level tip; moves are accepted once it ends (onIntroEnd).
    void onEnter();
    void onIntroEnd();
    BoardPiece* addCandy(int x, int y, int type, int value);
    // A type from the stage's candy list without the excluded ones (flag t - 1 for colour t, and
    // flag 6 for eggs on boxed cells); see the .cpp for the fall-backs.
    int randomType(const bool exclusions[8]);
    static BoardPoint getCellPosition(int x, int y);

    // ---- Input ----
    // The cell under a touch: the board's lower-left corner on screen and its scale give the
    // column and row, cut toward zero. The screen converts; the model takes the result.
    static void cellAtTouch(BoardPoint touch, BoardPoint lowerLeft, float scale, int* column, int* row);
    // A touch began on that cell (ccTouchesBegan after the conversion).
    void touchBegan(int column, int row);
    // The touch is at `current`, having begun at `start` (screen points, GL orientation).
    void touchMoved(BoardPoint current, BoardPoint start);
    void onButtonClicked(int tag);
    void addSteps(int n);
    void requestQuit();
    const FinishInfo& getFinishInfo();

    // ---- Swap and match rules ----
    void swapCandys(BoardPiece* a, BoardPiece* b, bool back);
    void onSwapEnd(BoardPiece* a, BoardPiece* b);
    void onSwapBackEnd(BoardPiece* a, BoardPiece* b);
    bool getResult(BoardPiece* candy, int combo);
    void addNeighbours(const std::vector<BoardPiece*>& list, std::vector<BoardPiece*>& out);
    void getNeighbours(BoardPiece* candy, std::vector<BoardPiece*>& out);
    int getSlotIndex(int type) const;

    // ---- Clearing, falls and cascades ----
    void removeCandyAt(int x, int y);
    void popH(int x, int y, std::vector<BoardPiece*>& bonus);
    void popS(int x, int y, std::vector<BoardPiece*>& bonus);
    void popHS(int x, int y, std::vector<BoardPiece*>& bonus);
    void popCS(int x, int y, int type, std::vector<BoardPiece*>& removal);
    bool dropCandys(int combo);
    bool dropColumn(int x, int top, int bottom, int combo);
    void slideCandy(int fromX, int fromY, int toX, int toY, int combo);
    void onDropEnd(BoardPiece* candy, int combo);
    bool slideIntoHoles();
    bool canFillFromAbove(int x, int y) const;
    void onClearEnd(int combo);

    // ---- Move end, targets and judging ----
    void useStep();
    void onMoveEnd();
    void addIceBonus();
    void checkBonusTime();
    bool judgeFinish();
    void showFinishBar(bool win);
    void onFinishBarEnd(bool win);
    void showWinLayer();
    void showFailLayer();
    void playAchievement();
    void updateTargets();
    void updateStars();
    // The stars that the current percent earns (0 to 3).
    int stars() const;
    // The progress bar's fill, 0 to 100: full at threeStar + 20 percent.
    float progressPercentage() const;

    // ---- Boosters, shuffle and hints ----
    bool findSolution();
    void findSolutionRetry();
    void promptCandys(BoardPiece* a, BoardPiece* b, BoardPiece* c);
    void hidePrompt();
    void shuffleCandys();
    void onShuffleTipEnd();
    void showGuide(int guideId);
    // Shows the guide's next step, skipping each step whose demonstrated swap is not a move on the
    // board as it stands (the player could not follow it and would be locked in the guide);
    // false when the guide has ended (or there is none).
    bool advanceGuide();
    // Every swap of two neighbouring, movable, resting candies that would make a run of three or
    // more, each pair once (its right or upper neighbour), cells in column order. For the level
    // tools; the game's own hint search is findSolution.
    std::vector<BoardSwap> possibleSwaps() const;

    // ---- The board's state ----
    // Cells are addressed x * 9 + y; columns and rows 0 to 7 are used.
    static int cellIndex(int x, int y) { return x * 9 + y; }
    static bool onBoard(int x, int y) { return x >= 0 && x < 8 && y >= 0 && y < 8; }
    BoardPiece* candyAt(int x, int y) const { return onBoard(x, y) ? candys[cellIndex(x, y)] : nullptr; }
    bool isPlayable(int x, int y) const { return onBoard(x, y) && cellTypes[cellIndex(x, y)] != CELL_EMPTY; }
    int flowAt(int x, int y) const { return onBoard(x, y) ? flowTypes[cellIndex(x, y)] : FLOW_NONE; }
    // Whether the board is at rest: no move, cascade, banner or dialog pending.
    bool isSettled() const { return !isFinish && movingCandys.empty(); }
    // The board as one line of text, the top row first, rows parted by "/": each cell is its
    // piece's type, with ".value" when the value is not 0, or "-" when the cell holds none. Logged
    // as "board: ..." once the level is built and at the end of each move, so that a run can be
    // compared with another and a scripted player can read the board it plays.
    std::string boardText() const;

    BoardPiece* candys[81] = {};
    int cellTypes[81] = {};
    int flowTypes[81] = {};
    // The cell of each column's start marker and end marker, (0, 0) when it has none.
    BoardPoint columnStart[9];
    BoardPoint columnEnd[9];
    BoardPiece* selectedCandy = nullptr;  // weak
    StageItem stageItem;
    int leftStep = 0;
    int lefttime = 120;
    int percent = 0;
    int dropSoundCombo = 0;
    std::vector<BoardPiece*> movingCandys;  // weak, each once
    std::vector<BoardPiece*> breakCandys;   // weak, each once
    std::vector<BoardPiece*> bonusCandys;   // weak, each once
    bool swapping = false;
    bool isBonusTime = false;
    bool isFinish = false;
    BoardPiece* promptedCandys[3] = {};  // weak
    bool hasShowIn = false;
    bool hasStarted = false;
    bool poping = false;
    std::unique_ptr<GuideSteps> guideLayer;
    FinishInfo finishInfo;
    std::vector<SlotItem> slots;
    int usedStep = 0;
    int propCount = 0;
    int propMode = PROP_NONE;
    // The first and last columns marked by the "start" layer, -1 when none (the screen centres them).
    int firstColumn = -1;
    int lastColumn = -1;
    bool buttonEnabled[5] = {true, true, true, true, true};
    // Whether loadLevel built a playable level.
    bool loaded = false;
    bool movesWarningShown = false;

private:
    BoardPiece* newCandy(int type, int value);
    void setCandy(int x, int y, BoardPiece* candy) { candys[cellIndex(x, y)] = candy; }
    void startFall(BoardPiece* candy, BoardPoint to, bool relative, float seconds, int combo);
    void buildExclusions(int x, int y, bool exclusions[8]) const;
    float randomUnit();
    void playEffect(const std::string& file);
    void playMusic(const std::string& file, bool loop);
    void setButtonEnabled(int tag, bool enabled);
    bool isEndMarker(int x, int y) const;
    bool offersCandy(int x, int y) const;
    BoardPiece* matchingOffer(BoardPiece* a, int x, int y) const;
    void addLineToBonus(int x, int y, bool row, bool column, std::vector<BoardPiece*>& bonus);
    BoardListener& listener() { return *listener_; }

    BoardAnimator* animator_;             // weak
    BoardListener* listener_;             // weak, never null
    GameData* gameData_;                  // weak
    GameAnalytics* analytics_;            // weak
    engine::host::RandomSource* random_;  // weak
    // Every candy the board made; kept until the board goes, so completions that still name a
    // removed candy never reach freed memory.
    std::vector<std::unique_ptr<BoardPiece>> pool_;
};
