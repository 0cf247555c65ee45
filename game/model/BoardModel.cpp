// The board's rules: set-up, swaps and runs, removal, falls and cascades, move end and judging,
// boosters, shuffle and hints.
#include "BoardModel.h"

#include "GameAnalytics.h"
#include "GameData.h"
#include "GameLog.h"
#include "HostRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Its operations all do nothing, so listener_ is never null and no call to it needs a check.
BoardListener g_silentListener;

bool contains(const std::vector<BoardPiece*>& list, const BoardPiece* candy) {
    return std::find(list.begin(), list.end(), candy) != list.end();
}

// Ignores null and a candy already listed, and keeps the order of first addition.
void addOnce(std::vector<BoardPiece*>& list, BoardPiece* candy) {
    if (candy && !contains(list, candy)) list.push_back(candy);
}

// Removes every occurrence, keeping the order of the rest.
void erase(std::vector<BoardPiece*>& list, const BoardPiece* candy) {
    list.erase(std::remove(list.begin(), list.end(), candy), list.end());
}

// Names longer than the buffer are cut by snprintf; the formats used here are short.
std::string withNumber(const char* format, int n) {
    char text[128];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

// The cascade words by combo 2 to 5.
const char* const kComboWords[] = {"s_sweet", "s_tasty", "s_divine", "s_delicious"};

// Both candies of a swap and of a swap-back move for this long, so they arrive together.
constexpr float kSwapSeconds = 0.3f;
// A slide lasts its vertical distance divided by this, so a slide down one row takes kCellSize /
// 280 s.
constexpr float kSlideSpeed = 280.0f;  // points per second

}  // namespace

// Each service falls back to a shared default when not given, except the animator, which is used
// as given.
BoardModel::BoardModel(const BoardServices& services)
    : animator_(services.animator),
      listener_(services.listener ? services.listener : &g_silentListener),
      gameData_(services.gameData ? services.gameData : GameData::sharedGameData()),
      analytics_(services.analytics ? services.analytics : GameAnalytics::shared()),
      random_(services.random ? services.random : &engine::host::random()) {}

BoardModel::~BoardModel() {
    // Completions still pending name this board and its candies.
    if (animator_) animator_->stopAll();
}

// The centre of cell (x, y) in board points, y growing upward; cell (0, 0) is centred half a cell
// from the lower-left corner, and -1 or 8 give centres just outside the board.
BoardPoint BoardModel::getCellPosition(int x, int y) {
    return BoardPoint{(x + 0.5f) * kCellSize, (y + 0.5f) * kCellSize};
}

// ---------------------------------------------------------------------------------------------
// Set-up

BoardPiece* BoardModel::newCandy(int type, int value) {
    // pool_ owns every candy made, removed ones included, so the raw pointers held by lists and
    // pending completions stay valid as long as the board does.
    pool_.push_back(std::make_unique<BoardPiece>(type, value));
    return pool_.back().get();
}

BoardPiece* BoardModel::addCandy(int x, int y, int type, int value) {
    // Makes nothing on an occupied or off-board cell; so in loadLevel a map cell with block GID 3
    // and a colour-2 candy tile gets only the block.
    if (!onBoard(x, y) || candyAt(x, y)) return nullptr;
    BoardPiece* candy = newCandy(type, value);
    candy->gridPos = BoardPoint{static_cast<float>(x), static_cast<float>(y)};
    candy->position = getCellPosition(x, y);
    candy->onBoard = true;
    setCandy(x, y, candy);
    listener().candyAdded(*candy);
    return candy;
}

float BoardModel::randomUnit() {
    // A 31-bit draw scaled by 2^-31: uniform in [0, 1).
    return static_cast<float>(static_cast<double>(random_->next() >> 1) / 2147483648.0);
}

