// The sprite of one board piece: a candy of six colours, an egg, a breakable piece or a block,
// with its count badge. The rules of a piece (kind comparison, readiness to be collected, mobility)
// are the model's BoardPiece; a Candy either shows a piece of the board's model or, as an icon
// (target bar, level tip, flying copy), a piece of its own.
#pragma once

#include "BoardPiece.h"
#include "CCSprite.h"
#include "PieceView.h"

#include <memory>

namespace engine {
class CCLabelTTF;
}

class Candy : public engine::CCSprite, public PieceView {
public:
    // The tag of the box overlay of a boxed candy.
    static constexpr int kBoxTag = 100;

    // A new candy of that kind and state, autoreleased; null (logged) when its frames are missing.
    static Candy* create(int type, int value);
    // A new candy showing the board's piece (not owned: the board keeps it until it goes; the
    // candy must be detached before that).
    static Candy* createForPiece(BoardPiece& piece);

    Candy();
    ~Candy() override;

    bool initWithType(int type, int value);
    // Stores kind and state and shows their frame ("%d_%d.png"; boxed: the plain frame under
    // "k_bz.png").
    void setType(int type, int value);
    void setCount(int n);
    void addCount(int n);
    int getCount() const;
    int getGridX() const;
    int getGridY() const;
    int getIndex() const;
    bool isNormal() const;
    bool isSameType(const Candy* other) const;
    bool canCollect() const;
    bool canMove() const;
    // Fades in while shrinking to nothing in 0.3 s, then leaves its parent.
    void playRemove();
    // The end of the removal: the node leaves its parent.
    void onRemoveEnd(engine::CCNode* node);

    // The piece shown: the board's, or the candy's own.
    BoardPiece& piece() { return *m_piece; }
    const BoardPiece& piece() const { return *m_piece; }
    // Forgets the board's piece (the board is going); the candy keeps showing what it showed.
    void detachPiece();

    // The piece's drawn position follows the sprite, so the rules always read where the candy is.
    void setPosition(const engine::CCPoint& pos) override;

    // PieceView: the piece changed kind, state or badge.
    void pieceTypeChanged(const BoardPiece& piece) override;
    void pieceCountChanged(const BoardPiece& piece) override;

private:
    void showFrame();
    void showCount();

    std::unique_ptr<BoardPiece> m_ownPiece;
    BoardPiece* m_piece = nullptr;               // weak: m_ownPiece or the board's piece
    engine::CCLabelTTF* m_badgeLabel = nullptr;  // weak: a child
    engine::CCSprite* m_badgeSprite = nullptr;   // weak: a child
};
