/*
 * Keeps one bar window in step with the configuration, the foreground application and its menu
 * titles, and turns that state into the slots that painting and input work on. Create makes the
 * window, and ApplyConfig and OnForeground then fill in the state. Changes mark the layout stale
 * instead of rebuilding it at once; Layout later gathers everything through LayoutInput and
 * replaces the slots in one go. Open, hovered, pressed and tip slots are plain indices into that
 * vector, so they are valid for one layout and must be found again or bounded after the next.
 * Slots that point at tray icons or plugin items are checked by identity before use.
 */
#include "menubar/menubar.h"

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "base/util.h"
#include "desktop/app_identity.h"
#include "desktop/shell_state.h"
#include "desktop/window_tracker.h"
#include "gfx/gfx.h"
#include "menubar/sys_status.h"
#include "menubar/sensors/temps.h"
#include "menubar/tray/tray_host.h"
#include "menubar/panels.h"
#include "menubar/menus/app_titles.h"
#include "menubar/menus/uia_menus.h"

namespace {

// What the choice of an application's titles depends on, but for the titles.
AppTitleFacts TitleFacts(const Config& config, HWND target, const UiaMenus* uia) {
  // The excluded flag and the Win32 titles are left for the caller to fill in, because they depend
  // on the application and not on the settings.
  AppTitleFacts facts;
  facts.target = target != nullptr;
  facts.showAppMenus = config.ShowAppMenus != 0;
  facts.standardMenus = config.StandardMenus != 0;
  facts.uiaReader = config.UiaMenus && uia;
  return facts;
}

std::vector<AppTitle> AppTitlesOf(const std::vector<Win32MenuTitle>& titles) {
  std::vector<AppTitle> out;
  for (const Win32MenuTitle& t : titles) out.push_back({t.label, t.submenu, t.position});
  return out;
}

// A null handle, or a display that has gone since the handle was obtained, falls back to the
// primary monitor's rectangle. cbSize has to be set before the call or GetMonitorInfoW fails.
RECT MonitorRectOf(HMONITOR monitor) {
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  if (monitor && GetMonitorInfoW(monitor, &mi)) return mi.rcMonitor;
  return PrimaryMonitorRect();
}

// Wine has no "Progman" or "WorkerW": there the desktop window itself (or the
// shell window) is in front when nothing else is.
bool IsDesktop(HWND window, const std::wstring& cls) {
  return cls == L"Progman" || cls == L"WorkerW" || window == GetDesktopWindow() ||
         (GetShellWindow() && window == GetShellWindow());
}

}  // namespace

// Menu closures hold a weak reference to lifeToken. Writing false first makes them return early
// even if one runs during the teardown below, while the token itself still exists.
MenuBar::~MenuBar() {
  *lifeToken = false;
  appBar.Remove();
  Destroy();
  appBar.Destroy();
}

bool MenuBar::Create(TrayHost* trayHost, SysStatus* systemStatus, UiaMenus* reader,
                     const std::wstring& displayName) {
  tray = trayHost;
  status = systemStatus;
  uia = reader;
  screenName = displayName;
  // The per-display configuration and the monitor both derive from screenName, so the name is
  // stored first.
  config = Config::ForDisplay(g_config, screenName);
  monitor = MonitorFromDeviceName(screenName);
  RECT mon = MonitorRectOf(monitor);
  if (!SurfaceWindow::Create(L"Quorvane.MenuBar", L"Barra de menús", WS_POPUP,
                             WS_EX_NOACTIVATE | WS_EX_NOREDIRECTIONBITMAP | WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                             mon.left, mon.top, mon.right - mon.left, 24, nullptr, CS_DBLCLKS)) {
    Log(L"menubar: cannot create the window on %ls (error %lu)", screenName.c_str(), GetLastError());
    return false;
  }
  // onFullscreen is looked up when the event arrives, so the shell may set it after Create.
  appBar.onFullscreen = [this](bool full) {
    if (onFullscreen) onFullscreen(full);
  };
  // Hidden behind its zero-height region before it is first shown, so the
  // bar never flashes whole while the intro holds it back.
  if (NowSeconds() < IntroHoldUntil) {
    introActive = true;
    // The slide is timed from the end of the hold, so its progress stays negative until then.
    introStart = IntroHoldUntil;
    IntroSlide(NowSeconds());
  }
  ApplyConfig();
  if (WindowTracker* tracker = ShellTracker(); tracker && tracker->Running())
    OnForeground(tracker->foreground);
  return true;
}