// The stage's candy list is comma-separated; e.g. "1,2,,x,4" lists {1, 2, 4}, as the empty and
// non-numeric pieces give 0; the last piece runs to the end of the text.
int BoardModel::randomType(const bool exclusions[8]) {
    std::vector<int> listed;
    const std::string& text = stageItem.candy;
    size_t start = 0;
    while (!text.empty()) {
        size_t comma = text.find(',', start);
        int type = static_cast<int>(std::strtol(text.substr(start, comma - start).c_str(), nullptr, 10));
        // An empty or non-numeric piece names no candy.
        if (type > 0) listed.push_back(type);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    std::vector<int> kept;
    for (int type : listed) {
        // Only types 1 to 8 can be excluded; a null table, as for spawned candies, keeps the whole
        // list.
        bool excluded = exclusions && type >= 1 && type <= 8 && exclusions[type - 1];
        if (!excluded) kept.push_back(type);
    }
    // When the exclusions leave nothing, a run of three is better than no candy; a stage without
    // a candy list draws from the six colours.
    if (kept.empty()) kept = listed;
    if (kept.empty()) kept = {1, 2, 3, 4, 5, 6};
    // E.g. kept = {2, 5, 6} and a draw of 0.7 give floor(2.1) = 2, so type 6; the min keeps the
    // index inside the list even if the product reaches its size.
    size_t index = static_cast<size_t>(std::floor(static_cast<double>(randomUnit()) * kept.size()));
    return kept[std::min(index, kept.size() - 1)];
}

// Flags a type when the two cells next to (x, y) in one direction hold two pieces of that type,
// since that type at (x, y) would make a run of three; two matching pieces on either side of (x,
// y) are not checked.
void BoardModel::buildExclusions(int x, int y, bool exclusions[8]) const {
    std::fill(exclusions, exclusions + 8, false);
    const int pairs[4][4] = {{x - 2, y, x - 1, y}, {x + 2, y, x + 1, y}, {x, y - 2, x, y - 1}, {x, y + 2, x, y + 1}};
    for (const auto& p : pairs) {
        BoardPiece* far = candyAt(p[0], p[1]);
        BoardPiece* near = candyAt(p[2], p[3]);
        // Colours and eggs are drawn at random, so their pairs exclude the type (an egg pair of
        // one stage would otherwise complete a run of eggs on the first board); blocks and
        // breakable pieces have no flag.
        if (far && near && far->type == near->type && far->type >= 1 && far->type <= 8) {
            exclusions[far->type - 1] = true;
        }
    }
}

// Uses the level stored in the game data and fails only when that level has no stage item.
bool BoardModel::loadLevel(const BoardMap& map) {
    int level = gameData_->getLevel();
    gameLog("GameScene::onNodeLoaded level: %d", level);
    const StageItem* stage = gameData_->getStageItem(level);
    if (!stage) return false;
    return loadLevel(*stage, map);
}

// Resets the grid, markers, cell types and targets, then fills the board column by column; a
// second call places the new level's candies over a freshly emptied grid.
bool BoardModel::loadLevel(const StageItem& stage, const BoardMap& map) {
    stageItem = stage;
    leftStep = stage.move;
    listener().movesChanged();

    std::fill(std::begin(candys), std::end(candys), nullptr);
    std::fill(std::begin(flowTypes), std::end(flowTypes), FLOW_NONE);
    std::fill(std::begin(cellTypes), std::end(cellTypes), CELL_EMPTY);
    std::fill(std::begin(columnStart), std::end(columnStart), BoardPoint{});
    std::fill(std::begin(columnEnd), std::end(columnEnd), BoardPoint{});
    slots.clear();
    firstColumn = lastColumn = -1;
    int minRowIndex = 8;
    int maxRowIndex = 0;

    // Column by column, and in each column map row r from the top, which is board row y = 7 - r,
    // so board y grows upward.
    for (int x = 0; x < 8; ++x) {
        bool used = false;
        for (int r = 0; r < 8; ++r) {
            const int y = 7 - r;
            const int i = cellIndex(x, y);
            const BoardMapCell& m = map.at(x, r);
            // When a tile carries several markers, start wins over end and fruitEnd, and those
            // over begin.
            if (m.startProperties) {
                used = true;
                if (m.start) {
                    // If a column has several start markers, the last one met, the lowest on the
                    // board, is kept; columnEnd is kept the same way.
                    columnStart[x] = BoardPoint{static_cast<float>(x), static_cast<float>(y)};
                    flowTypes[i] = FLOW_START;
                    gameLog("start(%d, %d)", x, y);
                    // minRowIndex and maxRowIndex are only written to the log.
                    maxRowIndex = std::max(maxRowIndex, r);
                } else if (m.end || m.fruitEnd) {
                    columnEnd[x] = BoardPoint{static_cast<float>(x), static_cast<float>(y)};
                    flowTypes[i] = m.end ? FLOW_END : FLOW_FRUIT_END;
                    gameLog("end(%d, %d)", x, y);
                    minRowIndex = std::min(minRowIndex, r);
                } else if (m.begin) {
                    flowTypes[i] = FLOW_BEGIN;
                    gameLog("begin(%d, %d)", x, y);
                }
            }
            // Ice overrides the title: an "i" without a title tile still makes a playable ice
            // cell, as ".i" in the text form shows.
            cellTypes[i] = m.title ? CELL_NORMAL : CELL_EMPTY;
            gameLog("title(%d, %d): %d", x, y, cellTypes[i]);
            if (m.iceGid == 4) cellTypes[i] = CELL_ICE;

            if (cellTypes[i] == CELL_EMPTY) {
                // Nothing stands on a cell that is not there: a piece the map puts on one would
                // be unreachable and never counted.
                if (m.blockGid == 2 || m.blockGid == 3 || m.blockGid == 7 || m.candyColor || m.candySleep) {
                    gameLog("map piece at (%d, %d) is on a cell that is not playable: ignored", x, y);
                }
                candys[i] = nullptr;
                continue;
            }
            // Block GID 7 is not placed here: it marks a cell for a boxed random candy below.
            if (m.blockGid == 3) {
                addCandy(x, y, TYPE_BLOCK_1, 0);
            } else if (m.blockGid == 2) {
                addCandy(x, y, TYPE_BREAKABLE, 0);
            }
            // A candy tile with neither colour nor sleep ("_") leaves the cell empty; with both,
            // the coloured candy takes the cell and addCandy refuses the sleeping one.
            if (m.candyTile) {
                if (m.candyColor) {
                    gameLog("colorInt(%d, %d): %d", x, y, m.candyColor);
                    addCandy(x, y, m.candyColor, 0);
                }
                if (m.candySleep) addCandy(x, y, m.candySleep, 1);
                continue;
            }
            gameLog("map candy null px: %d, py: %d", x, y);
            bool exclusions[8];
            // Columns fill from the left and each column from the top, so only the pairs to the
            // left and above can already hold pieces; the others read as empty.
            buildExclusions(x, y, exclusions);
            int value = 0;
            if (m.blockGid == 7) {
                // Value -1 marks the candy as boxed; eggs are never drawn for a box.
                value = -1;
                exclusions[TYPE_EGG - 1] = true;
            }
            int type = randomType(exclusions);
            if (value == -1 && !(type >= 1 && type <= 6)) {
                // Only colours can be boxed.
                gameLog("boxed cell (%d, %d) drew type %d: placed without its box", x, y, type);
                value = 0;
            }
            addCandy(x, y, type, value);
        }
        if (used) {
            if (firstColumn < 0) firstColumn = x;
            lastColumn = x;
        }
    }

    for (int i = 0; i < 8; ++i) {
        // Stage targets 0 to 6 stand for types 1 to 7 and target 7 for breakable pieces; only
        // positive targets get a slot, in target order, so slot indices are not the types.
        if (stage.target[i] > 0) {
            SlotItem slot;
            slot.type = i == 7 ? TYPE_BREAKABLE : i + 1;
            slot.required = stage.target[i];
            slots.push_back(slot);
        }
    }
    gameLog("firstColumn: %d, endColumn: %d, minRowIndex: %d, maxRowIndex: %d", firstColumn, lastColumn, minRowIndex,
            maxRowIndex);
    gameLog("board: %s", boardText().c_str());
    // Computes the starting result before the first move.
    updateTargets();
    loaded = true;
    return true;
}

// Rows from the top, separated by '/', cells by ','; '-' is an empty cell and "type.value" a piece
// with a non-zero value, e.g. "3,-,5.1,..." for one row.
std::string BoardModel::boardText() const {
    std::string text;
    for (int y = 7; y >= 0; --y) {
        for (int x = 0; x < 8; ++x) {
            const BoardPiece* piece = candyAt(x, y);
            if (x > 0) text += ',';
            if (!piece) {
                text += '-';
                continue;
            }
            text += std::to_string(piece->type);
            if (piece->value != 0) text += '.' + std::to_string(piece->value);
        }
        if (y > 0) text += '/';
    }
    return text;
}

void BoardModel::onEnter() {
    gameLog("onEnter");
    playMusic("sounds/bg2.mp3", true);
    gameLog("onEnter slots->count(): %d", static_cast<int>(slots.size()));
    // The hint search and the guide wait for the level tip to finish.
    animator_->runSequence(BoardSequence::IntroTip, 0, [this] { onIntroEnd(); });
}

void BoardModel::onIntroEnd() {
    // hasShowIn, which touchMoved needs before any swap, is set only after this first search, and
    // the search may start a shuffle tip.
    findSolutionRetry();
    hasShowIn = true;
    // The guide is shown only for stage IDs above the stored guide level and up to 1005.
    if (gameData_->getGuideLevel() < stageItem.stageID && stageItem.stageID <= 1005) showGuide(stageItem.stageID);
}

void BoardModel::showGuide(int guideId) {
    // An overlay already up is removed before the new one replaces it.
    if (guideLayer) listener().guideRemoved();
    guideLayer = std::make_unique<GuideSteps>(guideId);
    advanceGuide();
    listener().guideShown(*guideLayer);
}

// Advances through steps until one the board can follow: a step without a hand is kept as it is; a
// hand step is kept only when its swap is in possibleSwaps. handState 1 swaps with the right
// neighbour and 2 with the upper one; e.g. hand (3, 2) with handState 1 needs the swap (3, 2) with
// (4, 2) to be listed. False when the steps run out.
bool BoardModel::advanceGuide() {
    if (!guideLayer) return false;
    while (guideLayer->showStep()) {
        const GuideItem& item = guideLayer->currentItem;
        if (!item.handVisible) return true;
        const int toX = item.handX + (item.handState == 1 ? 1 : 0);
        const int toY = item.handY + (item.handState == 2 ? 1 : 0);
        const std::vector<BoardSwap> swaps = possibleSwaps();
        const bool isMove = (item.handState == 1 || item.handState == 2) &&
                            std::any_of(swaps.begin(), swaps.end(), [&](const BoardSwap& s) {
                                return s.x1 == item.handX && s.y1 == item.handY && s.x2 == toX && s.y2 == toY;
                            });
        if (isMove) return true;
        gameLog("guide step %d skipped: the swap (%d, %d) to (%d, %d) is not a move on this board",
                guideLayer->stepIndex - 1, item.handX, item.handY, toX, toY);
    }
    return false;
}

void BoardModel::playEffect(const std::string& file) {
    // The sound switch is read at every call, so turning it off takes effect at once.
    if (gameData_->isSoundOn()) listener().playEffect(file);
}

void BoardModel::playMusic(const std::string& file, bool loop) {
    bool on = gameData_->isMusicOn();
    gameLog("playMusic isOn: %d", on);
    if (on) listener().playMusic(file, loop);
}

void BoardModel::setButtonEnabled(int tag, bool enabled) {
    // Kept so the board knows which buttons are on.
    buttonEnabled[tag] = enabled;
    listener().setButtonEnabled(tag, enabled);
}

// ---------------------------------------------------------------------------------------------
// Input

void BoardModel::cellAtTouch(BoardPoint touch, BoardPoint lowerLeft, float scale, int* column, int* row) {
    // Cutting toward zero: a touch less than a cell left of or below the board still gives 0.
    *column = static_cast<int>((touch.x - lowerLeft.x) / (scale * kCellSize));
    *row = static_cast<int>((touch.y - lowerLeft.y) / (scale * kCellSize));
}

// Selects the touched candy so touchMoved can swap it; only an armed hammer or fruit acts on the
// touch itself.
void BoardModel::touchBegan(int column, int row) {
    gameLog("processClick x: %d, y: %d", column, row);
    if (!onBoard(column, row)) return;
    selectedCandy = candyAt(column, row);
    if (!selectedCandy) return;
    gameLog("touchCandy: x: %d, y :%d", selectedCandy->getGridX(), selectedCandy->getGridY());
    // Boosters apply only to normal candies; any other touched piece stays selected but nothing
    // more happens.
    if ((propMode != PROP_HAMMER && propMode != PROP_FRUIT) || !selectedCandy->isNormal()) return;
    if (isFinish || poping) {
        // A booster used while the board settles would start a second refill beside the running
        // one; it stays armed until the move has ended.
        gameLog("booster %d waits: the board is still settling or judged", propMode);
        return;
    }
    if (propMode == PROP_HAMMER) {
        gameLog("PROP_HAMMER");
        hidePrompt();
        // isFinish blocks swaps and other boosters until the refill's move end clears it; the
        // hammer takes no move.
        isFinish = true;
        // propMode is still PROP_HAMMER here, so removeCandyAt does not damage neighbouring
        // blocks.
        removeCandyAt(column, row);
        dropCandys(0);
        selectedCandy = nullptr;
        propMode = PROP_NONE;
        setButtonEnabled(GAME_BTN_HAMMER, true);
        analytics_->onItemUse("hammer", 1);
    } else {
        gameLog("PROP_FRUIT");
        // The fruit adds one badge point and takes no move or refill.
        selectedCandy->addCount(1);
        selectedCandy = nullptr;
        propMode = PROP_NONE;
        setButtonEnabled(GAME_BTN_FRUIT, true);
        analytics_->onItemUse("fruit", 1);
    }
}

void BoardModel::touchMoved(BoardPoint current, BoardPoint start) {
    gameLog("ccTouchesMoved hasShowIn: %d, isFinish: %d, poping: %d, lefttime: %d", hasShowIn, isFinish, poping,
            lefttime);
    // A swap needs the intro finished, an idle candy still on the board, no move or judgement
    // running, lefttime of at least 1, and a candy that can move.
    if (!hasShowIn || !selectedCandy || selectedCandy->isMoving || !selectedCandy->onBoard || isFinish || poping ||
        lefttime < 1 || !selectedCandy->canMove()) {
        return;
    }
    gameLog("cur: %f,%f, start: %f,%f", current.x, current.y, start.x, start.y);
    float dx = current.x - start.x;
    float dy = current.y - start.y;
    gameLog("sub: %f, %f", dx, dy);
    int x = selectedCandy->getGridX();
    int y = selectedCandy->getGridY();
    // Horizontal wins: a diagonal drag past the threshold on both axes moves sideways; e.g. dx =
    // dy = 2 x threshold moves right.
    if (dx > kSwipeThreshold) {
        gameLog("move right");
        ++x;
    } else if (dx < -kSwipeThreshold) {
        gameLog("move left");
        --x;
    } else if (dy > kSwipeThreshold) {
        gameLog("move up");
        ++y;
    } else if (dy < -kSwipeThreshold) {
        gameLog("move down");
        --y;
    } else {
        return;
    }
    BoardPiece* neighbour = candyAt(x, y);
    // An empty or off-board neighbour starts nothing; the candy stays selected, so a longer drag
    // can still pick another direction.
    if (!neighbour) return;
    swapCandys(selectedCandy, neighbour, false);
}

// ---------------------------------------------------------------------------------------------
// Swap and match rules

void BoardModel::swapCandys(BoardPiece* a, BoardPiece* b, bool back) {
    // The grid is swapped before the animation, so getResult at the end reads the new layout;
    // isFinish blocks other swaps until the swap ends.
    if (!a || !b || !a->canMove() || !b->canMove() || !a->onBoard || !b->onBoard) return;
    swapping = true;
    isFinish = true;
    hidePrompt();
    a->isMoving = true;
    b->isMoving = true;
    // The finger that started this swap may go on moving; it must not swap the candy again.
    if (!back) selectedCandy = nullptr;

    BoardPoint gridA = a->gridPos;
    a->gridPos = b->gridPos;
    b->gridPos = gridA;
    setCandy(a->getGridX(), a->getGridY(), a);
    setCandy(b->getGridX(), b->getGridY(), b);

    BoardPoint posA = a->position;
    BoardPoint posB = b->position;
    if (back) {
        // Only a's motion carries a completion; b moves for the same time, so both have arrived
        // when it runs.
        animator_->moveCandy(*a, CandyMotion::Swap, posB, false, kSwapSeconds, [this, a, b] { onSwapBackEnd(a, b); });
    } else {
        animator_->moveCandy(*a, CandyMotion::Swap, posB, false, kSwapSeconds, [this, a, b] { onSwapEnd(a, b); });
    }
    animator_->moveCandy(*b, CandyMotion::Swap, posA, false, kSwapSeconds, nullptr);
    if (back) {
        playEffect("sounds/swap_error.wav");
        // A swap-back shows the hint again at once.
        findSolutionRetry();
    }
    if (!hasStarted) {
        // A heart is spent only on the newest level, and even when this swap is undone.
        if (stageItem.stageID == gameData_->getMaxLevel()) gameData_->addLife(-1);
        hasStarted = true;
        analytics_->onMissionBegin(withNumber("level%d", stageItem.stageID));
        analytics_->onMissionBegin(withNumber("mission%d", stageItem.stageID));
    }
}

// Each candy is checked with combo 1; when neither makes a run the candies go back and isFinish
// stays set until that swap ends.
void BoardModel::onSwapEnd(BoardPiece* a, BoardPiece* b) {
    gameLog("onSwapEnd");
    a->isMoving = false;
    b->isMoving = false;
    // Both candies stay in the pool, so the second evaluation is safe even when the first run
    // removed the other candy.
    bool ra = getResult(a, 1);
    bool rb = getResult(b, 1);
    if (!ra && !rb) {
        swapCandys(a, b, true);
        return;
    }
    // Counted before the refill, whose move end may come at once when nothing can fall.
    useStep();
    dropCandys(1);
}

// The candies are put exactly on their cells and input opens again; no move was counted.
void BoardModel::onSwapBackEnd(BoardPiece* a, BoardPiece* b) {
    for (BoardPiece* c : {a, b}) {
        c->isMoving = false;
        c->position = getCellPosition(c->getGridX(), c->getGridY());
        animator_->placeCandy(*c);
    }
    isFinish = false;
}

// The slot index of a type, or -1 when the stage has no target for it.
int BoardModel::getSlotIndex(int type) const {
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].type == type) return static_cast<int>(i);
    }
    return -1;
}

