// The menu bar's slide-in, its colour from a maximized window or the screen
// behind it, the mouse and the hover tips.
#include <windowsx.h>

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "base/owners.h"
#include "base/util.h"
#include "desktop/app_identity.h"
#include "desktop/window_tracker.h"
#include "gfx/gfx.h"
#include "menubar/calendar.h"
#include "menubar/menubar.h"
#include "menubar/menus/dropdown_rows.h"
#include "menubar/panels.h"
#include "menubar/sys_status.h"
#include "menubar/menus/system_actions.h"
#include "menubar/sensors/temps.h"
#include "menubar/tray/tray_host.h"
#include "menubar/menus/uia_menus.h"
#include "ui/popup_menu.h"
#include "ui/tooltip.h"

void ReleaseLogoPath();

namespace {

// Must stay equal to the 21 that ScheduleRefresh uses in menubar.cpp.
constexpr UINT_PTR kRefreshTimer = 21;
constexpr UINT_PTR kTintTimer = 22;
constexpr UINT_PTR kTipTimer = 23;

// Screen pixels of a rectangle as 0x00RRGGBB, top-down; false when any step fails.
bool CaptureScreen(const RECT& r, std::vector<uint32_t>& out) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  // An empty rectangle fails here, before a bitmap of that size is requested.
  if (w <= 0 || h <= 0) return false;
  const WindowDc screenDc(nullptr);
  if (!screenDc) return false;
  const HDC screen = screenDc.get();
  const UniqueMemoryDc memDc(CreateCompatibleDC(screen));
  const HDC mem = memDc.get();
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = w;
  // A negative height makes the bitmap top-down, so the first pixel in memory is the top left one.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // Freed before the memory DC it was selected into, and that before the screen DC.
  const UniqueBitmap dib(mem ? CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr);
  bool ok = false;
  if (dib && bits) {
    // The old bitmap is selected back before dib is freed, since GDI does not delete a bitmap that
    // is still selected into a DC.
    HGDIOBJ old = SelectObject(mem, dib.get());
    ok = BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY) != FALSE;
    SelectObject(mem, old);
    if (ok) {
      const uint32_t* p = static_cast<const uint32_t*>(bits);
      // Rows of 32-bit pixels need no padding, so w * h values lie one after another.
      out.assign(p, p + static_cast<size_t>(w) * h);
      // BI_RGB leaves the top byte undefined. Masking turns 0xFF102030 into 0x00102030, so equal
      // colours compare equal.
      for (uint32_t& v : out) v &= 0xFFFFFFu;
    }
  }
  return ok;
}

}  // namespace

// ---------------------------------------------------------------- frames

bool MenuBar::Animate(double now, float) {
  // Several changes between two frames cost one layout, because they only set the flag. It runs
  // before the slide so that the frame is painted with current slots.
  if (layoutDirty && hwnd) Layout();
  // The result is read after the step, so the frame that finishes the slide already returns false.
  if (introActive) IntroSlide(now);
  return introActive;
}

void MenuBar::IntroSlide(double now) {
  if (!hwnd) {
    introActive = false;
    return;
  }
  // Progress runs over 0.7 seconds: 0.35 seconds after introStart it is 0.5. Before introStart it
  // is negative.
  IntroSlideStep step = IntroSlideAt((now - introStart) / 0.7, height);
  if (step.done) {
    introActive = false;
    introOffset = 0;
    // A null region removes the clipping, so the window is whole again and later size changes are
    // not cut to the old shape.
    SetWindowRgn(hwnd, nullptr, TRUE);
    dirty = true;
    return;
  }
  introOffset = step.offset;
  // The system owns the region once SetWindowRgn succeeds, so it is not deleted here.
  SetWindowRgn(hwnd, CreateRectRgn(0, 0, width, step.visible), TRUE);
  dirty = true;
}

void MenuBar::ReleaseDeviceResources() {
  // The tray bitmaps and the logo belong to the device being dropped.
  if (tray)
    for (TrayIcon& icon : tray->icons) icon.bitmap.Reset();
  ReleaseLogoPath();
}

// ---------------------------------------------------------------- colour

