// The plain description of a level's board, as its tile map gives it: per cell, which layers
// have a tile there and which properties those tiles carry. A tile-map loader fills it from the
// map's layers "title", "start", "ice", "block" and "candy"; tests write it as text. A layer the
// map lacks reads as empty.
#pragma once

#include <string>

// What a cell is (BoardModel::cellTypes).
enum CellType {
    CELL_EMPTY = 0,  // no cell: nothing stands or falls there
    CELL_NORMAL = 1,
    CELL_ICE = 2,  // adds a badge point to the target candy on it after every move
};

// The markers of the "start" layer (BoardModel::flowTypes).
enum FlowType {
    FLOW_NONE = 0,
    FLOW_START = 1,      // top of a fall segment; new candies spawn here
    FLOW_END = 2,        // bottom of a fall segment
    FLOW_FRUIT_END = 3,  // bottom of a fall segment, like FLOW_END
    FLOW_BEGIN = 6,      // top of a fall segment without spawning
};

struct BoardMapCell {
    bool title = false;  // the "title" layer has a tile: the cell is playable
    // The "start" layer's tile has properties (which marks its column as used), and which of the
    // marker properties it carries.
    bool startProperties = false;
    bool start = false;
    bool end = false;
    bool fruitEnd = false;
    bool begin = false;
    int iceGid = 0;          // 4 makes an ice cell
    int blockGid = 0;        // 3 a block, 2 a breakable piece, 7 a boxed random candy
    bool candyTile = false;  // the "candy" layer has a tile: no random candy at the start
    int candyColor = 0;      // its "color" property, 0 when absent
    int candySleep = 0;      // its "sleep" property, 0 when absent
};

class BoardMap {
public:
    // Map column x (0 from the left) and map row r (0 at the top); board row y = 7 - r.
    BoardMapCell& at(int x, int r) { return cells_[x][r]; }
    const BoardMapCell& at(int x, int r) const { return cells_[x][r]; }

    // Eight lines (top row first) of eight blank-separated tokens; within a token:
    //   "."  no title tile (the cell is not playable)      "*"  nothing more (a random candy)
    //   "S" / "E" / "F" / "G"  start, end, fruitEnd, begin marker
    //   "i"  ice;  "B" block;  "X" breakable piece;  "K" boxed random candy
    //   a number: a candy tile of that colour;  "z" and a number: a sleeping one;  "_" a candy tile
    //   without properties (the cell starts empty)
    // e.g. "S3" is a start cell with a colour-3 candy, ".i" an ice cell without a title tile.
    // Returns false with a message naming the line and token when the text is not such a board.
    static bool fromText(const std::string& text, BoardMap* out, std::string* error = nullptr);

private:
    BoardMapCell cells_[8][8];
};
