// The dialogs the title screen and the level map open, made in one place: each returns the
// dialog's root node (autoreleased) or null, logged, when it cannot be made. The screens add what
// they get and skip a null.
#pragma once

namespace engine {
class CCNode;
}

namespace screens::detail {

engine::CCNode* createSettingsDialog();
engine::CCNode* createLevelDetailDialog(int level);
engine::CCNode* createHeartsDialog();
engine::CCNode* createCoinShopDialog();

// Adds the dialog to the parent at z, or logs that nothing was opened when the dialog is null.
void addDialog(engine::CCNode* parent, engine::CCNode* dialog, int z, const char* what);

}  // namespace screens::detail