void MenuBar::RefreshTint() {
  bool newTint = false;
  float colour[4] = {0, 0, 0, 1};
  const bool visible = hwnd && IsWindowVisible(hwnd);
  if (config.MatchMaximized && visible && monitor) {
    // Walks the top-level windows from front to back. The first application window on this display
    // settles the matter through the break below, so a maximized window behind a normal one does
    // not tint the bar.
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
      if (!IsWindowVisible(w) || IsIconic(w) || !WindowTracker::IsAppWindow(w)) continue;
      // A window that touches no display gives null here, which cannot equal the monitor checked
      // above.
      if (MonitorFromWindow(w, MONITOR_DEFAULTTONULL) != monitor) continue;
      if (IsZoomed(w)) {
        RECT wr{};
        GetWindowRect(hwnd, &wr);
        std::vector<uint32_t> row;
        // Reads a strip one pixel high, just under the bar, where the maximized window's top edge
        // lies. For a bar ending at 30 that is the row at 31.
        if (CaptureScreen(RECT{wr.left, wr.bottom + 1, wr.right, wr.bottom + 2}, row)) {
          uint32_t c = DominantRowColor(row.data(), static_cast<int>(row.size()));
          // Splits 0x00RRGGBB into fractions: 0x804020 gives about 0.50, 0.25 and 0.13.
          colour[0] = ((c >> 16) & 0xFF) / 255.f;
          colour[1] = ((c >> 8) & 0xFF) / 255.f;
          colour[2] = (c & 0xFF) / 255.f;
          newTint = true;
        }
      }
      break;
    }
  }
  bool repaint = newTint != tintActive;
  if (newTint && tintActive)
    for (int i = 0; i < 3; ++i) repaint = repaint || std::fabs(colour[i] - tint[i]) > 0.01f;
  // Tested against 0.01, a shift of 2 levels in 255 (0.008) in one channel is ignored, while 3
  // levels (0.012) repaint. The backdrop is sampled only when no tint covers it.
  const bool sample = !newTint && IsTransparent() && visible;
  if (sample && SampleBackdrop()) repaint = true;
  tintActive = newTint;
  if (newTint) std::copy(colour, colour + 4, tint);
  if (repaint) dirty = true;
  if (!hwnd) return;
  // The same timer id is used in each case, so a new interval replaces the old one. A bar with
  // neither tint nor sampling stops polling altogether.
  if (newTint)
    SetTimer(hwnd, kTintTimer, 1500, nullptr);
  else if (sample)
    SetTimer(hwnd, kTintTimer, 2500, nullptr);
  else
    KillTimer(hwnd, kTintTimer);
}

// Returns whether the light or dark state flipped, not whether the capture worked; a failed
// capture keeps the old state. The previous state is passed in with the median, so the decision
// can depend on both.
bool MenuBar::SampleBackdrop() {
  if (!hwnd) return false;
  RECT wr{};
  GetWindowRect(hwnd, &wr);
  std::vector<uint32_t> pixels;
  if (!CaptureScreen(wr, pixels)) return false;
  const int median = BackdropMedian(pixels.data(), wr.right - wr.left, wr.bottom - wr.top);
  const bool next = NextBackdropLight(backdropLight, median);
  const bool changed = next != backdropLight;
  backdropLight = next;
  return changed;
}

// ---------------------------------------------------------------- input

