#include "ui/popup_menu.h"

#include <d2d1_1.h>
#include <dwrite.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/owners.h"
#include "gfx/gfx.h"
#include "ui/menu_layout.h"
#include "ui/menu_level.h"
#include "base/util.h"

namespace {

constexpr UINT_PTR kHoverTimer = 1;
constexpr UINT_PTR kOutsideTimer = 2;
constexpr UINT kOutsidePollMs = 50;

struct PopupMenuState {
  std::vector<std::unique_ptr<MenuLevel>> levels;
  std::vector<std::unique_ptr<MenuLevel>> retired;
  HWND focusOwner = nullptr;
  std::function<void()> onClose;
  std::function<void(int)> onNavigate;
};

PopupMenuState& State() {
  // The surface list first, so it outlives the levels held here at exit.
  static const bool listFirst = (SurfaceWindow::All(), true);
  (void)listFirst;
  static PopupMenuState state;
  return state;
}

uint64_t g_nextSerial = 1;
bool g_failCreation = false;

void PostRetiredDeletion() {
  if (State().retired.empty()) return;
  PostToUi([] { State().retired.clear(); });
}

void RetireLevels(std::vector<std::unique_ptr<MenuLevel>> levels) {
  for (auto& level : levels) {
    level->Retire();
    if (level->hwnd) ShowWindow(level->hwnd, SW_HIDE);
    State().retired.push_back(std::move(level));
  }
  PostRetiredDeletion();
}

bool OwnNoActivateWindow(HWND hwnd) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != GetCurrentProcessId()) return false;
  return (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE) != 0;
}

bool AnySliderDragged() {
  for (auto& level : State().levels)
    if (level->dragging) return true;
  return false;
}

float Measure(const std::wstring& text, bool bold, float s) {
  Gfx& g = Gfx::Get();
  IDWriteTextFormat* format = g.TextFormat(13.f * s, bold ? 600 : 400, L"");
  if (!format || text.empty()) return 0.f;
  return g.MeasureText(text, format).width;
}

MenuLevel* Deepest() { return State().levels.empty() ? nullptr : State().levels.back().get(); }

// The deepest open level whose window contains the screen point.
MenuLevel* LevelAt(POINT screen) {
  auto& levels = State().levels;
  for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
    RECT r;
    if ((*it)->hwnd && GetWindowRect((*it)->hwnd, &r) && PtInRect(&r, screen)) return it->get();
  }
  return nullptr;
}

D2D1_COLOR_F Rgba(float r, float g, float b, float a) { return D2D1_COLOR_F{r, g, b, a}; }

// An entry's action waits until the window the menu gave the focus back to
// holds it again, so that the key chords it sends reach that window. Windows
// hands the foreground over at once; Wine passes through "no foreground"
// while the X server moves the focus. The wait is short and the action runs
// at its end whatever the foreground is.
struct PendingAction {
  HWND owner = nullptr;
  std::function<void()> action;
  int ticksLeft = 0;
};
PendingAction g_pending;
UINT_PTR g_pendingTimer = 0;
constexpr UINT kPendingTickMs = 15;
constexpr int kPendingTicks = 20;

void RunPending() {
  if (g_pendingTimer) KillTimer(nullptr, g_pendingTimer);
  g_pendingTimer = 0;
  std::function<void()> action = std::move(g_pending.action);
  g_pending = PendingAction{};
  if (action) action();
}

void CALLBACK PendingTick(HWND, UINT, UINT_PTR, DWORD) {
  if (GetForegroundWindow() == g_pending.owner || --g_pending.ticksLeft <= 0 || !IsWindow(g_pending.owner))
    RunPending();
}

void RunWhenFocusIsBack(HWND owner, std::function<void()> action) {
  if (!action) return;
  // One action at a time: an earlier one still waiting runs now, in order.
  if (g_pending.action) RunPending();
  if (!owner || GetForegroundWindow() == owner) {
    PostToUi(std::move(action));
    return;
  }
  g_pending = PendingAction{owner, std::move(action), kPendingTicks};
  g_pendingTimer = SetTimer(nullptr, 0, kPendingTickMs, &PendingTick);
  if (!g_pendingTimer) PostToUi([] { RunPending(); });
}

}  // namespace

