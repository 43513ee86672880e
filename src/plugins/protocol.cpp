#include "plugins/protocol.h"

#include <algorithm>

#include "base/strings.h"
#include "base/util.h"

namespace Plugins {

std::wstring MemberText(const JsonValue& object, std::string_view key, size_t maxUnits) {
  const JsonValue* v = object.Find(key);
  if (!v || v->type != kJsonString || v->text.empty()) return {};
  return CutUnits(Utf8ToWide(v->text), maxUnits);
}

bool MemberBool(const JsonValue& object, std::string_view key, bool def) {
  const JsonValue* v = object.Find(key);
  return v && v->type == kJsonBool ? v->boolValue : def;
}

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool ParseColor(std::string_view text, D2D1_COLOR_F& out) {
  if (text.size() != 7 || text[0] != '#') return false;
  int bytes[3];
  for (int i = 0; i < 3; ++i) {
    const int hi = HexDigit(text[1 + 2 * i]), lo = HexDigit(text[2 + 2 * i]);
    if (hi < 0 || lo < 0) return false;
    bytes[i] = hi * 16 + lo;
  }
  out = D2D1_COLOR_F{bytes[0] / 255.f, bytes[1] / 255.f, bytes[2] / 255.f, 1.f};
  return true;
}

std::string ClickLine(std::string_view surface, std::string_view item, std::string_view button) {
  return "{\"type\":\"click\",\"surface\":" + JsonQuote(surface) + ",\"item\":" + JsonQuote(item) +
         ",\"button\":" + JsonQuote(button) + "}";
}

std::string MenuLine(std::string_view surface, std::string_view item, std::string_view command) {
  return "{\"type\":\"menu\",\"surface\":" + JsonQuote(surface) + ",\"item\":" + JsonQuote(item) +
         ",\"command\":" + JsonQuote(command) + "}";
}

std::string VisibleLine(bool visible) {
  return std::string("{\"type\":\"visible\",\"surface\":\"notch.page\",\"visible\":") + (visible ? "true" : "false") +
         "}";
}

std::string NotchClickLine(std::string_view type, std::string_view surface, std::string_view item,
                           std::string_view action) {
  return "{\"type\":" + JsonQuote(type) + ",\"surface\":" + JsonQuote(surface) + ",\"item\":" + JsonQuote(item) +
         ",\"action\":" + JsonQuote(action) + "}";
}

std::string QuitLine() { return "{\"type\":\"quit\"}"; }

std::string WrapForNotch(std::string_view pluginId, std::string_view name, std::string_view dir,
                         std::string_view line) {
  std::string out = "{\"plugin\":" + JsonQuote(pluginId) + ",\"name\":" + JsonQuote(name) + ",\"dir\":" +
                    JsonQuote(dir) + ",\"msg\":";
  out.append(line);
  out += "}";
  return out;
}

bool PageIsKept(const JsonValue& page) {
  if (MemberBool(page, "remove", false)) return false;
  return page.Find("rows") != nullptr || page.Find("title") != nullptr;
}

bool CardLimiter::Allow(uint64_t now) {
  while (!times_.empty() && now - times_.front() > kCardWindowMs) times_.pop_front();
  if (times_.size() >= kMaxCardsPerMinute) return false;
  times_.push_back(now);
  return true;
}

bool LogBudget::Take(uint64_t now) {
  if (!started_) {
    started_ = true;
    last_ = now;
  }
  if (now > last_) {
    tokens_ = std::min(kLogBurst, tokens_ + static_cast<double>(now - last_) * kLogPerSecond / 1000.0);
    last_ = now;
  }
  if (tokens_ >= 1) {
    tokens_ -= 1;
    return true;
  }
  ++dropped_;
  return false;
}

int32_t LogBudget::DroppedToReport(uint64_t now) {
  if (dropped_ == 0) return 0;
  if (reported_ && now - lastReport_ < kLogReportMs) return 0;
  reported_ = true;
  lastReport_ = now;
  const int32_t n = dropped_;
  dropped_ = 0;
  return n;
}

bool NotchEventAcceptable(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > kMaxNotchEventBytes) return false;
  return bytes.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos;
}

NotchRoute RouteNotchEvent(std::string_view bytes) {
  NotchRoute r;
  if (!NotchEventAcceptable(bytes)) return r;
  JsonValue v;
  if (!ParseJson(bytes, v) || v.type != kJsonObject) return r;
  const std::string type = v.GetString("type");
  if (type == "notification") {
    r.kind = NotchRoute::Notification;
    r.line.assign(bytes);
    return r;
  }
  r.plugin = v.GetString("plugin");
  if (r.plugin.empty()) return r;
  if (type == "visible") {
    r.kind = NotchRoute::Visible;
    r.visible = MemberBool(v, "visible", false);
    r.line = VisibleLine(r.visible);
  } else if (type == "click" || type == "action") {
    r.kind = NotchRoute::Click;
    r.line = NotchClickLine(type, v.GetString("surface"), v.GetString("item"), v.GetString("action"));
  }
  return r;
}

}  // namespace Plugins
