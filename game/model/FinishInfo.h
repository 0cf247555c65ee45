// What the board hands to the extra-moves and leave-level dialog: the result so far, the one-star
// threshold and the board's own target list.
#pragma once

#include "SlotItem.h"

#include <vector>

struct FinishInfo {
    int percent = 0;
    int oneStar = 0;
    // The board's own targets (weak: the board owns them and outlives the dialog).
    const std::vector<SlotItem>* slots = nullptr;
};
