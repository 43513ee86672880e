#include "plugins/items.h"

#include <windows.h>

#include "plugins/plugin_rules.h"
#include "plugins/protocol.h"

namespace Plugins {

namespace {
bool IsFile(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool EndsWithPng(const std::wstring& path) {
  return path.size() >= 5 && _wcsicmp(path.c_str() + path.size() - 4, L".png") == 0;
}
}  // namespace

std::vector<MenuEntry> ParsePluginMenu(const JsonValue* member, int depth) {
  std::vector<MenuEntry> entries;
  if (!member || member->type != kJsonArray || depth >= kMaxMenuDepth) return entries;
  for (const JsonValue& e : member->items) {
    if (entries.size() >= kMaxMenuEntries) break;
    if (e.type != kJsonObject) continue;
    MenuEntry entry;
    entry.separator = MemberBool(e, "separator", false);
    entry.id = MemberText(e, "id", 64);
    entry.text = MemberText(e, "text", 80);
    entry.enabled = MemberBool(e, "enabled", true);
    entry.checked = MemberBool(e, "checked", false);
    entry.submenu = ParsePluginMenu(e.Find("menu"), depth + 1);
    if (entry.separator || !entry.text.empty()) entries.push_back(std::move(entry));
  }
  return entries;
}

void ParseItemLook(const JsonValue& element, const std::wstring& dir, PluginItem& item) {
  item.icon = MemberText(element, "icon", 4);
  const std::wstring image = ResolvePluginPath(dir, MemberText(element, "image", kMaxPluginPathUnits));
  item.image = EndsWithPng(image) && IsFile(image) ? image : std::wstring();
  item.hasColor = ParseColor(element.GetString("color"), item.color);
}

std::vector<PluginItem> ReadItems(const JsonValue& line, ItemPlace place, const std::wstring& pluginId,
                                  const std::wstring& pluginName, const std::wstring& dir) {
  std::vector<PluginItem> items;
  const JsonValue* list = line.Find("items");
  if (!list || list->type != kJsonArray) return items;
  for (const JsonValue& e : list->items) {
    if (items.size() >= kMaxItemsPerPlace) break;
    if (e.type != kJsonObject) continue;
    PluginItem item;
    item.id = MemberText(e, "id", 64);
    if (item.id.empty()) continue;
    item.plugin = pluginId;
    if (place == ItemPlace::MenuBar) {
      item.text = MemberText(e, "text", 64);
      item.note = MemberText(e, "tooltip", 300);
    } else {
      item.text = MemberText(e, "name", 80);
      if (item.text.empty()) item.text = pluginName;
      item.note = MemberText(e, "badge", 4);
    }
    ParseItemLook(e, dir, item);
    item.menu = ParsePluginMenu(e.Find("menu"), 0);
    items.push_back(std::move(item));
  }
  return items;
}

std::vector<MenuItem> BuildManageMenu(const std::vector<PluginInfo>& list, const ManageActions& actions) {
  std::vector<MenuItem> items;
  if (list.empty()) {
    MenuItem none;
    none.text = L"(ningún plugin instalado)";
    none.enabled = false;
    items.push_back(std::move(none));
  }
  for (const PluginInfo& p : list) {
    MenuItem row;
    row.text = p.name + (p.state == PluginState::Error ? L" \u2014 error" : L"");
    const bool checked = p.state == PluginState::Stopped || p.state == PluginState::Running;
    row.mark = checked ? MenuMark::Check : MenuMark::None;
    const std::wstring id = p.id;
    auto setEnabled = actions.setEnabled;
    row.action = [setEnabled, id, checked] {
      if (setEnabled) setEnabled(id, !checked);
    };
    items.push_back(std::move(row));
  }
  MenuItem sep;
  sep.kind = MenuKind::Separator;
  items.push_back(std::move(sep));
  MenuItem open;
  open.text = L"Abrir carpeta de plugins";
  open.action = actions.openFolder;
  items.push_back(std::move(open));
  MenuItem reload;
  reload.text = L"Recargar plugins";
  reload.action = actions.reload;
  items.push_back(std::move(reload));
  return items;
}

}  // namespace Plugins
