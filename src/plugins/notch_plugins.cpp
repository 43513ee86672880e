#include "plugins/notch_plugins.h"

#include <windows.h>

#include <map>
#include <mutex>

#include "base/log.h"
#include "base/strings.h"
#include "base/util.h"
#include "desktop/app_identity.h"
#include "notch/app/messages.h"
#include "plugins/notch_host.h"

namespace NotchPlugins {

namespace {

struct State {
  std::vector<PluginPage> pages;
  std::map<std::wstring, std::wstring> names;  // plugin id -> the name its messages gave
  std::map<std::string, double> firstSeen;     // plugin id -> when its page came on screen
  std::set<std::string> shown;                 // visible true sent, visible false not yet
  uint64_t cardCounter = 0;
};

State& S() {
  static State state;
  return state;
}

// The names are read also where a card's app name is wanted, which need not
// be the UI thread.
std::mutex g_namesLock;
Host* g_host = nullptr;
AgentSink g_agentSink;
ClickHook g_clickHook;
EventHook g_eventHook;

PluginPage* PageOf(const std::string& plugin) {
  for (PluginPage& p : S().pages)
    if (p.plugin == plugin) return &p;
  return nullptr;
}

void Redraw() {
  if (g_host) g_host->RedrawAll();
}

// One WM_COPYDATA 12 to the shell's main window, waiting at most waitMs.
void SendEvent(const std::string& json, UINT waitMs) {
  if (g_eventHook) g_eventHook(json);
  if (json.empty() || json.size() > kMaxEventBytes) return;
  HWND shell = FindWindowW(L"Quorvane.Main", nullptr);
  if (!shell) return;
  COPYDATASTRUCT cds{};
  cds.dwData = CopyPluginEvent;
  cds.cbData = static_cast<DWORD>(json.size());
  cds.lpData = const_cast<char*>(json.data());
  DWORD_PTR result = 0;
  SendMessageTimeoutW(shell, WM_COPYDATA, reinterpret_cast<WPARAM>(NotchMainWindow()),
                      reinterpret_cast<LPARAM>(&cds), SMTO_ABORTIFHUNG, waitMs, &result);
}

void OnPage(const Wrapper& from, const JsonValue& msg) {
  std::vector<PluginPage>& pages = S().pages;
  if (PageRemoves(msg)) {
    for (auto it = pages.begin(); it != pages.end(); ++it)
      if (it->plugin == from.plugin) {
        pages.erase(it);
        break;
      }
  } else {
    PlacePage(pages, BuildPage(from, msg));
  }
  Log(L"notch: page of plugin %ls (%d pages now)", Utf8ToWide(from.plugin).c_str(), static_cast<int>(pages.size()));
  Redraw();
}

void OnFrame(const Wrapper& from, const JsonValue& msg) {
  if (!S().shown.count(from.plugin)) return;
  PluginPage* page = PageOf(from.plugin);
  if (!page) return;
  const std::string item = msg.GetString("item");
  PageTile* tile = nullptr;
  for (PageRow& row : page->rows) {
    for (PageTile& t : row.tiles)
      if (t.id == item && !t.imagePath.empty()) {
        tile = &t;
        break;
      }
    if (tile) break;
  }
  if (!tile || !g_host || !g_host->GraphicsReady()) return;
  std::shared_ptr<ToastImage> image = LoadFrame(tile->imagePath);
  if (!image) return;
  tile->image = std::move(image);
  tile->imageChanged = true;
  Redraw();
}

void OnVaultAdd(const Wrapper& from, const JsonValue& msg) {
  if (!g_host) return;
  const std::wstring plugin = Utf8ToWide(from.plugin);
  const std::wstring path = Utf8ToWide(msg.GetString("path"));
  wchar_t profile[MAX_PATH + 1] = {};
  const DWORD n = GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH + 1);
  const std::wstring home = n > 0 && n <= MAX_PATH ? std::wstring(profile, n) : std::wstring();
  const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
  if (!VaultPathAllowed(path, home, attributes)) {
    Log(L"notch: plugin %ls asked for a vault file that is not valid", plugin.c_str());
    return;
  }
  g_host->EnsureVault();
  // A full vault makes room by evicting its oldest items and deleting the
  // files it owns: a plugin never makes it do that.
  const bool added = g_host->VaultCount() < kVaultFullAt && g_host->VaultAddFile(path);
  Log(L"notch: plugin %ls added a file to the vault: %d", plugin.c_str(), added ? 1 : 0);
}

void OnCard(const Wrapper& from, const JsonValue& msg) {
  Toast card;
  std::wstring imagePath;
  if (!g_host || !BuildCard(from, msg, S().cardCounter, card, &imagePath)) return;
  ++S().cardCounter;
  if (!imagePath.empty() && GetFileAttributesW(imagePath.c_str()) != INVALID_FILE_ATTRIBUTES)
    card.image = g_host->LoadCardImage(imagePath, 96);
  g_host->AddCard(std::move(card));
}

void OnCardClose(const Wrapper& from, const JsonValue& msg) {
  if (g_host) g_host->RemoveCards(PluginCardAppId(from.plugin), PluginCardTag(msg.GetString("id")));
}

}  // namespace

