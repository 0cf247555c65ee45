// The stars a best result earns on a level.
#pragma once

struct StageItem;

namespace dialogs_detail {

// 3 at threeStar or more, 2 at twoStar, 1 at oneStar, else 0; 0 without a stage.
int starsFor(const StageItem* stage, int percent);

}  // namespace dialogs_detail
