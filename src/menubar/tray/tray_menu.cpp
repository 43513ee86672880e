// The bar's right-click menus on hosted icons and on the chevron.
#include "menubar/menubar.h"
#include "menubar/tray/tray_panel.h"
#include "ui/popup_menu.h"

void MenuBar::ShowTrayMenu(const Slot& slot) {
  if (!tray) return;
  RECT wr{};
  if (hwnd) GetWindowRect(hwnd, &wr);
  const POINT anchor{wr.left + static_cast<LONG>(slot.left), wr.bottom};
  std::vector<MenuItem> items;
  if (slot.kind == Slot::TrayIconSlot) {
    if (!TrayIconMatches(slot)) return;
    const POINT point{wr.left + static_cast<LONG>((slot.left + slot.right) / 2), wr.bottom};
    items = TrayPanel::IconMenu(tray, slot.index, point);
  } else if (slot.kind == Slot::TrayOverflow) {
    items = TrayPanel::OverflowMenu(tray);
  }
  TrayPanel::Hide();
  if (items.empty()) return;
  PopupMenu::Show(std::move(items), anchor, 0, nullptr);
}
