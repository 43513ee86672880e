#include "plugins/plugins.h"

namespace Plugins {
std::function<void()> menuBarChanged;
std::function<void()> dockChanged;
void Start() {}
void StopAll() {}
void NotchStarted() {}
void FromNotch(const std::string&) {}
void NotchGone() {}
}  // namespace Plugins
