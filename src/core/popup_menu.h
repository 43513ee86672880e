// Drop-down and context menus.
#pragma once

namespace PopupMenu {
void Close(bool giveFocusBack);
bool IsOpen();
}  // namespace PopupMenu