LRESULT MenuBar::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Mouse input works on current slots: a tray snapshot or new titles that
  // came in since the last frame are laid out first.
  if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST && layoutDirty && hwnd) Layout();
  const float x = static_cast<float>(GET_X_LPARAM(lParam)), y = static_cast<float>(GET_Y_LPARAM(lParam));
  // Counted after the layout above, so valid() tests against the slots this message works on.
  const int32_t count = static_cast<int32_t>(slots.size());
  auto valid = [&](int32_t i) { return i >= 0 && i < count; };
  switch (msg) {
    case WM_MOUSEACTIVATE:
      // Clicks still arrive, but the application in front stays active, which matters because the
      // bar shows and drives that application's menus.
      return MA_NOACTIVATE;
    case WM_TIMER:
      if (wParam == kTipTimer) {
        // Windows timers repeat, so this one is stopped to show the tip once. The slot is checked
        // again, as a layout may have changed it during the wait.
        KillTimer(hwnd, kTipTimer);
        if (valid(tipSlot)) {
          const Slot slot = slots[tipSlot];
          if (slot.kind == Slot::TemperatureSlot)
            ShowTempTip(slot);
          else if (slot.kind == Slot::PluginSlot)
            ShowPluginTip(slot);
        }
        return 0;
      }
      if (wParam == kRefreshTimer || wParam == kTintTimer) {
        // The refresh timer is a single delay and is stopped for either id. The tint timer is left
        // to RefreshTint, which sets or stops it according to what it finds.
        KillTimer(hwnd, kRefreshTimer);
        RefreshTint();
        return 0;
      }
      break;
    case WM_MOUSEMOVE: {
      // A leave request is used up by the WM_MOUSELEAVE it produces, so it is made once per visit
      // and the flag is cleared on leaving.
      if (!trackingLeave) {
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hwnd, 0};
        TrackMouseEvent(&tme);
        trackingLeave = true;
      }
      const int32_t hit = HitTest(x, y);
      bool tipKind = false;
      if (valid(hit)) {
        if (slots[hit].kind == Slot::TemperatureSlot) tipKind = true;
        // A plugin slot has a tip only when its item still exists and carries a note; a
        // temperature slot needs no such check here.
        if (slots[hit].kind == Slot::PluginSlot) {
          std::optional<PluginItem> item = PluginItemFor(slots[hit]);
          tipKind = item && !item->note.empty();
        }
      }
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // Windows also sends WM_MOUSEMOVE when the pointer stands still, for instance after windows
      // change beneath it. The comparison lets BarPointerMove tell those from real movement.
      const bool moved = at.x != lastMove.x || at.y != lastMove.y;
      lastMove = at;
      // The decision works on a copy of the four indices. Only hover and tip are taken back here,
      // since OpenSlot sets openSlot itself.
      BarPointer p{openSlot, hoverSlot, pressedSlot, tipSlot};
      BarMoveResult r = BarPointerMove(p, hit, tipKind, IsMenuSlot(hit), PopupMenu::IsOpen(), moved);
      hoverSlot = p.hoverSlot;
      tipSlot = p.tipSlot;
      if (r.armTip) SetTimer(hwnd, kTipTimer, 350, nullptr);
      if (r.hideTip) {
        KillTimer(hwnd, kTipTimer);
        HideTip();
      }
      if (r.openSlot >= 0) OpenSlot(r.openSlot);
      // While the button is held the bar has the capture and gets the moves even over the popup.
      // They are passed on in screen coordinates, so a menu can be opened, dragged through and
      // released in one gesture.
      if (GetCapture() == hwnd && (wParam & MK_LBUTTON) && PopupMenu::IsOpen()) {
        POINT pt;
        GetCursorPos(&pt);
        PopupMenu::HoverAt(pt);
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      const int32_t hit = HitTest(x, y);
      BarPointer p{openSlot, hoverSlot, pressedSlot, tipSlot};
      BarDownResult r = BarPointerDown(p, hit, IsMenuSlot(hit), PopupMenu::IsOpen());
      pressedSlot = p.pressedSlot;
      // An open menu is closed before another may be opened below.
      if (r.closeMenu) PopupMenu::Close(r.giveFocusBack);
      if (r.openMenu) {
        OpenIfMenu(hit);
        // With the capture, the release reaches the bar even when it happens over the popup or
        // elsewhere.
        SetCapture(hwnd);
      }
      if (r.repaint) dirty = true;
      return 0;
    }
    case WM_LBUTTONUP: {
      // Read before ReleaseCapture, after which the answer would be false and a release over a
      // menu item could not be told from an ordinary one.
      const bool captured = GetCapture() == hwnd;
      if (captured) ReleaseCapture();
      const int32_t hit = HitTest(x, y);
      BarPointer p{openSlot, hoverSlot, pressedSlot, tipSlot};
      BarUpResult r = BarPointerUp(p, captured, hit, PopupMenu::IsOpen());
      if (r.activateAt) {
        POINT pt;
        GetCursorPos(&pt);
        PopupMenu::ActivateAt(pt);
      }
      // The state is stored before Click, which may open panels or change the bar, and the press
      // is cleared afterwards whatever the click did.
      pressedSlot = p.pressedSlot;
      if (r.click >= 0) Click(r.click, false);
      pressedSlot = -1;
      dirty = true;
      return 0;
    }
    // The window class has CS_DBLCLKS, so the second of two quick presses arrives here and not as
    // WM_LBUTTONDOWN. Menu slots are therefore opened here too, or fast clicking would lose every
    // other press.
    case WM_LBUTTONDBLCLK: {
      const int32_t hit = HitTest(x, y);
      if (valid(hit) && slots[hit].kind == Slot::TrayIconSlot && tray) {
        if (TrayIconMatches(slots[hit])) {
          POINT pt;
          GetCursorPos(&pt);
          tray->Click(slots[hit].index, false, true, pt);
        }
      } else if (IsMenuSlot(hit)) {
        OpenIfMenu(hit);
      }
      return 0;
    }
    case WM_RBUTTONUP: {
      const int32_t hit = HitTest(x, y);
      if (valid(hit)) {
        // Other kinds of slot ignore the right button.
        switch (slots[hit].kind) {
          case Slot::TrayIconSlot:
          case Slot::TrayOverflow:
          case Slot::ClockSlot:
          case Slot::PluginSlot:
            Click(hit, true);
            break;
          default:
            break;
        }
      }
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // Wheel messages carry screen coordinates, unlike the other mouse messages handled here, so
      // x and y above do not fit and the point is converted.
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ScreenToClient(hwnd, &pt);
      if (layoutDirty) Layout();
      const int32_t hit = HitTest(static_cast<float>(pt.x), static_cast<float>(pt.y));
      if (valid(hit) && slots[hit].kind == Slot::VolumeSlot && status) {
        const short delta = GET_WHEEL_DELTA_WPARAM(wParam);
        // Each message moves the volume by 0.04 whatever the size of its delta: from 0.50 one step
        // up gives 0.54.
        status->SetVolume(status->volume + (delta > 0 ? 0.04f : -0.04f));
        dirty = true;
      }
      return 0;
    }
    case WM_MOUSELEAVE: {
      trackingLeave = false;
      // Forgets the position, so that coming back at the same point counts as a movement.
      lastMove = POINT{-1, -1};
      BarPointer p{openSlot, hoverSlot, pressedSlot, tipSlot};
      BarPointerLeave(p);
      hoverSlot = p.hoverSlot;
      tipSlot = p.tipSlot;
      KillTimer(hwnd, kTipTimer);
      HideTip();
      return 0;
    }
    case WM_DPICHANGED:
      UpdateScale();
      // The rectangle Windows suggests in lParam is not used; ApplyConfig works out place and size
      // from the monitor and the new scale.
      ApplyConfig();
      return 0;
    default:
      break;
  }
  return DefaultProc(msg, wParam, lParam);
}

