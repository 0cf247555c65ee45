// The stars of a result.
#include "Stars.h"

#include "StageItem.h"

namespace dialogs_detail {

int starsFor(const StageItem* stage, int percent) {
    if (stage == nullptr) return 0;
    if (percent >= stage->threeStar) return 3;
    if (percent >= stage->twoStar) return 2;
    if (percent >= stage->oneStar) return 1;
    return 0;
}

}  // namespace dialogs_detail