// Up, right, down and left, skipping empty and off-board cells.
void BoardModel::getNeighbours(BoardPiece* candy, std::vector<BoardPiece*>& out) {
    int x = candy->getGridX();
    int y = candy->getGridY();
    const int cells[4][2] = {{x, y + 1}, {x + 1, y}, {x, y - 1}, {x - 1, y}};
    for (const auto& c : cells) {
        if (BoardPiece* k = candyAt(c[0], c[1])) out.push_back(k);
    }
}

// Collects, once each, the pieces next to any candy of the list that are not in the list
// themselves.
void BoardModel::addNeighbours(const std::vector<BoardPiece*>& list, std::vector<BoardPiece*>& out) {
    for (BoardPiece* candy : list) {
        std::vector<BoardPiece*> around;
        getNeighbours(candy, around);
        for (BoardPiece* k : around) {
            if (!contains(list, k)) addOnce(out, k);
        }
    }
}

bool BoardModel::getResult(BoardPiece* c, int combo) {
    // A candy that has left the board (a swapped candy removed by its partner's run) finds nothing.
    if (!c || !c->onBoard || candyAt(c->getGridX(), c->getGridY()) != c) return false;
    const int T = c->type;
    const int V = c->value;
    const int x = c->getGridX();
    const int y = c->getGridY();
    auto same = [&](int cx, int cy) {
        BoardPiece* k = candyAt(cx, cy);
        return k && !k->isMoving && k->isSameType(c);
    };
    // Runs through c's row and column; a piece still in motion ends a run.
    int xs = x, xe = x, ys = y, ye = y;
    while (same(xs - 1, y)) --xs;
    while (same(xe + 1, y)) ++xe;
    while (same(x, ys - 1)) --ys;
    while (same(x, ye + 1)) ++ye;
    const int xRun = xe - xs + 1;
    const int yRun = ye - ys + 1;

    std::vector<BoardPiece*> bonusSet;
    std::vector<BoardPiece*> removal;
    int power = 1;
    // A cross of exactly three and three marks c's row and column (power 3); five in a line of a
    // normal candy removes every candy of its type and gives no badges (power 0); four in a row
    // marks the row and four in a column the column (power 2). E.g. xRun 4 and yRun 3 marks the
    // row; a plain run of three keeps power 1.
    if (xRun == 3 && yRun == 3) {
        gameLog("getResult create POWER_BZ");
        popHS(x, y, bonusSet);
        power = 3;
        playEffect("sounds/teshu_candy.wav");
    } else if (c->isNormal() && (xRun == 5 || yRun == 5)) {
        gameLog("getResult create POWER_CS");
        popCS(x, y, T, removal);
        power = 0;
        playEffect("sounds/teshu_candy.wav");
    } else if (xRun == 4) {
        gameLog("getResult create POWER_S");
        popH(x, y, bonusSet);
        power = 2;
        playEffect("sounds/teshu_candy.wav");
    } else if (yRun == 4) {
        gameLog("getResult create POWER_H");
        popS(x, y, bonusSet);
        power = 2;
        playEffect("sounds/teshu_candy.wav");
    }

    // Every cell of each run of three or more is removed; a cross gives both lines.
    if (xRun >= 3) {
        for (int i = xs; i <= xe; ++i) addOnce(removal, candyAt(i, y));
    }
    if (yRun >= 3) {
        for (int j = ys; j <= ye; ++j) addOnce(removal, candyAt(x, j));
    }
    const bool found = xRun >= 3 || yRun >= 3;
    if (found) {
        // A sleeping candy makes the whole run count for nothing.
        bool sleeping = std::any_of(removal.begin(), removal.end(),
                                    [](const BoardPiece* k) { return k->isNormal() && k->value == 1; });
        if (sleeping) {
            // All candies of the run become sleeping, and removeCandyAt takes sleeping candies off
            // without collecting them.
            for (BoardPiece* k : removal) k->setType(k->type, 1);
        }
        std::vector<BoardPiece*> combined;
        // Neighbours of the run take the hit: a breakable piece gains one stage and, once
        // collectable, waits in breakCandys for the end of the clear; then every normal target
        // candy among the neighbours and marked lines gains `power` badge points, e.g. 1 for a
        // plain run of three.
        if (power > 0) {
            addNeighbours(removal, combined);
            for (BoardPiece* k : combined) {
                if (k->type == TYPE_BREAKABLE && !k->canCollect()) {
                    k->setType(TYPE_BREAKABLE, k->value + 1);
                    if (k->canCollect()) addOnce(breakCandys, k);
                }
            }
            for (BoardPiece* k : bonusSet) addOnce(combined, k);
            for (BoardPiece* k : combined) {
                if (k->isNormal() && getSlotIndex(k->type) != -1) {
                    k->addCount(power);
                    addOnce(bonusCandys, k);
                }
            }
        }
        // The first run of a player's swap: badges the move did not touch go back to 0.
        if (swapping && !isBonusTime && !bonusCandys.empty()) {
            for (BoardPiece* k : bonusCandys) {
                if (contains(combined, k) || contains(removal, k)) continue;
                if (cellTypes[cellIndex(k->getGridX(), k->getGridY())] == CELL_ICE) continue;
                k->setCount(0);
            }
        }
        for (BoardPiece* k : removal) {
            // Skips pieces already gone, such as c removed by popCS or blocks removed by a
            // neighbour's removal.
            if (k->onBoard && candyAt(k->getGridX(), k->getGridY()) == k) removeCandyAt(k->getGridX(), k->getGridY());
        }
        // Cleared after the first run found, so the badge reset above happens once per swap.
        swapping = false;
    }
    // The new egg takes the cell the old one left, one stage up, since V was read before the
    // removal; e.g. V = 0 gives an egg of value 1, and V = 2 gives none.
    if (found && T == TYPE_EGG) {
        gameLog("getResult TYPE_EGG");
        // An egg grows one stage; a run of eggs already at their last stage is only collected.
        if (V + 1 <= 2) {
            BoardPiece* egg = addCandy(x, y, TYPE_EGG, V + 1);
            if (egg && egg->canCollect()) addOnce(breakCandys, egg);
        }
    }
    // The pop sound follows the combo up to 12; combo 15 plays pop12.
    if (found) playEffect(withNumber("sounds/pop%d.wav", std::min(combo, 12)));
    return found;
}

