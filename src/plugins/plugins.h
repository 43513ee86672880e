// The plugins host of the shell.
#pragma once
#include <functional>
#include <string>

namespace Plugins {
extern std::function<void()> menuBarChanged;
extern std::function<void()> dockChanged;
void Start();
void StopAll();
void NotchStarted();
void FromNotch(const std::string& json);
void NotchGone();
}  // namespace Plugins
