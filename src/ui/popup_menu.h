// Drop-down and context menus: a chain of drawn levels, the root and one per
// open submenu. At most one menu is open in the process; a new one replaces it.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "ui/menu_item.h"

class MenuLevel;

namespace PopupMenu {
// flags: bit 1 opens above the point, bit 2 centres on it. onClose runs once
// when the menu closes; onNavigate(-1 / +1) asks the owner for the
// neighbouring menu (Left / Right on the root level).
void Show(std::vector<MenuItem> items, POINT point, int flags, std::function<void()> onClose,
          std::function<void(int)> onNavigate = nullptr);
void Close(bool giveFocusBack);
bool IsOpen();
bool IsMenuWindow(HWND hwnd);
void HoverAt(POINT screen);
bool ActivateAt(POINT screen);
// Closes the levels from depth n on (0: all of them, without the on-close).
void CloseFrom(size_t n);

// The open levels, root first (tests and owners that inspect them).
std::vector<MenuLevel*> OpenLevels();
// Tests: makes every level window creation fail while on.
void FailLevelCreationForTest(bool on);
}  // namespace PopupMenu