// Puts the window, the reserved screen strip, the backdrop and the titles in line with the
// settings. It can be repeated at will, and it looks the monitor up again because display handles
// change when displays do.
void MenuBar::ApplyConfig() {
  if (!hwnd) return;
  config = Config::ForDisplay(g_config, screenName);
  monitor = MonitorFromDeviceName(screenName);
  UpdateScale();
  RECT mon = MonitorRectOf(monitor);
  // Settings are in unscaled units. With a height of 24 and a scale of 1.25 the bar is 30 pixels
  // high.
  const int h = static_cast<int>(std::lround(config.MenuBarHeight * s));
  const int t = static_cast<int>(std::lround(config.MenuBarTop * s));
  SetPos(mon.left, mon.top + t, mon.right - mon.left, h, HWND_TOPMOST);
  // The strip covers the gap above the bar as well as the bar itself: a height of 30 with a top of
  // 5 reserves 35 pixels. A disabled bar reserves 0, which gives the space back.
  appBar.Reserve(ABE_TOP, mon, config.MenuBarEnabled ? h + t : 0);
  backdropApplied = ApplyBackdrop(hwnd, config.MenuBarStyle == 0 ? BackdropMode() : 0, Gfx::Get().dark);
  ShowWindow(hwnd, config.MenuBarEnabled && !fullscreenHidden ? SW_SHOWNOACTIVATE : SW_HIDE);
  // The settings decide which titles are shown and how Explorer is named, so the current target is
  // read afresh.
  if (target) OnForeground(target);
  layoutDirty = true;
  dirty = true;
}

void MenuBar::Invalidate() {
  layoutDirty = true;
  dirty = true;
}

// Timer 21 is the one WndProc answers with RefreshTint. Setting it again restarts the wait, so a
// burst of foreground changes ends in one refresh.
void MenuBar::ScheduleRefresh(unsigned ms) {
  if (hwnd) SetTimer(hwnd, 21, ms, nullptr);
}

// The flag is kept even without a window, and ApplyConfig reads it, so a settings change does not
// bring back a bar hidden for a fullscreen application.
void MenuBar::SetFullscreenHidden(bool hidden) {
  fullscreenHidden = hidden;
  if (hwnd) ShowWindow(hwnd, !hidden && config.MenuBarEnabled ? SW_SHOWNOACTIVATE : SW_HIDE);
}

// A hidden bar is left alone. SWP_NOACTIVATE keeps the keyboard focus where it is.
void MenuBar::KeepOnTop() {
  if (hwnd && IsWindowVisible(hwnd))
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

void MenuBar::OnForeground(HWND window) {
  bool desktop = false;
  if (!window || !IsWindow(window) || IsOwnWindow(window)) {
    // When one of the shell's own windows comes to the front, such as a menu, the bar goes on
    // showing the application it already had as long as that window exists.
    if (target && IsWindow(target)) return;
    target = nullptr;
    desktop = true;
  } else {
    target = window;
    std::wstring cls = WindowClass(window);
    desktop = IsDesktop(window, cls);
    if (!desktop) {
      ScheduleRefresh(120);
      AppIdentity identity = AppIdentityForWindow(window);
      appName = ShellDisplayName(identity.exePath, identity.aumid);
      if (config.LogoStyle == 1 && cls == L"CabinetWClass") appName = L"Finder";
      appPath = identity.exePath;
      win32Titles.clear();
      uiaTitles.clear();
      const bool excluded = g_config.IsMenuExcluded(appPath);
      AppTitleFacts facts = TitleFacts(config, target, uia);
      facts.excluded = excluded;
      // The choice is made twice: first without titles, to learn whether the Win32 menu should be
      // read, then with what was read, to learn whether UI Automation should be asked as well.
      if (ChooseAppTitles(facts).readWin32) win32Titles = Win32Menus::Titles(window);
      facts.win32 = AppTitlesOf(win32Titles);
      bool requested = false;
      if (ChooseAppTitles(facts).askUia) {
        uia->Request(window);
        requested = true;
      }
      // Only the bar on the display that holds the point (0, 0) logs, so a change gives one line
      // and not one per display.
      if (LogEnabled() && monitor == MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY))
        Log(L"menubar app=\"%ls\" excluded=%d win32Menus=%d uia=%ls", appName.c_str(), excluded ? 1 : 0,
            static_cast<int>(win32Titles.size()), requested ? L"requested" : L"no");
      layoutDirty = true;
      dirty = true;
      return;
    }
  }
  (void)desktop;
  // Reached for the desktop and when no live target is left. For the desktop, target still holds
  // its window.
  appName = DesktopName();
  appPath.clear();
  win32Titles.clear();
  uiaTitles.clear();
  layoutDirty = true;
  dirty = true;
}

