// Opening dialogs over the title screen and the level map.
#include "screens/detail/ScreenDialogs.h"

#include "CCNode.h"
#include "GameLog.h"

namespace screens::detail {

void addDialog(engine::CCNode* parent, engine::CCNode* dialog, const char* what) {
    // A dialog whose reader returned null is logged by name and skipped, so the parent is never
    // handed null.
    if (!dialog) {
        gameLog("cannot open the %s dialog: it could not be made", what);
        return;
    }
    parent->addChild(dialog);
}

void addDialog(engine::CCNode* parent, engine::CCNode* dialog, int z, const char* what) {
    if (!dialog) {
        gameLog("cannot open the %s dialog: it could not be made", what);
        return;
    }
    // Same as the other overload except the dialog goes in at z.
    parent->addChildWithZOrder(dialog, z);
}

}  // namespace screens::detail
