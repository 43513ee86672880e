// The plugins host of the shell.
#pragma once
#include <windows.h>
#include <d2d1.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/json.h"
#include "ui/menu_item.h"

namespace Plugins {
// One entry of a plugin item's menu.
struct MenuEntry {
  std::wstring id;
  std::wstring text;
  bool separator = false;
  bool enabled = true;
  bool checked = false;
  std::vector<MenuEntry> submenu;
};
}  // namespace Plugins

// One item a plugin publishes in the menu bar or the dock.
struct PluginItem {
  std::wstring plugin;  // id of the publishing plugin
  std::wstring id;      // item id, never empty
  std::wstring text;    // label
  std::wstring icon;    // short text drawn as the item's symbol
  std::wstring image;   // PNG inside the plugin folder, or empty
  std::wstring note;    // menu bar: hover text, lines split at "\n"; dock: badge
  bool hasColor = false;
  D2D1_COLOR_F color{0, 0, 0, 1};
  std::vector<Plugins::MenuEntry> menu;
};

namespace Plugins {
enum class PluginState : int32_t { Stopped = 0, Running = 1, Error = 2, Disabled = 3 };

// One row of List.
struct PluginInfo {
  PluginState state = PluginState::Stopped;
  std::wstring id, name, version, description, folder, error;
};

// The data folder's "plugins" folder, created whenever it is asked for.
std::wstring PluginsFolder();
// plugins.ini in that folder: section [Disabled], one key per disabled id.
std::wstring PluginsIniPath();
// A plugin.json read whole (a leading byte-order mark dropped): false for an
// empty file, one over 65536 bytes, one that does not parse or is no object.
bool ReadManifestFile(const std::wstring& path, JsonValue& out);

extern std::function<void()> menuBarChanged;
extern std::function<void()> dockChanged;
// Starts the host once: the job, the notch forwarder, the scan, the enabled
// plugins. A second call does nothing until StopAll.
void Start();
// Stops every plugin together, empties the plugin list, stops the forwarder.
void StopAll();
// StopAll, then Start.
void Reload();
// Adds a record for every new valid plugin folder; returns how many.
int Scan();
bool IsEnabled(const std::wstring& id);
void SetEnabled(const std::wstring& id, bool on);
std::vector<PluginInfo> List();
// The plugin's name when the folder or .zip at source holds an installable
// plugin whose id is not taken; else empty with the reason in error.
std::wstring PreviewInstall(const std::wstring& source, std::wstring& error);
// Copies the plugin at source (a folder or a .zip) into the plugins folder,
// scans and launches it; false with the reason in error.
bool Install(const std::wstring& source, std::wstring& error, std::wstring* name = nullptr);
// Stops the plugin, forgets it and moves its folder to the Recycle Bin.
bool Remove(const std::wstring& id, std::wstring& error);
// Shows the plugins folder in the file manager.
void OpenFolder();
void NotchStarted();
// Routes one notch event (the bytes of a WM_COPYDATA 12): a notification to
// the running plugins that may read notifications, visible, click and action
// events to the running plugin they name.
void FromNotch(const std::string& json);
// Whether a WM_COPYDATA 12 came from our own notch: the sender window is a
// "Notch.Main" window of a process running this very program.
bool IsOurNotch(HWND sender);
void NotchGone();
// The menu-bar items of every running plugin, in plugin order.
std::vector<PluginItem> MenuBarItems();
// The dock items of every running plugin, in plugin order.
std::vector<PluginItem> DockItems();
// Tells a running plugin that one of its items was clicked.
void Click(const std::wstring& pluginId, const std::string& surface, const std::wstring& itemId,
           const std::string& button);

// Tells a running plugin that an entry of one of its item menus was picked.
void MenuCommand(const std::wstring& pluginId, const std::string& surface, const std::wstring& itemId,
                 const std::wstring& command);
// The main menu's "Plugins" submenu, built each time it opens.
std::vector<MenuItem> ManageMenu();

// Until a plugins host runs, a stand-in can play the running plugins (tests):
// the menu-bar items MenuBarItems lists and the clicks Click delivers. Parts
// left empty: no items, and clicks reach nobody.
struct StandIn {
  std::function<std::vector<PluginItem>()> menuBarItems;
  std::function<void(const std::wstring& pluginId, const std::string& surface, const std::wstring& itemId,
                     const std::string& button)>
      click;
};
void SetStandIn(StandIn standIn);

// Tests: sees every line a handling pass takes up (plugin id, its type, the
// parsed line, null for a type the host does not handle), before it is
// handled.
using LineHook = std::function<void(const std::wstring& pluginId, const std::string& type, const JsonValue& line)>;
void SetLineHookForTest(LineHook hook);
// Tests: queues one line for a running plugin's input; false when the plugin
// is unknown or not running.
bool SendForTest(const std::wstring& pluginId, const std::string& line);
// Tests: passes one line of a known plugin on to the notch as the plugin's
// own message would go; false when the plugin is unknown.
bool ForwardToNotchForTest(const std::wstring& pluginId, const std::string& line);

// A plugin item's menu entries as menu items: separators stay separators; an
// entry with children opens them as its submenu; picking any other entry
// sends the plugin that entry's id as a menu command (also an empty id).
inline std::vector<MenuItem> BuildMenu(const std::wstring& pluginId, const std::string& surface,
                                       const std::wstring& itemId, const std::vector<MenuEntry>& entries) {
  std::vector<MenuItem> items;
  items.reserve(entries.size());
  for (const MenuEntry& e : entries) {
    MenuItem item;
    if (e.separator) {
      item.kind = MenuKind::Separator;
      items.push_back(std::move(item));
      continue;
    }
    item.text = e.text;
    item.enabled = e.enabled;
    item.mark = e.checked ? MenuMark::Check : MenuMark::None;
    if (!e.submenu.empty()) {
      item.children = BuildMenu(pluginId, surface, itemId, e.submenu);
    } else {
      const std::wstring command = e.id;
      item.action = [pluginId, surface, itemId, command] { MenuCommand(pluginId, surface, itemId, command); };
    }
    items.push_back(std::move(item));
  }
  return items;
}
}  // namespace Plugins