// ---------------------------------------------------------------------------------------------
// Clearing, falls and cascades

void BoardModel::removeCandyAt(int x, int y) {
    if (!onBoard(x, y)) return;
    BoardPiece* k = candyAt(x, y);
    // A piece in motion is never removed.
    if (!k || k->isMoving) return;
    // Clears the hint entry this candy holds, so a later hint is not left pointing at it.
    if (k->hintIndex >= 0 && k->hintIndex <= 2) {
        promptedCandys[k->hintIndex] = nullptr;
        k->hintIndex = -1;
    }
    erase(bonusCandys, k);
    // A piece waiting to be collected at the end of the step is gone once removed here.
    erase(breakCandys, k);
    listener().showEffect(BoardEffect::Burst, getCellPosition(x, y), 0);

    // Only the removal of a normal, unboxed candy outside booster mode damages blocks next to it:
    // TYPE_BLOCK_3 becomes 2, 2 becomes 1, and 1 is removed, so a level-1 block next to two
    // cleared candies goes with the first and the second finds its cell empty.
    if (propMode == PROP_NONE && k->isNormal() && k->value != -1) {
        const int cells[4][2] = {{x, y + 1}, {x + 1, y}, {x, y - 1}, {x - 1, y}};
        for (const auto& c : cells) {
            BoardPiece* n = candyAt(c[0], c[1]);
            if (!n) continue;
            if (n->type == TYPE_BLOCK_3) {
                n->setType(TYPE_BLOCK_2, 0);
            } else if (n->type == TYPE_BLOCK_2) {
                n->setType(TYPE_BLOCK_1, 0);
            } else if (n->type == TYPE_BLOCK_1) {
                removeCandyAt(c[0], c[1]);
            }
        }
    }

    // Takes the piece off the grid and the animator and tells the screen, with the target slot it
    // flies to or -1.
    auto takeOff = [&](int slot) {
        setCandy(x, y, nullptr);
        k->onBoard = false;
        animator_->removeCandy(*k);
        listener().candyRemoved(*k, slot);
    };
    // A boxed candy loses only its box and stays on the board; a sleeping candy leaves
    // uncollected; any other piece is collected only when it has a target slot and can be
    // collected.
    if (k->isNormal() && k->value == -1) {
        k->setType(k->type, 0);
    } else if (k->isNormal() && k->value == 1) {
        takeOff(-1);
    } else {
        int slot = getSlotIndex(k->type);
        if (slot != -1 && k->canCollect()) {
            // The badge count adds to the collection: a candy with count 2 counts 3.
            slots[slot].collected += k->count + 1;
            takeOff(slot);
        } else {
            takeOff(-1);
        }
    }
    // The result in percent is recomputed after every removal.
    updateTargets();
}

