// The notch's side of plugins: what it tells the shell's plugins host and
// what the host forwards to it.
#pragma once
#include <functional>
#include <string>

#include "base/json.h"

namespace NotchPlugins {
// Tells the shell's "Quorvane.Main" that the notch is up (WM_COPYDATA 11,
// empty), so the host resends the plugins' notch pages.
void AnnounceStarted();
// One plugin message the shell forwarded (WM_COPYDATA 10): the wrapper's
// "plugin", "name" and "msg". "notch.agent" messages go to the agent sink;
// the rest are dropped for now.
void FromShell(const std::string& json);

// Where "notch.agent" messages go (plugin id, plugin name, message); the notch
// sets it to its assistant panel. Empty: dropped.
using AgentSink = std::function<void(const std::string& plugin, const std::string& name,
                                     const JsonValue& msg)>;
void SetAgentSink(AgentSink sink);

// A click on a plugin's surface, for the plugin (plugin id, surface, item,
// action). Only recorded for now: the hook, when set, sees each click.
void SendClick(const std::string& plugin, const std::string& surface, const std::string& item,
               const std::string& action);
using ClickHook = std::function<void(const std::string& plugin, const std::string& surface,
                                     const std::string& item, const std::string& action)>;
void SetClickHook(ClickHook hook);
}  // namespace NotchPlugins
