// The dialogs of the title screen and the level map; until a dialog class is part of the game,
// opening it logs that it is not there.
#include "screens/detail/ScreenDialogs.h"

#include "CCNode.h"
#include "GameLog.h"
#include "dialogs/AddHeartLayer.h"
#include "dialogs/GetCoinsLayout.h"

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
    return AddHeartLayer::createFromCcbi();
}

engine::CCNode* createCoinShopDialog() {
    return GetCoinsLayout::createFromCcbi();
}

void addDialog(engine::CCNode* parent, engine::CCNode* dialog, int z, const char* what) {
    if (!dialog) {
        gameLog("cannot open the %s dialog: it could not be made", what);
        return;
    }
    parent->addChildWithZOrder(dialog, z);
}

}  // namespace screens::detail