void BoardModel::addLineToBonus(int x, int y, bool row, bool column, std::vector<BoardPiece*>& bonus) {
    if (row) {
        for (int i = 0; i < 8; ++i) {
            BoardPiece* k = candyAt(i, y);
            // Only pieces of type 10 or below are marked; c itself is among them.
            if (k && k->type <= 10) addOnce(bonus, k);
        }
    }
    if (column) {
        for (int j = 0; j < 8; ++j) {
            BoardPiece* k = candyAt(x, j);
            if (k && k->type <= 10) addOnce(bonus, k);
        }
    }
}

void BoardModel::popH(int x, int y, std::vector<BoardPiece*>& bonus) {
    BoardPiece* c = candyAt(x, y);
    if (!c) return;
    gameLog("popH x: %d, y: %d, type: %d", x, y, c->type);
    listener().showEffect(BoardEffect::PopLine, getCellPosition(x, y), c->type);
    // The whole row y.
    addLineToBonus(x, y, true, false, bonus);
}

void BoardModel::popS(int x, int y, std::vector<BoardPiece*>& bonus) {
    BoardPiece* c = candyAt(x, y);
    if (!c) return;
    gameLog("popS x: %d, y: %d, type: %d", x, y, c->type);
    listener().showEffect(BoardEffect::PopLine, getCellPosition(x, y), c->type);
    // The whole column x.
    addLineToBonus(x, y, false, true, bonus);
}

void BoardModel::popHS(int x, int y, std::vector<BoardPiece*>& bonus) {
    BoardPiece* c = candyAt(x, y);
    if (!c) return;
    gameLog("popHS x: %d, y: %d, type: %d", x, y, c->type);
    addLineToBonus(x, y, true, true, bonus);
    listener().showEffect(BoardEffect::Beams, getCellPosition(x, y), c->type);
    playEffect("sounds/tiao.wav");
}

// c is removed first, then every candy on the board of that type (10 or below) is gathered for
// getResult to remove.
void BoardModel::popCS(int x, int y, int type, std::vector<BoardPiece*>& removal) {
    if (!candyAt(x, y)) return;
    gameLog("popCS x: %d, y: %d, otherType: %d", x, y, type);
    removeCandyAt(x, y);
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            BoardPiece* k = candyAt(i, j);
            if (k && k->type == type && k->type <= 10) addOnce(removal, k);
        }
    }
    playEffect("sounds/cs.wav");
}

bool BoardModel::isEndMarker(int x, int y) const {
    int flow = flowAt(x, y);
    return flow == FLOW_END || flow == FLOW_FRUIT_END;
}

// Scanning each column upward, a top marker (start or begin) and an end marker pair into a fall
// segment once both have been seen; a column with no pair falls over its whole span from the
// lowest to the highest playable cell, which spawns only if that highest cell is a start.
bool BoardModel::dropCandys(int combo) {
    bool moved = false;
    for (int x = 0; x < 8; ++x) {
        int top = -1;
        int bottom = -1;
        bool paired = false;
        for (int y = 0; y < 8; ++y) {
            int flow = flowAt(x, y);
            if (flow == FLOW_START || flow == FLOW_BEGIN) top = y;
            if (flow == FLOW_END || flow == FLOW_FRUIT_END) bottom = y;
            if (top >= 0 && bottom >= 0) {
                if (dropColumn(x, top, bottom, combo)) moved = true;
                paired = true;
                top = bottom = -1;
            }
        }
        if (!paired) {
            int highest = -1;
            int lowest = -1;
            for (int y = 0; y < 8; ++y) {
                if (!isPlayable(x, y)) continue;
                if (lowest < 0) lowest = y;
                highest = y;
            }
            if (highest >= 0 && dropColumn(x, highest, lowest, combo)) moved = true;
        }
    }
    // Diagonal slides are tried only after the vertical falls have been started.
    bool slid = slideIntoHoles();
    // True means onClearEnd has already run from here; false means something started moving and
    // its completion will carry on.
    if (!moved && !slid) {
        onClearEnd(combo);
        return true;
    }
    return false;
}

void BoardModel::startFall(BoardPiece* candy, BoardPoint to, bool relative, float seconds, int combo) {
    // The fall's completion lands the candy in onDropEnd with the same combo.
    animator_->moveCandy(*candy, CandyMotion::Fall, to, relative, seconds,
                         [this, candy, combo] { onDropEnd(candy, combo); });
}

bool BoardModel::dropColumn(int x, int top, int bottom, int combo) {
    // The segment is walked from its bottom up; a top below the bottom moves nothing.
    if (top < bottom) return false;
    bool moved = false;
    int spawned = 0;
    for (int u = bottom; u <= top; ++u) {
        // Each empty playable cell takes the nearest piece above it in the segment.
        if (!isPlayable(x, u) || candyAt(x, u)) continue;
        BoardPiece* k = nullptr;
        int from = -1;
        for (int v = u + 1; v <= top; ++v) {
            if ((k = candyAt(x, v))) {
                from = v;
                break;
            }
        }
        if (k) {
            // A fixed piece holds the hole for now; only a diagonal slide can fill it.
            if (!k->canMove()) continue;
            // A sliding piece taken by a fall is stopped and first put exactly on its cell.
            if (animator_->isRunning(*k, CandyMotion::Slide)) {
                animator_->stopCandy(*k, CandyMotion::Slide);
                k->position = getCellPosition(k->getGridX(), k->getGridY());
                animator_->placeCandy(*k);
            }
            setCandy(x, from, nullptr);
            k->gridPos = BoardPoint{static_cast<float>(x), static_cast<float>(u)};
            setCandy(x, u, k);
            k->isMoving = true;
            BoardPoint to = getCellPosition(x, u);
            float d = std::fabs(k->position.y - to.y);
            // A fall slows its pace with distance: over n cells it lasts n x kCellSize / ((0.1 n +
            // 1) x 200) seconds.
            float seconds = d / ((d / kCellSize * 0.1f + 1.0f) * 200.0f);
            if (animator_->isRunning(*k, CandyMotion::Fall)) {
                // Still falling: redirected at once to the lower cell; this pass ends here.
                animator_->stopCandy(*k, CandyMotion::Fall);
                addOnce(movingCandys, k);
                startFall(k, to, false, seconds, combo);
                // The remaining holes of this column wait for the next pass, which this fall's
                // landing starts.
                return true;
            }
            addOnce(movingCandys, k);
            startFall(k, to, false, seconds, combo);
            moved = true;
        } else if (flowAt(x, top) == FLOW_START) {
            int type = randomType(nullptr);
            int value = 0;
            // On stages of type 2 about one spawn in five sleeps.
            if (stageItem.stageType == 2 && randomUnit() > 0.8f) value = 1;
            // Spawns stack above the segment top, each one a cell higher than the last: with top 7
            // the first starts at row 8 and the second at row 9.
            int f = top + 1 + spawned++;
            BoardPiece* s = newCandy(type, value);
            s->gridPos = BoardPoint{static_cast<float>(x), static_cast<float>(u)};
            s->position = BoardPoint{(x + 0.5f) * kCellSize, (f + 0.5f) * kCellSize};
            s->onBoard = true;
            s->isMoving = true;
            setCandy(x, u, s);
            addOnce(movingCandys, s);
            listener().candyAdded(*s);
            int n = f - u;
            // Moves down by n cells from its spawn point; n = 1 takes 0.2 / 1.1 s, about 0.18 s,
            // and n = 3 takes 0.6 / 1.3 s, about 0.46 s.
            startFall(s, BoardPoint{0.0f, -kCellSize * n}, true, 0.2f * n / (0.1f * n + 1.0f), combo);
            moved = true;
        }
    }
    return moved;
}

