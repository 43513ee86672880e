/*
 * Holds the rules of the plugin host that need no process or window. ReadManifest turns a parsed
 * manifest into bounded fields; LineSplitter cuts plugin output into lines, LineKey gives a line
 * its replacement key, and PendingList holds lines within fixed caps until TakeAll empties it.
 * LaunchHistory decides when restarting ends. The classes take no lock and read no clock, so
 * callers serialize access and pass the time in.
 */
#include "plugins/plugin_rules.h"

#include <algorithm>

#include "base/strings.h"
#include "base/util.h"

namespace Plugins {

bool ParseManifestBytes(std::string_view bytes, JsonValue& out) {
  out.Clear();
  // The size is tested before the byte-order mark goes, so its 3 bytes count towards the limit.
  if (bytes.empty() || bytes.size() > kManifestMaxBytes) return false;
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  JsonValue v;
  if (!ParseJson(bytes, v) || v.type != kJsonObject) return false;
  out = std::move(v);
  return true;
}

namespace {
std::wstring Member(const JsonValue& o, std::string_view key, size_t max) {
  return CutUnits(Utf8ToWide(o.GetString(key)), max);
}
}  // namespace

// Cutting comes before any check of the id: one of 70 letters becomes its first 64, which
// IsValidPluginId accepts.
PluginManifest ReadManifest(const JsonValue& o) {
  PluginManifest m;
  m.id = Member(o, "id", 64);
  m.name = Member(o, "name", 60);
  if (m.name.empty()) m.name = m.id;
  m.version = Member(o, "version", 20);
  m.description = Member(o, "description", 200);
  if (const JsonValue* run = o.Find("run")) {
    if (run->type == kJsonString) {
      m.hasRun = true;
      m.run.push_back(Utf8ToWide(run->text));
    } else if (run->type == kJsonArray) {
      // An empty array still counts as a run here; Launch refuses it later.
      m.hasRun = true;
      for (const JsonValue& e : run->items) {
        if (m.run.size() >= kMaxRunElements) break;
        if (e.type == kJsonString) m.run.push_back(Utf8ToWide(e.text));
      }
    }
  }
  if (const JsonValue* perms = o.Find("permissions"); perms && perms->type == kJsonArray)
    for (const JsonValue& p : perms->items)
      if (p.type == kJsonString && p.text == "notifications") m.notifications = true;
  return m;
}

bool IsValidPluginId(const std::wstring& id) {
  if (id.empty() || id.size() > 64) return false;
  for (wchar_t c : id) {
    const bool ok = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                    c == L'.' || c == L'-' || c == L'_';
    if (!ok) return false;
  }
  return true;
}

std::wstring ResolvePluginPath(const std::wstring& dir, const std::wstring& rel) {
  if (rel.empty() || rel.size() > kMaxPluginPathUnits) return {};
  // Two dots are refused even inside a name such as a..b; the test is on the text and does not
  // look at the disk.
  if (rel.find(L':') != std::wstring::npos || rel.find(L"..") != std::wstring::npos) return {};
  if (rel[0] == L'\\' || rel[0] == L'/') return {};
  std::wstring out = dir + L"\\" + rel;
  std::replace(out.begin() + static_cast<std::ptrdiff_t>(dir.size()), out.end(), L'/', L'\\');
  return out;
}

std::wstring QuoteArg(const std::wstring& arg) { return QuoteCommandArgIfNeeded(arg); }

std::wstring BuildCommandLine(const std::vector<std::wstring>& args) {
  std::wstring line;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) line += L' ';
    line += QuoteArg(args[i]);
  }
  return line;
}