void MenuBar::OnUiaTitles(const UiaTitlesResult& result) {
  // Titles for a window that has since lost the foreground are dropped, or they would appear
  // beside another application's name.
  if (result.hwnd != target) return;
  AppTitleFacts facts = TitleFacts(config, target, uia);
  facts.win32 = AppTitlesOf(win32Titles);
  if (!ChooseAppTitles(facts).takeUia) return;
  uiaTitles = result.titles;
  layoutDirty = true;
  dirty = true;
}

std::wstring MenuBar::DesktopName() const { return config.LogoStyle == 1 ? L"Finder" : L"Escritorio"; }

int MenuBar::ClockTimeout() const {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return ClockTimeoutAt(now.wSecond, now.wMilliseconds, config.ClockSeconds != 0);
}

std::wstring MenuBar::ClockText() const {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  ClockOptions o;
  o.weekday = config.ClockWeekday != 0;
  o.date = config.ClockDate != 0;
  o.seconds = config.ClockSeconds != 0;
  o.h24 = config.Clock24h != 0;
  return ClockTextAt(now, o);
}

std::wstring MenuBar::TempText(bool cpu) const {
  if (!sensors) return L"";
  return TempTextOf(true, cpu, cpu ? sensors->cpuValid : sensors->gpuValid, cpu ? sensors->cpu : sensors->gpu);
}

int32_t MenuBar::HitTest(float x, float y) const { return HitTestSlots(slots, x, y, static_cast<float>(height)); }

bool MenuBar::IsMenuSlot(int32_t index) const {
  if (index < 0 || index >= static_cast<int32_t>(slots.size())) return false;
  switch (slots[index].kind) {
    case Slot::Logo:
    case Slot::AppName:
    case Slot::Win32Title:
    case Slot::WindowMenuTitle:
    case Slot::StandardTitle:
    case Slot::BatterySlot:
    case Slot::NetworkSlot:
    case Slot::VolumeSlot:
      return true;
    case Slot::PluginSlot: {
      std::optional<PluginItem> item = PluginItemFor(slots[index]);
      return item && !item->menu.empty();
    }
    default:
      return false;
  }
}

// The index alone is not enough, since pluginItems is replaced at each layout; plugin and item ids
// must match too. It returns a copy, which stays valid if the vector changes.
std::optional<PluginItem> MenuBar::PluginItemFor(const Slot& slot) const {
  if (slot.kind != Slot::PluginSlot || slot.index < 0 ||
      slot.index >= static_cast<int32_t>(pluginItems.size()))
    return std::nullopt;
  const PluginItem& item = pluginItems[slot.index];
  if (item.plugin != slot.pluginId || item.id != slot.itemId) return std::nullopt;
  return item;
}

bool MenuBar::IsTransparent() const {
  return config.MenuBarStyle == 2 || (config.MenuBarStyle == 0 && config.MenuBarOpacity <= 0);
}

float MenuBar::MeasureSlotText(const std::wstring& text, BarFont font) const {
  const float f = config.MenuBarFontSize * s;
  uint32_t weight = 400;
  if (font == BarFont::Status || (font == BarFont::Name && config.BoldAppName)) weight = 700;
  IDWriteTextFormat* format = Gfx::Get().TextFormat(f, weight);
  if (!format) return 0;
  // One cache per font role, valid for a single family, size and weight. A change in one of them,
  // or more than 512 stored texts, empties it; the size limit matters because clock and
  // temperature texts keep changing.
  MeasureCache& cache = measured_[static_cast<int>(font)];
  const std::wstring& family = Gfx::Get().uiFont;
  if (cache.family != family || cache.size != f || cache.weight != weight || cache.widths.size() > 512) {
    cache.widths.clear();
    cache.family = family;
    cache.size = f;
    cache.weight = weight;
  }
  auto it = cache.widths.find(text);
  if (it != cache.widths.end()) return it->second;
  const float w = Gfx::Get().MeasureText(text, format).width;
  cache.widths.emplace(text, w);
  return w;
}

