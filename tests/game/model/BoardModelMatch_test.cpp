// The match rules: run shapes and their badge bonus, badge reset, sleeping runs, cracks, eggs.
#include "BoardTestSupport.h"

namespace {

struct ShapeCase {
    const char* name;
    std::vector<std::string> rows;            // bottom rows of the board
    int x, y;                                 // the examined candy
    const char* logLine;                      // the shape's log line, or "" for a plain run
    int collected;                            // colour-1 target after the run
    std::vector<std::pair<int, int>> badged;  // cells expected to hold a colour-4 badge
    int badge;
};

TEST_F(BoardTest, EachRunShapeAddsItsBonus) {
    const ShapeCase cases[] = {
        {"plain", {"4 . . . . . . .", "1 1 1 2 . . . ."}, 1, 0, "", 3, {{0, 1}}, 1},
        {"four in a row",
         {"4 . . . . . . .", "1 1 1 1 2 4 . ."},
         0,
         0,
         "getResult create POWER_S",
         12,
         {{0, 1}, {5, 0}},
         2},
        {"four in a column",
         {"4 . . . . . . .", "2 . . . . . . .", "1 . . . . . . .", "1 . . . . . . .", "1 . . . . . . .",
          "1 4 . . . . . ."},
         0,
         0,
         "getResult create POWER_H",
         12,
         {{0, 5}, {1, 0}},
         2},
        {"crossing of two threes",
         {"4 . . . . . . .", "2 . . . . . . .", "1 . . . . . . .", "1 4 . . . . . .", "1 1 1 2 4 . . ."},
         0,
         0,
         "getResult create POWER_BZ",
         20,
         {{0, 4}, {1, 1}, {4, 0}},
         3},
        // The column's own candies are not on the row's bonus line: 4 x 3 + 2 x 1.
        {"four crossing three",
         {". 1 . . . . . .", ". 1 . . . . . .", "4 1 1 1 1 4 . ."},
         1,
         0,
         "getResult create POWER_S",
         14,
         {{0, 0}, {5, 0}},
         2},
        {"six", {"4 . . . . . . .", "1 1 1 1 1 1 2 4"}, 0, 0, "", 6, {{0, 1}}, 1},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        stage.target[0] = 50;
        stage.target[3] = 50;
        load(bottomRows(c.rows));
        log.lines.clear();
        ASSERT_TRUE(board->getResult(board->candyAt(c.x, c.y), 1));
        if (*c.logLine) {
            EXPECT_TRUE(log.has(c.logLine));
        } else {
            EXPECT_FALSE(log.hasPrefix("getResult create"));
        }
        EXPECT_EQ(board->slots[0].collected, c.collected);
        for (auto cell : c.badged) {
            BoardPiece* k = board->candyAt(cell.first, cell.second);
            ASSERT_NE(k, nullptr);
            EXPECT_EQ(k->count, c.badge) << cell.first << "," << cell.second;
            EXPECT_TRUE(std::find(board->bonusCandys.begin(), board->bonusCandys.end(), k) != board->bonusCandys.end());
        }
        EXPECT_TRUE(listener.has("effect sounds/pop1.wav"));
    }
}

// A four's bonus line reaches every colour on its row, 6 included, far from the run or beside it.
TEST_F(BoardTest, BonusLineReachesEveryColourOfItsRow) {
    for (int i = 0; i < 6; ++i) stage.target[i] = 50;
    load(bottomRows({"1 1 1 1 2 6 3 5"}));
    ASSERT_TRUE(board->getResult(board->candyAt(0, 0), 1));
    for (int x = 4; x < 8; ++x) {
        EXPECT_EQ(board->candyAt(x, 0)->count, 2) << "colour " << board->candyAt(x, 0)->type;
    }
    EXPECT_EQ(board->slots[0].collected, 12) << "the run's own candies carry the bonus when they go";
}

TEST_F(BoardTest, FiveInALineRemovesTheWholeColourWithoutBonusOrCracks) {
    stage.target[1] = 50;
    stage.target[3] = 50;
    load(bottomRows({". . . . . . . 2", "X 4 . . . . . .", "2 2 2 2 2 1 . ."}));
    ASSERT_TRUE(board->getResult(board->candyAt(2, 0), 1));
    EXPECT_TRUE(log.has("getResult create POWER_CS"));
    EXPECT_TRUE(log.has("popCS x: 2, y: 0, otherType: 2"));
    EXPECT_TRUE(listener.has("effect sounds/cs.wav"));
    EXPECT_EQ(board->slots[0].collected, 6) << "every colour-2 candy, with no badge";
    EXPECT_EQ(board->candyAt(7, 2), nullptr);
    EXPECT_EQ(token(0, 1), "x0") << "a run of five cracks nothing";
    EXPECT_EQ(board->candyAt(1, 1)->count, 0) << "and adds no badge";
    EXPECT_EQ(token(5, 0), "1");
}

TEST_F(BoardTest, RunWithASleepingCandyCountsForNoTarget) {
    stage.target[0] = 50;
    load(bottomRows({"1 1 z1 2 . . . ."}));
    ASSERT_TRUE(board->getResult(board->candyAt(0, 0), 1));
    EXPECT_EQ(board->slots[0].collected, 0);
    EXPECT_TRUE(listener.has("removed (0,0)"));
    EXPECT_FALSE(listener.has("removed (0,0) slot 0"));
    EXPECT_EQ(token(0, 0), "-");
}

TEST_F(BoardTest, BreakablePieceCracksBesideEachRunAndGoesAtTheEndOfTheStep) {
    stage.target[7] = 1;
    load(bottomRows({". . 3 . 2 . . .", ". . 3 . 2 . . .", ". . 3 X 2 . . .", ". . 1 1 1 . . ."}));
    BoardPiece* piece = board->candyAt(3, 1);
    ASSERT_TRUE(board->getResult(board->candyAt(2, 0), 1));
    EXPECT_EQ(piece->value, 1);
    ASSERT_TRUE(board->getResult(board->candyAt(2, 1), 1));
    EXPECT_EQ(piece->value, 2);
    EXPECT_TRUE(board->breakCandys.empty());
    ASSERT_TRUE(board->getResult(board->candyAt(4, 1), 1));
    EXPECT_EQ(piece->value, 3);
    ASSERT_EQ(board->breakCandys.size(), 1u);
    EXPECT_EQ(board->candyAt(3, 1), piece) << "it stays until the falls of the step end";
    board->onClearEnd(1);
    EXPECT_EQ(board->candyAt(3, 1), nullptr);
    EXPECT_TRUE(listener.has("removed (3,1) slot 0"));
    EXPECT_EQ(board->slots[0].collected, 1);
    EXPECT_TRUE(log.has("onClearEnd all clear finish"));
}

TEST_F(BoardTest, EggsGrowOneStageAndStopAtTheLast) {
    stage.target[6] = 10;
    load(bottomRows({"_ _ _ 2 . . . .", "7 7 7 2 . . . ."}));
    ASSERT_TRUE(board->getResult(board->candyAt(1, 0), 1));
    EXPECT_TRUE(log.has("getResult TYPE_EGG"));
    EXPECT_EQ(token(1, 0), "e1") << "the examined egg's cell gets the next stage";
    EXPECT_EQ(token(0, 0), "-");
    EXPECT_EQ(board->slots[0].collected, 0) << "eggs below their last stage count nothing";
    EXPECT_TRUE(board->breakCandys.empty()) << "a stage-1 egg stays on the board";

    // Stage 1 eggs leave a collectable egg, which goes when the step ends.
    for (int x = 0; x < 3; ++x) {
        board->removeCandyAt(x, 0);
        board->addCandy(x, 0, TYPE_EGG, 1);
    }
    ASSERT_TRUE(board->getResult(board->candyAt(0, 0), 1));
    EXPECT_EQ(token(0, 0), "e2");
    ASSERT_EQ(board->breakCandys.size(), 1u);
    board->onClearEnd(1);
    EXPECT_EQ(board->slots[0].collected, 1);

    // Stage 2 eggs are collected and leave no egg beyond the last stage.
    for (int x = 0; x < 3; ++x) board->addCandy(x, 1, TYPE_EGG, 2);
    ASSERT_TRUE(board->getResult(board->candyAt(1, 1), 1));
    EXPECT_EQ(board->slots[0].collected, 4);
    EXPECT_EQ(token(1, 1), "-");
    EXPECT_TRUE(board->breakCandys.empty());
}

TEST_F(BoardTest, PieceRemovedDuringTheStepLeavesTheBreakableList) {
    stage.target[6] = 10;
    load(bottomRows({"_ _ _ . . . . .", "_ _ _ 2 . . . .", "7 7 7 2 . . . ."}));
    for (int x = 0; x < 3; ++x) {
        board->removeCandyAt(x, 0);
        board->addCandy(x, 0, TYPE_EGG, 1);
    }
    ASSERT_TRUE(board->getResult(board->candyAt(2, 0), 1));
    BoardPiece* grown = board->candyAt(2, 0);
    ASSERT_EQ(board->breakCandys.size(), 1u);
    // Another run takes the grown egg before the step ends.
    board->addCandy(2, 1, TYPE_EGG, 2);
    board->addCandy(2, 2, TYPE_EGG, 2);
    board->getResult(grown, 2);
    EXPECT_FALSE(grown->onBoard);
    EXPECT_TRUE(board->breakCandys.empty());
    int collected = board->slots[0].collected;
    board->onClearEnd(2);
    EXPECT_EQ(board->slots[0].collected, collected) << "counted once";
}

// A colour-4 target candy next to the first run keeps its badge only while moves touch it,
// except on ice.
TEST_F(BoardTest, BadgeLastsOnlyWhileMovesTouchItExceptOnIce) {
    stage.target[3] = 50;
    open(
        ". . . . . . . 5\n"
        ". . . . . . . 6\n"
        ". . . . . . . 5\n"
        ". . . . . . . 5\n"
        ". . . . . . . .\n"
        "4 4 . . . . . .\n"
        "1 1i 2 . 1 1 2 .\n"
        "3 5 1 . 3 5 1 .\n");
    BoardPiece* plain = board->candyAt(0, 2);
    BoardPiece* onIce = board->candyAt(1, 2);
    swipe(2, 0, 0, 60);
    ASSERT_TRUE(animator.runUntilIdle());
    EXPECT_EQ(board->candyAt(0, 1), plain);
    EXPECT_EQ(board->candyAt(1, 1), onIce);
    EXPECT_EQ(plain->count, 1);
    EXPECT_EQ(onIce->count, 2) << "its run bonus and the ice point of the move end";
    EXPECT_TRUE(log.has("checkBonusTime finish: 0"));

    swipe(6, 0, 0, 60);
    ASSERT_TRUE(animator.runUntilIdle());
    EXPECT_EQ(plain->count, 0);
    EXPECT_EQ(onIce->count, 3);
    EXPECT_EQ(board->leftStep, 18);
    EXPECT_EQ(animator.sequences.size(), 1u) << "no cascade word after moves without a cascade";
}

// The badge reset comes only with the first run of a player's swap, and only before every target
// is met: a cascade run of the same move, or any move once the targets are met, leaves the badges
// of candies it does not touch as they are.
TEST_F(BoardTest, BadgeResetComesOnlyWithAPlayersFirstRunBeforeTheTargetsAreMet) {
    // The swap's run gives the colour-4 candy above it a badge; the 6 that falls into the run's
    // row completes a run of three 6s away from it, in the same move.
    stage.target[3] = 50;
    open(withMove({"4 5 6 . . . . .", "1 1 2 6 6 . . .", "3 5 1 2 3 . . ."}));
    BoardPiece* badged = board->candyAt(0, 2);
    swipe(2, 0, 0, 60);
    ASSERT_TRUE(animator.runUntilIdle());
    EXPECT_TRUE(listener.has("effect sounds/pop2.wav")) << "the cascade's run";
    EXPECT_EQ(board->candyAt(0, 1), badged);
    EXPECT_EQ(badged->count, 1) << "a cascade run resets no badge";

    // Three 4s collected meet the only target; the next move's run, away from the badge, keeps it.
    stage.target[3] = 3;
    open(withMove({"4 . . . . . . .", "4 4 2 . 1 1 2 .", "3 5 4 . 3 5 1 ."}));
    badged = board->candyAt(0, 2);
    swipe(2, 0, 0, 60);
    ASSERT_TRUE(animator.runUntilIdle());
    ASSERT_TRUE(board->isBonusTime);
    EXPECT_EQ(badged->count, 1);
    swipe(6, 0, 0, 60);
    ASSERT_TRUE(animator.runUntilIdle());
    EXPECT_EQ(board->leftStep, 18);
    EXPECT_EQ(badged->count, 1) << "once every target is met, badges stay";
}

}  // namespace
