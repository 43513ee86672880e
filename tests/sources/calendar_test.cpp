/*
 * Checks the Google Calendar code from its pure conversions up to whole polls against a fake
 * server. The pure tests run tables of input and expected output through one function, with the
 * zone passed in so that results do not depend on the machine's own zone. The poll and invitation
 * tests set routes on a FakeGoogle, build an account whose deliveries land in a Received, make the
 * call, and compare both the requests seen and what was delivered. The calls finish before they
 * return, so the checks follow without waiting. What must outlast one poll, such as a refusal
 * status, is read back from the fake's ini file.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "sources/cet_zone.h"
#include "base/ini_file.h"
#include "sources/google_calendar.h"
#include "sources/google_fake.h"

namespace {

using sourcestest::CetZone;

// A parse failure is recorded with the text but does not end the test, because a helper that
// returns a value cannot use ASSERT. The caller then goes on with whatever the parser left in the
// value.
JsonValue Json(const std::string& text) {
  JsonValue v;
  EXPECT_TRUE(ParseJson(text, v)) << text;
  return v;
}

// The offset in the text is taken off first and the zone's own added after. For example
// 10:00-05:30 is 15:30 UTC and so 16:30 in winter, while 10:00+01:00 in July is 09:00 UTC and
// 11:00 in summer time. A bare date keeps its day and gets hour 0 with no shift. Days, months and
// hours out of range are refused rather than rolled over.
TEST(ParseRfc3339, InCentralEuropeanTime) {
  const TIME_ZONE_INFORMATION zone = CetZone();
  struct Case {
    const char* text;
    bool ok;
    bool dateOnly;
    int year, month, day, hour, minute;
  } cases[] = {
      {"2025-03-19", true, true, 2025, 3, 19, 0, 0},
      {"2025-07-01T10:00:00+01:00", true, false, 2025, 7, 1, 11, 0},
      {"2025-03-12T08:00:00.250Z", true, false, 2025, 3, 12, 9, 0},
      {"2025-03-12T08:00:00.250+02:00", true, false, 2025, 3, 12, 7, 0},
      {"2025-01-05T10:00Z", true, false, 2025, 1, 5, 11, 0},
      {"2025-01-05T10:00:00-05:30", true, false, 2025, 1, 5, 16, 30},
      // The night of the change to summer time: 01:30 UTC is 03:30 local.
      {"2025-03-30T01:30:00Z", true, false, 2025, 3, 30, 3, 30},
      {"2025-12-31T23:30:00Z", true, false, 2026, 1, 1, 0, 30},
      {"2025-1-5", false, false, 0, 0, 0, 0, 0},
      {"no-date", false, false, 0, 0, 0, 0, 0},
      {"not-a-date", false, false, 0, 0, 0, 0, 0},
      {"2025-02-30", false, false, 0, 0, 0, 0, 0},
      {"2025-13-01T10:00:00Z", false, false, 0, 0, 0, 0, 0},
      {"2025-03-12T25:00:00Z", false, false, 0, 0, 0, 0, 0},
      {"2025-03-12Tab", false, false, 0, 0, 0, 0, 0},
      {"", false, false, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SYSTEMTIME t{};
    // Starts as the opposite of the expected flag, so a parser that forgets to write it fails the
    // comparison below.
    bool dateOnly = !c.dateOnly;
    bool ok = ParseRfc3339(c.text, t, dateOnly, &zone);
    EXPECT_EQ(ok, c.ok) << c.text;
    // Refused rows carry only zeros as their expected fields, so there is nothing to compare. A
    // row whose result was wrong has already been reported by the check above.
    if (!ok || !c.ok) continue;
    EXPECT_EQ(dateOnly, c.dateOnly) << c.text;
    EXPECT_EQ(t.wYear, c.year) << c.text;
    EXPECT_EQ(t.wMonth, c.month) << c.text;
    EXPECT_EQ(t.wDay, c.day) << c.text;
    EXPECT_EQ(t.wHour, c.hour) << c.text;
    EXPECT_EQ(t.wMinute, c.minute) << c.text;
  }
}

// The offset is the one in force at that midnight: 1 March is still winter time and gives 23:00
// UTC of the day before, 1 April is summer time and gives 22:00. Months outside 1 to 12 carry into
// the next or previous year, so month 13 of 2025 is January 2026 and month 0 is December 2024.
// Callers can therefore add to or take from a month without wrapping it themselves.
TEST(MonthStartUtc, LocalMidnightInUtc) {
  const TIME_ZONE_INFORMATION zone = CetZone();
  EXPECT_EQ(MonthStartUtc(2025, 3, &zone), "2025-02-28T23:00:00Z");
  EXPECT_EQ(MonthStartUtc(2025, 4, &zone), "2025-03-31T22:00:00Z");
  EXPECT_EQ(MonthStartUtc(2025, 13, &zone), "2025-12-31T23:00:00Z");
  EXPECT_EQ(MonthStartUtc(2025, 0, &zone), "2024-11-30T23:00:00Z");
}

// The window runs from the start of the previous month to the start of the month after next. For
// June 2025 that is 1 May to 1 August, both in summer time and so both at 22:00 UTC. For November
// the two ends differ, 22:00 for 1 October and 23:00 for 1 January, which fails if one offset is
// used for both.
TEST(CalendarWindow, ThreeWholeMonthsAcrossYearEnds) {
  const TIME_ZONE_INFORMATION zone = CetZone();
  struct Case {
    int year, month;
    const char* min;
    const char* max;
  } cases[] = {
      {2025, 1, "2024-11-30T23:00:00Z", "2025-02-28T23:00:00Z"},
      {2025, 6, "2025-04-30T22:00:00Z", "2025-07-31T22:00:00Z"},
      {2025, 11, "2025-09-30T22:00:00Z", "2025-12-31T23:00:00Z"},
      {2025, 12, "2025-10-31T23:00:00Z", "2026-01-31T23:00:00Z"},
  };
  for (const Case& c : cases) {
    SYSTEMTIME today{};
    today.wYear = static_cast<WORD>(c.year);
    today.wMonth = static_cast<WORD>(c.month);
    // A day in the middle of the month, which must not show in the result: both ends fall on month
    // starts.
    today.wDay = 15;
    std::string min, max;
    CalendarWindow(today, &zone, min, max);
    EXPECT_EQ(min, c.min) << c.month;
    EXPECT_EQ(max, c.max) << c.month;
  }
}

// 23:30 UTC on 9 March is 00:30 on 10 March in this zone, so a clock that skipped the conversion
// would give the wrong day as well as the wrong hour.
TEST(LocalNow, FixedClockInTheZone) {
  const TIME_ZONE_INFORMATION zone = CetZone();
  GoogleClock clock;
  // The clock keeps only a pointer, so the zone has to live as long as the clock is used.
  clock.zone = &zone;
  clock.nowUtc = [] { return sourcestest::Utc(2025, 3, 9, 23, 30); };
  SYSTEMTIME now = LocalNow(clock);
  EXPECT_EQ(DateText(now), "2025-03-10");
  EXPECT_EQ(now.wHour, 0);
}

// Only '#' followed by six hex digits, in either case, is a colour; the rest fall back to
// 0x4285F4. The bad rows each break one condition: "#12345" is a digit short, "#12345g" has the
// right length but a wrong digit, and "9fe1e7a" has the right length but no '#'.
TEST(CalendarColor, Table) {
  struct Case {
    const char* in;
    uint32_t out;
  } cases[] = {
      {"#9fe1e7", 0x9FE1E7}, {"#ABCDEF", 0xABCDEF}, {"red", 0x4285F4},
      {"#12345", 0x4285F4},  {"#12345g", 0x4285F4}, {"9fe1e7a", 0x4285F4},
      {"", 0x4285F4},
  };
  for (const Case& c : cases) EXPECT_EQ(CalendarColor(c.in), c.out) << c.in;
}

// A summaryOverride that is not empty wins over the summary, so "Mi trabajo" replaces "Trabajo"
// while the empty override leaves "Festivos". An entry without a colour gets the same fallback as
// a malformed one.
TEST(CalendarsFromList, NamesFlagsAndShownRule) {
  std::vector<CalendarEntry> cals = CalendarsFromList(
      Json(R"({"items":[
        {"id":"ana@example.com","summary":"Ana","primary":true,"backgroundColor":"#9fe1e7"},
        {"id":"work","summary":"Trabajo","summaryOverride":"Mi trabajo","selected":true},
        {"id":"hol","summary":"Festivos","summaryOverride":"","selected":"true"},
        {"id":"x","summary":"Oculto","selected":false,"primary":false}]})"),
      L"ana@example.com");
  ASSERT_EQ(cals.size(), 4u);
  EXPECT_EQ(cals[0].account, L"ana@example.com");
  EXPECT_EQ(cals[0].id, L"ana@example.com");
  EXPECT_EQ(cals[0].color, 0x9FE1E7u);
  EXPECT_TRUE(cals[0].primary);
  // An absent "selected" reads as false, even for the primary calendar.
  EXPECT_FALSE(cals[0].selected);
  EXPECT_EQ(cals[1].name, L"Mi trabajo");
  EXPECT_EQ(cals[1].color, 0x4285F4u);
  EXPECT_EQ(cals[2].name, L"Festivos");
  EXPECT_FALSE(cals[2].selected);  // a string is not the JSON value true
  // Primary or selected is enough to be shown. The first entry is shown for being primary although
  // it is not selected, the second for being selected.
  bool shown[] = {true, true, false, false};
  for (size_t i = 0; i < cals.size(); ++i)
    EXPECT_EQ(CalendarShownByDefault(cals[i]), shown[i]) << i;
}

// The sources are tried in order: hangoutLink, then the video entry points, then a link found in
// the location text. A candidate with another scheme, a quote or a control character is passed
// over and the search goes on. Links from the location also need a known meeting host, matched on
// the host itself: zoom.us in the path, as a prefix of a longer name or before an '@' does not
// count, while the subdomain us02web.zoom.us does. Punctuation after the link, such as the comma
// before "planta 2", is not part of it.
TEST(MeetingLink, Table) {
  struct Case {
    const char* event;
    const wchar_t* link;
  } cases[] = {
      {R"({"hangoutLink":"https://meet.google.com/abc-defg-hij",
           "location":"https://zoom.us/j/123"})",
       L"https://meet.google.com/abc-defg-hij"},
      {R"({"conferenceData":{"entryPoints":[
           {"entryPointType":"phone","uri":"tel:+34-900"},
           {"entryPointType":"video","uri":"https://meet.google.com/x"}]}})",
       L"https://meet.google.com/x"},
      {R"({"location":"Sala Azul; https://teams.microsoft.com/l/meetup-join/x"})",
       L"https://teams.microsoft.com/l/meetup-join/x"},
      {R"({"location":"https://us02web.zoom.us/j/8, planta 2"})", L"https://us02web.zoom.us/j/8"},
      {R"({"location":"https://Meet.Jit.Si/sala"})", L"https://Meet.Jit.Si/sala"},
      {R"({"location":"https://evil.example/zoom.us/j/1"})", L""},
      {R"({"location":"https://zoom.us.evil.example/j/1"})", L""},
      {R"({"location":"https://notzoom.us/j/1"})", L""},
      {R"({"location":"https://zoom.us@evil.example/j/1"})", L""},
      {R"({"location":"Oficina central"})", L""},
      // A non-web entry point is skipped; the link in the location is kept.
      {R"({"hangoutLink":"ms-msdt:/id PCWDiagnostic",
           "conferenceData":{"entryPoints":[{"entryPointType":"video","uri":"ms-msdt:x"}]},
           "location":"https://zoom.us/j/42"})",
       L"https://zoom.us/j/42"},
      {R"({"hangoutLink":"https://meet.google.com/a\"b",
           "location":"see httpbin then https://webex.com/meet/ana"})",
       L"https://webex.com/meet/ana"},
      {R"({"conferenceData":{"entryPoints":[{"entryPointType":"video","uri":"https://x.example/\u0001"},
           {"entryPointType":"video","uri":"https://whereby.com/ana"}]}})",
       L"https://whereby.com/ana"},
      {R"({})", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(MeetingLink(Json(c.event)), c.link) << c.event;
}

// The host comes back in lower case, without user name, password or port. It ends at '?' as well
// as at '/', and an IPv6 address keeps its brackets, so the colons inside them are not taken for
// the start of a port. Text without a scheme gives an empty host.
TEST(LinkHost, Table) {
  struct Case {
    const char* link;
    const char* host;
  } cases[] = {
      {"https://Zoom.US:443/j/1", "zoom.us"},
      {"https://user:pw@meet.google.com/x", "meet.google.com"},
      {"https://meet.google.com?x", "meet.google.com"},
      {"http://[::1]:80/x", "[::1]"},
      {"no-scheme", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LinkHost(c.link), c.host) << c.link;
}

// Only the id varies between callers; the account, name and colour are fixed values that the
// events built from this calendar must carry.
CalendarEntry Calendar(const wchar_t* id) {
  CalendarEntry c;
  c.account = L"ana@example.com";
  c.id = id;
  c.name = L"Trabajo";
  c.color = 0x112233;
  return c;
}

// Two of the five items survive. e2 is cancelled, e4 has a start that cannot be parsed and e5 has
// no end; they are dropped one by one without losing the others.
TEST(AppendEvents, RecordsOfOneCalendar) {
  const TIME_ZONE_INFORMATION zone = CetZone();
  std::vector<EventItem> events;
  AppendEvents(Json(R"({"items":[
      {"id":"e1","summary":"Revisión","status":"confirmed","htmlLink":"https://cal/e1",
       "start":{"dateTime":"2025-03-12T08:00:00Z"},"end":{"dateTime":"2025-03-12T09:00:00Z"},
       "attendees":[{"email":"b@x","responseStatus":"accepted"},
                    {"self":true,"responseStatus":"needsAction"}]},
      {"id":"e2","status":"cancelled","start":{"date":"2025-03-13"},"end":{"date":"2025-03-14"}},
      {"id":"e3","start":{"date":"2025-03-19"},"end":{"date":"2025-03-20"}},
      {"id":"e4","start":{"dateTime":"mañana"},"end":{"dateTime":"2025-03-12T09:00:00Z"}},
      {"id":"e5","start":{"dateTime":"2025-03-12T08:00:00Z"}}]})"),
               Calendar(L"work@group.calendar.google.com"), &zone, events);
  // Has to be fatal, since both elements are accessed by index below.
  ASSERT_EQ(events.size(), 2u);
  const EventItem& e = events[0];
  EXPECT_EQ(e.id, "e1");
  EXPECT_EQ(e.calendarId, "work@group.calendar.google.com");
  EXPECT_EQ(e.account, L"ana@example.com");
  EXPECT_EQ(e.calendarName, L"Trabajo");
  EXPECT_EQ(e.color, 0x112233u);
  EXPECT_EQ(e.title, L"Revisi\u00F3n");
  EXPECT_EQ(e.htmlLink, L"https://cal/e1");
  // The answer is taken from the attendee marked "self", not from the first one, who has accepted.
  EXPECT_EQ(e.response, L"needsAction");
  EXPECT_FALSE(e.allDay);
  // 08:00 UTC in March before the change to summer time, so one hour later locally.
  EXPECT_EQ(e.start.wHour, 9);
  EXPECT_EQ(e.end.wHour, 10);
  const EventItem& d = events[1];
  // An event without a summary gets this placeholder instead of an empty title.
  EXPECT_EQ(d.title, L"(sin t\u00EDtulo)");
  EXPECT_TRUE(d.allDay);
  EXPECT_EQ(d.start.wDay, 19);
  EXPECT_EQ(d.start.wHour, 0);
  EXPECT_EQ(d.response, L"");
}

// Builds an answer of n all-day events with ids e0 to e(n-1) on the same date. The comma goes
// before each item but the first, so n = 0 would still give a valid empty list.
std::string ManyEvents(int n) {
  std::string json = "{\"items\":[";
  for (int i = 0; i < n; ++i) {
    if (i) json += ",";
    json += "{\"id\":\"e" + std::to_string(i) +
            "\",\"start\":{\"date\":\"2025-03-19\"},\"end\":{\"date\":\"2025-03-20\"}}";
  }
  return json + "]}";
}

// The limit counts the whole vector, not one call. Three calendars of 250 give 750, the fourth "d"
// adds only 50 to reach 800, and the fifth adds nothing, so the last event still belongs to "d".
TEST(AppendEvents, StopsOncePastTheLimit) {
  const TIME_ZONE_INFORMATION zone = CetZone();
  JsonValue answer = Json(ManyEvents(250));
  std::vector<EventItem> events;
  for (const wchar_t* id : {L"a", L"b", L"c", L"d", L"e"})
    AppendEvents(answer, Calendar(id), &zone, events);
  EXPECT_EQ(events.size(), 800u);
  EXPECT_EQ(events.back().calendarId, "d");
}

// Sorts the body of a 403 into what the user has to do about it. "api" means the Calendar API is
// switched off for the project, with the project number after '|' when it can be found, either in
// the consumer metadata or after "project=" in the message. "scope" means the token lacks the
// permission, and whatever else, an empty body included, is "other".
TEST(ForbiddenStatusValue, Table) {
  struct Case {
    const char* body;
    const char* value;
  } cases[] = {
      {R"({"error":{"code":403,"status":"PERMISSION_DENIED","details":[{"reason":"SERVICE_DISABLED",
           "metadata":{"consumer":"projects/123456789012","service":"calendar-json.googleapis.com"}}]}})",
       "api|123456789012"},
      {R"({"error":{"errors":[{"reason":"accessNotConfigured","message":"Enable it at
           https://console.developers.google.com/apis/api/calendar-json.googleapis.com/overview?project=555"}]}})",
       "api|555"},
      {R"({"error":{"errors":[{"reason":"accessNotConfigured"}]}})", "api"},
      {R"({"error":{"message":"Request had insufficient authentication scopes."}})", "scope"},
      {R"({"error":{"details":[{"reason":"ACCESS_TOKEN_SCOPE_INSUFFICIENT"}]}})", "scope"},
      {R"({"error":{"message":"rateLimitExceeded"}})", "other"},
      {"", "other"},
  };
  for (const Case& c : cases) EXPECT_EQ(ForbiddenStatusValue(c.body), c.value) << c.body;
}

// The body sent back holds the complete attendee list with just the user's own answer changed.
// Google replaces an array as a whole on PATCH, so leaving the other guests out would remove them
// from the event.
TEST(InvitationAnswerBody, OwnAnswerReplacedOrAdded) {
  std::string body;
  ASSERT_TRUE(InvitationAnswerBody(
      Json(R"({"attendees":[{"email":"b@x","responseStatus":"accepted"},
                            {"email":"ana@x","self":true,"responseStatus":"needsAction","optional":false}]})"),
      "declined", body));
  // Compared as exact text, so the order of members and fields such as "optional" must come
  // through unchanged.
  EXPECT_EQ(body,
            R"({"attendees":[{"email":"b@x","responseStatus":"accepted"},)"
            R"({"email":"ana@x","self":true,"responseStatus":"declined","optional":false}]})");

  ASSERT_TRUE(InvitationAnswerBody(
      Json(R"({"attendees":[{"email":"ana@x","self":true,"comment":"hi"},{"email":"c@x","self":false}]})"),
      "accepted", body));
  // Without an earlier responseStatus the member is added at the end of the user's own entry.
  EXPECT_EQ(body,
            R"({"attendees":[{"email":"ana@x","self":true,"comment":"hi","responseStatus":"accepted"},)"
            R"({"email":"c@x","self":false}]})");

  // The last "attendees" counts when the member comes twice.
  ASSERT_TRUE(InvitationAnswerBody(
      Json(R"({"attendees":[{"email":"old@x"}],"attendees":[{"email":"ana@x","self":true}]})"),
      "accepted", body));
  EXPECT_EQ(body, R"({"attendees":[{"email":"ana@x","self":true,"responseStatus":"accepted"}]})");

  // Without an attendee marked as the user there is no answer to change, so the call reports false
  // and no request body should be used. The same holds for an event without attendees.
  EXPECT_FALSE(InvitationAnswerBody(Json(R"({"attendees":[{"email":"b@x"}]})"), "accepted", body));
  EXPECT_FALSE(InvitationAnswerBody(Json(R"({"summary":"x"})"), "accepted", body));
  // The string "true" does not mark the user; only the JSON value does, the same strictness as for
  // "selected" in the calendar list.
  EXPECT_FALSE(
      InvitationAnswerBody(Json(R"({"attendees":[{"email":"b@x","self":"true"}]})"), "accepted", body));
}

// The end of the expected events requests. The window belongs to the fake's date of 10 March 2025:
// 1 February local is 23:00 UTC on 31 January, and 1 May local, already in summer time, is 22:00
// UTC on 30 April. Colons, commas and slashes inside the values are percent-encoded while the
// parentheses stay as they are, because the comparison is on the raw target.
constexpr char kEventsQuery[] =
    "/events?singleEvents=true&orderBy=startTime&maxResults=250"
    "&timeMin=2025-01-31T23%3A00%3A00Z&timeMax=2025-04-30T22%3A00%3A00Z"
    "&fields=items(id%2Csummary%2Cstart%2Cend%2ChtmlLink%2Cstatus%2ChangoutLink%2Clocation"
    "%2CconferenceData%2FentryPoints(entryPointType%2Curi)%2Cattendees(self%2CresponseStatus))";
// Holds the method as well, since the fake lists its requests as method and target in one string.
constexpr char kListTarget[] =
    "GET /calendar/v3/users/me/calendarList?maxResults=50&fields=items(id%2Csummary"
    "%2CsummaryOverride%2CbackgroundColor%2Cprimary%2Cselected)";

// Follows one poll from the calendar list to the delivered events. One request goes out for the
// list, then one for each calendar to be shown, in list order.
TEST(PollCalendar, EventsOfTheShownCalendarsOnly) {
  sourcestest::FakeGoogle google;  // 10 March 2025
  google.server.Route("GET", "/calendar/v3/users/me/calendarList",
                      qvtest::HttpReply(200, sourcestest::Fixture("calendar_list.json")));
  google.server.Route("GET", "/calendar/v3/calendars/",
                      qvtest::HttpReply(200, sourcestest::Fixture("calendar_events.json")));
  // Selected, but hidden by the user.
  ASSERT_TRUE(WriteIniString(google.iniPath, L"GoogleCalendars",
                             L"ana@example.com|work@group.calendar.google.com", L"0"));
  sourcestest::Received got;
  GoogleAccount account = google.Account(got);
  PollCalendar(account, sourcestest::RealRequest());

  // The '#' of the holiday calendar's id must go out as %23; left bare it would start a fragment
  // and cut off the rest of the address.
  EXPECT_EQ(google.Targets(),
            (std::vector<std::string>{
                kListTarget,
                std::string("GET /calendar/v3/calendars/ana%40example.com") + kEventsQuery,
                std::string("GET /calendar/v3/calendars/es.spain%23holiday%40group.v.calendar.google.com") +
                    kEventsQuery}));
  EXPECT_EQ(google.server.Requests()[0].Header("authorization"), "Bearer main-access");
  // The account remembers the full list, with the calendar hidden above still at index 1. Hiding
  // affects only which events are fetched.
  ASSERT_EQ(account.calendars.size(), 4u);
  EXPECT_EQ(account.calendars[0].name, L"Ana");
  EXPECT_EQ(account.calendars[1].id, L"work@group.calendar.google.com");
  EXPECT_EQ(account.calendars[2].color, 0x4285F4u);
  EXPECT_EQ(account.calendars[3].color, 0x4285F4u);

  // One poll makes one delivery with the events of both calendars together, not one delivery per
  // calendar.
  ASSERT_EQ(got.events.size(), 1u);
  const std::vector<EventItem>& events = got.events[0];
  // The route matches by prefix, so both calendars get the same fixture and contribute three
  // events each. That is why index 3 is the first event of the holiday calendar.
  ASSERT_EQ(events.size(), 6u);
  const EventItem& review = events[0];
  EXPECT_EQ(review.id, "ev1");
  EXPECT_EQ(review.calendarId, "ana@example.com");
  EXPECT_EQ(review.calendarName, L"Ana");
  EXPECT_EQ(review.color, 0x9FE1E7u);
  EXPECT_EQ(review.meetingLink, L"https://teams.microsoft.com/l/meetup-join/19%3ameeting");
  EXPECT_EQ(review.response, L"needsAction");
  EXPECT_EQ(review.start.wHour, 9);
  EXPECT_EQ(review.end.wHour, 10);
  EXPECT_EQ(events[1].meetingLink, L"https://meet.google.com/abc-defg-hij");
  EXPECT_EQ(events[1].start.wHour, 11);  // summer time in July
  EXPECT_EQ(events[2].title, L"(sin t\u00EDtulo)");
  EXPECT_TRUE(events[2].allDay);
  EXPECT_EQ(events[3].calendarId, "es.spain#holiday@group.v.calendar.google.com");
  EXPECT_TRUE(got.status.empty());
}

// The same limit as in AppendEvents, now through a whole poll: 4 x 250 = 1000 events arrive and
// 800 are delivered.
TEST(PollCalendar, FourFullCalendarsGiveEightHundredEvents) {
  sourcestest::FakeGoogle google;
  std::string list = "{\"items\":[";
  // Ids c0 to c3, marked as selected because none of them is primary and they would otherwise not
  // be polled.
  for (int i = 0; i < 4; ++i)
    list += std::string(i ? "," : "") + "{\"id\":\"c" + std::to_string(i) +
            "\",\"summary\":\"C\",\"selected\":true}";
  google.server.Route("GET", "/calendar/v3/users/me/calendarList", qvtest::HttpReply(200, list + "]}"));
  google.server.Route("GET", "/calendar/v3/calendars/", qvtest::HttpReply(200, ManyEvents(250)));
  sourcestest::Received got;
  GoogleAccount account = google.Account(got);
  PollCalendar(account, sourcestest::RealRequest());
  ASSERT_EQ(got.events.size(), 1u);
  EXPECT_EQ(got.events[0].size(), 800u);
}

// A server error is not taken as an empty account. The known calendars stay, no delivery is made
// that would replace the events on display, and no calendar is asked for its events.
TEST(PollCalendar, FailedListKeepsCalendarsAndEvents) {
  sourcestest::FakeGoogle google;
  google.server.Route("GET", "/calendar/v3/users/me/calendarList", qvtest::HttpReply(500, "oops"));
  sourcestest::Received got;
  GoogleAccount account = google.Account(got);
  account.calendars.push_back(Calendar(L"kept"));
  PollCalendar(account, sourcestest::RealRequest());
  EXPECT_EQ(account.calendars.size(), 1u);
  EXPECT_TRUE(got.events.empty());
  EXPECT_TRUE(got.status.empty());
  EXPECT_EQ(google.server.RequestCount(), 1u);
}

FILETIME LastWrite(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
  return data.ftLastWriteTime;
}

// Puts the file's time back to 2001, so that any later write shows.
void MakeOld(const std::wstring& path) {
  // The right to write attributes is all that SetFileTime needs, and OPEN_EXISTING makes a missing
  // file fail here instead of creating an empty one.
  HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  // Inside a helper this ends only the helper; the test itself goes on after the failure is
  // recorded.
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  SYSTEMTIME st = sourcestest::Utc(2001, 1, 1);
  FILETIME ft;
  SystemTimeToFileTime(&st, &ft);
  // The null arguments leave the creation and access times as they are.
  SetFileTime(h, nullptr, nullptr, &ft);
  CloseHandle(h);
}

bool Unchanged(const FILETIME& a, const FILETIME& b) { return CompareFileTime(&a, &b) == 0; }

// Two facts are kept in the ini file with different lifetimes. CalendarStatus describes the latest
// refusal and goes away with the next good list, while CalendarHint records that the user has been
// told and stays for good. Writes happen only on a change, which the test sees by the file's time.
TEST(PollCalendar, RefusedListStatusOnceHintOnceAcrossRuns) {
  sourcestest::FakeGoogle google;
  google.server.Route("GET", "/calendar/v3/users/me/calendarList",
                      qvtest::HttpReply(403, sourcestest::Fixture("calendar_403_service_disabled.json")));
  const std::wstring hint =
      L"Notch ahora tambi\u00E9n lee tus calendarios: quita y vuelve a conectar esta cuenta en "
      L"Ajustes \u2192 Notch para darle ese permiso nuevo. (ana@example.com)";
  sourcestest::Received got;
  // A GoogleAccount stands for one run of the program. run2 below starts without what run1 held in
  // memory, so only the ini file can tell it that the hint was already given.
  GoogleAccount run1 = google.Account(got);
  run1.calendars.push_back(Calendar(L"kept"));
  PollCalendar(run1, sourcestest::RealRequest());
  EXPECT_EQ(ReadIniString(google.iniPath, L"CalendarStatus", L"ana@example.com", L""),
            L"api|123456789012");
  EXPECT_EQ(ReadIniString(google.iniPath, L"CalendarHint", L"ana@example.com", L""), L"1");
  EXPECT_EQ(got.status, (std::vector<std::wstring>{hint}));
  EXPECT_EQ(run1.calendars.size(), 1u);
  EXPECT_TRUE(got.events.empty());

  // The same refusal again, in this run and in the next: nothing is written
  // and the hint does not come back.
  MakeOld(google.iniPath);
  FILETIME before = LastWrite(google.iniPath);
  PollCalendar(run1, sourcestest::RealRequest());
  GoogleAccount run2 = google.Account(got);
  PollCalendar(run2, sourcestest::RealRequest());
  EXPECT_TRUE(Unchanged(before, LastWrite(google.iniPath)));
  EXPECT_EQ(got.status.size(), 1u);

  // A good list deletes the status; with no status left the file stays as it is.
  google.server.Route("GET", "/calendar/v3/users/me/calendarList",
                      qvtest::HttpReply(200, R"({"items":[]})"));
  PollCalendar(run2, sourcestest::RealRequest());
  // The default "none" comes back only if the key is gone; an empty value left behind would show
  // as an empty string.
  EXPECT_EQ(ReadIniString(google.iniPath, L"CalendarStatus", L"ana@example.com", L"none"), L"none");
  EXPECT_EQ(ReadIniString(google.iniPath, L"CalendarHint", L"ana@example.com", L""), L"1");
  MakeOld(google.iniPath);
  before = LastWrite(google.iniPath);
  PollCalendar(run2, sourcestest::RealRequest());
  EXPECT_TRUE(Unchanged(before, LastWrite(google.iniPath)));
  // The two deliveries come from run2's two good polls. An empty calendar list still delivers,
  // with no events, whereas the three refused polls delivered nothing.
  EXPECT_EQ(got.events.size(), 2u);
}

// Answering takes two steps: a GET for the attendees, then a PATCH with the changed list. The
// outcome is reported as exactly one text, and a failed GET or an event without the user among its
// guests ends before the PATCH. The input text is the calendar id and the answer joined by '|'.
TEST(AnswerInvitation, AnswersAndTheirTexts) {
  const char* withSelf =
      R"({"attendees":[{"email":"b@x","responseStatus":"accepted"},{"email":"ana@example.com","self":true,"responseStatus":"needsAction"}]})";
  struct Case {
    const char* text;
    int getStatus;
    const char* event;
    int patchStatus;
    const wchar_t* report;
    const char* patchBody;  // null: no PATCH
  } cases[] = {
      {"work@x|accepted", 200, withSelf, 200, L"Invitaci\u00F3n aceptada",
       R"({"attendees":[{"email":"b@x","responseStatus":"accepted"},{"email":"ana@example.com","self":true,"responseStatus":"accepted"}]})"},
      {"work@x|declined", 200, withSelf, 200, L"Invitaci\u00F3n rechazada",
       R"({"attendees":[{"email":"b@x","responseStatus":"accepted"},{"email":"ana@example.com","self":true,"responseStatus":"declined"}]})"},
      {"work@x|tentative", 200, withSelf, 200, L"Respondido: quiz\u00E1", ""},
      {"work@x|accepted", 200, withSelf, 403,
       L"Para responder invitaciones hay que volver a conectar la cuenta ana@example.com "
       L"(permiso nuevo de Calendar).",
       ""},
      {"work@x|accepted", 200, withSelf, 500,
       L"Google Calendar no acept\u00F3 la respuesta (c\u00F3digo 500).", ""},
      {"work@x|accepted", 200, R"({"attendees":[{"email":"b@x"}]})", 200,
       L"Esa invitaci\u00F3n no se puede responder desde aqu\u00ED.", nullptr},
      {"work@x|accepted", 200, R"({})", 200,
       L"Esa invitaci\u00F3n no se puede responder desde aqu\u00ED.", nullptr},
      {"work@x|accepted", 404, "{}", 200, L"No se pudo leer la invitaci\u00F3n (c\u00F3digo 404).",
       nullptr},
  };
  for (const Case& c : cases) {
    // A new server for each row, so the request counts and positions checked below belong to that
    // row alone.
    sourcestest::FakeGoogle google;
    google.server.Route("GET", "/calendar/v3/calendars/", qvtest::HttpReply(c.getStatus, c.event));
    google.server.Route("PATCH", "/calendar/v3/calendars/", qvtest::HttpReply(c.patchStatus, "{}"));
    sourcestest::Received got;
    GoogleAccount account = google.Account(got);
    // The slash in "ev/1" is there to be encoded: as %2F it stays within one path segment.
    AnswerInvitation(account, sourcestest::RealRequest(), "ev/1", c.text);
    EXPECT_EQ(got.status, (std::vector<std::wstring>{c.report})) << c.text << c.patchStatus;
    std::vector<qvtest::HttpRequestSeen> seen = google.server.Requests();
    ASSERT_EQ(seen.size(), c.patchBody ? 2u : 1u) << c.text;
    EXPECT_EQ(seen[0].method + " " + seen[0].target,
              "GET /calendar/v3/calendars/work%40x/events/ev%2F1?fields=attendees");
    if (!c.patchBody) continue;
    // With sendUpdates=all Google tells the other guests about the answer.
    EXPECT_EQ(seen[1].method + " " + seen[1].target,
              "PATCH /calendar/v3/calendars/work%40x/events/ev%2F1?sendUpdates=all");
    EXPECT_EQ(seen[1].Header("content-type"), "application/json");
    // An empty expected body means that a PATCH is sent but its content is not compared, unlike
    // null, which means no PATCH.
    if (*c.patchBody) {
      EXPECT_EQ(seen[1].body, c.patchBody);
    }
  }
  // Without "|" nothing is asked.
  sourcestest::FakeGoogle google;
  sourcestest::Received got;
  GoogleAccount account = google.Account(got);
  AnswerInvitation(account, sourcestest::RealRequest(), "ev1", "accepted");
  EXPECT_EQ(google.server.RequestCount(), 0u);
  EXPECT_TRUE(got.status.empty());
}

}  // namespace
