// Whole levels played move by move on random boards: the cascade machinery always comes to rest
// with a consistent board, and the level is judged exactly once, when the moves run out.
#include "BoardTestSupport.h"

namespace {

// Start markers line the top row. The other cells mix blocks, boxes, ice, fixed pieces and one
// empty cell. A '*' cell takes its colour from stage.candy, as the boxed-candy test shows with K*.
const char* kRichBoard =
    "S* S* S* S* S* S* S* S*\n"
    "* * * * * * * *\n"
    "* * K* * * X * *\n"
    "* *i * * B * * *\n"
    "* * * * * * *i *\n"
    "* X * . * * * *\n"
    "* * * * * K* * *\n"
    "* * * * * * * *\n";

class BoardPlayTest : public BoardTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    // At rest, no candy is moving or waiting. Each candy sits in a playable cell whose grid
    // coordinates match its own, centred at (x + 0.5) x 40, and no egg has grown past stage 2.
    void expectAtRest() {
        EXPECT_TRUE(board->movingCandys.empty());
        EXPECT_FALSE(board->isFinish);
        for (int x = 0; x < 8; ++x) {
            for (int y = 0; y < 8; ++y) {
                BoardPiece* c = board->candyAt(x, y);
                if (!c) continue;
                ASSERT_TRUE(board->isPlayable(x, y)) << x << "," << y;
                EXPECT_TRUE(c->onBoard);
                EXPECT_FALSE(c->isMoving);
                EXPECT_EQ(c->getGridX(), x);
                EXPECT_EQ(c->getGridY(), y);
                EXPECT_FLOAT_EQ(c->position.x, (x + 0.5f) * 40);
                EXPECT_FLOAT_EQ(c->position.y, (y + 0.5f) * 40);
                if (c->type == TYPE_EGG) {
                    EXPECT_LE(c->value, 2);
                }
            }
        }
    }
};

// Each seed plays a full 12-move level. Before each swipe the board must be at rest with a move
// available, and every chosen swap must start a move. The level must be judged once, on some
// outcome, when the moves run out.
TEST_P(BoardPlayTest, LevelPlaysToItsJudgement) {
    random.fallback = engine::host::SeededRandom(GetParam());
    stage.candy = "1,2,3,4,5,7";
    stage.stageType = 2;
    stage.move = 12;
    stage.target[0] = 25;
    stage.target[1] = 25;
    stage.target[6] = 3;
    stage.target[7] = 2;
    open(kRichBoard);
    ASSERT_TRUE(animator.runUntilIdle());
    int moves = 0;
    // The cap of 40 stops the loop if the level is never judged.
    while (!board->poping && moves < 40) {
        expectAtRest();
        auto swaps = board->possibleSwaps();
        ASSERT_FALSE(swaps.empty()) << "the board shuffles until a move exists";
        // Stepping by 7 through the listed swaps varies the choice from move to move while keeping
        // each seed repeatable.
        const BoardSwap& s = swaps[(moves * 7) % swaps.size()];
        swipe(s.x1, s.y1, s.x2 > s.x1 ? 60.0f : 0.0f, s.y2 > s.y1 ? 60.0f : 0.0f);
        ASSERT_TRUE(board->isFinish) << "a swap that makes a run starts";
        // Each move gets a bounded number of animator steps, so a cascade that never settles fails
        // the test instead of hanging it.
        ASSERT_TRUE(animator.runUntilIdle(120)) << "move " << moves << " never came to rest";
        ++moves;
    }
    EXPECT_EQ(moves, 12);
    EXPECT_EQ(board->leftStep, 0);
    EXPECT_EQ(board->usedStep, 12);
    EXPECT_EQ(log.count("judgeFinish"), 1);
    EXPECT_TRUE(listener.has("win dialog") || listener.has("extra moves " + std::to_string(board->percent)) ||
                listener.has("fail dialog"));
    EXPECT_GT(board->slots[0].collected, 0);
    EXPECT_TRUE(listener.has("effect sounds/pop2.wav")) << "some landing made a run";
}

INSTANTIATE_TEST_SUITE_P(Seeds, BoardPlayTest, ::testing::Values(1u, 2u, 3u, 42u, 2024u));

}  // namespace
