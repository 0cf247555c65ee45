// Until the dialog classes are part of the game, opening one logs that it is not there.
#include "screens/detail/ScreenDialogs.h"

#include "CCNode.h"
#include "GameLog.h"

namespace screens::detail {
namespace {

engine::CCNode* notBuilt(const char* what) {
    gameLog("the %s dialog is not part of this build: nothing opens", what);
    return nullptr;
}

}  // namespace

engine::CCNode* createSettingsDialog() {
    return notBuilt("settings");
}

engine::CCNode* createLevelDetailDialog(int) {
    return notBuilt("level detail");
}

engine::CCNode* createHeartsDialog() {
    return notBuilt("hearts");
}

engine::CCNode* createCoinShopDialog() {
    return notBuilt("coin shop");
}

void addDialog(engine::CCNode* parent, engine::CCNode* dialog, int z, const char* what) {
    if (!dialog) {
        gameLog("cannot open the %s dialog: it could not be made", what);
        return;
    }
    parent->addChildWithZOrder(dialog, z);
}

}  // namespace screens::detail
