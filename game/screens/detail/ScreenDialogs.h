// Opening a dialog over a screen: the dialogs' readers return null (and log why) when their scene
// file cannot be read; the screens add what they get and skip a null.
#pragma once

namespace engine {
class CCNode;
}

namespace screens::detail {

// Adds the dialog to the parent at its own z order, or logs that nothing opened.
void addDialog(engine::CCNode* parent, engine::CCNode* dialog, const char* what);
// Adds the dialog to the parent at z, or logs that nothing opened.
void addDialog(engine::CCNode* parent, engine::CCNode* dialog, int z, const char* what);

}  // namespace screens::detail