// ---------------------------------------------------------------------------

MenuLevel::~MenuLevel() { Destroy(); }

bool MenuLevel::Open(std::vector<MenuItem> items, POINT point, int flags, uint64_t depth,
                     int parentLeft) {
  auto level = std::make_unique<MenuLevel>();
  level->items = std::move(items);
  level->depth = depth;
  level->serial = g_nextSerial++;
  DWORD ex = WS_EX_NOREDIRECTIONBITMAP | WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  if (depth > 0) ex |= WS_EX_NOACTIVATE;
  if (g_failCreation) return false;
  if (!level->Create(L"Quorvane.Menu", L"", WS_POPUP, ex, point.x, point.y, 10, 10, nullptr,
                     CS_DROPSHADOW))
    return false;
  const float s = level->s;
  int w = MenuLayout::LevelWidth(
      level->items, s, [s](const std::wstring& t, bool bold) { return Measure(t, bold, s); });
  int h = MenuLayout::LevelHeight(level->items, s);
  HMONITOR mon = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  RECT monitor{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (GetMonitorInfoW(mon, &mi)) monitor = mi.rcMonitor;
  POINT at = MenuLayout::Place(point, w, h, flags, depth, parentLeft, s, monitor);
  level->SetPos(at.x, at.y, w, h, HWND_TOPMOST, 0);
  level->rows = MenuLayout::Rows(level->items, level->width, s);
  if (IsWindows11()) {
    SetCornerPreference(level->hwnd, true);
  } else {
    UniqueRegion rgn(CreateRoundRectRgn(0, 0, w + 1, h + 1, static_cast<int>(14.f * s),
                                        static_cast<int>(14.f * s)));
    // The window owns a region it took.
    if (rgn && SetWindowRgn(level->hwnd, rgn.get(), FALSE)) rgn.release();
  }
  ApplyBackdrop(level->hwnd, BackdropMode(), Gfx::Get().dark);
  HWND hwnd = level->hwnd;
  MenuLevel* raw = level.get();
  State().levels.push_back(std::move(level));
  if (depth == 0) {
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    SetTimer(hwnd, kOutsideTimer, kOutsidePollMs, nullptr);
  } else {
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  }
  raw->dirty = true;
  raw->Render();
  return true;
}

void MenuLevel::Retire() {
  if (hwnd) {
    KillTimer(hwnd, kHoverTimer);
    KillTimer(hwnd, kOutsideTimer);
    if (GetCapture() == hwnd) ReleaseCapture();
  }
  dragging = false;
  pendingHover = -1;
}

void MenuLevel::SetHover(int index) {
  if (index == hover) return;
  hover = pendingHover = index;
  dirty = true;
  bool sub = index >= 0 && index < static_cast<int>(items.size()) && items[index].HasSubmenu();
  if (hwnd) SetTimer(hwnd, kHoverTimer, sub ? 120 : 250, nullptr);
}

void MenuLevel::HoverTimer() {
  if (hwnd) KillTimer(hwnd, kHoverTimer);
  if (pendingHover < 0 || pendingHover >= static_cast<int>(items.size())) return;
  const MenuItem& it = items[pendingHover];
  if (it.Selectable() && it.HasSubmenu()) {
    OpenSubmenu(pendingHover);
  } else if (pendingHover != openChild) {
    PopupMenu::CloseFrom(depth + 1);
    openChild = -1;
    dirty = true;
  }
}

void MenuLevel::OpenSubmenu(int index) {
  if (hwnd) KillTimer(hwnd, kHoverTimer);
  if (index == openChild) return;
  PopupMenu::CloseFrom(depth + 1);
  openChild = -1;
  if (index >= 0 && index < static_cast<int>(items.size()) && items[index].Selectable() &&
      items[index].HasSubmenu()) {
    std::vector<MenuItem> list =
        !items[index].children.empty() ? items[index].children : items[index].buildSubmenu();
    if (list.empty()) {
      MenuItem empty;
      empty.text = L"(vacío)";
      empty.enabled = false;
      list.push_back(std::move(empty));
    }
    openChild = index;
    RECT r{};
    GetWindowRect(hwnd, &r);
    POINT at = MenuLayout::SubmenuPoint(r, rows[index].top, s);
    MenuLevel::Open(std::move(list), at, 0, depth + 1, r.left);
  }
  dirty = true;
}

void MenuLevel::StepHover(int direction) {
  int next = MenuLayout::StepHover(items, hover, direction);
  if (next == hover) return;
  hover = next;
  dirty = true;
}

void MenuLevel::Activate(int index) {
  if (index < 0 || index >= static_cast<int>(items.size())) return;
  MenuItem& it = items[index];
  if (it.HasSubmenu()) {
    OpenSubmenu(index);
    return;
  }
  if (it.kind == MenuKind::Slider) return;
  std::function<void()> action = it.action;
  const HWND owner = State().focusOwner;
  PopupMenu::Close(true);
  // After the close, so that the previous window has the focus again when
  // the action runs (key chords it sends reach that window).
  RunWhenFocusIsBack(owner && IsWindow(owner) ? owner : nullptr, std::move(action));
}

void MenuLevel::SetSliderFromX(float x) {
  if (hover < 0 || hover >= static_cast<int>(items.size())) return;
  MenuItem& it = items[hover];
  if (it.kind != MenuKind::Slider) return;
  float v = MenuLayout::SliderFromX(x, width, s);
  it.sliderValue = v;
  if (it.onSlider) {
    auto fn = it.onSlider;
    fn(v);
  }
  dirty = true;
}

void MenuLevel::HandleKey(WPARAM key) {
  auto& levels = State().levels;
  switch (key) {
    case VK_RETURN:
    case VK_SPACE:
      if (hover >= 0 && hover < static_cast<int>(items.size()) && items[hover].Selectable())
        Activate(hover);
      break;
    case VK_ESCAPE:
    case VK_LEFT:
      if (levels.size() > 1) {
        PopupMenu::CloseFrom(depth);
        if (MenuLevel* up = Deepest()) {
          up->openChild = -1;
          up->dirty = true;
        }
      } else if (key == VK_ESCAPE) {
        PopupMenu::Close(true);
      } else if (State().onNavigate) {
        auto nav = State().onNavigate;
        nav(-1);
      }
      break;
    case VK_RIGHT:
      if (hover >= 0 && hover < static_cast<int>(items.size()) && items[hover].Selectable() &&
          items[hover].HasSubmenu()) {
        OpenSubmenu(hover);
        MenuLevel* child = Deepest();
        if (child && child != this) child->StepHover(+1);
      } else if (State().onNavigate) {
        auto nav = State().onNavigate;
        nav(+1);
      }
      break;
    case VK_UP:
      StepHover(-1);
      break;
    case VK_DOWN:
      StepHover(+1);
      break;
    default:
      break;
  }
}

LRESULT MenuLevel::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE &&
          !PopupMenu::IsMenuWindow(reinterpret_cast<HWND>(lParam))) {
        uint64_t mine = serial;
        PostToUi([mine] {
          auto& levels = State().levels;
          if (levels.empty() || levels.front()->serial != mine) return;
          if (!PopupMenu::IsMenuWindow(GetForegroundWindow())) PopupMenu::Close(false);
        });
      }
      return DefaultProc(msg, wParam, lParam);
    case WM_KEYDOWN:
      if (MenuLevel* deepest = Deepest()) deepest->HandleKey(wParam);
      return 0;
    case WM_TIMER:
      if (wParam == kHoverTimer) {
        HoverTimer();
        return 0;
      }
      if (wParam == kOutsideTimer) {
        // A slider dragged past the edge over another program keeps the menu.
        if (AnySliderDragged()) return 0;
        if (!AnyMouseButtonDown()) return 0;
        POINT pt;
        GetCursorPos(&pt);
        HWND under = WindowFromPoint(pt);
        DWORD pid = 0;
        if (under) GetWindowThreadProcessId(under, &pid);
        if (!under || pid != GetCurrentProcessId()) PopupMenu::Close(false);
        return 0;
      }
      break;
    case WM_MOUSEMOVE: {
      if (!leaveTracked) {
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hwnd, 0};
        if (TrackMouseEvent(&tme)) leaveTracked = true;
      }
      float x = static_cast<float>(static_cast<short>(LOWORD(lParam)));
      float y = static_cast<float>(static_cast<short>(HIWORD(lParam)));
      if (dragging)
        SetSliderFromX(x);
      else
        SetHover(MenuLayout::SelectableRowAt(items, rows, x, y));
      return 0;
    }
    case WM_LBUTTONDOWN: {
      float x = static_cast<float>(static_cast<short>(LOWORD(lParam)));
      float y = static_cast<float>(static_cast<short>(HIWORD(lParam)));
      int row = MenuLayout::SelectableRowAt(items, rows, x, y);
      if (row >= 0 && items[row].kind == MenuKind::Slider) {
        hover = row;
        dragging = true;
        SetCapture(hwnd);
        SetSliderFromX(x);
      }
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      if (dragging) {
        dragging = false;
        if (GetCapture() == hwnd) ReleaseCapture();
        return 0;
      }
      float x = static_cast<float>(static_cast<short>(LOWORD(lParam)));
      float y = static_cast<float>(static_cast<short>(HIWORD(lParam)));
      int row = MenuLayout::SelectableRowAt(items, rows, x, y);
      if (row >= 0) Activate(row);
      return 0;
    }
    case WM_MOUSELEAVE:
      leaveTracked = false;
      if (openChild < 0 && !dragging) SetHover(-1);
      return 0;
    case WM_CAPTURECHANGED:
      if (dragging && reinterpret_cast<HWND>(lParam) != hwnd) dragging = false;
      break;
    default:
      break;
  }
  return DefaultProc(msg, wParam, lParam);
}

