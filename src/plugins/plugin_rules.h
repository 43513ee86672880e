// The platform-free rules of the plugins host: manifests and plugin ids,
// paths inside a plugin folder, command-line quoting, splitting a plugin's
// output into lines, the list of lines waiting for the UI thread, the pacing
// of handling passes and the restart count.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace Plugins {

// plugin.json: 1 to 65536 bytes.
constexpr size_t kManifestMaxBytes = 65536;
constexpr size_t kMaxRunElements = 16;
constexpr size_t kMaxPluginPathUnits = 200;

struct PluginManifest {
  std::wstring id;           // up to 64 units
  std::wstring name;         // up to 60; the id when empty
  std::wstring version;      // up to 20
  std::wstring description;  // up to 200
  std::vector<std::wstring> run;  // program and arguments, at most 16
  bool hasRun = false;            // "run" is a string or an array
  bool notifications = false;     // "notifications" is among the permissions
};

// Parses the bytes of a plugin.json: a leading byte-order mark is dropped;
// an empty text, one over 65536 bytes, one that does not parse or whose value
// is not an object is no manifest (false).
bool ParseManifestBytes(std::string_view bytes, JsonValue& out);
// The manifest's fields, cut to their lengths.
PluginManifest ReadManifest(const JsonValue& object);

// 1 to 64 characters, each an ASCII letter or digit, '.', '-' or '_'.
bool IsValidPluginId(const std::wstring& id);
// dir, a backslash and rel with '/' turned into '\'; empty when rel is empty,
// longer than 200 units, holds ':' or "..", or begins with '\' or '/'.
std::wstring ResolvePluginPath(const std::wstring& dir, const std::wstring& rel);

// One argument as Windows programs split their command line back.
std::wstring QuoteArg(const std::wstring& arg);
// Every element quoted, joined by single blanks.
std::wstring BuildCommandLine(const std::vector<std::wstring>& args);

// Lines longer than this are thrown away whole.
constexpr size_t kMaxLineBytes = 262144;

// Cuts a byte stream into lines at "\n", dropping one "\r" before it and a
// leading UTF-8 byte-order mark. Empty lines and lines over kMaxLineBytes are
// skipped; the part of an over-long line that is still to come is discarded
// up to its "\n", so no tail of it passes for a line of its own.
class LineSplitter {
 public:
  // Feeds one block; complete lines are appended to out (views into the
  // splitter's buffer, valid until the next Feed).
  void Feed(std::string_view block, std::vector<std::string_view>& out);
  bool Discarding() const { return discarding_; }
  size_t Buffered() const { return buffer_.size(); }

 private:
  std::string buffer_;
  size_t start_ = 0;
  bool discarding_ = false;
};

// Limits of what one plugin may keep waiting for the UI thread.
constexpr size_t kMaxPendingLines = 128;
constexpr size_t kMaxPendingBytes = 1 << 20;
constexpr int32_t kMaxPendingValues = 65536;
constexpr int32_t kMaxValuesPerLine = 16384;

// The types the host handles; the parsed value of any other line is not kept.
bool IsKnownLineType(std::string_view type);
// The replacement key of a parsed line; logCounter gives each log line its own.
std::string LineKey(const JsonValue& line, uint32_t logCounter);

struct PendingLine {
  std::string key;
  std::string line;  // raw UTF-8, without its line end
  JsonValue value;   // null for a type the host does not handle
  int32_t values = 0;
};

// The lines of one plugin waiting for a handling pass. A line whose key is
// already waiting replaces that entry in place; otherwise it is appended
// while the caps allow it.
class PendingList {
 public:
  // False when the line was dropped.
  bool Enqueue(std::string key, std::string line, JsonValue value, int32_t values);
  std::vector<PendingLine> TakeAll();
  size_t Size() const { return lines_.size(); }
  size_t Bytes() const { return bytes_; }
  int32_t Values() const { return values_; }

 private:
  std::vector<PendingLine> lines_;
  size_t bytes_ = 0;
  int32_t values_ = 0;
};

// Handling passes of one plugin are posted at least this far apart.
constexpr uint64_t kPassSpacingMs = 20;
// How long to wait before posting a pass at now, given the last one.
inline uint64_t PassDelay(uint64_t lastPost, bool posted, uint64_t now) {
  if (!posted) return 0;
  return now - lastPost >= kPassSpacingMs ? 0 : kPassSpacingMs - (now - lastPost);
}

// The launch times of one plugin over the last 10 minutes.
constexpr uint64_t kRestartWindowMs = 600000;
class LaunchHistory {
 public:
  void Launched(uint64_t now);
  // At an exit: drops the launches older than 10 minutes, then true when
  // three or more remain (the plugin gives up with an error).
  bool ExitGivesUp(uint64_t now);
  void Clear() { starts_.clear(); }
  const std::vector<uint64_t>& Starts() const { return starts_; }

 private:
  void Prune(uint64_t now);
  std::vector<uint64_t> starts_;
};

}  // namespace Plugins