std::vector<MenuItem> MenuBar::LogoMenuItems() {
  wchar_t user[129] = {};
  DWORD size = 129;
  // A name that does not fit in the buffer makes the call fail, and the rows are then built with
  // an empty name.
  if (!GetUserNameW(user, &size)) user[0] = 0;
  const std::vector<MenuRow> rows = MenuBarMenus::LogoRows(missionShortcut ? missionShortcut() : std::wstring(), g_config.Logging != 0, user);
  // The items can outlive the bar. Actions that touch it check this token first: expired means the
  // bar is gone, false means it is being destroyed.
  std::weak_ptr<bool> alive = lifeToken;
  std::vector<MenuItem> items = MenuBarMenus::ToItems(rows, [this, alive](const MenuRow& row) -> std::function<void()> {
    // Keeps only the pointer, so it must be given string literals, which live as long as the
    // program.
    auto launch = [](const wchar_t* what) { return [what] { LaunchAsync(what, L"", L""); }; };
    // Copies the callback while the menu is built, so a callback replaced afterwards takes effect
    // from the next opening.
    auto call = [alive](const std::function<void()>& fn) {
      return [alive, fn] {
        if (!alive.expired() && *alive.lock() && fn) fn();
      };
    };
    switch (row.action) {
      case LogoAction::StartMenu:
        return [] { SendKeyChord(std::wstring(1, static_cast<wchar_t>(VK_LWIN))); };
      case LogoAction::About:
        return launch(L"ms-settings:about");
      case LogoAction::SystemSettings:
        return launch(L"ms-settings:");
      case LogoAction::Store:
        return launch(L"ms-windows-store:");
      case LogoAction::Recent:
        return launch(L"shell:recent");
      case LogoAction::TaskManager:
        return launch(L"taskmgr.exe");
      case LogoAction::MissionControl:
        return [this, alive] {
          if (alive.expired() || !*alive.lock() || !onMissionControl) return;
          // The callback is copied and posted, so it runs after this action has returned and needs
          // nothing from the bar by then.
          auto fn = onMissionControl;
          PostToUi([fn] { fn(); });
        };
      case LogoAction::Logging:
        return [this, alive] {
          if (alive.expired() || !*alive.lock()) return;
          g_config.Logging = g_config.Logging ? 0 : 1;
          // Saved before the shell is told, so a listener that reads the settings again finds the
          // new value.
          g_config.Save();
          if (onSettingsChanged) onSettingsChanged();
        };
      case LogoAction::Suspend:
        return [] { SystemActions::Suspend(); };
      case LogoAction::Restart:
        return [] { SystemActions::Restart(); };
      case LogoAction::ShutDown:
        return [] { SystemActions::ShutDown(); };
      case LogoAction::Lock:
        return [] { SystemActions::Lock(); };
      case LogoAction::SignOut:
        return [] { SystemActions::SignOut(); };
      case LogoAction::CheckUpdates:
        return call(onCheckUpdates);
      case LogoAction::OpenSettings:
        return [this, alive] {
          if (!alive.expired() && *alive.lock() && onOpenSettings) onOpenSettings(screenName);
        };
      case LogoAction::RestartApp:
        return call(onRestart);
      case LogoAction::Quit:
        return call(onQuit);
      default:
        return {};
    }
  });
  // Relies on ToItems keeping rows and items in the same order, because the submenu is attached by
  // index.
  for (size_t i = 0; i < rows.size() && i < items.size(); ++i)
    if (rows[i].action == LogoAction::Plugins) items[i].buildSubmenu = [] { return Plugins::ManageMenu(); };
  return items;
}

