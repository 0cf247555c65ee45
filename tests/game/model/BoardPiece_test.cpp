// The rules of one board piece.
#include "BoardPiece.h"

#include "PieceView.h"

#include <gtest/gtest.h>

namespace {

// Counts how many times a piece notifies its view of a type or count change, so the tests can
// check that each setter notifies.
class CountingView final : public PieceView {
public:
    void pieceTypeChanged(const BoardPiece&) override { ++typeChanges; }
    void pieceCountChanged(const BoardPiece&) override { ++countChanges; }
    int typeChanges = 0;
    int countChanges = 0;
};

// The count goes 0 (the -4 is clamped), then 1, then 3, and each of those three calls notifies.
// Both setType calls notify even though the type stays 3 and only the value changes from -1 to 0.
TEST(BoardPiece, BadgeNeverGoesBelowZeroAndTellsTheView) {
    BoardPiece c(3, 0);
    CountingView view;
    c.view = &view;
    c.setCount(-4);
    EXPECT_EQ(c.getCount(), 0);
    c.setCount(1);
    c.addCount(2);
    EXPECT_EQ(c.getCount(), 3);
    EXPECT_EQ(view.countChanges, 3);
    c.setType(3, -1);
    c.setType(3, 0);
    EXPECT_EQ(view.typeChanges, 2);
}

// Value -1 marks a boxed piece and 1 a sleeping one. Both still match a plain piece of the same
// colour. Eggs (7) match only at the same stage, and blocks match only on the same type.
TEST(BoardPiece, KindComparison) {
    struct Case {
        int t1, v1, t2, v2;
        bool same;
    } cases[] = {
        {3, 0, 3, 1, true},                                                     // plain and sleeping of one colour
        {3, -1, 3, 0, true},                                                    // boxed matches its colour
        {3, 0, 4, 0, false},     {7, 1, 7, 2, false},                           // eggs only at the same stage
        {7, 2, 7, 2, true},      {13, 1, 13, 1, true}, {100, 0, 100, 0, true},  // blocks of one type
        {100, 0, 101, 0, false},
    };
    for (const auto& k : cases) {
        BoardPiece a(k.t1, k.v1);
        BoardPiece b(k.t2, k.v2);
        EXPECT_EQ(a.isSameType(&b), k.same) << k.t1 << "/" << k.v1 << " vs " << k.t2 << "/" << k.v2;
    }
    // Comparing with a null piece gives false rather than failing.
    BoardPiece a(1, 0);
    EXPECT_FALSE(a.isSameType(nullptr));
}

// A piece's type and value decide each row: sleeping pieces can still move, boxed ones can neither
// move nor be collected, and type 13 is collectable only at value 3.
TEST(BoardPiece, CollectingAndMoving) {
    struct Case {
        int type, value;
        bool collect, move;
    } cases[] = {
        {2, 1, true, true},                           // sleeping: collectable (the board refuses credit), movable
        {2, -1, false, false},                        // boxed
        {2, 0, true, true},     {7, 1, false, true},  // egg below its last stage
        {7, 2, true, true},     {13, 2, false, false},  {13, 3, true, false},
        {100, 0, false, false}, {101, 0, false, false}, {102, 0, false, false},
    };
    for (const auto& k : cases) {
        BoardPiece c(k.type, k.value);
        EXPECT_EQ(c.canCollect(), k.collect) << k.type << "/" << k.value;
        EXPECT_EQ(c.canMove(), k.move) << k.type << "/" << k.value;
    }
}

// The index is y + 9·x, so (3, 5) gives 5 + 27 = 32.
TEST(BoardPiece, GridIndex) {
    BoardPiece c(1, 0);
    c.gridPos = BoardPoint{3, 5};
    EXPECT_EQ(c.getGridX(), 3);
    EXPECT_EQ(c.getGridY(), 5);
    EXPECT_EQ(c.getIndex(), 5 + 9 * 3);
}

}  // namespace