void LineSplitter::Feed(std::string_view block, std::vector<std::string_view>& out) {
  // The bytes used up by the last call go only now, since the views it handed out pointed at them.
  // After a block "ab", newline, "cd", start_ is 3; the next block "e", newline, is joined to "cd"
  // and yields "cde".
  buffer_.erase(0, start_);
  start_ = 0;
  if (discarding_) {
    const size_t nl = block.find('\n');
    if (nl == std::string_view::npos) return;
    block.remove_prefix(nl + 1);
    discarding_ = false;
  }
  buffer_.append(block);
  for (;;) {
    const size_t nl = buffer_.find('\n', start_);
    if (nl == std::string::npos) break;
    std::string_view line(buffer_.data() + start_, nl - start_);
    start_ = nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() >= 3 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    if (line.empty() || line.size() > kMaxLineBytes) continue;
    out.push_back(line);
  }
  // A remainder that can no longer be a line (one "\r" aside) is thrown away
  // with everything up to its end.
  if (buffer_.size() - start_ > kMaxLineBytes + 1) {
    if (out.empty()) {
      buffer_.clear();
      start_ = 0;
    } else {
      // Shrinking leaves the bytes before start_ in place, because the views in out may point at
      // them.
      buffer_.resize(start_);
    }
    discarding_ = true;
  }
}

// A type handled in HandleLine must be listed here too, or its value is discarded before it gets
// there.
bool IsKnownLineType(std::string_view type) {
  static constexpr std::string_view kTypes[] = {"menubar",    "dock",       "notch.page",      "notch.card",
                                                "notch.card.close", "notch.frame", "notch.vault.add",
                                                "notch.agent", "log"};
  return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

// A card and its close share a key, so a close that arrives while the card still waits takes its
// place. A type without a case here uses its own name, so only its latest line waits.
std::string LineKey(const JsonValue& line, uint32_t logCounter) {
  const std::string type = line.GetString("type");
  if (type == "notch.card" || type == "notch.card.close") return "card|" + line.GetString("id");
  if (type == "log") return "log|" + std::to_string(logCounter);
  if (type == "notch.vault.add") return "vault|" + line.GetString("path");
  if (type == "notch.frame") return "frame|" + line.GetString("item");
  return type;
}

bool PendingList::Enqueue(std::string key, std::string line, JsonValue value, int32_t values) {
  for (PendingLine& p : lines_) {
    if (p.key != key) continue;
    // A replacement is charged only for the difference: with 1000000 bytes waiting, 240000 in
    // place of 200000 makes 1040000 and fits under 1048576. A refused one leaves the old entry as
    // it was.
    const size_t bytes = bytes_ - p.line.size() + line.size();
    const int32_t count = values_ - p.values + values;
    if (bytes > kMaxPendingBytes || count > kMaxPendingValues) return false;
    bytes_ = bytes;
    values_ = count;
    p.line = std::move(line);
    p.value = std::move(value);
    p.values = values;
    return true;
  }
  if (lines_.size() >= kMaxPendingLines || bytes_ + line.size() > kMaxPendingBytes ||
      values_ + values > kMaxPendingValues)
    return false;
  bytes_ += line.size();
  values_ += values;
  lines_.push_back(PendingLine{std::move(key), std::move(line), std::move(value), values});
  return true;
}

std::vector<PendingLine> PendingList::TakeAll() {
  std::vector<PendingLine> out;
  out.swap(lines_);
  bytes_ = 0;
  values_ = 0;
  return out;
}

void LaunchHistory::Prune(uint64_t now) {
  starts_.erase(std::remove_if(starts_.begin(), starts_.end(),
                               [now](uint64_t t) { return now - t > kRestartWindowMs; }),
                starts_.end());
}

void LaunchHistory::Launched(uint64_t now) {
  Prune(now);
  starts_.push_back(now);
}

bool LaunchHistory::ExitGivesUp(uint64_t now) {
  Prune(now);
  // Launches at minutes 0, 4 and 8 with an exit at 9 give up; launches at 0, 4 and 11 with an exit
  // at 11 leave two and go on.
  return starts_.size() > 2;
}

}  // namespace Plugins
