// Test access to the process-wide touch slots of the GL view.
#pragma once

namespace engine::detail {

// Gives back every touch slot and forgets every platform touch id, as if all touches had ended
// without being reported.
void resetTouchSlots();

// How many slots are in use.
int touchSlotsInUse();

}  // namespace engine::detail
