#include "menubar/tray/tray_panel.h"

#include <cmath>

#include "base/strings.h"
#include "base/owners.h"
#include "base/util.h"
#include "config/config.h"
#include "gfx/gfx.h"
#include "menubar/tray/tray_panel_layout.h"
#include "ui/popup_menu.h"
#include "ui/tooltip.h"

namespace {

std::unique_ptr<PanelWindow>& Holder() {
  static std::unique_ptr<PanelWindow> window;
  return window;
}

D2D1_COLOR_F Rgba(float r, float g, float b, float a) { return {r, g, b, a}; }

}  // namespace

// ---------------------------------------------------------------------------
// The window

PanelWindow::~PanelWindow() {
  if (hwnd) {
    KillTimer(hwnd, kPollTimer);
    KillTimer(hwnd, kClickTimer);
    KillTimer(hwnd, kTipTimer);
  }
}

bool PanelWindow::IconAt(int32_t position, int32_t& index) const {
  if (!tray || position < 0 || position >= static_cast<int32_t>(icons.size())) return false;
  index = icons[position];
  return index >= 0 && index < static_cast<int32_t>(tray->icons.size());
}

void PanelWindow::Layout() {
  const SIZE size = TrayPanelLayout::Size(static_cast<int>(icons.size()), s);
  const POINT probe{(anchor.left + anchor.right) / 2, anchor.bottom};
  RECT monitor{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (GetMonitorInfoW(MonitorFromPoint(probe, MONITOR_DEFAULTTONEAREST), &mi)) monitor = mi.rcMonitor;
  const POINT at = TrayPanelLayout::Place(anchor, monitor, size);
  SetPos(at.x, at.y, size.cx, size.cy, HWND_TOPMOST, 0);
  if (!IsWindows11()) {
    const int corner = static_cast<int>(14 * s);
    UniqueRegion rgn(CreateRoundRectRgn(0, 0, size.cx + 1, size.cy + 1, corner, corner));
    if (rgn && SetWindowRgn(hwnd, rgn.get(), TRUE)) rgn.release();  // the window owns it now
  }
  dirty = true;
}

int32_t PanelWindow::HitTest(int x, int y) const {
  return TrayPanelLayout::HitTest(static_cast<int>(icons.size()), s, x, y);
}

POINT PanelWindow::CellAnchor(int32_t position) const {
  const double left = (position % TrayPanelLayout::kColumns) * 30 * s + 6 * s;
  const double top = (position / TrayPanelLayout::kColumns) * 30 * s + 6 * s;
  POINT pt{static_cast<LONG>(std::lround(left + 15 * s)), static_cast<LONG>(std::lround(top + 30 * s))};
  if (hwnd) ClientToScreen(hwnd, &pt);
  return pt;
}

void PanelWindow::Paint(ID2D1DeviceContext* dc) {
  Gfx& g = Gfx::Get();
  const bool dark = g.dark;
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  const float radius = (IsWindows11() ? 8.f : 7.f) * s;
  // Without a working material behind it the panel is nearly opaque, or the
  // desktop would show through it unblurred.
  const bool material = BackdropMode() != 0 && backdropApplied;
  const float alpha = material ? (dark ? 0.78f : 0.82f) : (dark ? 0.97f : 0.98f);
  FillRoundRect(dc, D2D1::RectF(0, 0, W, H), radius,
                dark ? Rgba(0.1412f, 0.1412f, 0.1490f, alpha) : Rgba(0.9647f, 0.9647f, 0.9647f, alpha));
  StrokeRoundRect(dc, D2D1::RectF(0.5f, 0.5f, W - 0.5f, H - 0.5f), radius,
                  dark ? Rgba(1, 1, 1, 0.16f) : Rgba(0, 0, 0, 0.14f), 1.f);
  const int gen = g.generation;
  const float size = std::round(16 * s);
  for (int32_t pos = 0; pos < static_cast<int32_t>(icons.size()); ++pos) {
    int32_t index = -1;
    if (!IconAt(pos, index)) continue;
    TrayIcon& icon = tray->icons[index];
    const float left = (pos % TrayPanelLayout::kColumns) * 30 * s + 6 * s;
    const float top = (pos / TrayPanelLayout::kColumns) * 30 * s + 6 * s;
    if (pos == hoverIndex)
      FillRoundRect(dc, D2D1::RectF(left + 2 * s, top + 2 * s, left + 28 * s, top + 28 * s), 5 * s,
                    dark ? Rgba(1, 1, 1, 0.12f) : Rgba(0, 0, 0, 0.08f));
    if (!icon.bitmap || icon.bitmapGeneration != gen) {
      icon.bitmap.Reset();
      // IconToBitmap's result carries its reference: adopted, not attached.
      Microsoft::WRL::ComPtr<ID2D1Bitmap> made = AdoptCom(IconToBitmap(icon.icon));
      if (!made) continue;
      icon.bitmap = std::move(made);
      icon.bitmapGeneration = gen;
    }
    const float x = left + std::round((30 * s - size) / 2), y = top + std::round((30 * s - size) / 2);
    dc->DrawBitmap(icon.bitmap.Get(), D2D1::RectF(x, y, x + size, y + size), 1.f,
                   D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC, nullptr);
  }
}

LRESULT PanelWindow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
  switch (msg) {
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_MOUSEMOVE: {
      TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, hwnd, 0};
      TrackMouseEvent(&tme);
      const int32_t hit = HitTest(x, y);
      if (hit != hoverIndex) {
        hoverIndex = tipIndex = hit;
        HideTip();
        if (hit >= 0)
          SetTimer(hwnd, kTipTimer, 500, nullptr);
        else
          KillTimer(hwnd, kTipTimer);
        dirty = true;
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      hoverIndex = -1;
      KillTimer(hwnd, kTipTimer);
      HideTip();
      dirty = true;
      return 0;
    case WM_LBUTTONUP: {
      HideTip();
      int32_t index = -1;
      const int32_t pos = HitTest(x, y);
      if (IconAt(pos, index)) {
        tray->Click(index, false, false, CellAnchor(pos));
        SetTimer(hwnd, kClickTimer, GetDoubleClickTime(), nullptr);
      }
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      KillTimer(hwnd, kClickTimer);
      int32_t index = -1;
      const int32_t pos = HitTest(x, y);
      if (IconAt(pos, index)) tray->Click(index, false, true, CellAnchor(pos));
      TrayPanel::Hide();
      return 0;
    }
    case WM_RBUTTONUP: {
      HideTip();
      int32_t index = -1;
      const int32_t pos = HitTest(x, y);
      if (!IconAt(pos, index)) return 0;
      if ((wParam & MK_SHIFT) || (GetKeyState(VK_SHIFT) & 0x8000)) {
        PopupMenu::Show(TrayPanel::ShowInBarMenu(tray, index), CellAnchor(pos), 0, nullptr);
      } else {
        tray->Click(index, true, false, CellAnchor(pos));
        TrayPanel::Hide();
      }
      return 0;
    }
    case WM_TIMER:
      if (wParam == kPollTimer) {
        if (!AnyMouseButtonDown()) return 0;
        POINT pt{};
        GetCursorPos(&pt);
        RECT own{};
        GetWindowRect(hwnd, &own);
        // A press on the chevron is left to the chevron, which toggles the
        // panel; one inside an open menu (the Shift + right click one) too.
        if (PtInRect(&own, pt) || PtInRect(&anchor, pt)) return 0;
        if (PopupMenu::IsMenuWindow(WindowFromPoint(pt))) return 0;
        TrayPanel::Hide();
        return 0;
      }
      if (wParam == kClickTimer) {
        KillTimer(hwnd, kClickTimer);
        TrayPanel::Hide();
        return 0;
      }
      if (wParam == kTipTimer) {
        KillTimer(hwnd, kTipTimer);
        int32_t index = -1;
        if (tipIndex != hoverIndex || !IconAt(tipIndex, index)) return 0;
        std::vector<TipLine> lines;
        for (const std::wstring& part : SplitString(tray->icons[index].tip, L'\n')) {
          std::wstring line = TrimWhitespace(part);
          if (line.empty()) continue;
          TipLine tip;
          tip.text = line;
          lines.push_back(tip);
        }
        if (!lines.empty()) ShowTip(lines, CellAnchor(tipIndex));
        return 0;
      }
      return 0;
    default:
      return DefaultProc(msg, wParam, lParam);
  }
}

// ---------------------------------------------------------------------------
// The panel

namespace TrayPanel {

PanelWindow* Window() { return Holder().get(); }

std::vector<int32_t> HiddenIcons(TrayHost* tray) {
  std::vector<int32_t> out;
  if (!tray) return out;
  for (size_t i = 0; i < tray->icons.size(); ++i) {
    TrayIcon& icon = tray->icons[i];
    if (icon.hidden || !icon.icon) continue;
    const std::wstring key = TrayIconKey(icon);
    if (!key.empty() && g_config.IsTrayHidden(key)) out.push_back(static_cast<int32_t>(i));
  }
  return out;
}

bool IsVisible() {
  PanelWindow* w = Window();
  return w && w->hwnd && IsWindowVisible(w->hwnd);
}

void Hide() {
  PanelWindow* w = Window();
  if (!w || !w->hwnd) return;
  KillTimer(w->hwnd, PanelWindow::kPollTimer);
  KillTimer(w->hwnd, PanelWindow::kClickTimer);
  KillTimer(w->hwnd, PanelWindow::kTipTimer);
  HideTip();
  ShowWindow(w->hwnd, SW_HIDE);
}

void Toggle(TrayHost* tray, const RECT& anchor) {
  if (IsVisible()) {
    Hide();
    return;
  }
  auto& holder = Holder();
  if (!holder) {
    auto made = std::make_unique<PanelWindow>();
    if (!made->Create(L"Quorvane.TrayPanel", L"", WS_POPUP,
                      WS_EX_NOACTIVATE | WS_EX_NOREDIRECTIONBITMAP | WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                      anchor.left, anchor.bottom, 10, 10, nullptr, CS_DROPSHADOW | CS_DBLCLKS))
      return;  // the next toggle tries again
    if (IsWindows11()) SetCornerPreference(made->hwnd, true);
    holder = std::move(made);
  }
  PanelWindow& w = *holder;
  w.tray = tray;
  w.anchor = anchor;
  w.icons = HiddenIcons(tray);
  w.hoverIndex = -1;
  if (w.icons.empty()) return;
  // The scale of the display the panel lands on.
  w.SetPos(anchor.left, anchor.bottom + 4, w.width, w.height, HWND_TOPMOST, 0);
  w.UpdateScale();
  w.Layout();
  w.backdropApplied = ApplyBackdrop(w.hwnd, BackdropMode(), Gfx::Get().dark);
  ShowWindow(w.hwnd, SW_SHOWNOACTIVATE);
  SetTimer(w.hwnd, PanelWindow::kPollTimer, 60, nullptr);
}

void Refresh() {
  if (!IsVisible()) return;
  PanelWindow& w = *Window();
  w.icons = HiddenIcons(w.tray);
  if (w.icons.empty()) {
    Hide();
    return;
  }
  if (w.hoverIndex >= static_cast<int32_t>(w.icons.size())) w.hoverIndex = -1;
  w.Layout();
}

void Destroy() {
  Hide();
  Holder().reset();
}

void SetHidden(TrayHost* tray, int32_t index, bool hide) {
  if (!tray || index < 0 || index >= static_cast<int32_t>(tray->icons.size())) return;
  const std::wstring key = TrayIconKey(tray->icons[index]);
  if (key.empty()) return;
  g_config.SetTrayHidden(key, hide);
  g_config.Save();
  if (tray->onChanged) tray->onChanged();
  Refresh();
}

int32_t IndexOf(TrayHost* tray, HWND owner, uint32_t id) {
  if (!tray) return -1;
  for (size_t i = 0; i < tray->icons.size(); ++i)
    if (tray->icons[i].owner == owner && tray->icons[i].id == id) return static_cast<int32_t>(i);
  return -1;
}

std::vector<MenuItem> ShowInBarMenu(TrayHost* tray, int32_t index) {
  std::vector<MenuItem> items;
  if (!tray || index < 0 || index >= static_cast<int32_t>(tray->icons.size())) return items;
  MenuItem show;
  show.text = L"Mostrar en la barra de men\u00fas";
  const HWND owner = tray->icons[index].owner;
  const uint32_t id = tray->icons[index].id;
  show.action = [tray, owner, id] { SetHidden(tray, IndexOf(tray, owner, id), false); };
  items.push_back(std::move(show));
  return items;
}

std::vector<MenuItem> IconMenu(TrayHost* tray, int32_t index, POINT point) {
  std::vector<MenuItem> items;
  if (!tray || index < 0 || index >= static_cast<int32_t>(tray->icons.size())) return items;
  TrayIcon& icon = tray->icons[index];
  const HWND owner = icon.owner;
  const uint32_t id = icon.id;
  const std::wstring name = TrayIconName(icon.tip);
  MenuItem menu;
  menu.text = name.empty() ? L"Men\u00fa de la app" : L"Men\u00fa de " + name;
  menu.action = [tray, owner, id, point] {
    const int32_t now = IndexOf(tray, owner, id);
    if (now >= 0) tray->Click(now, true, false, point);
  };
  items.push_back(std::move(menu));
  MenuItem separator;
  separator.kind = MenuKind::Separator;
  items.push_back(separator);
  MenuItem hide;
  hide.text = L"Ocultar este icono";
  hide.enabled = !TrayIconKey(icon).empty();
  hide.action = [tray, owner, id] { SetHidden(tray, IndexOf(tray, owner, id), true); };
  items.push_back(std::move(hide));
  return items;
}

std::vector<MenuItem> OverflowMenu(TrayHost* tray) {
  std::vector<MenuItem> items;
  const std::vector<int32_t> hidden = HiddenIcons(tray);
  if (hidden.empty()) return items;
  MenuItem header;
  header.kind = MenuKind::Header;
  header.enabled = false;
  header.text = L"Mostrar en la barra de men\u00fas";
  items.push_back(header);
  for (int32_t index : hidden) {
    const TrayIcon& icon = tray->icons[index];
    const HWND owner = icon.owner;
    const uint32_t id = icon.id;
    const std::wstring name = TrayIconName(icon.tip);
    MenuItem show;
    show.text = name.empty() ? L"(sin nombre)" : name;
    show.action = [tray, owner, id] { SetHidden(tray, IndexOf(tray, owner, id), false); };
    items.push_back(std::move(show));
  }
  MenuItem separator;
  separator.kind = MenuKind::Separator;
  items.push_back(separator);
  MenuItem all;
  all.text = L"Mostrar todos";
  all.action = [tray] {
    g_config.TrayHidden.clear();
    g_config.Save();
    if (tray->onChanged) tray->onChanged();
  };
  items.push_back(std::move(all));
  return items;
}

}  // namespace TrayPanel
