// The hidden-icons panel: the notification-area icons the user hid from the
// menu bar, in a small grid under the bar's chevron. One window for the whole
// shell, made on first use; it reads the tray host's icon list by index and
// never copies it. UI thread only.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/surface.h"
#include "menubar/tray/tray_host.h"
#include "ui/menu_item.h"

class PanelWindow : public SurfaceWindow {
 public:
  ~PanelWindow() override;
  void Paint(ID2D1DeviceContext* dc) override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Sizes and places the window under the anchor for the current icons.
  void Layout();
  // The icon position whose cell holds the client point, or -1.
  int32_t HitTest(int x, int y) const;
  // Screen point at the horizontal centre and bottom edge of a cell.
  POINT CellAnchor(int32_t position) const;

  TrayHost* tray = nullptr;  // not owned
  RECT anchor{};             // the chevron slot, screen pixels
  std::vector<int32_t> icons;  // indices into tray->icons, in list order
  int32_t hoverIndex = -1;
  int32_t tipIndex = -1;
  // Whether the blur material took on the last show; without it the panel
  // is painted nearly opaque.
  bool backdropApplied = false;

  static constexpr UINT_PTR kPollTimer = 1;   // outside presses, 60 ms
  static constexpr UINT_PTR kClickTimer = 2;  // a single click stood alone
  static constexpr UINT_PTR kTipTimer = 3;    // hover tooltip, 500 ms

 private:
  bool IconAt(int32_t position, int32_t& index) const;
};

namespace TrayPanel {
// The icons the user hid from the bar: not hidden by their owner, with an
// icon, and listed in TrayHidden. None without a host.
std::vector<int32_t> HiddenIcons(TrayHost* tray);
// Hides the panel when it is visible, else shows it under the anchor.
void Toggle(TrayHost* tray, const RECT& anchor);
// Stops the timers, hides the tooltip and the window.
void Hide();
// Recomputes the icons of a visible panel; hides it when none remain.
void Refresh();
bool IsVisible();
// Hides, then deletes the window (shell shutdown).
void Destroy();
// Adds or removes the icon's key in TrayHidden, saves the settings, tells
// the host's listeners and refreshes the panel. Icons without a key are
// ignored.
void SetHidden(TrayHost* tray, int32_t index, bool hide);
// The index of the hosted icon of that owner and id, or -1: menus capture
// the icon they were opened for and find it again when picked, since the
// list may change while they are open.
int32_t IndexOf(TrayHost* tray, HWND owner, uint32_t id);
// The Shift + right click menu for a hosted icon: "Mostrar en la barra de
// menús" for that icon, found again by owner and id when picked.
std::vector<MenuItem> ShowInBarMenu(TrayHost* tray, int32_t index);
// The bar's right-click menu on a hosted icon: "Menú de" its name (a right
// click for its owner at point), then "Ocultar este icono". Both find the
// icon again by owner and id when picked.
std::vector<MenuItem> IconMenu(TrayHost* tray, int32_t index, POINT point);
// The chevron's right-click menu: every user-hidden icon to show again, and
// "Mostrar todos". Empty without hidden icons.
std::vector<MenuItem> OverflowMenu(TrayHost* tray);
// The one window; null before the first Toggle (tests).
PanelWindow* Window();
}  // namespace TrayPanel
