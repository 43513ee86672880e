#include "sources/google_calendar.h"

#include <cstdio>
#include <cstring>

#include "base/ini_file.h"
#include "base/util.h"
#include "config/notch_ini_path.h"
#include "sources/google_services.h"
#include "sources/google_worker.h"
#include "sources/online_endpoints.h"
#include "sources/online_http.h"

namespace {

GoogleClock& ClockSlot() {
  static GoogleClock clock;
  return clock;
}

constexpr long long kTicksPerSecond = 10000000LL;

bool ToTicks(const SYSTEMTIME& t, long long& ticks) {
  FILETIME ft;
  if (!SystemTimeToFileTime(&t, &ft)) return false;
  ticks = static_cast<long long>((static_cast<unsigned long long>(ft.dwHighDateTime) << 32) |
                                 ft.dwLowDateTime);
  return true;
}

bool FromTicks(long long ticks, SYSTEMTIME& t) {
  if (ticks < 0) return false;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFF);
  ft.dwHighDateTime = static_cast<DWORD>(static_cast<unsigned long long>(ticks) >> 32);
  return FileTimeToSystemTime(&ft, &t) != FALSE;
}

bool InWord(int v) { return v >= 0 && v <= 0xFFFF; }

// The eight meeting services by the host their meeting links use.
constexpr const char* kMeetingHosts[] = {
    "zoom.us",          // Zoom
    "teams.microsoft.com",  // Microsoft Teams
    "meet.google.com",  // Google Meet
    "webex.com",        // Webex
    "whereby.com",      // Whereby
    "gotomeeting.com",  // GoToMeeting
    "bluejeans.com",    // BlueJeans
    "meet.jit.si",      // Jitsi Meet
};

bool StartsWithNoCase(const std::string& s, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// A link the cards can open: a web address without blanks, control
// characters or quotes.
bool IsWebLink(const std::string& link) {
  if (!StartsWithNoCase(link, "https://") && !StartsWithNoCase(link, "http://")) return false;
  for (char c : link) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F || c == '"') return false;
  }
  return true;
}

bool IsMeetingHost(const std::string& host) {
  for (const char* h : kMeetingHosts) {
    std::string fragment = h;
    if (host == fragment) return true;
    if (host.size() > fragment.size() + 1 &&
        host.compare(host.size() - fragment.size(), fragment.size(), fragment) == 0 &&
        host[host.size() - fragment.size() - 1] == '.')
      return true;
  }
  return false;
}

// "dateTime" when not empty, else "date".
std::string EventTime(const JsonValue& event, const char* member) {
  const JsonValue* t = event.Find(member);
  if (!t) return {};
  std::string dt = t->GetString("dateTime");
  return dt.empty() ? t->GetString("date") : dt;
}

bool IsTrue(const JsonValue* v) { return v && v->type == kJsonBool && v->boolValue; }

}  // namespace

void SetGoogleClock(GoogleClock clock) { ClockSlot() = std::move(clock); }
const GoogleClock& CurrentGoogleClock() { return ClockSlot(); }

SYSTEMTIME LocalNow(const GoogleClock& clock) {
  SYSTEMTIME utc{};
  if (clock.nowUtc) utc = clock.nowUtc();
  else GetSystemTime(&utc);
  SYSTEMTIME local{};
  if (!SystemTimeToTzSpecificLocalTime(clock.zone, &utc, &local)) local = utc;
  return local;
}

std::string DateText(const SYSTEMTIME& date) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%04d-%02d-%02d", date.wYear, date.wMonth, date.wDay);
  return buf;
}

bool ParseRfc3339(const std::string& text, SYSTEMTIME& local, bool& dateOnly,
                  const TIME_ZONE_INFORMATION* zone) {
  dateOnly = false;
  if (text.size() < 10) return false;
  int year = 0, month = 0, day = 0;
  if (std::sscanf(text.c_str(), "%d-%d-%d", &year, &month, &day) < 3) return false;
  if (!InWord(year) || !InWord(month) || !InWord(day)) return false;
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(year);
  t.wMonth = static_cast<WORD>(month);
  t.wDay = static_cast<WORD>(day);
  long long ticks = 0;
  if (text.size() == 10) {
    // A whole day: no zone to convert from; the round trip checks the date
    // and fills in the day of the week.
    if (!ToTicks(t, ticks) || !FromTicks(ticks, local)) return false;
    dateOnly = true;
    return true;
  }
  if (text.size() < 12) return false;
  int hour = 0, minute = 0, second = 0;
  if (std::sscanf(text.c_str() + 11, "%d:%d:%d", &hour, &minute, &second) < 2) return false;
  if (!InWord(hour) || !InWord(minute) || !InWord(second)) return false;
  t.wHour = static_cast<WORD>(hour);
  t.wMinute = static_cast<WORD>(minute);
  t.wSecond = static_cast<WORD>(second);
  long long offset = 0;
  if (text.size() >= 20) {
    size_t at = 19;
    if (text[at] == '.') {
      ++at;
      while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    }
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      int oh = 0, om = 0;
      std::sscanf(text.c_str() + at + 1, "%d:%d", &oh, &om);
      offset = (static_cast<long long>(oh) * 3600 + static_cast<long long>(om) * 60) *
               (text[at] == '-' ? -1 : 1);
    }
  }
  SYSTEMTIME utc{};
  if (!ToTicks(t, ticks) || !FromTicks(ticks - offset * kTicksPerSecond, utc)) return false;
  return SystemTimeToTzSpecificLocalTime(zone, &utc, &local) != FALSE;
}

