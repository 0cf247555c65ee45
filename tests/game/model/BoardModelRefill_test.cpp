// Removal, falls, diagonal slides, spawns and cascades.
#include "BoardTestSupport.h"

#include <cmath>

namespace {

// A block sits over the hole at (1, 0), so nothing can fall into it from above. The 2 under column
// 0's start marker slides diagonally into the hole, and then column 0 spawns a new candy into the
// cell the 2 left.
TEST_F(BoardTest, HoleUnderABlockIsFilledBySlideThenTheStartColumnSpawns) {
    load(withMove({"S2 B . . . . . .", "3 _ . . . . . ."}));
    random.pick(3, 6);  // the spawned candy: colour 4
    // dropCandys returns false when it has started a motion; it returns true when nothing can
    // move, as the fixed-piece test shows.
    EXPECT_FALSE(board->dropCandys(1));
    ASSERT_EQ(board->movingCandys.size(), 1u);
    EXPECT_EQ(token(1, 0), "2") << "the slide takes the cell at once";
    EXPECT_EQ(token(0, 1), "-");
    ASSERT_TRUE(animator.runUntilIdle());
    EXPECT_EQ(dump(), withMove({"4 b1 . . . . . .", "3 2 . . . . . ."}));
    EXPECT_TRUE(board->movingCandys.empty());
    EXPECT_TRUE(log.has("onClearEnd all clear finish"));
}

// With the bottom candy removed, the seven above each fall one cell, and one spawn enters at the
// top.
TEST_F(BoardTest, FallsCloseTheColumnAndSpawnsFillItFromTheTop) {
    // One column with its start marker at the top; the bottom candy goes.
    load(
        "S1 . . . . . . 5\n2 . . . . . . 6\n1 . . . . . . 5\n2 . . . . . . 5\n"
        "1 . . . . . . .\n2 . . . . . . .\n1 . . . . . . .\n3 . . . . . . .\n");
    board->removeCandyAt(0, 0);
    random.pick(5, 6);  // colour 6
    BoardPiece* top = board->candyAt(0, 7);
    EXPECT_FALSE(board->dropCandys(1));
    EXPECT_EQ(board->movingCandys.size(), 8u) << "seven falls and one spawn";
    EXPECT_EQ(board->candyAt(0, 6), top);
    BoardPiece* spawned = board->candyAt(0, 7);
    ASSERT_NE(spawned, nullptr);
    EXPECT_FLOAT_EQ(spawned->position.y, 8.5f * 40) << "a spawn starts one cell above the start marker";
    // A fall of one cell lasts 0.2 / 1.1 s: 11 frames after its first step.
    animator.advance(10.0f / 60);
    EXPECT_EQ(board->movingCandys.size(), 8u);
    animator.advance(2.0f / 60);
    ASSERT_TRUE(animator.runUntilIdle());
    EXPECT_EQ(dump(),
              "6 . . . . . . 5\n1 . . . . . . 6\n2 . . . . . . 5\n1 . . . . . . 5\n"
              "2 . . . . . . .\n1 . . . . . . .\n2 . . . . . . .\n1 . . . . . . .\n");
    // All eight landings of this step produce a single drop sound.
    EXPECT_EQ(listener.count("effect sounds/drop.wav"), 1) << "one landing sound per cascade step";
}

// A column's refill runs between its start marker and its end marker (or fruit end): candies fall
// as far as the end marker's cell and never past it, and the hole below stays open.
TEST_F(BoardTest, FallsStopAtTheColumnsEndMarker) {
    // Spawns are always colour 3. The 1 falls only as far as the end marker's cell at row 2, and
    // the hole at row 1 below it stays empty.
    stage.candy = "3";
    for (const char* end : {"E_", "F_"}) {
        SCOPED_TRACE(end);
        load(withMove({"S1 . . . . . . .", std::string(end) + " . . . . . . .", "_ . . . . . . .", "2 . . . . . . ."}));
        EXPECT_FALSE(board->dropCandys(1)) << "a fall started";
        ASSERT_TRUE(animator.runUntilIdle());
        EXPECT_EQ(dump(), withMove({"3 . . . . . . .", "1 . . . . . . .", "- . . . . . . .", "2 . . . . . . ."}));
    }
}

// With no start marker, the 1 falls to the bottom and nothing refills the cells above it.
TEST_F(BoardTest, ColumnWithoutStartMarkerNeverSpawns) {
    load(withMove({"_ . . . . . . .", "1 . . . . . . .", "_ . . . . . . ."}));
    EXPECT_FALSE(board->dropCandys(1));
    ASSERT_TRUE(animator.runUntilIdle());
    EXPECT_EQ(dump(), withMove({"- . . . . . . .", "- . . . . . . .", "1 . . . . . . ."}));
}

// The hole lies below the fixed piece, and no neighbour can slide into it, so no motion starts and
// the call returns true.
TEST_F(BoardTest, FixedPieceIsNeverPassedByAFall) {
    load(bottomRows({"S3 . . . . . . .", "X . . . . . . .", "_ . . . . . . ."}));
    EXPECT_TRUE(board->dropCandys(1)) << "nothing can fall past the piece and nothing can slide";
    EXPECT_EQ(token(0, 0), "-");
}

// The 3 takes its target cell (0, 1) at the start of its fall. When a new hole opens under it
// mid-fall, a second drop moves it on to (0, 0) within the same Fall motion.
TEST_F(BoardTest, CandyStillFallingIsRedirectedToANewHoleBelow) {
    load(bottomRows({"1 . . . . . . 5", "2 . . . . . . 6", "3 . . . . . . 5", "_ . . . . . . 5", "_ . . . . . . .",
                     "4 . . . . . . ."}));
    EXPECT_FALSE(board->dropCandys(1));
    BoardPiece* lowest = board->candyAt(0, 1);
    ASSERT_NE(lowest, nullptr);
    EXPECT_EQ(lowest->type, 3);
    animator.advance(0.1f);
    ASSERT_TRUE(lowest->isMoving);
    board->removeCandyAt(0, 0);
    EXPECT_FALSE(board->dropCandys(1));
    EXPECT_EQ(board->candyAt(0, 0), lowest);
    EXPECT_TRUE(animator.isRunning(*lowest, CandyMotion::Fall));
    ASSERT_TRUE(animator.runUntilIdle());
    EXPECT_EQ(dump(), bottomRows({"- . . . . . . 5", "- . . . . . . 6", "- . . . . . . 5", "1 . . . . . . 5",
                                  "2 . . . . . . .", "3 . . . . . . ."}));
    EXPECT_TRUE(board->movingCandys.empty());
}

// Each block beside the run loses one stage. A plain B, shown as b1, is at the last stage and
// goes; BLOCK_3 becomes b2 and BLOCK_2 becomes b1.
TEST_F(BoardTest, BlocksBesideARunLoseOneStage) {
    load(bottomRows({"B _ . . . . . .", "1 1 1 2 . . . .", "B . . . . . . ."}));
    board->candyAt(0, 0)->setType(TYPE_BLOCK_3, 0);
    board->addCandy(1, 2, TYPE_BLOCK_2, 0);
    ASSERT_TRUE(board->getResult(board->candyAt(1, 1), 1));
    EXPECT_EQ(token(0, 2), "-") << "a block of the last stage goes";
    EXPECT_EQ(token(0, 0), "b2");
    EXPECT_EQ(token(1, 2), "b1");
}

// With stage.candy set to "2", the '*' inside the box becomes colour 2.
TEST_F(BoardTest, BoxedCandyOpensOnTheFirstHitAndGoesOnTheSecond) {
    stage.candy = "2";
    load(bottomRows({"K* . . . . . . ."}));
    ASSERT_EQ(token(0, 0), "2k");
    board->removeCandyAt(0, 0);
    EXPECT_EQ(token(0, 0), "2");
    board->removeCandyAt(0, 0);
    EXPECT_EQ(token(0, 0), "-");
}

// The sleeping 1 lands on ice beside two 1s. It wakes before the run check, so all three count: 3,
// where a run with a sleeper counts nothing.
TEST_F(BoardTest, SleepingCandyLandingOnIceWakesBeforeItsRunCheck) {
    stage.target[0] = 10;
    load(withMove({"z1 . . . . . . .", "_i 1 1 . . . . ."}));
    ASSERT_FALSE(board->dropCandys(1));
    ASSERT_TRUE(animator.runUntilIdle());
    EXPECT_EQ(board->slots[0].collected, 3) << "awake, the landed candy counts with its run";
}

// The bounds only show that some spawns sleep and most do not. Each loop clears the spawn's motion
// by hand and removes it, so every drop spawns into the same empty cell without running the
// animation.
TEST_F(BoardTest, SpawnsSleepOnStagesOfType2) {
    stage.stageType = 2;
    stage.candy = "5";
    load(bottomRows({"S_ . . . . . . ."}));
    int sleeping = 0;
    for (int i = 0; i < 200; ++i) {
        board->dropCandys(1);
        BoardPiece* c = board->candyAt(0, 0);
        ASSERT_NE(c, nullptr);
        sleeping += c->value == 1;
        board->candyAt(0, 0)->isMoving = false;
        animator.removeCandy(*c);
        board->removeCandyAt(0, 0);
        board->movingCandys.clear();
    }
    EXPECT_GT(sleeping, 20);
    EXPECT_LT(sleeping, 70);
}

// The swipe's run is followed by two cascade runs, so the pops rise from pop1 to pop3. The cascade
// word follows, and the move ends only when that word ends.
TEST_F(BoardTest, CascadeStepsAreCountedAsCombos) {
    open(
        ". . . . . . . 5\n. . . . . . . 6\n. . . . . . . 5\n. . . . . . . 5\n. . . . . . . .\n"
        "5 6 2 4 4 . . .\n"
        "1 1 3 2 2 4 . .\n"
        "4 5 1 6 5 . . .\n");
    swipe(2, 0, 0, 60);
    ASSERT_TRUE(animator.runUntilIdle());
    EXPECT_TRUE(listener.has("effect sounds/pop1.wav"));
    EXPECT_TRUE(listener.has("effect sounds/pop2.wav"));
    EXPECT_TRUE(listener.has("effect sounds/pop3.wav"));
    EXPECT_TRUE(listener.has("effect sounds/s_tasty.wav"));
    // The second sequence is the combo word, and its argument of 3 matches the three pop steps.
    ASSERT_EQ(animator.sequences.size(), 2u);
    EXPECT_EQ(animator.sequences[1].sequence, BoardSequence::ComboWord);
    EXPECT_EQ(animator.sequences[1].arg, 3);
    EXPECT_FALSE(board->isFinish) << "the word's end ends the move";
    EXPECT_EQ(board->leftStep, 19);
}

// How long each motion of a refill takes: a fall of d points lasts d / ((d / 40 x 0.1 + 1) x 200)
// seconds, a spawn falling n cells 0.2 n / (0.1 n + 1), a diagonal slide its vertical distance at
// 280 points a second. Measured from the frame the motion starts to the frame its candy lands.
TEST_F(BoardTest, RefillMotionsTakeTheirTimeByDistance) {
    // For example, a fall of four cells is 160 / (1.4 x 200) = 0.571 s, a spawn of four cells is
    // 0.8 / 1.4 s, and a slide of one cell is 40 / 280 = 0.143 s.
    const struct {
        const char* what;
        std::vector<std::string> rows;
        int x, y;  // the cell the moving candy takes
        double seconds;
    } cases[] = {
        {"a fall of one cell", {"1 . . . . . . .", "_ . . . . . . ."}, 0, 0, 40 / (1.1 * 200)},
        {"a fall of four cells", {"1 . . . . . . .", "_ . . . . . . .", "_ . . . . . . .", "_ . . . . . . .",
                                  "_ . . . . . . ."}, 0, 0, 160 / (1.4 * 200)},
        {"a spawn of one cell", {"S_ . . . . . . ."}, 0, 0, 0.2 / 1.1},
        {"a spawn of four cells", {"S_ . . . . . . .", "_ . . . . . . .", "_ . . . . . . .", "_ . . . . . . ."},
         0, 0, 0.8 / 1.4},
        {"a diagonal slide under a block", {"2 B . . . . . .", "3 _ . . . . . ."}, 1, 0, 40 / 280.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        load(bottomRows(c.rows));
        board->dropCandys(1);
        BoardPiece* moving = board->candyAt(c.x, c.y);
        ASSERT_NE(moving, nullptr);
        ASSERT_TRUE(moving->isMoving);
        // Frames are stepped until the candy lands, up to 2 s. The expected time rounds up to
        // whole 1/60 s frames, so one cell's 10.9 frames becomes 11, and the check allows just
        // over one frame of difference.
        const double start = animator.now();
        while (moving->isMoving && animator.now() - start < 2) animator.step();
        // A motion lands in the first frame at or after its duration.
        EXPECT_NEAR(animator.now() - start, std::ceil(c.seconds * 60 - 1e-3) / 60, 1.01 / 60);
    }
}

}  // namespace