void MenuLevel::Paint(ID2D1DeviceContext* dc) {
  Gfx& g = Gfx::Get();
  const float s = this->s;
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  const bool dark = g.dark;
  const float radius = (IsWindows11() ? 8.f : 7.f) * s;
  const bool material = BackdropMode() != 0;
  float panelAlpha = material ? (dark ? 0.72f : 0.78f) : (dark ? 0.97f : 0.98f);
  D2D1_COLOR_F panel = dark ? Rgba(36 / 255.f, 36 / 255.f, 38 / 255.f, panelAlpha)
                            : Rgba(246 / 255.f, 246 / 255.f, 246 / 255.f, panelAlpha);
  FillRoundRect(dc, D2D1::RectF(0, 0, W, H), radius, panel);
  StrokeRoundRect(dc, D2D1::RectF(0.5f, 0.5f, W - 0.5f, H - 0.5f), radius,
                  dark ? Rgba(1, 1, 1, 0.16f) : Rgba(0, 0, 0, 0.14f), 1.f);

  IDWriteTextFormat* normal = g.TextFormat(13.f * s, 400, L"");
  IDWriteTextFormat* bold = g.TextFormat(13.f * s, 600, L"");
  IDWriteTextFormat* header = g.TextFormat(11.f * s, 600, L"");
  IDWriteTextFormat* glyphs = g.TextFormat(10.f * s, 400, g.iconFont);
  IDWriteTextFormat* diamond = g.TextFormat(9.f * s, 400, L"");
  const D2D1_COLOR_F white = Rgba(1, 1, 1, 1);

  for (size_t i = 0; i < items.size() && i < rows.size(); ++i) {
    const MenuItem& it = items[i];
    const float t = rows[i].top, b = rows[i].bottom, m = (t + b) / 2;
    if (it.kind == MenuKind::Separator) {
      float y = std::floor(m) + 0.5f;
      if (ID2D1SolidColorBrush* br = g.Brush(dark ? Rgba(1, 1, 1, 0.14f) : Rgba(0, 0, 0, 0.11f)))
        dc->DrawLine(D2D1::Point2F(10.f * s, y), D2D1::Point2F(W - 10.f * s, y), br, 1.f);
      continue;
    }
    const bool highlighted = (static_cast<int>(i) == hover || static_cast<int>(i) == openChild) &&
                             it.kind == MenuKind::Item && it.Selectable();
    if (highlighted) FillRoundRect(dc, D2D1::RectF(5.f * s, t, W - 5.f * s, b), 4.f * s, g.accent);
    D2D1_COLOR_F colour = !it.enabled ? g.textDim : (highlighted ? white : g.text);
    if (it.kind == MenuKind::Header) {
      DrawTextInBand(dc, it.text, header, 12.f * s, t, b, g.textDim);
      continue;
    }
    if (it.kind == MenuKind::Slider) {
      const float L = 16.f * s, R = W - 16.f * s;
      D2D1_RECT_F track = D2D1::RectF(L, m - 3.f * s, R, m + 3.f * s);
      FillRoundRect(dc, track, 3.f * s, dark ? Rgba(1, 1, 1, 0.18f) : Rgba(0, 0, 0, 0.12f));
      float v = std::clamp(it.sliderValue, 0.f, 1.f);
      float k = L + (R - L) * v;
      if (k > L)
        FillRoundRect(dc, D2D1::RectF(L, m - 3.f * s, k, m + 3.f * s), 3.f * s,
                      Rgba(1, 1, 1, dark ? 0.9f : 1.f));
      StrokeRoundRect(dc, track, 3.f * s, Rgba(0, 0, 0, 0.12f), 1.f);
      D2D1_ELLIPSE knob = D2D1::Ellipse(D2D1::Point2F(k, m), 9.f * s, 9.f * s);
      if (ID2D1SolidColorBrush* br = g.Brush(white)) dc->FillEllipse(knob, br);
      if (ID2D1SolidColorBrush* br = g.Brush(Rgba(0, 0, 0, 0.22f))) dc->DrawEllipse(knob, br, 1.f);
      continue;
    }
    if (it.mark == MenuMark::Check) {
      DrawTextInBand(dc, L"\xE73E", glyphs, 8.f * s, t, b, colour);
    } else if (it.mark == MenuMark::Diamond) {
      DrawTextInBand(dc, L"\x25C6", diamond, 8.f * s, t, b, colour);
    } else if (it.mark == MenuMark::Dot) {
      if (ID2D1SolidColorBrush* br = g.Brush(colour))
        dc->FillEllipse(D2D1::Ellipse(D2D1::Point2F(12.f * s, m), 3.f * s, 3.f * s), br);
    }
    float e = W - 14.f * s;
    if (it.HasSubmenu()) {
      DrawTextInBand(dc, L"\xE76C", glyphs, e - 8.f * s, t, b, colour);
      e -= 16.f * s;
    }
    if (!it.shortcut.empty() && normal) {
      float sw = g.MeasureText(it.shortcut, normal).width;
      DrawTextInBand(dc, it.shortcut, normal, e - sw, t, b,
                     highlighted ? Rgba(1, 1, 1, 0.85f) : g.textDim);
      e -= 16.f * s + sw;
    }
    if (e > 22.f * s) {
      dc->PushAxisAlignedClip(D2D1::RectF(22.f * s, t, e, b), D2D1_ANTIALIAS_MODE_ALIASED);
      DrawTextInBand(dc, it.text, it.bold ? bold : normal, 22.f * s, t, b, colour);
      dc->PopAxisAlignedClip();
    }
  }
}

