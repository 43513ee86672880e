// The plugins host of the shell.
#pragma once
#include <d2d1.h>

#include <functional>
#include <string>
#include <vector>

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
}  // namespace Plugins
