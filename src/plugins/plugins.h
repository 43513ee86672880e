// The plugins host of the shell.
#pragma once
#include <d2d1.h>

#include <functional>
#include <string>
#include <vector>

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
extern std::function<void()> menuBarChanged;
extern std::function<void()> dockChanged;
void Start();
void StopAll();
void NotchStarted();
void FromNotch(const std::string& json);
void NotchGone();
// The menu-bar items of every running plugin, in plugin order.
std::vector<PluginItem> MenuBarItems();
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
