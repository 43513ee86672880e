#include "plugins/notch_plugins.h"

#include <windows.h>

#include "base/json.h"
#include "base/util.h"

namespace NotchPlugins {

void AnnounceStarted() {
  HWND shell = FindWindowW(L"Quorvane.Main", nullptr);
  if (!shell) return;
  COPYDATASTRUCT cds{};
  cds.dwData = 11;  // the notch has started
  DWORD_PTR result = 0;
  SendMessageTimeoutW(shell, WM_COPYDATA, reinterpret_cast<WPARAM>(NotchMainWindow()),
                      reinterpret_cast<LPARAM>(&cds), SMTO_ABORTIFHUNG, 1500, &result);
}

namespace {
AgentSink g_agentSink;
ClickHook g_clickHook;
}  // namespace

void FromShell(const std::string& json) {
  JsonValue wrapper;
  if (!ParseJson(json, wrapper) || wrapper.type != kJsonObject) return;
  const JsonValue* msg = wrapper.Find("msg");
  if (!msg || msg->type != kJsonObject) return;
  if (msg->GetString("type") == "notch.agent" && g_agentSink)
    g_agentSink(wrapper.GetString("plugin"), wrapper.GetString("name"), *msg);
}

std::vector<PluginPage>& Pages() {
  static std::vector<PluginPage> pages;
  return pages;
}

bool TrackVisibility(const std::set<std::string>& shownNow, double now) {
  (void)shownNow, (void)now;
  return false;
}

void SetAgentSink(AgentSink sink) { g_agentSink = std::move(sink); }

void SendClick(const std::string& plugin, const std::string& surface, const std::string& item,
               const std::string& action) {
  if (g_clickHook) g_clickHook(plugin, surface, item, action);
}

void SetClickHook(ClickHook hook) { g_clickHook = std::move(hook); }

}  // namespace NotchPlugins