std::string MonthStartUtc(int year, int month, const TIME_ZONE_INFORMATION* zone) {
  int m0 = month - 1;
  year += m0 >= 0 ? m0 / 12 : -((11 - m0) / 12);
  m0 = ((m0 % 12) + 12) % 12;
  if (!InWord(year)) return {};
  SYSTEMTIME local{};
  local.wYear = static_cast<WORD>(year);
  local.wMonth = static_cast<WORD>(m0 + 1);
  local.wDay = 1;
  SYSTEMTIME utc{};
  if (!TzSpecificLocalTimeToSystemTime(zone, &local, &utc)) return {};
  char buf[40];
  std::snprintf(buf, sizeof(buf), "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.wYear, utc.wMonth,
                utc.wDay, utc.wHour, utc.wMinute, utc.wSecond);
  return buf;
}

void CalendarWindow(const SYSTEMTIME& localToday, const TIME_ZONE_INFORMATION* zone,
                    std::string& timeMin, std::string& timeMax) {
  timeMin = MonthStartUtc(localToday.wYear, localToday.wMonth - 1, zone);
  timeMax = MonthStartUtc(localToday.wYear, localToday.wMonth + 2, zone);
}

uint32_t CalendarColor(const std::string& backgroundColor) {
  if (backgroundColor.size() != 7 || backgroundColor[0] != '#') return kDefaultCalendarColor;
  uint32_t v = 0;
  for (size_t i = 1; i < 7; ++i) {
    char c = backgroundColor[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return kDefaultCalendarColor;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  return v;
}

std::vector<CalendarEntry> CalendarsFromList(const JsonValue& answer,
                                             const std::wstring& account) {
  std::vector<CalendarEntry> calendars;
  const JsonValue* items = answer.Find("items");
  if (!items || items->type != kJsonArray) return calendars;
  for (const JsonValue& item : items->items) {
    CalendarEntry c;
    c.account = account;
    c.id = Utf8ToWide(item.GetString("id"));
    std::string name = item.GetString("summaryOverride");
    if (name.empty()) name = item.GetString("summary");
    c.name = Utf8ToWide(name);
    c.color = CalendarColor(item.GetString("backgroundColor"));
    c.primary = IsTrue(item.Find("primary"));
    c.selected = IsTrue(item.Find("selected"));
    calendars.push_back(std::move(c));
  }
  return calendars;
}

bool CalendarShownByDefault(const CalendarEntry& calendar) {
  return calendar.selected || calendar.primary;
}

std::string LinkHost(const std::string& link) {
  size_t scheme = link.find("://");
  if (scheme == std::string::npos) return {};
  size_t start = scheme + 3;
  size_t end = link.find_first_of("/?#\\", start);
  std::string authority = link.substr(start, end == std::string::npos ? end : end - start);
  size_t at = authority.rfind('@');
  if (at != std::string::npos) authority = authority.substr(at + 1);
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    authority = authority.substr(0, close == std::string::npos ? close : close + 1);
  } else {
    size_t colon = authority.find(':');
    if (colon != std::string::npos) authority = authority.substr(0, colon);
  }
  for (char& c : authority)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return authority;
}

std::wstring MeetingLink(const JsonValue& event) {
  std::string hangout = event.GetString("hangoutLink");
  if (IsWebLink(hangout)) return Utf8ToWide(hangout);
  if (const JsonValue* conference = event.Find("conferenceData")) {
    if (const JsonValue* points = conference->Find("entryPoints");
        points && points->type == kJsonArray) {
      for (const JsonValue& p : points->items) {
        if (p.GetString("entryPointType") != "video") continue;
        std::string uri = p.GetString("uri");
        if (IsWebLink(uri)) return Utf8ToWide(uri);
      }
    }
  }
  std::string location = event.GetString("location");
  for (size_t at = location.find("http"); at != std::string::npos;
       at = location.find("http", at + 4)) {
    size_t end = location.find_first_of(" \t\r\n,;", at);
    std::string candidate = location.substr(at, end == std::string::npos ? end : end - at);
    if (IsWebLink(candidate) && IsMeetingHost(LinkHost(candidate)))
      return Utf8ToWide(candidate);
  }
  return {};
}

void AppendEvents(const JsonValue& answer, const CalendarEntry& calendar,
                  const TIME_ZONE_INFORMATION* zone, std::vector<EventItem>& events) {
  const JsonValue* items = answer.Find("items");
  if (!items || items->type != kJsonArray) return;
  std::string calendarId = WideToUtf8(calendar.id);
  for (const JsonValue& e : items->items) {
    // Once the list has passed the limit, no further event is taken.
    if (events.size() > kMaxEvents) return;
    if (e.GetString("status") == "cancelled") continue;
    EventItem item;
    bool startDateOnly = false, endDateOnly = false;
    if (!ParseRfc3339(EventTime(e, "start"), item.start, startDateOnly, zone) ||
        !ParseRfc3339(EventTime(e, "end"), item.end, endDateOnly, zone))
      continue;
    item.allDay = startDateOnly;
    item.account = calendar.account;
    item.calendarName = calendar.name;
    item.color = calendar.color;
    item.id = e.GetString("id");
    item.title = Utf8ToWide(e.GetString("summary"));
    if (item.title.empty()) item.title = L"(sin título)";
    item.htmlLink = Utf8ToWide(e.GetString("htmlLink"));
    item.calendarId = calendarId;
    item.meetingLink = MeetingLink(e);
    if (const JsonValue* attendees = e.Find("attendees");
        attendees && attendees->type == kJsonArray) {
      for (const JsonValue& a : attendees->items) {
        if (IsTrue(a.Find("self"))) {
          item.response = Utf8ToWide(a.GetString("responseStatus"));
          break;
        }
      }
    }
    events.push_back(std::move(item));
  }
}

std::string ForbiddenStatusValue(const std::string& body) {
  if (body.find("accessNotConfigured") != std::string::npos ||
      body.find("SERVICE_DISABLED") != std::string::npos) {
    std::string value = "api";
    size_t from = body.find("project=");
    if (from == std::string::npos) from = body.find("projects/");
    if (from != std::string::npos) {
      size_t digits = body.find_first_of("0123456789", from);
      if (digits != std::string::npos) {
        size_t end = body.find_first_not_of("0123456789", digits);
        value += "|" + body.substr(digits, end == std::string::npos ? end : end - digits);
      }
    }
    return value;
  }
  if (body.find("insufficient") != std::string::npos ||
      body.find("SCOPE_INSUFFICIENT") != std::string::npos)
    return "scope";
  return "other";
}

bool InvitationAnswerBody(const JsonValue& event, const std::string& answer, std::string& body) {
  if (event.type != kJsonObject) return false;
  const JsonValue* last = nullptr;
  for (const auto& m : event.members)
    if (m.first == "attendees") last = &m.second;
  if (!last || last->type != kJsonArray) return false;
  JsonValue attendees = *last;
  bool found = false;
  for (JsonValue& a : attendees.items) {
    if (!IsTrue(a.Find("self"))) continue;
    JsonValue status;
    status.type = kJsonString;
    status.text = answer;
    bool had = false;
    for (auto& m : a.members) {
      if (m.first == "responseStatus") {
        m.second = status;
        had = true;
      }
    }
    if (!had) a.members.emplace_back("responseStatus", status);
    found = true;
    break;
  }
  if (!found) return false;
  body = "{\"attendees\":" + WriteJson(attendees) + "}";
  return true;
}

namespace {

constexpr wchar_t kCalendarHint[] =
    L"Notch ahora tambi\u00E9n lee tus calendarios: quita y vuelve a conectar esta cuenta en "
    L"Ajustes \u2192 Notch para darle ese permiso nuevo.";

std::wstring CalendarApi() { return Endpoints().calendarApi + L"/calendar/v3"; }

std::wstring EventUrl(const std::wstring& calendarId, const std::string& eventId) {
  return CalendarApi() + L"/calendars/" + Utf8ToWide(PercentEncode(WideToUtf8(calendarId))) +
         L"/events/" + Utf8ToWide(PercentEncode(eventId));
}

void Report(GoogleAccount& account, const std::wstring& text) {
  if (account.status) account.status(text);
}

}  // namespace

void ExplainForbidden(GoogleAccount& account, const std::string& body, bool& shown,
                      const std::wstring& service, const wchar_t* hint) {
  const std::wstring& email = account.main.email;
  if (hint) {
    std::wstring value = Utf8ToWide(ForbiddenStatusValue(body));
    if (CalendarStatusText(email) != value) {
      WriteCalendarStatus(email, value);
      GoogleLog(L"google: Calendar 403 for %ls (%ls): %ls", email.c_str(), value.c_str(),
                Utf8ToWide(body.substr(0, 400)).c_str());
    }
  }
  if (shown) return;
  shown = true;
  if (hint) {
    if (ReadIniInt(NotchIniPath(), L"CalendarHint", email, 0) != 0) return;
    SetCalendarHintShown(email);
    Report(account, std::wstring(hint) + L" (" + email + L")");
    return;
  }
  Report(account, L"Google rechaz\u00F3 la petici\u00F3n de " + service + L" (" + email +
                      L"): activa esa API en tu proyecto de Google Cloud o revisa los permisos.");
}

void PollCalendar(GoogleAccount& account, const GoogleRequest& request) {
  const std::wstring& email = account.main.email;
  HttpResult list = request(account, GoogleService::Calendar, L"GET",
                            CalendarApi() +
                                L"/users/me/calendarList?maxResults=50&fields=items(id%2Csummary"
                                L"%2CsummaryOverride%2CbackgroundColor%2Cprimary%2Cselected)",
                            {}, false);
  if (account.mainExpired) return;
  if (list.status == 403) {
    ExplainForbidden(account, list.body, account.calendarHintShown, L"Calendar", kCalendarHint);
    return;
  }
  JsonValue answer;
  if (list.status != 200 || !ParseJson(list.body, answer)) {
    GoogleLog(L"google: calendar list for %ls failed (status %d)", email.c_str(), list.status);
    return;
  }
  // notch.ini is watched by the notch, whose reload reconfigures this source:
  // the key goes only when it is there.
  if (!CalendarStatusText(email).empty()) DeleteCalendarStatus(email);

  const GoogleClock& clock = CurrentGoogleClock();
  std::string timeMin, timeMax;
  CalendarWindow(LocalNow(clock), clock.zone, timeMin, timeMax);
  std::wstring window = L"&timeMin=" + Utf8ToWide(PercentEncode(timeMin)) + L"&timeMax=" +
                        Utf8ToWide(PercentEncode(timeMax));

  account.calendars = CalendarsFromList(answer, email);
  std::vector<EventItem> events;
  for (const CalendarEntry& calendar : account.calendars) {
    if (!IsCalendarVisible(email, calendar.id, CalendarShownByDefault(calendar))) continue;
    HttpResult r = request(
        account, GoogleService::Calendar, L"GET",
        CalendarApi() + L"/calendars/" + Utf8ToWide(PercentEncode(WideToUtf8(calendar.id))) +
            L"/events?singleEvents=true&orderBy=startTime&maxResults=250" + window +
            L"&fields=items(id%2Csummary%2Cstart%2Cend%2ChtmlLink%2Cstatus%2ChangoutLink"
            L"%2Clocation%2CconferenceData%2FentryPoints(entryPointType%2Curi)"
            L"%2Cattendees(self%2CresponseStatus))",
        {}, false);
    JsonValue items;
    if (r.status != 200 || !ParseJson(r.body, items)) continue;
    AppendEvents(items, calendar, clock.zone, events);
  }
  if (account.events) account.events(events);
}

void AnswerInvitation(GoogleAccount& account, const GoogleRequest& request,
                      const std::string& eventId, const std::string& text) {
  size_t bar = text.find('|');
  if (bar == std::string::npos) return;
  std::wstring calendarId = Utf8ToWide(text.substr(0, bar));
  std::string answer = text.substr(bar + 1);
  std::wstring url = EventUrl(calendarId, eventId);
  HttpResult got =
      request(account, GoogleService::Calendar, L"GET", url + L"?fields=attendees", {}, false);
  JsonValue event;
  if (got.status != 200 || !ParseJson(got.body, event)) {
    Report(account, FormatW(L"No se pudo leer la invitaci\u00F3n (c\u00F3digo %d).", got.status));
    return;
  }
  std::string body;
  if (!InvitationAnswerBody(event, answer, body)) {
    Report(account, L"Esa invitaci\u00F3n no se puede responder desde aqu\u00ED.");
    return;
  }
  HttpResult r =
      request(account, GoogleService::Calendar, L"PATCH", url + L"?sendUpdates=all", body, true);
  GoogleLog(L"google: rsvp %hs -> HTTP %d", answer.c_str(), r.status);
  if (r.status == 403)
    Report(account, L"Para responder invitaciones hay que volver a conectar la cuenta " +
                        account.main.email + L" (permiso nuevo de Calendar).");
  else if (r.status == 200)
    Report(account, answer == "accepted"   ? L"Invitaci\u00F3n aceptada"
                    : answer == "declined" ? L"Invitaci\u00F3n rechazada"
                                           : L"Respondido: quiz\u00E1");
  else
    Report(account,
           FormatW(L"Google Calendar no acept\u00F3 la respuesta (c\u00F3digo %d).", r.status));
}
