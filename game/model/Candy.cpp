// The rules of one board piece.
#include "Candy.h"

#include "CandyView.h"

#include <algorithm>

void Candy::setType(int newType, int newValue) {
    type = newType;
    value = newValue;
    if (view) view->candyTypeChanged(*this);
}

// Negative input is clamped before the view is told, so setCount(-2) stores and shows 0.
void Candy::setCount(int n) {
    count = std::max(n, 0);
    if (view) view->candyCountChanged(*this);
}

bool Candy::isSameType(const Candy* other) const {
    if (!other) return false;
    if (isNormal() && other->isNormal()) return type == other->type;
    return type == other->type && value == other->value;
}

// Kinds above 6 other than eggs and breakable pieces give false, and a colour with value -1 fails.
bool Candy::canCollect() const {
    if (type == TYPE_BREAKABLE) return value >= 3;
    if (type == TYPE_EGG) return value >= 2;
    if (type <= 6) return value >= 0;
    return false;
}
