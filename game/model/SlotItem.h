// One target of a level: a candy type, how many were collected and how many are required.
// A target is complete when collected reaches required; collected keeps growing beyond it.
#pragma once

struct SlotItem {
    // BoardPiece type 1 to 7, or 13.
    int type = 0;
    int collected = 0;
    int required = 0;
};