// ---------------------------------------------------------------------------

namespace PopupMenu {

void Show(std::vector<MenuItem> items, POINT point, int flags, std::function<void()> onClose,
          std::function<void(int)> onNavigate) {
  PopupMenuState& st = State();
  const bool wasOpen = !st.levels.empty();
  HWND fg = GetForegroundWindow();
  HWND owner = MenuLayout::ChooseFocusOwner(wasOpen, st.focusOwner, fg, fg && IsMenuWindow(fg),
                                            fg && OwnNoActivateWindow(fg));
  // The replaced menu's owner learns of the close after the new list was
  // built and before the new menu shows. An on-close may itself show a menu;
  // that one is replaced in turn, so only one root level ever exists.
  std::vector<std::unique_ptr<MenuLevel>> held;
  for (int round = 0; round < 16 && (!st.levels.empty() || st.onClose); ++round) {
    std::function<void()> oldClose = std::move(st.onClose);
    st.onClose = nullptr;
    for (auto& level : st.levels) held.push_back(std::move(level));
    st.levels.clear();
    if (oldClose) oldClose();
  }
  if (!st.levels.empty()) {
    // Menus kept opening from on-closes: the latest stays, this one is over.
    RetireLevels(std::move(held));
    if (onClose) onClose();
    return;
  }
  st.focusOwner = owner;
  st.onNavigate = std::move(onNavigate);
  st.onClose = std::move(onClose);
  bool opened = MenuLevel::Open(std::move(items), point, flags, 0, point.x);
  RetireLevels(std::move(held));
  if (!opened) {
    // No root level: the menu counts as closed at once.
    st.focusOwner = nullptr;
    st.onNavigate = nullptr;
    std::function<void()> closed = std::move(st.onClose);
    st.onClose = nullptr;
    if (closed) closed();
  }
}

void Close(bool giveFocusBack) {
  PopupMenuState& st = State();
  if (st.levels.empty()) return;
  if (giveFocusBack && st.focusOwner && IsWindow(st.focusOwner)) SetForegroundWindow(st.focusOwner);
  CloseFrom(0);
  st.focusOwner = nullptr;
  st.onNavigate = nullptr;
  std::function<void()> closed = std::move(st.onClose);
  st.onClose = nullptr;
  if (closed) closed();
}

bool IsOpen() { return !State().levels.empty(); }

std::vector<MenuLevel*> OpenLevels() {
  std::vector<MenuLevel*> out;
  for (auto& level : State().levels) out.push_back(level.get());
  return out;
}

void FailLevelCreationForTest(bool on) { g_failCreation = on; }

bool IsMenuWindow(HWND hwnd) {
  if (!hwnd) return false;
  for (auto& level : State().levels)
    if (level->hwnd == hwnd) return true;
  return false;
}

void HoverAt(POINT screen) {
  MenuLevel* level = LevelAt(screen);
  if (!level) return;
  RECT r;
  GetWindowRect(level->hwnd, &r);
  level->SetHover(MenuLayout::SelectableRowAt(level->items, level->rows,
                                              static_cast<float>(screen.x - r.left),
                                              static_cast<float>(screen.y - r.top)));
}

bool ActivateAt(POINT screen) {
  MenuLevel* level = LevelAt(screen);
  if (!level) return false;
  RECT r;
  GetWindowRect(level->hwnd, &r);
  int row = MenuLayout::SelectableRowAt(level->items, level->rows,
                                        static_cast<float>(screen.x - r.left),
                                        static_cast<float>(screen.y - r.top));
  if (row < 0) return false;
  level->Activate(row);
  return true;
}

void CloseFrom(size_t n) {
  PopupMenuState& st = State();
  while (st.levels.size() > n) {
    std::unique_ptr<MenuLevel> level = std::move(st.levels.back());
    st.levels.pop_back();
    level->Retire();
    if (level->hwnd) ShowWindow(level->hwnd, SW_HIDE);
    st.retired.push_back(std::move(level));
  }
  PostRetiredDeletion();
}

}  // namespace PopupMenu
