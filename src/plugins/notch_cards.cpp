// The notch side of plugins on plain values: plugin cards, the files plugins
// may add to the vault, which cards plugins read, and the events' bytes.
#include <windows.h>

#include <algorithm>

#include "base/strings.h"
#include "base/util.h"
#include "plugins/notch_plugins.h"

namespace NotchPlugins {

namespace {

std::wstring Cut(const std::string& utf8, size_t max) { return CutUnits(Utf8ToWide(utf8), max); }

std::string Member(const char* key, const std::string& value) { return std::string("\"") + key + "\":" + JsonQuote(value); }

// At most max bytes of a UTF-8 text, never ending inside a character.
std::string CutBytes(const std::string& text, size_t max) {
  if (text.size() <= max) return text;
  size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

std::wstring PluginCardAppId(const std::string& plugin) { return L"plugin:" + Cut(plugin, 64); }
std::wstring PluginCardTag(const std::string& cardId) { return L"card:" + Cut(cardId, 64); }

bool BuildCard(const Wrapper& from, const JsonValue& msg, uint64_t n, Toast& out, std::wstring* imagePath) {
  const std::string cardId = msg.GetString("id");
  if (cardId.empty()) return false;
  const std::wstring plugin = Cut(from.plugin, 64), card = Cut(cardId, 64);
  Toast t;
  t.id = kPluginCardIdBase + n;
  t.appId = L"plugin:" + plugin;
  t.tag = L"card:" + card;
  t.group = L"plugin";
  t.launch = plugin + L"|" + card;
  t.activationType = L"foreground";
  std::wstring title = Cut(msg.GetString("title"), 120);
  t.lines.push_back(title.empty() ? from.name : title);
  std::wstring body = Cut(msg.GetString("body"), 400);
  if (!body.empty()) t.lines.push_back(std::move(body));
  if (const JsonValue* actions = msg.Find("actions"); actions && actions->type == kJsonArray) {
    for (const JsonValue& a : actions->items) {
      if (t.actions.size() >= 3) break;
      if (a.type != kJsonObject || a.GetString("id").empty() || a.GetString("label").empty()) continue;
      ToastAction action;
      action.label = Cut(a.GetString("label"), 24);
      action.arguments = plugin + L"|" + card + L"|" + Cut(a.GetString("id"), 64);
      action.activationType = L"plugin";
      t.actions.push_back(std::move(action));
    }
  }
  const JsonValue* alert = msg.Find("alert");
  t.alert = alert && alert->type == kJsonBool && alert->boolValue;
  if (imagePath) {
    const std::string image = msg.GetString("image");
    *imagePath = Utf8ToWide(image).size() <= 200 ? PluginImagePath(from.dir, image) : std::wstring();
  }
  out = std::move(t);
  return true;
}

bool VaultPathAllowed(const std::wstring& path, const std::wstring& profile, uint32_t attributes) {
  if (profile.empty() || profile.size() > MAX_PATH || path.size() > MAX_PATH) return false;
  if (path.size() <= profile.size() + 1) return false;
  if (ToLower(path.substr(0, profile.size())) != ToLower(profile)) return false;
  if (path[profile.size()] != L'\\') return false;
  if (path.find(L"..") != std::wstring::npos) return false;
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  return true;
}

bool PassesToPlugins(const std::wstring& appId) {
  if (appId.rfind(L"plugin:", 0) == 0) return false;
  if (appId.rfind(L"notch:", 0) == 0)
    return appId.rfind(L"notch:gmail", 0) == 0 || appId == L"notch:github" || appId == L"notch:meeting";
  return true;
}

std::string VisibleEvent(const std::string& plugin, bool visible) {
  return "{\"type\":\"visible\"," + Member("plugin", plugin) + ",\"surface\":\"notch.page\",\"visible\":" +
         (visible ? "true" : "false") + "}";
}

std::string ClickEvent(const std::string& plugin, const std::string& surface, const std::string& item,
                       const std::string& action) {
  return "{\"type\":\"click\"," + Member("plugin", plugin) + "," + Member("surface", surface) + "," +
         Member("item", item) + "," + Member("action", action) + "}";
}

namespace {

struct Notification {
  std::string appId, app, title, body, hidden;
  std::vector<std::string> lines;

  std::string Json() const {
    std::string out = "{\"type\":\"notification\"," + Member("appId", appId) + "," + Member("app", app) + "," +
                      Member("title", title) + "," + Member("body", body) + ",\"lines\":[";
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? "," : "") + JsonQuote(lines[i]);
    return out + "]," + Member("hidden", hidden) + "}";
  }
};

// Takes up to `over` bytes off the end of text; what is left to take.
size_t Shorten(std::string& text, size_t over) {
  if (over == 0 || text.empty()) return over;
  const size_t before = text.size();
  text = CutBytes(text, before > over ? before - over : 0);
  const size_t taken = before - text.size();
  return taken >= over ? 0 : over - taken;
}

}  // namespace

std::string NotificationEvent(const Toast& toast, const std::wstring& appName) {
  Notification n;
  n.appId = WideToUtf8(CutUnits(toast.appId, 200));
  n.app = WideToUtf8(CutUnits(appName, 200));
  if (!toast.lines.empty()) n.title = WideToUtf8(CutUnits(toast.lines[0], 2000));
  std::wstring body;
  for (size_t i = 1; i < toast.lines.size(); ++i) {
    if (!body.empty()) body += L"\n";
    body += CutUnits(toast.lines[i], 2000);
  }
  n.body = WideToUtf8(body);
  for (size_t i = 0; i < toast.lines.size() && i < 12; ++i) n.lines.push_back(WideToUtf8(CutUnits(toast.lines[i], 2000)));
  n.hidden = WideToUtf8(CutUnits(toast.hidden, 4000));

  // Cutting k bytes of a text shortens its quoted form by at least k bytes, so
  // each step takes at most what is still over.
  std::string json = n.Json();
  for (int step = 0; json.size() > kMaxEventBytes && step < 4; ++step) {
    size_t over = json.size() - kMaxEventBytes;
    if (step == 0) {
      over = Shorten(n.hidden, over);
    } else if (step == 1) {
      over = Shorten(n.body, over);
      for (size_t i = n.lines.size(); i-- > 1 && over > 0;) over = Shorten(n.lines[i], over);
    } else if (step == 2) {
      if (!n.lines.empty()) over = Shorten(n.lines[0], over);
      over = Shorten(n.title, over);
    } else {
      over = Shorten(n.app, over);
      over = Shorten(n.appId, over);
    }
    json = n.Json();
  }
  return json;
}

}  // namespace NotchPlugins