// Without a status source the list is empty, and OpenSlot shows its placeholder.
std::vector<MenuItem> MenuBar::StatusMenuItems(int32_t kind) {
  if (!status) return {};
  // Only the reading this menu shows is refreshed, and before the copy into view, so the rows
  // start from current values.
  if (kind == Slot::VolumeSlot) status->RefreshVolume(true);
  if (kind == Slot::NetworkSlot) status->RefreshNetwork();
  if (kind == Slot::BatterySlot) status->RefreshBattery();
  StatusView view;
  view.wifi = status->wifi;
  view.connected = status->connected;
  view.internet = status->internet;
  view.batteryPercent = status->batteryPercent;
  view.charging = status->charging;
  view.onAc = status->onAc;
  view.volume = status->volume;
  view.muted = status->muted;
  std::weak_ptr<bool> alive = lifeToken;
  std::vector<MenuItem> items =
      MenuBarMenus::ToItems(MenuBarMenus::StatusRows(kind, view), [this, alive](const MenuRow& row) -> std::function<void()> {
        switch (row.action) {
          case StatusAction::Mute:
            return [this, alive] {
              if (alive.expired() || !*alive.lock() || !status) return;
              status->ToggleMute();
              dirty = true;
            };
          case StatusAction::SoundSettings:
            return [] { LaunchAsync(L"ms-settings:sound", L"", L""); };
          case StatusAction::Networks:
            return [] { LaunchAsync(L"ms-availablenetworks:", L"", L""); };
          case StatusAction::NetworkSettings:
            return [] { LaunchAsync(L"ms-settings:network", L"", L""); };
          case StatusAction::BatterySettings:
            return [] { LaunchAsync(L"ms-settings:batterysaver", L"", L""); };
          default:
            return {};
        }
      });
  for (MenuItem& item : items) {
    if (item.kind != MenuKind::Slider) continue;
    // A slider reports values through onSlider, so the plain action is removed. The callback
    // checks status again, as the menu may stay open for long.
    item.action = nullptr;
    item.onSlider = [this, alive](float value) {
      if (alive.expired() || !*alive.lock() || !status) return;
      status->SetVolume(value);
      dirty = true;
    };
  }
  return items;
}