MenuBarLayoutInput MenuBar::LayoutInput() const {
  MenuBarLayoutInput in;
  in.s = s;
  in.width = static_cast<float>(width);
  in.height = static_cast<float>(height);
  in.clockText = ClockText();
  in.controlCenter = config.ShowControlCenter != 0;
  in.search = config.ShowSearch != 0;
  in.temps = config.ShowTemps && sensors && sensors->running;
  if (in.temps) in.tempText = TempText(true) + L"  " + TempText(false);
  in.volume = config.ShowVolume && status && status->hasAudio;
  in.network = config.ShowNetwork != 0;
  in.battery = config.ShowBattery && status && status->hasBattery;
  in.plugins = &pluginItems;
  if (config.ShowTray && tray) {
    in.tray = true;
    in.trayOverflow = !TrayPanel::HiddenIcons(tray).empty();
    for (size_t n = 0; n < tray->icons.size(); ++n) {
      TrayIcon& icon = tray->icons[n];
      if (icon.hidden || !icon.icon) continue;
      std::wstring key = TrayIconKey(icon);
      if (!key.empty() && g_config.IsTrayHidden(key)) continue;
      // The stored number is the position in tray->icons, not among the visible ones. If icon 1 of
      // 0, 1 and 2 is hidden, the entries carry 0 and 2. Owner and id go along so that a later
      // click can check them.
      in.trayIcons.push_back({static_cast<int32_t>(n), icon.owner, icon.id});
    }
  }
  in.appName = appName.empty() ? DesktopName() : appName;
  in.win32Titles = AppTitlesOf(win32Titles);
  in.uiaTitles = uiaTitles;
  in.hasTarget = target != nullptr;
  in.showAppMenus = config.ShowAppMenus != 0;
  in.standardMenus = config.StandardMenus != 0;
  return in;
}

void MenuBar::Layout() {
  layoutDirty = false;
  // What the open and pressed slots show, to find them again afterwards.
  std::optional<Slot> open, pressed;
  // Whole slots are copied, because the vector they live in is replaced below.
  if (openSlot >= 0 && openSlot < static_cast<int32_t>(slots.size())) open = slots[openSlot];
  if (pressedSlot >= 0 && pressedSlot < static_cast<int32_t>(slots.size())) pressed = slots[pressedSlot];
  pluginItems = Plugins::MenuBarItems();
  MenuBarLayoutInput in = LayoutInput();
  slots = LayOutMenuBar(in, [this](const std::wstring& text, BarFont font) { return MeasureSlotText(text, font); });
  if (open) openSlot = FindSlotAgain(*open, slots);
  if (pressed) pressedSlot = FindSlotAgain(*pressed, slots);
  const int32_t n = static_cast<int32_t>(slots.size());
  if (openSlot >= n) openSlot = -1;
  // Hover and tip are only bounded, not searched for; the next mouse move sets them again.
  if (hoverSlot >= n) hoverSlot = -1;
  if (tipSlot >= n) tipSlot = -1;
  dirty = true;
}

// Guards against a tray list that changed after the layout: if another icon has moved into this
// index, owner or id differs and the click is not passed on.
bool MenuBar::TrayIconMatches(const Slot& slot) const {
  if (!tray || slot.kind != Slot::TrayIconSlot || slot.index < 0 ||
      slot.index >= static_cast<int32_t>(tray->icons.size()))
    return false;
  const TrayIcon& icon = tray->icons[slot.index];
  return icon.owner == slot.trayOwner && icon.id == slot.trayId;
}

RECT MenuBar::SlotScreenRect(const Slot& slot) const {
  RECT wr{};
  GetWindowRect(hwnd, &wr);
  return RECT{wr.left + static_cast<LONG>(slot.left), wr.top, wr.left + static_cast<LONG>(slot.right), wr.bottom};
}

POINT MenuBar::TipPoint(const Slot& slot) const {
  RECT wr{};
  GetWindowRect(hwnd, &wr);
  return POINT{wr.left + static_cast<LONG>((slot.left + slot.right) / 2), wr.bottom};
}
