// The bar's drop-down lists as plain rows, turned into menu entries by the bar.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "menubar/menubar_layout.h"
#include "ui/menu_item.h"

struct WindowInfo;
class WindowTracker;

struct MenuRow {
  int32_t kind = MenuKind::Item;
  std::wstring text;
  std::wstring shortcut;
  bool enabled = true;
  int32_t mark = MenuMark::None;
  int32_t action = 0;  // what a pick does, in the numbering of the row's menu
  std::wstring keys;   // standard menus: the chord sent to the application
  float sliderValue = 0.f;
};

namespace LogoAction {
enum : int32_t {
  None = 0, StartMenu, About, SystemSettings, Store, Recent, MissionControl, TaskManager, Suspend, Restart,
  ShutDown, Lock, SignOut, Logging, CheckUpdates, Plugins, OpenSettings, RestartApp, Quit,
};
}  // namespace LogoAction

namespace StatusAction {
enum : int32_t { None = 0, Volume, Mute, SoundSettings, Networks, NetworkSettings, BatterySettings };
}  // namespace StatusAction

namespace AppAction {
enum : int32_t { None = 0, About, ReadMenus, TrayBypass, Hide, HideOthers, ShowAll, Quit };
}  // namespace AppAction

namespace WindowAction {
// Window entries: ActivateFirst + the window's place in the list given.
enum : int32_t { None = 0, Minimize, Zoom, BringAllToFront, ActivateFirst };
}  // namespace WindowAction

// What the application menu shows, on plain values.
struct AppMenuView {
  std::wstring name;
  bool hasPath = false;    // the desktop has no program behind it
  bool hasTarget = false;
  bool excluded = false;   // in the list of programs whose menus are not read
  bool trayBypass = false;
};

// One window of the application, as the window menu lists it.
struct WindowMenuEntry {
  std::wstring title;
  bool minimized = false;
  bool isTarget = false;
};

// What the status menus show, on plain values.
struct StatusView {
  bool wifi = false, connected = false, internet = false;
  int32_t batteryPercent = 0;
  bool charging = false, onAc = true;
  float volume = 0.f;
  bool muted = false;
};

namespace MenuBarMenus {
// missionShortcut: the name of the mission control shortcut ("" for none).
std::vector<MenuRow> LogoRows(const std::wstring& missionShortcut, bool logging, const std::wstring& userName);
// index 0 "Archivo", 1 "Edición", 2 "Visualización", 3 "Ayuda"; any other: none.
std::vector<MenuRow> StandardRows(int32_t index, const std::wstring& appName);
// slotKind: MenuBarSlot's VolumeSlot, NetworkSlot or BatterySlot.
std::vector<MenuRow> StatusRows(int32_t slotKind, const StatusView& view);
std::wstring ConnectivityLine(bool connected, bool internet);
std::wstring BatteryLine(int32_t percent, bool charging);

std::vector<MenuRow> AppRows(const AppMenuView& view);
// valid: the target is still a window. Untitled windows get no entry; an
// entry's action is ActivateFirst + its place in windows.
std::vector<MenuRow> WindowRows(bool valid, const std::vector<WindowMenuEntry>& windows);

// The windows of the target's application: the tracked windows with its app
// key, most recently activated first; the target alone when none is tracked;
// none while tracking is not running.
std::vector<HWND> AppWindows(const WindowTracker* tracker, HWND target);
// "Ocultar otros": the tracked windows that are not minimized and are not one
// of the application's.
std::vector<HWND> OtherWindowsToHide(const std::vector<WindowInfo>& tracked, const std::vector<HWND>& appWindows);

// Left / Right from the open drop-down (direction -1 / +1): the next slot
// with a menu, wrapping around, past the battery, network and volume items;
// -1 when there is none or nothing is open.
int32_t NavigateSlot(const std::vector<MenuBarSlot>& slots, int32_t open, int direction,
                     const std::function<bool(int32_t)>& isMenu);

// actionFor gives a picked row its action; rows without one get none.
std::vector<MenuItem> ToItems(const std::vector<MenuRow>& rows,
                              const std::function<std::function<void()>(const MenuRow&)>& actionFor);
}  // namespace MenuBarMenus
