// The items a plugin publishes in the menu bar and the dock, their menus,
// and the Plugins submenu of the logo menu: read from plain values.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "base/json.h"
#include "plugins/plugins.h"

namespace Plugins {

constexpr size_t kMaxItemsPerPlace = 4;
constexpr size_t kMaxMenuEntries = 64;
constexpr int kMaxMenuDepth = 4;

enum class ItemPlace { MenuBar, Dock };

// The menu array member (may be null) read at depth: empty when it is not an
// array or depth is 4; at most 64 entries a level; an entry that is neither a
// separator nor has text is dropped.
std::vector<MenuEntry> ParsePluginMenu(const JsonValue* member, int depth);

// "icon" (4 units), "image" (a PNG inside dir that exists) and "color" of
// one item element.
void ParseItemLook(const JsonValue& element, const std::wstring& dir, PluginItem& item);

// The items of a "menubar" or "dock" line: at most 4 elements that are
// objects with a non-empty id; the dock's label is the plugin's name when
// the element names none.
std::vector<PluginItem> ReadItems(const JsonValue& line, ItemPlace place, const std::wstring& pluginId,
                                  const std::wstring& pluginName, const std::wstring& dir);

// The Plugins submenu for this list: a row per plugin (checked while Stopped
// or Running, " — error" after the name in Error; picking it asks for the
// opposite state), or the disabled "(ningún plugin instalado)"; then a
// separator, "Abrir carpeta de plugins" and "Recargar plugins".
struct ManageActions {
  std::function<void(const std::wstring& id, bool on)> setEnabled;
  std::function<void()> openFolder;
  std::function<void()> reload;
};
std::vector<MenuItem> BuildManageMenu(const std::vector<PluginInfo>& list, const ManageActions& actions);

}  // namespace Plugins
