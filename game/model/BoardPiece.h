// One piece of the board as plain data: its cell, kind, state value, count badge and where it is
// drawn. The rules of BoardPiece (kind comparison, readiness to be collected, mobility) live here; the
// sprite that shows it is a PieceView the screen attaches.
#pragma once

// BoardPiece kinds (BoardPiece::type): 1 to 6 are the colours.
enum CandyType {
    TYPE_EGG = 7,
    TYPE_BREAKABLE = 13,
    TYPE_BLOCK_1 = 100,
    TYPE_BLOCK_2 = 101,
    TYPE_BLOCK_3 = 102,
};

// A point on the board layer, in points; cell (x, y) has its centre at ((x + 0.5) * 40, (y + 0.5) * 40).
struct BoardPoint {
    float x = 0;
    float y = 0;
};

class PieceView;

class BoardPiece {
public:
    BoardPiece(int type, int value) { setType(type, value); }
    BoardPiece(const BoardPiece&) = delete;
    BoardPiece& operator=(const BoardPiece&) = delete;

    // Stores kind and state; the view shows the matching frame (and the box overlay for value -1).
    void setType(int type, int value);
    // The badge, never below 0.
    void setCount(int n);
    void addCount(int n) { setCount(count + n); }
    int getCount() const { return count; }

    int getGridX() const { return static_cast<int>(gridPos.x); }
    int getGridY() const { return static_cast<int>(gridPos.y); }
    // y + 9 * x of the grid position.
    int getIndex() const { return getGridY() + 9 * getGridX(); }
    bool isNormal() const { return type >= 1 && type <= 6; }
    // Colours of one type match whatever their state; every other kind needs type and value equal.
    bool isSameType(const BoardPiece* other) const;
    // Colours always; eggs from stage 2; breakable pieces from stage 3; blocks never.
    bool canCollect() const;
    // Blocks, breakable pieces and boxed candies stay put.
    bool canMove() const { return type <= 12 && value >= 0; }

    // Set while a swap, fall or slide of this candy runs; a moving candy is left out of runs,
    // removal and swipes.
    bool isMoving = false;
    // Board column and row, integer values stored as floats.
    BoardPoint gridPos;
    int type = 0;
    // Colours: 0 plain, 1 sleeping, -1 boxed; eggs: stage 0 to 2; breakable pieces: crack 0 to 3.
    int value = 0;
    // Position 0 to 2 in the board's hint, -1 when not hinted.
    int hintIndex = -1;
    int count = 0;
    // Where the candy is drawn on the board layer; the animator moves it.
    BoardPoint position;
    // False once the candy has left the board (removed, collected or hammered).
    bool onBoard = false;
    // The sprite showing this candy, or none (weak: the screen owns it).
    PieceView* view = nullptr;
};