void MenuBar::OpenIfMenu(int32_t index) {
  if (IsMenuSlot(index)) OpenSlot(index);
}

void MenuBar::OpenSlot(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(slots.size()) || !hwnd) return;
  // A copy, because a layout during the work below would replace the vector. The closing callback
  // keeps it to recognise its own slot.
  const Slot slot = slots[index];
  std::vector<MenuItem> items;
  switch (slot.kind) {
    case Slot::Logo:
      items = LogoMenuItems();
      break;
    case Slot::AppName:
      items = AppMenuItems();
      break;
    case Slot::WindowMenuTitle:
      items = WindowMenuItems();
      break;
    case Slot::PluginSlot:
      items = PluginMenuItems(slot);
      break;
    case Slot::StandardTitle:
      items = MenuBarMenus::ToItems(MenuBarMenus::StandardRows(slot.index, appName), [](const MenuRow& row) {
        // The keys are copied into a string the action owns, since the row need not exist any more
        // when the item is chosen.
        const std::wstring keys = row.keys;
        return std::function<void()>([keys] { SendKeyChord(keys); });
      });
      break;
    case Slot::BatterySlot:
    case Slot::NetworkSlot:
    case Slot::VolumeSlot:
      items = StatusMenuItems(slot.kind);
      break;
    case Slot::Win32Title:
      // The target may have closed since its titles were read; the menu then gets the placeholder.
      if (target && IsWindow(target)) {
        const ULONGLONG start = GetTickCount64();
        // The application is told to prepare its menus only while the flag is false. The closing
        // callback clears it, so a later opening prepares them again.
        if (!win32MenuInitDone) {
          Win32Menus::InitMenu(target);
          win32MenuInitDone = true;
        }
        items = Win32Menus::Build(target, slot.menu, slot.index);
        if (LogEnabled())
          Log(L"win32 menu \"%ls\" read: %d items in %llu ms", slot.text.c_str(), static_cast<int>(items.size()),
              static_cast<unsigned long long>(GetTickCount64() - start));
      }
      break;
    default:
      break;
  }
  // A disabled entry stands in for an empty list, so the press still gives a visible answer.
  if (items.empty()) {
    MenuItem empty;
    empty.text = L"(vacío)";
    empty.enabled = false;
    items.push_back(empty);
  }
  RECT wr{};
  GetWindowRect(hwnd, &wr);
  POINT anchor{wr.left + static_cast<LONG>(slot.left), wr.bottom};
  openSlot = index;
  dirty = true;
  std::weak_ptr<bool> alive = lifeToken;
  PopupMenu::Show(
      std::move(items), anchor, 0,
      [this, alive, slot] {
        if (alive.expired() || !*alive.lock()) return;
        // Clears openSlot only if it still means this menu. When slot 2's menu closes because slot
        // 3's has opened, openSlot is already 3 and stays.
        if (openSlot >= 0 && openSlot < static_cast<int32_t>(slots.size()) &&
            FindSlotAgain(slot, slots) == openSlot)
          openSlot = -1;
        win32MenuInitDone = false;
        dirty = true;
      },
      [this, alive](int direction) {
        if (alive.expired() || !*alive.lock()) return;
        // Moves to a neighbouring slot that has a menu, as IsMenuSlot judges it. A negative result
        // leaves the current menu as it is.
        const int32_t next =
            MenuBarMenus::NavigateSlot(slots, openSlot, direction, [this](int32_t i) { return IsMenuSlot(i); });
        if (next >= 0) OpenIfMenu(next);
      });
  // Set again in case an earlier menu's closing callback ran inside Show and cleared it, which can
  // happen when the same slot is reopened.
  openSlot = index;
}

