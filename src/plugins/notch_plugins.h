// The notch's side of plugins: what it tells the shell's plugins host and
// what the host forwards to it.
#pragma once
#include <string>

namespace NotchPlugins {
// Tells the shell's "Quorvane.Main" that the notch is up (WM_COPYDATA 11,
// empty), so the host resends the plugins' notch pages.
void AnnounceStarted();
// One plugin message the shell forwarded (WM_COPYDATA 10). For now dropped.
void FromShell(const std::string& json);
// A click on a plugin's card, page or agent (surface "notch.card", …) for the
// plugin. For now dropped.
void SendClick(const std::string& plugin, const std::string& surface, const std::string& item,
               const std::string& action);
}  // namespace NotchPlugins