void BoardModel::slideCandy(int fromX, int fromY, int toX, int toY, int combo) {
    BoardPiece* k = candyAt(fromX, fromY);
    if (!k) return;
    setCandy(fromX, fromY, nullptr);
    k->gridPos = BoardPoint{static_cast<float>(toX), static_cast<float>(toY)};
    setCandy(toX, toY, k);
    k->isMoving = true;
    BoardPoint to = getCellPosition(toX, toY);
    // Only the vertical distance sets the time.
    float seconds = std::fabs(k->position.y - to.y) / kSlideSpeed;
    animator_->moveCandy(*k, CandyMotion::Slide, to, false, seconds, [this, k, combo] { onDropEnd(k, combo); });
}

// Walks up from y: false at the top edge, at an end marker or at a fixed piece, true at the first
// start cell; empty and non-playable cells on the way do not stop it.
bool BoardModel::canFillFromAbove(int x, int y) const {
    if (!isPlayable(x, y)) return false;
    for (int v = y + 1;; ++v) {
        if (v > 7) return false;
        if (isEndMarker(x, v)) return false;
        BoardPiece* k = candyAt(x, v);
        if (k && !k->canMove()) return false;
        if (flowAt(x, v) == FLOW_START) return true;
    }
}

bool BoardModel::slideIntoHoles() {
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            // Only holes that no fall can reach are filled by sliding.
            if (!isPlayable(x, y) || candyAt(x, y) || flowAt(x, y) == FLOW_START || canFillFromAbove(x, y)) continue;
            for (int dx : {1, -1}) {
                int sx = x + dx;
                int sy = y + 1;
                if (!isPlayable(sx, sy) || isEndMarker(sx, sy)) continue;
                BoardPiece* k = candyAt(sx, sy);
                // The candy must be idle: one with any action running is left to finish first.
                if (!k || !k->canMove() || animator_->runningActions(*k) > 0) continue;
                addOnce(movingCandys, k);
                slideCandy(sx, sy, x, y, 0);
                // One slide per call; the slide's landing calls dropCandys again for the next.
                return true;
            }
        }
    }
    return false;
}

void BoardModel::onDropEnd(BoardPiece* k, int combo) {
    const int x = k->getGridX();
    const int y = k->getGridY();
    k->position = getCellPosition(x, y);
    animator_->placeCandy(*k);
    // A landed candy slides on, down-left before down-right, into a hole no fall can reach, unless
    // it stands on an end marker; it stays in movingCandys until it finally rests.
    if (!isEndMarker(x, y)) {
        for (int dx : {-1, 1}) {
            int tx = x + dx;
            int ty = y - 1;
            if (isPlayable(tx, ty) && !candyAt(tx, ty) && flowAt(tx, ty) != FLOW_START && !canFillFromAbove(tx, ty)) {
                slideCandy(x, y, tx, ty, combo);
                return;
            }
        }
    }
    k->isMoving = false;
    erase(movingCandys, k);
    // The drop sound plays once per combo level, not once per candy.
    if (dropSoundCombo != combo) {
        playEffect("sounds/drop.wav");
        dropSoundCombo = combo;
    }
    // A sleeping candy that lands on ice wakes up.
    if (k->isNormal() && k->value == 1 && cellTypes[cellIndex(x, y)] == CELL_ICE) k->setType(k->type, 0);
    bool found = getResult(k, combo + 1);
    int next = found ? combo + 1 : combo;
    // A run found here raises the combo for what falls next; if more started moving, their
    // landings carry on instead.
    if (!dropCandys(next)) onClearEnd(combo);
}

void BoardModel::onClearEnd(int combo) {
    // Only the last candy to come to rest ends the clear.
    if (!movingCandys.empty()) return;
    // Queued breakable pieces and grown eggs are removed now, and the board refills once more with
    // a higher combo.
    if (!breakCandys.empty()) {
        while (!breakCandys.empty()) {
            BoardPiece* k = breakCandys.back();
            breakCandys.pop_back();
            if (k->onBoard && candyAt(k->getGridX(), k->getGridY()) == k) removeCandyAt(k->getGridX(), k->getGridY());
        }
        dropCandys(combo + 1);
        return;
    }
    gameLog("onClearEnd all clear finish");
    gameLog("board: %s", boardText().c_str());
    if (combo > 1) {
        // Combos 2 to 5 pick their word and higher ones keep the fifth; e.g. combo 7 plays
        // s_delicious.
        int k = std::min(combo, 5);
        playEffect(std::string("sounds/") + kComboWords[k - 2] + ".wav");
        animator_->runSequence(BoardSequence::ComboWord, k, [this] { onMoveEnd(); });
    } else {
        onMoveEnd();
    }
}

// ---------------------------------------------------------------------------------------------
// Move end, targets and judging

void BoardModel::useStep() {
    if (guideLayer) listener().guideHidden();
    // At 0 moves nothing is counted, so leftStep never goes below 0.
    if (leftStep > 0) {
        --leftStep;
        ++usedStep;
        listener().movesChanged();
        // The warning comes once, when the count first reaches 5 or fewer, e.g. from 6 to 5.
        if (leftStep <= 5 && !movesWarningShown) {
            movesWarningShown = true;
            listener().movesWarning();
        }
    }
}

void BoardModel::onMoveEnd() {
    dropSoundCombo = 0;
    // Input opens before the judgement, which blocks it again through poping when the level ends.
    isFinish = false;
    if (guideLayer) {
        if (guideLayer->isGuiding) {
            advanceGuide();
            listener().guideStepShown(*guideLayer);
        } else {
            guideLayer.reset();
            listener().guideRemoved();
        }
    }
    addIceBonus();
    checkBonusTime();
    // The hint is searched only when the level goes on.
    if (!judgeFinish()) findSolutionRetry();
}

void BoardModel::addIceBonus() {
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            BoardPiece* k = candyAt(x, y);
            // Each normal target candy on ice gains one badge point per move end.
            if (cellTypes[cellIndex(x, y)] != CELL_ICE || !k || !k->isNormal() || getSlotIndex(k->type) == -1) continue;
            k->addCount(1);
            listener().showEffect(BoardEffect::AddOne, getCellPosition(x, y), 0);
        }
    }
}

void BoardModel::checkBonusTime() {
    bool complete =
        std::all_of(slots.begin(), slots.end(), [](const SlotItem& s) { return s.collected >= s.required; });
    gameLog("checkBonusTime finish: %d", complete ? 1 : 0);
    // The achievement plays once per level, when all targets are first met; a stage without
    // targets meets them at once.
    if (complete && !isBonusTime) {
        playAchievement();
        isBonusTime = true;
    }
}

bool BoardModel::judgeFinish() {
    // Judging happens only when the moves run out.
    if (leftStep != 0) return false;
    if (poping) {
        // Already judged: the banner or a dialog of this judgement is up.
        return true;
    }
    poping = true;
    gameLog("judgeFinish");
    // Every target must be met; the result in percent only sets the stars.
    bool success = std::all_of(slots.begin(), slots.end(), [](const SlotItem& s) { return s.collected >= s.required; });
    int lit = stars();
    std::string eventId = withNumber("game_finish_score_%d", stageItem.stageID);
    gameLog("eventId: %s", eventId.c_str());
    listener().logEvent(eventId, {{"__ct__", std::to_string(percent)},
                                  {"success", success ? "true" : "false"},
                                  {"step", std::to_string(usedStep)},
                                  {"prop", std::to_string(propCount)},
                                  {"star", std::to_string(lit)}});
    const int id = stageItem.stageID;
    if (success) {
        // The heart given back, the next level and the best result are one change of the stored
        // values: a stop keeps the whole win or none of it.
        gameData_->changeTogether([this, id] {
            // The heart spent on the newest level at its first swap is given back.
            if (id == gameData_->getMaxLevel()) gameData_->addLife(1);
            gameData_->updateLifeCount();
            if (gameData_->getMaxLevel() < id + 1) {
                gameData_->setMaxLevel(id + 1);
                analytics_->setAccount(analytics_->getDeviceId())->setLevel(id + 1);
            }
            // Only a better result replaces the stored one.
            if (gameData_->getScore(id) < percent) gameData_->setScore(id, percent);
        });
        showFinishBar(true);
    } else {
        // Levels below 5 end at once with the fail banner; later ones offer extra moves first.
        if (id < 5) {
            showFinishBar(false);
        } else {
            listener().showExtraMoves(getFinishInfo());
        }
        listener().logEvent("game_finish_fail", {{"level", std::to_string(id)}});
        analytics_->onMissionFailed(withNumber("mission%d", id), "fail");
    }
    return true;
}

