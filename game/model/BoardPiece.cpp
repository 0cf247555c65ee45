// The rules of one board piece.
#include "BoardPiece.h"

#include "PieceView.h"

#include <algorithm>

// The view is told only after both fields are set, so it sees kind and state together.
void BoardPiece::setType(int newType, int newValue) {
    type = newType;
    value = newValue;
    if (view) view->pieceTypeChanged(*this);
}

void BoardPiece::setCount(int n) {
    count = std::max(n, 0);
    if (view) view->pieceCountChanged(*this);
}

// Null never matches; sleeping and plain colour 3 match, but eggs at stages 1 and 2 don't.
bool BoardPiece::isSameType(const BoardPiece* other) const {
    if (!other) return false;
    if (isNormal() && other->isNormal()) return type == other->type;
    return type == other->type && value == other->value;
}

// A boxed colour is not ready.
bool BoardPiece::canCollect() const {
    if (type == TYPE_BREAKABLE) return value >= 3;
    if (type == TYPE_EGG) return value >= 2;
    if (type <= 6) return value >= 0;
    return false;
}
