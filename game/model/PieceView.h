// What shows one candy on screen. The board's view attaches one to each candy it draws and is
// told when the candy's kind, state or badge changes, so it can swap the frame and the badge.
#pragma once

class BoardPiece;

class PieceView {
public:
    virtual ~PieceView() = default;
    virtual void pieceTypeChanged(const BoardPiece& candy) = 0;
    virtual void pieceCountChanged(const BoardPiece& candy) = 0;
};