void BoardModel::showFinishBar(bool win) {
    // Set again here so no judgement or swap runs while the banner plays.
    poping = true;
    gameLog("showFinishBar");
    playMusic(win ? "sounds/win.wav" : "sounds/fail.wav", false);
    animator_->runSequence(BoardSequence::FinishBar, win ? 1 : 0, [this, win] { onFinishBarEnd(win); });
}

void BoardModel::onFinishBarEnd(bool win) {
    if (win) {
        showWinLayer();
    } else {
        showFailLayer();
    }
}

void BoardModel::showWinLayer() {
    listener().showWinLayer();
    analytics_->onMissionCompleted(withNumber("level%d", stageItem.stageID));
    analytics_->onMissionCompleted(withNumber("mission%d", stageItem.stageID));
}

void BoardModel::showFailLayer() {
    listener().showFailLayer();
    analytics_->onMissionFailed(withNumber("level%d", stageItem.stageID), "fail");
}

void BoardModel::playAchievement() {
    playEffect("sounds/achieve.mp3");
    listener().showAchievement();
    for (int x = 0; x < 8; ++x) {
        // Columns with no start and end marker keep both at (0, 0) and get no twinkle; others
        // twinkle one cell above their start and one below their end.
        if (columnStart[x].y == columnEnd[x].y) continue;
        int startRow = static_cast<int>(columnStart[x].y);
        int endRow = static_cast<int>(columnEnd[x].y);
        listener().showEffect(BoardEffect::Twinkle, getCellPosition(x, startRow + 1), 0);
        listener().showEffect(BoardEffect::Twinkle, getCellPosition(x, endRow - 1), 0);
    }
    for (int y = 0; y < 8; ++y) {
        int left = -1;
        int right = -1;
        for (int x = 0; x < 8; ++x) {
            if (!isPlayable(x, y)) continue;
            if (left < 0) left = x;
            right = x;
        }
        if (left < 0) continue;
        // Rows twinkle just outside their leftmost and rightmost playable cells, at positions that
        // may lie off the board.
        listener().showEffect(BoardEffect::Twinkle, getCellPosition(left - 1, y), 0);
        listener().showEffect(BoardEffect::Twinkle, getCellPosition(right + 1, y), 0);
    }
}

void BoardModel::updateTargets() {
    updateStars();
}

void BoardModel::updateStars() {
    int collected = 0;
    int required = 0;
    // Only the first four slots count; e.g. 7 of 9 gives 7 x 100 / 9 = 77 in integer division.
    for (size_t i = 0; i < slots.size() && i < 4; ++i) {
        collected += slots[i].collected;
        required += slots[i].required;
    }
    // Nothing required in the shown targets: the level's result is full.
    percent = required > 0 ? collected * 100 / required : 100;
    listener().targetsChanged();
}

int BoardModel::stars() const {
    // The thresholds are checked from the highest down.
    if (percent >= stageItem.threeStar) return 3;
    if (percent >= stageItem.twoStar) return 2;
    if (percent >= stageItem.oneStar) return 1;
    return 0;
}

float BoardModel::progressPercentage() const {
    // The bar is full at 20 above the three-star mark; e.g. threeStar 80 and percent 50 give 50.
    float value = percent * 100.0f / (stageItem.threeStar + 20);
    return std::clamp(value, 0.0f, 100.0f);
}

const FinishInfo& BoardModel::getFinishInfo() {
    finishInfo.percent = percent;
    finishInfo.oneStar = stageItem.oneStar;
    // Points at this board's slots, so the info is valid only while the board is.
    finishInfo.slots = &slots;
    return finishInfo;
}

void BoardModel::addSteps(int n) {
    // Extra moves reopen judging for when they run out again.
    poping = false;
    leftStep += n;
    listener().movesChanged();
    findSolutionRetry();
}

void BoardModel::requestQuit() {
    // Quitting after the first swap asks first and counts as a failed mission; before it, the map
    // shows at once.
    if (hasStarted) {
        listener().showLeaveLevel(getFinishInfo());
        analytics_->onMissionFailed(withNumber("level%d", stageItem.stageID), "quit");
        analytics_->onMissionFailed(withNumber("mission%d", stageItem.stageID), "quit");
    } else {
        listener().showLevelMap();
    }
}

// ---------------------------------------------------------------------------------------------
// Boosters, shuffle and hints

void BoardModel::onButtonClicked(int tag) {
    gameLog("GameScene::onButtonClicked tag: %d", tag);
    playEffect("sounds/button_click.wav");
    // Pause and coins answer at any time; boosters only between moves.
    if (tag == GAME_BTN_PAUSE) {
        listener().showSettings();
        return;
    }
    if (tag == GAME_BTN_COINS) {
        listener().showCoinShop();
        listener().logEvent("click_prop", {{"type", "coins"}});
        return;
    }
    if (tag < GAME_BTN_HAMMER || tag > GAME_BTN_SHUFFLE) return;
    if (!hasShowIn || isFinish || poping) return;

    // The booster's introduction, shown the first time, and its coins are one change of the stored
    // values; `use` comes between them.
    auto buy = [this](int guideId, int price, const std::function<void()>& use) {
        gameData_->changeTogether([&] {
            if (!gameData_->isPropIntroShown(guideId)) {
                showGuide(guideId);
                gameData_->setPropIntroShown(guideId, true);
            }
            use();
            gameData_->addCoins(-price);
        });
    };
    const int coins = gameData_->getCoins();
    const char* name = tag == GAME_BTN_HAMMER ? "hammer" : tag == GAME_BTN_FRUIT ? "fruit" : "shuffle";
    // Hammer and fruit exclude each other: arming one turns its button off and the other's on.
    if (tag == GAME_BTN_HAMMER && coins >= 10) {
        buy(1003, 10, [this] { propMode = PROP_HAMMER; });
        setButtonEnabled(GAME_BTN_HAMMER, false);
        setButtonEnabled(GAME_BTN_FRUIT, true);
        // propCount counts each booster in its own decimal places, hammer by 1, fruit by 100 and
        // shuffle by 10000; two hammers and a shuffle give 10002.
        propCount += 1;
        analytics_->onItemPurchase("hammer", 1, 10.0);
    } else if (tag == GAME_BTN_FRUIT && coins >= 10) {
        buy(1002, 10, [this] { propMode = PROP_FRUIT; });
        setButtonEnabled(GAME_BTN_FRUIT, false);
        setButtonEnabled(GAME_BTN_HAMMER, true);
        propCount += 100;
        analytics_->onItemPurchase("fruit", 1, 10.0);
    } else if (tag == GAME_BTN_SHUFFLE && coins >= 5) {
        // The shuffle runs at once inside the stored change; nothing is armed.
        buy(1001, 5, [this] { shuffleCandys(); });
        propCount += 10000;
        analytics_->onItemPurchase("shuffle", 1, 5.0);
        analytics_->onItemUse("shuffle", 1);
    } else {
        // Too few coins for the booster pressed shows the no-coins dialog.
        listener().showNoCoins();
    }
    listener().coinsChanged();
    listener().logEvent("click_prop", {{"type", name}});
}

bool BoardModel::offersCandy(int x, int y) const {
    BoardPiece* k = candyAt(x, y);
    // A cell offers a candy when it is playable and holds a piece that can move.
    return isPlayable(x, y) && k && k->canMove();
}

BoardPiece* BoardModel::matchingOffer(BoardPiece* a, int x, int y) const {
    if (!offersCandy(x, y)) return nullptr;
    BoardPiece* k = candyAt(x, y);
    return k->isSameType(a) ? k : nullptr;
}

