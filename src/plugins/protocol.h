// The plugin protocol's platform-free rules: reading members, colours, the
// lines the host writes to plugins, the wrapper of lines for the notch, which
// notch pages are kept, the card and log budgets of one plugin and the
// routing of the notch's events.
#pragma once
#include <d2d1.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "base/json.h"

namespace Plugins {

// A string member as UTF-16, cut to maxUnits (never between the halves of a
// pair); empty when missing or not a string. Broken UTF-8 reads as U+FFFD.
std::wstring MemberText(const JsonValue& object, std::string_view key, size_t maxUnits);
// A bool member, def when missing or not a bool.
bool MemberBool(const JsonValue& object, std::string_view key, bool def);

// "#" and six hexadecimal digits: red, green and blue as byte / 255, alpha 1.
// Anything else is no colour (false, out untouched).
bool ParseColor(std::string_view text, D2D1_COLOR_F& out);

// The lines the host writes (without their line end), members in this order.
std::string ClickLine(std::string_view surface, std::string_view item, std::string_view button);
std::string MenuLine(std::string_view surface, std::string_view item, std::string_view command);
std::string VisibleLine(bool visible);
// A notch click; type is "click", or "action" for an event of that type.
std::string NotchClickLine(std::string_view type, std::string_view surface, std::string_view item,
                           std::string_view action);
std::string QuitLine();

// A plugin's line as the notch gets it (WM_COPYDATA 10): the plugin's id,
// name and folder, then the line as it came.
std::string WrapForNotch(std::string_view pluginId, std::string_view name, std::string_view dir,
                         std::string_view line);

// Whether a notch.page message sets a page (true) or removes it (false): it
// removes when "remove" is true, or when it has neither "rows" nor "title".
bool PageIsKept(const JsonValue& page);

// At most 12 cards of one plugin in any 60 seconds.
constexpr size_t kMaxCardsPerMinute = 12;
constexpr uint64_t kCardWindowMs = 60000;
class CardLimiter {
 public:
  // True (and counted) when a card at now may be shown.
  bool Allow(uint64_t now);

 private:
  std::deque<uint64_t> times_;
};

// A plugin's log lines: 20 a second with bursts of 100; the rest is dropped
// and reported in one line at most once a minute.
constexpr double kLogBurst = 100;
constexpr double kLogPerSecond = 20;
constexpr uint64_t kLogReportMs = 60000;
class LogBudget {
 public:
  // True when a log line at now may be written; else it is counted dropped.
  bool Take(uint64_t now);
  // The count to report now (0: nothing to say yet), reset when reported.
  int32_t DroppedToReport(uint64_t now);

 private:
  bool started_ = false;
  double tokens_ = kLogBurst;
  uint64_t last_ = 0;
  int32_t dropped_ = 0;
  bool reported_ = false;
  uint64_t lastReport_ = 0;
};

// The shell takes notch events (WM_COPYDATA 12) of 1 to 8191 bytes.
constexpr size_t kMaxNotchEventBytes = 8191;
// An event of a fitting size without a raw NUL, CR or LF (a notification is
// passed on byte for byte plus a line end: a raw line end would forge a
// second line of the host).
bool NotchEventAcceptable(std::string_view bytes);

// What FromNotch does with one event.
struct NotchRoute {
  enum Kind { None, Notification, Visible, Click } kind = None;
  std::string plugin;  // Visible and Click: the named plugin (UTF-8)
  bool visible = false;
  std::string line;    // what the plugin(s) get, without its line end
};
NotchRoute RouteNotchEvent(std::string_view bytes);

}  // namespace Plugins