// Handles the slots that act on a click. Logo, names and other menu slots fall to the default,
// since they open on the press through OpenIfMenu.
void MenuBar::Click(int32_t index, bool right) {
  if (index < 0 || index >= static_cast<int32_t>(slots.size())) return;
  const Slot slot = slots[index];
  RECT wr{};
  if (hwnd) GetWindowRect(hwnd, &wr);
  const RECT anchor{wr.left + static_cast<LONG>(slot.left), wr.top, wr.left + static_cast<LONG>(slot.right), wr.bottom};
  switch (slot.kind) {
    case Slot::UiaTitle:
      if (!right && target && uia) {
        // The application is brought to the front before its menu title is invoked.
        ActivateWindow(target);
        uia->Invoke(target, slot.index);
      }
      break;
    case Slot::TrayIconSlot:
      if (!TrayIconMatches(slot)) break;
      if (right)
        ShowTrayMenu(slot);
      else
        tray->Click(slot.index, false, false, POINT{wr.left + static_cast<LONG>((slot.left + slot.right) / 2), wr.bottom});
      break;
    case Slot::TrayOverflow:
      if (right) {
        ShowTrayMenu(slot);
      } else if (tray) {
        // The calendar, the control centre and the tray panel share the space under the bar, so
        // the others are hidden before one is shown.
        ControlCenter::Hide();
        CalendarPopup::Hide();
        TrayPanel::Toggle(tray, anchor);
        dirty = true;
      }
      break;
    case Slot::ControlCenterSlot:
      if (!right) {
        CalendarPopup::Hide();
        TrayPanel::Hide();
        // Without a known monitor the panel goes to the display nearest the bar window.
        HMONITOR m = monitor ? monitor : MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
        ControlCenter::Show(status, m, anchor);
      }
      break;
    case Slot::SearchSlot:
      if (!right) SendKeyChord(std::wstring{static_cast<wchar_t>(VK_LWIN), L'S'});
      break;
    case Slot::ClockSlot:
      if (!right) {
        ControlCenter::Hide();
        CalendarPopup::Show(anchor);
      } else {
        ControlCenter::Hide();
        CalendarPopup::Hide();
        // The notification list opens with Win+N on Windows 11 and Win+A on Windows 10.
        SendKeyChord(std::wstring{static_cast<wchar_t>(VK_LWIN), IsWindows11() ? L'N' : L'A'});
      }
      break;
    case Slot::TemperatureSlot:
      if (!right) {
        if (IsTipVisible())
          HideTip();
        else
          ShowTempTip(slot);
      }
      break;
    case Slot::PluginSlot:
      // Looked up again at the click; an item its plugin has withdrawn does nothing.
      if (std::optional<PluginItem> item = PluginItemFor(slot))
        Plugins::Click(item->plugin, "menubar", item->id, right ? "right" : "left");
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- tips

void MenuBar::ShowTempTip(const Slot& slot) {
  if (!sensors || !hwnd) return;
  TempSnapshot snap;
  snap.cpuValid = sensors->cpuValid;
  snap.gpuValid = sensors->gpuValid;
  snap.cpu = sensors->cpu;
  snap.gpu = sensors->gpu;
  snap.cpuSensors = sensors->cpuSensors;
  snap.gpuSensors = sensors->gpuSensors;
  snap.source = sensors->source;
  ShowTip(TempTipLines(snap), TipPoint(slot));
}

void MenuBar::ShowPluginTip(const Slot& slot) {
  std::optional<PluginItem> item = PluginItemFor(slot);
  if (!item || item->note.empty() || !hwnd) return;
  std::vector<TipLine> lines;
  size_t start = 0;
  // Splits the note at line breaks. "a\nb" gives two lines, and a break at the very end gives a
  // last empty one.
  for (;;) {
    size_t nl = item->note.find(L'\n', start);
    TipLine line;
    line.text = item->note.substr(start, nl == std::wstring::npos ? std::wstring::npos : nl - start);
    lines.push_back(line);
    if (nl == std::wstring::npos) break;
    start = nl + 1;
  }
  ShowTip(lines, TipPoint(slot));
}