void SetHost(Host* host) { g_host = host; }
Host* CurrentHost() { return g_host; }

std::vector<PluginPage>& Pages() { return S().pages; }

void AnnounceStarted() {
  HWND shell = FindWindowW(L"Quorvane.Main", nullptr);
  if (!shell) return;
  COPYDATASTRUCT cds{};
  cds.dwData = CopyNotchStarted;
  DWORD_PTR result = 0;
  SendMessageTimeoutW(shell, WM_COPYDATA, reinterpret_cast<WPARAM>(NotchMainWindow()),
                      reinterpret_cast<LPARAM>(&cds), SMTO_ABORTIFHUNG, 1500, &result);
}

bool ReadWrapper(const JsonValue& root, Wrapper& out) {
  if (root.type != kJsonObject) return false;
  const JsonValue* msg = root.Find("msg");
  if (!msg || msg->type != kJsonObject) return false;
  std::string plugin = root.GetString("plugin");
  if (plugin.empty() || plugin.size() > 64) return false;
  out.plugin = std::move(plugin);
  out.name = CutUnits(Utf8ToWide(root.GetString("name")), 60);
  out.dir = CutUnits(Utf8ToWide(root.GetString("dir")), 260);
  out.msg = msg;
  return true;
}

void FromShell(const std::string& json) {
  JsonValue root;
  Wrapper from;
  if (!ParseJson(json, root) || !ReadWrapper(root, from)) return;
  {
    std::lock_guard<std::mutex> lock(g_namesLock);
    S().names[CutUnits(Utf8ToWide(from.plugin), 64)] = from.name;
  }
  const JsonValue& msg = *from.msg;
  const std::string type = msg.GetString("type");
  if (type == "notch.page") {
    OnPage(from, msg);
  } else if (type == "notch.frame") {
    OnFrame(from, msg);
  } else if (type == "notch.vault.add") {
    OnVaultAdd(from, msg);
  } else if (type == "notch.card") {
    OnCard(from, msg);
  } else if (type == "notch.card.close") {
    OnCardClose(from, msg);
  } else if (type == "notch.agent") {
    if (g_agentSink) g_agentSink(from.plugin, WideToUtf8(from.name), msg);
  }
}

std::wstring PluginAppName(const std::wstring& appId) {
  if (appId.size() < 8) return L"Plugin";
  const std::wstring id = appId.substr(7);
  std::lock_guard<std::mutex> lock(g_namesLock);
  auto it = S().names.find(id);
  if (it != S().names.end() && !it->second.empty()) return it->second;
  return id;
}

bool TrackVisibility(const std::set<std::string>& shownNow, double now) {
  State& st = S();
  for (const std::string& id : shownNow) st.firstSeen.emplace(id, now);
  for (const std::string& id : shownNow) {
    if (st.shown.count(id)) continue;
    const PluginPage* page = PageOf(id);
    if (!page) continue;
    if (now - st.firstSeen[id] >= page->visibleDelayMs / 1000.0) {
      st.shown.insert(id);
      SendVisible(id, true);
    }
  }
  for (auto it = st.shown.begin(); it != st.shown.end();) {
    if (shownNow.count(*it)) {
      ++it;
      continue;
    }
    const std::string id = *it;
    it = st.shown.erase(it);
    SendVisible(id, false);
    if (PluginPage* page = PageOf(id)) FreeTileImages(*page);
  }
  for (auto it = st.firstSeen.begin(); it != st.firstSeen.end();)
    it = shownNow.count(it->first) ? std::next(it) : st.firstSeen.erase(it);
  return !shownNow.empty() || !st.shown.empty();
}

void SetAgentSink(AgentSink sink) { g_agentSink = std::move(sink); }

void SendVisible(const std::string& plugin, bool visible) { SendEvent(VisibleEvent(plugin, visible), 1500); }

void SendClick(const std::string& plugin, const std::string& surface, const std::string& item,
               const std::string& action) {
  AllowSetForegroundWindow(ASFW_ANY);
  if (g_clickHook) g_clickHook(plugin, surface, item, action);
  SendEvent(ClickEvent(plugin, surface, item, action), 1500);
}

void SetClickHook(ClickHook hook) { g_clickHook = std::move(hook); }

void ForwardNotification(const Toast& toast) {
  if (!PassesToPlugins(toast.appId)) return;
  SendEvent(NotificationEvent(toast, AppDisplayName(toast.appId)), 500);
}

void SetEventHook(EventHook hook) { g_eventHook = std::move(hook); }

void ResetForTest() {
  std::lock_guard<std::mutex> lock(g_namesLock);
  S() = State{};
}

}  // namespace NotchPlugins