// Scans cells left to right and each column bottom up, and hints the first pattern found: a pair
// or a gap of one candy plus a third candy one swap away. E.g. type-1 candies at (2, 4) and (3,
// 4), a movable candy at (4, 4) and a type-1 candy at (4, 5) give a hint.
bool BoardModel::findSolution() {
    auto hint = [this](BoardPiece* a, BoardPiece* b, BoardPiece* c) {
        promptCandys(a, b, c);
        return true;
    };
    auto logged = [](int x, int y, int nx, int ny) {
        gameLog("findSolution x: %d, y: %d, newx: %d, newy: %d", x, y, nx, ny);
    };
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            BoardPiece* a = candyAt(x, y);
            const bool rowPairCells = onBoard(x + 1, y) && isPlayable(x, y) && isPlayable(x + 1, y);
            // 1. Horizontal pair, completed right or left of it.
            if (rowPairCells) {
                BoardPiece* b = candyAt(x + 1, y);
                if (a && b && a->isSameType(b) && a->canMove()) {
                    if (offersCandy(x + 2, y)) {
                        if (BoardPiece* f = matchingOffer(a, x + 2, y + 1)) {
                            logged(x, y, x + 2, y + 1);
                            return hint(a, b, f);
                        }
                        if (BoardPiece* f = matchingOffer(a, x + 2, y - 1)) return hint(a, b, f);
                        if (BoardPiece* f = matchingOffer(a, x + 3, y)) return hint(a, b, f);
                    }
                    if (offersCandy(x - 1, y)) {
                        if (BoardPiece* f = matchingOffer(a, x - 1, y + 1)) {
                            logged(x, y, x - 1, y + 1);
                            return hint(a, b, f);
                        }
                        if (BoardPiece* f = matchingOffer(a, x - 1, y - 1)) return hint(a, b, f);
                        if (BoardPiece* f = matchingOffer(a, x - 2, y)) return hint(a, b, f);
                    }
                }
            }
            // 2. Horizontal gap, filled from above or below.
            if (rowPairCells) {
                BoardPiece* c = candyAt(x + 2, y);
                if (a && c && a->isSameType(c) && a->canMove() && offersCandy(x + 1, y)) {
                    if (BoardPiece* f = matchingOffer(a, x + 1, y + 1)) return hint(a, c, f);
                    if (BoardPiece* f = matchingOffer(a, x + 1, y - 1)) return hint(a, c, f);
                }
            }
            // The vertical patterns need a row above.
            if (y == 7) continue;
            // 3. Vertical pair, completed above or below it.
            if (isPlayable(x, y) && isPlayable(x, y + 1)) {
                BoardPiece* b = candyAt(x, y + 1);
                if (a && b && a->isSameType(b) && a->canMove()) {
                    if (offersCandy(x, y + 2)) {
                        if (BoardPiece* f = matchingOffer(a, x + 1, y + 2)) {
                            logged(x, y, x + 1, y + 2);
                            return hint(a, b, f);
                        }
                        if (BoardPiece* f = matchingOffer(a, x - 1, y + 2)) return hint(a, b, f);
                        if (BoardPiece* f = matchingOffer(a, x, y + 3)) return hint(a, b, f);
                    }
                    if (offersCandy(x, y - 1)) {
                        if (BoardPiece* f = matchingOffer(a, x + 1, y - 1)) {
                            logged(x, y, x + 1, y - 1);
                            return hint(a, b, f);
                        }
                        if (BoardPiece* f = matchingOffer(a, x - 1, y - 1)) return hint(a, b, f);
                        if (BoardPiece* f = matchingOffer(a, x, y - 2)) return hint(a, b, f);
                    }
                }
            }
            // 4. Vertical gap, filled from the right or the left.
            BoardPiece* c = candyAt(x, y + 2);
            if (a && c && a->isSameType(c) && a->canMove() && isPlayable(x, y + 1) && offersCandy(x, y + 1)) {
                if (BoardPiece* f = matchingOffer(a, x + 1, y + 1)) return hint(a, c, f);
                if (BoardPiece* f = matchingOffer(a, x - 1, y + 1)) return hint(a, c, f);
            }
        }
    }
    return false;
}

// Works on a copy of the grid: each pair of a cell and its right or upper neighbour is swapped in
// the copy, tested for a run like getResult does, and swapped back, so the board itself never
// changes. Each swap is listed once, with the left or lower cell first.
std::vector<BoardSwap> BoardModel::possibleSwaps() const {
    std::vector<BoardSwap> swaps;
    BoardPiece* grid[81];
    std::copy(std::begin(candys), std::end(candys), grid);
    auto at = [&](int x, int y) -> BoardPiece* { return onBoard(x, y) ? grid[cellIndex(x, y)] : nullptr; };
    auto makesRun = [&](int x, int y) {
        BoardPiece* c = at(x, y);
        auto same = [&](int cx, int cy) {
            BoardPiece* k = at(cx, cy);
            return k && !k->isMoving && k->isSameType(c);
        };
        int h = 1, v = 1;
        for (int i = x - 1; same(i, y); --i) ++h;
        for (int i = x + 1; same(i, y); ++i) ++h;
        for (int j = y - 1; same(x, j); --j) ++v;
        for (int j = y + 1; same(x, j); ++j) ++v;
        return h >= 3 || v >= 3;
    };
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            const int next[2][2] = {{x + 1, y}, {x, y + 1}};
            for (const auto& n : next) {
                BoardPiece* a = at(x, y);
                BoardPiece* b = at(n[0], n[1]);
                if (!a || !b || !a->canMove() || !b->canMove() || a->isMoving || b->isMoving) continue;
                std::swap(grid[cellIndex(x, y)], grid[cellIndex(n[0], n[1])]);
                if (makesRun(x, y) || makesRun(n[0], n[1])) swaps.push_back(BoardSwap{x, y, n[0], n[1]});
                std::swap(grid[cellIndex(x, y)], grid[cellIndex(n[0], n[1])]);
            }
        }
    }
    return swaps;
}

void BoardModel::promptCandys(BoardPiece* a, BoardPiece* b, BoardPiece* c) {
    hidePrompt();
    BoardPiece* hinted[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        // hintIndex holds the candy's place in promptedCandys, which removeCandyAt uses to clear
        // that entry.
        promptedCandys[i] = hinted[i];
        hinted[i]->hintIndex = i;
    }
    gameLog("promptCandys candy1: %d,%d, candy2: %d,%d, candy3: %d,%d", a->getGridX(), a->getGridY(), b->getGridX(),
            b->getGridY(), c->getGridX(), c->getGridY());
    for (BoardPiece* k : hinted) animator_->blinkCandy(*k);
}

void BoardModel::hidePrompt() {
    for (BoardPiece*& k : promptedCandys) {
        if (!k) continue;
        animator_->stopCandy(*k, CandyMotion::Blink);
        // A candy no longer hinted must not empty a later hint's entry when it is removed.
        k->hintIndex = -1;
        k = nullptr;
    }
}

// With no move on the board the shuffle tip plays, the board shuffles and the search runs again,
// until a move exists.
void BoardModel::findSolutionRetry() {
    if (findSolution()) return;
    gameLog("findSolutionRetry not find solution");
    animator_->runSequence(BoardSequence::ShuffleTip, 0, [this] { onShuffleTipEnd(); });
}

void BoardModel::onShuffleTipEnd() {
    shuffleCandys();
}

void BoardModel::shuffleCandys() {
    gameLog("shuffleCandys");
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            BoardPiece* k = candyAt(x, y);
            // Only candies of type 10 or below with value 0 are redrawn; sleeping, boxed and grown
            // pieces keep their type, and no piece changes its cell.
            if (!k || k->type > 10 || k->value != 0) continue;
            bool exclusions[8];
            // Cells to the right and below may already be redrawn, but buildExclusions checks
            // every direction.
            buildExclusions(x, y, exclusions);
            k->setType(randomType(exclusions), 0);
        }
    }
    findSolutionRetry();
}
