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
}  // namespace Plugins
