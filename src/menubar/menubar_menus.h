// The bar's drop-down lists as plain rows, turned into menu entries by the bar.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/menu_item.h"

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

// actionFor gives a picked row its action; rows without one get none.
std::vector<MenuItem> ToItems(const std::vector<MenuRow>& rows,
                              const std::function<std::function<void()>(const MenuRow&)>& actionFor);
}  // namespace MenuBarMenus
