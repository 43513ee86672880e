// Google Calendar: the calendar list, three months of events of the shown
// calendars, their meeting links, the answer to an invitation and the
// explanation of a refused request. The readers and builders take plain
// values (JSON in, records or request bytes out) and, where time matters, a
// time zone (null: the system's current one), so they are checked directly.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/json.h"
#include "sources/event_item.h"
#include "sources/google_files.h"

// The clock and time zone that "today" and the event times are read in. An
// empty nowUtc is the system clock; a null zone the current time zone.
struct GoogleClock {
  std::function<SYSTEMTIME()> nowUtc;
  const TIME_ZONE_INFORMATION* zone = nullptr;
};
// The clock the polls use (tests put in a fixed one before the worker starts).
void SetGoogleClock(GoogleClock clock);
const GoogleClock& CurrentGoogleClock();
// Today's local date and time of the clock.
SYSTEMTIME LocalNow(const GoogleClock& clock);
// "%04d-%02d-%02d" of a date.
std::string DateText(const SYSTEMTIME& date);

// An RFC 3339 date ("2025-03-19": that day at 00:00, dateOnly set) or date
// and time with "Z" or an offset, turned into local time of the zone. False
// for text that does not read as one or names no real time.
bool ParseRfc3339(const std::string& text, SYSTEMTIME& local, bool& dateOnly,
                  const TIME_ZONE_INFORMATION* zone = nullptr);

// Local midnight on day 1 of the month in UTC, "YYYY-MM-DDThh:mm:ssZ";
// months outside 1..12 roll over into the neighbouring years. Empty when the
// time cannot be converted.
std::string MonthStartUtc(int year, int month, const TIME_ZONE_INFORMATION* zone = nullptr);

// The three whole months around the local date: from the start of the
// previous month to the start of the month after next.
void CalendarWindow(const SYSTEMTIME& localToday, const TIME_ZONE_INFORMATION* zone,
                    std::string& timeMin, std::string& timeMax);

// The colour used when a calendar names none that reads.
constexpr uint32_t kDefaultCalendarColor = 0x4285F4;
// "#rrggbb" as 0xRRGGBB; anything else the default colour.
uint32_t CalendarColor(const std::string& backgroundColor);

// The calendars of a calendar-list answer, in its order.
std::vector<CalendarEntry> CalendarsFromList(const JsonValue& answer, const std::wstring& account);
// Whether a calendar is shown when the user has not chosen: selected, or the
// primary calendar.
bool CalendarShownByDefault(const CalendarEntry& calendar);

// The video-meeting address of an event: "hangoutLink", else the first video
// entry point of "conferenceData", else a link of a known meeting service in
// "location"; empty when none. Only web links count; in the location only
// those whose host is a meeting service's.
std::wstring MeetingLink(const JsonValue& event);
// The host of a web link, lower-cased, without user information or port.
std::string LinkHost(const std::string& link);

// Once an account's list holds more than this many events, no further
// event is taken in that poll.
constexpr size_t kMaxEvents = 799;
// Appends the events of one calendar's answer that are not cancelled and
// whose start and end read, until the list passes kMaxEvents.
void AppendEvents(const JsonValue& answer, const CalendarEntry& calendar,
                  const TIME_ZONE_INFORMATION* zone, std::vector<EventItem>& events);

// The [CalendarStatus] value for a refused calendar list: "api" (with "|"
// and the project number when the answer names one), "scope" or "other".
std::string ForbiddenStatusValue(const std::string& body);

// The PATCH body answering an invitation: the event's (last) "attendees"
// with the user's own "responseStatus" set to the answer (added at the end
// of the user's attendee when missing). False when the event has no attendee
// marked "self".
bool InvitationAnswerBody(const JsonValue& event, const std::string& answer, std::string& body);

// The explanation of a 403 answer of the account's service, once per run
// (shown); with a hint (the calendar list) also the notch.ini
// [CalendarStatus] value and, once across runs, the hint.
struct GoogleAccount;
void ExplainForbidden(GoogleAccount& account, const std::string& body, bool& shown,
                      const std::wstring& service, const wchar_t* hint);
// The poll and the answer themselves (PollCalendar, AnswerInvitation) are
// declared with the worker's other service calls in google_services.h.
