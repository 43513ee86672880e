#include "core/popup_menu.h"

namespace PopupMenu {
void Close(bool) {}
bool IsOpen() { return false; }
}  // namespace PopupMenu
