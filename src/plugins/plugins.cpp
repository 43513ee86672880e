#include "plugins/plugins.h"

namespace Plugins {
std::function<void()> menuBarChanged;
std::function<void()> dockChanged;
void Start() {}
void StopAll() {}
void NotchStarted() {}
void FromNotch(const std::string&) {}
void NotchGone() {}
// No plugin runs yet: no items, and clicks reach nobody.
std::vector<PluginItem> MenuBarItems() { return {}; }
void Click(const std::wstring&, const std::string&, const std::wstring&, const std::string&) {}
void MenuCommand(const std::wstring&, const std::string&, const std::wstring&, const std::wstring&) {}
// No plugin is installed yet.
std::vector<MenuItem> ManageMenu() {
  MenuItem none;
  none.text = L"(ningún plugin instalado)";
  none.enabled = false;
  return {none};
}
}  // namespace Plugins
