#include "plugins/plugins.h"

namespace Plugins {
std::function<void()> menuBarChanged;
std::function<void()> dockChanged;
void Start() {}
void StopAll() {}
void NotchStarted() {}
void FromNotch(const std::string&) {}
void NotchGone() {}
namespace {
StandIn g_standIn;
}  // namespace
void SetStandIn(StandIn standIn) { g_standIn = std::move(standIn); }
// No plugin runs yet: no items, and clicks reach nobody (or the stand-in).
std::vector<PluginItem> MenuBarItems() {
  if (g_standIn.menuBarItems) return g_standIn.menuBarItems();
  return {};
}
void Click(const std::wstring& pluginId, const std::string& surface, const std::wstring& itemId,
           const std::string& button) {
  if (g_standIn.click) g_standIn.click(pluginId, surface, itemId, button);
}
void MenuCommand(const std::wstring&, const std::string&, const std::wstring&, const std::wstring&) {}
// No plugin is installed yet.
std::vector<MenuItem> ManageMenu() {
  MenuItem none;
  none.text = L"(ningún plugin instalado)";
  none.enabled = false;
  return {none};
}
}  // namespace Plugins
