// The cards and page data the controller makes of the online sources: mail
// and GitHub cards, the task sounds, the meeting reminders and their timer
// against a scripted clock, the media state and its artwork bitmap.
#include <gtest/gtest.h>

#include <wrl/client.h>

#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "notch/queue/notch_cards_fixture.h"
#include "support/gfx_fixture.h"

namespace {

using namespace cardtest;

// Sender and subject are fixed, so a test varies only the account, the id and the snippet. The
// full `fromHeader` differs from the short `from`: the card line shows the short name, while the
// header goes into the toast's hidden text.
MailItem Mail(const wchar_t* account, const char* id, const std::wstring& snippet) {
  MailItem m;
  m.account = account;
  m.id = id;
  m.from = L"Laura";
  m.subject = L"Hola";
  m.snippet = snippet;
  m.fromHeader = L"Laura <laura@example.com>";
  return m;
}

// Only the id and the url vary. An empty url is the case that gets no launch link and no open
// button.
GhItem Gh(const char* id, const wchar_t* url) {
  GhItem g;
  g.threadId = id;
  g.repository = L"acme/app";
  g.title = L"Falla el despliegue";
  g.reasonLabel = L"Mencion";
  g.keyword = L"deploy";
  g.url = url;
  return g;
}

// The title is the same for each task, so only the account, list and id can tell two tasks apart.
TaskItem Task(const wchar_t* account, const char* list, const char* id) {
  TaskItem t;
  t.account = account;
  t.listId = list;
  t.id = id;
  t.title = L"Tarea";
  return t;
}

// `SYSTEMTIME` puts the day of the week before the day: 2 is Tuesday and 10 is the day of March.
// Every time made here falls on that one date, so tests differ only in the clock time.
SYSTEMTIME At(int hour, int minute, int second = 0) {
  return SYSTEMTIME{2026, 3, 2, 10, static_cast<WORD>(hour), static_cast<WORD>(minute),
                    static_cast<WORD>(second), 0};
}

// The account is in mixed case on purpose: sound settings written in lower case must still match
// it, while the reminder key keeps its case as given.
EventItem Event(const char* id, SYSTEMTIME start, SYSTEMTIME end) {
  EventItem e;
  e.account = L"Ana@Example.com";
  e.id = id;
  e.calendarId = "work";
  e.calendarName = L"Trabajo";
  e.title = L"Revisi\u00f3n";
  e.start = start;
  e.end = end;
  e.htmlLink = L"https://calendar.example.com/event?e=1";
  e.meetingLink = L"https://meet.example.com/abc";
  return e;
}

// Flattens the actions to `[label|arguments|activationType]` in order, so one comparison checks
// number, order and content. `Narrow` turns a letter such as an accented i into a question mark,
// which is why exact labels are compared separately as wide strings.
std::string Buttons(const Toast& t) {
  std::string s;
  for (const ToastAction& a : t.actions) {
    s += '[';
    s += Narrow(a.label);
    s += '|';
    s += Narrow(a.arguments);
    s += '|';
    s += Narrow(a.activationType);
    s += ']';
  }
  return s;
}

class SourceCards : public CardsTest {};

TEST_F(SourceCards, MailCards) {
  // The counter gives the card its id and then moves on: starting at 5, the card gets the base
  // plus 5 and the counter ends at 6.
  ctl.infoCounter = 5;
  ctl.OnMail(Mail(L"ana+x@example.com", "m1", L""));
  ASSERT_EQ(ctl.cards.size(), 1u);
  const Toast& t = ctl.cards[0].toast;
  EXPECT_EQ(t.id, 0x7FFE000000000001ull + 5);
  EXPECT_EQ(ctl.infoCounter, 6u);
  EXPECT_EQ(Narrow(t.appId), "notch:gmail:ana+x@example.com");
  EXPECT_EQ(CardLines(), Strings{"Laura / Hola"});
  EXPECT_EQ(t.hidden, L"Laura <laura@example.com>\n");
  // The plus sign in the account must be escaped as `%2B`, since a raw plus in a query can be read
  // as a space. The button arguments below keep the account unescaped.
  EXPECT_EQ(Narrow(t.launch), "https://mail.google.com/mail/?authuser=ana%2Bx@example.com#all/m1");
  EXPECT_EQ(Narrow(t.activationType), "protocol");
  EXPECT_TRUE(t.noBodyClick);
  EXPECT_EQ(Buttons(t),
            "[Responder|reply:ana+x@example.com|m1|notch]"
            "[Marcar como le?do|read:ana+x@example.com|m1|gmail]"
            "[Archivar|archive:ana+x@example.com|m1|gmail]"
            "[Eliminar|trash:ana+x@example.com|m1|gmail]");
  EXPECT_EQ(t.actions[1].label, L"Marcar como le\u00eddo");
  EXPECT_EQ(sounds.Take(), Strings{"SND_MARIMBA"});

  // Snippets: kept up to 220 characters, cut beyond, never inside a pair.
  std::wstring pair = L"\U0001F600";
  // Lengths are counted in UTF-16 units, and the emoji takes two. With 219 letters before it, a
  // cut at 220 would keep half the pair, so the cut moves back to 219. With 218 letters the pair
  // ends exactly at 220 and stays whole.
  struct Row {
    const char* what;
    std::wstring snippet;
    std::wstring shown;
  } rows[] = {
      {"220 kept", std::wstring(220, L'a'), std::wstring(220, L'a')},
      {"221 cut", std::wstring(221, L'b'), std::wstring(220, L'b') + L"\u2026"},
      {"pair across the cut", std::wstring(219, L'c') + pair + L"zz", std::wstring(219, L'c') + L"\u2026"},
      {"pair before the cut", std::wstring(218, L'd') + pair + L"zz", std::wstring(218, L'd') + pair + L"\u2026"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ctl.cards.clear();
    ctl.OnMail(Mail(L"ana@example.com", "m2", r.snippet));
    ASSERT_EQ(ctl.cards.size(), 1u);
    ASSERT_EQ(ctl.cards[0].toast.lines.size(), 3u);
    EXPECT_EQ(ctl.cards[0].toast.lines[2], r.shown);
    // The hidden text keeps the whole snippet even when the visible line is cut.
    EXPECT_EQ(ctl.cards[0].toast.hidden, L"Laura <laura@example.com>\n" + r.snippet);
  }
  // Drops the sounds of the four rows, so the next check sees only the sound of the mail after it.
  sounds.Take();

  // The account's own sound.
  SetIni(L"Sounds", L"Mail|ana@example.com", L"gota");
  // The setting names the account in lower case and the mail brings it in mixed case; the sound
  // must be found all the same.
  ctl.OnMail(Mail(L"Ana@Example.com", "m3", L"x"));
  EXPECT_EQ(sounds.Take(), Strings{"SND_GOTA"});
}

TEST_F(SourceCards, FilteredMailMakesNeitherSoundNorCard) {
  SetIni(L"Blocked", L"Apps", L"notch:gmail:x");
  SetIni(L"Ignore", L"Words", L"oferta");
  // Brings the ini entries written above into the rules the controller filters by.
  ctl.ReloadRules();
  // This account makes the app id `notch:gmail:x`, which is blocked. The next mail has an allowed
  // app id and is stopped only by the ignored word in its snippet.
  ctl.OnMail(Mail(L"x", "m1", L"hola"));
  ctl.OnMail(Mail(L"y", "m2", L"gran oferta"));
  EXPECT_TRUE(ctl.cards.empty());
  EXPECT_EQ(sounds.Take(), Strings{});
  // The notch off: no sound and no card either.
  g_config.NotchEnabled = 0;
  ctl.OnMail(Mail(L"y", "m3", L"hola"));
  EXPECT_TRUE(ctl.cards.empty());
  EXPECT_EQ(sounds.Take(), Strings{});
  g_config.NotchEnabled = 1;
  // The same account and snippet as the mail before, now with the notch on, so the switch alone
  // explains why that one was dropped.
  ctl.OnMail(Mail(L"y", "m4", L"hola"));
  EXPECT_EQ(ctl.cards.size(), 1u);
  EXPECT_EQ(sounds.Take(), Strings{"SND_MARIMBA"});
}

TEST_F(SourceCards, GitHubCards) {
  g_config.NotchGithub = 0;
  ctl.OnGitHub(Gh("1", L"https://github.com/acme/app/pull/1"));
  EXPECT_TRUE(ctl.cards.empty());

  g_config.NotchGithub = 1;
  ctl.OnGitHub(Gh("1", L"https://github.com/acme/app/pull/1"));
  ctl.OnGitHub(Gh("2", L""));
  ASSERT_EQ(ctl.cards.size(), 2u);  // no tag: each item its own card
  // The question marks stand for the middle dot and the angle quotes lost by `Narrow`; the wide
  // comparison below checks the real characters.
  EXPECT_EQ(CardLines(), (Strings{"acme/app / Falla el despliegue / Mencion  ?  ?deploy?",
                                  "acme/app / Falla el despliegue / Mencion  ?  ?deploy?"}));
  EXPECT_EQ(ctl.cards[0].toast.lines[2], L"Mencion  \u00b7  \u00abdeploy\u00bb");
  const Toast& web = ctl.cards[0].toast;
  EXPECT_EQ(Narrow(web.appId), "notch:github");
  EXPECT_TRUE(web.tag.empty());
  EXPECT_EQ(Narrow(web.launch), "https://github.com/acme/app/pull/1");
  EXPECT_EQ(Narrow(web.activationType), "protocol");
  EXPECT_TRUE(web.noBodyClick);
  EXPECT_EQ(Buttons(web), "[Abrir|https://github.com/acme/app/pull/1|protocol][Marcar como le?da|read:1|github]");
  // Without a url the card falls back to `foreground` activation and keeps just the button that
  // marks it as read.
  const Toast& plain = ctl.cards[1].toast;
  EXPECT_EQ(Narrow(plain.activationType), "foreground");
  EXPECT_EQ(Buttons(plain), "[Marcar como le?da|read:2|github]");
  EXPECT_EQ(sounds.Take(), Strings{});
}

TEST_F(SourceCards, TaskSounds) {
  SetIni(L"Sounds", L"Task|b@example.com", L"madera");
  // The first report after start is silent.
  ctl.OnTasks({Task(L"A@example.com", "l", "1"), Task(L"b@example.com", "l", "1")});
  // With no earlier set to compare against, the first report only records what exists; otherwise
  // each start would sound for old tasks.
  EXPECT_EQ(sounds.Take(), Strings{});
  EXPECT_EQ(ctl.tasks.size(), 2u);
  EXPECT_TRUE(ctl.cards.empty());

  // One more task for each account: one sound each, with each account's own.
  ctl.OnTasks({Task(L"a@example.com", "l", "1"), Task(L"a@example.com", "l", "2"),
               Task(L"b@example.com", "l", "1"), Task(L"b@example.com", "k", "1")});
  // New are list `l` id 2 for the first account and list `k` id 1 for the second. The first has no
  // sound of its own and gets the default, the second gets the one set above.
  EXPECT_EQ(sounds.Take(), (Strings{"SND_DOBLE", "SND_MADERA"}));

  // A task gone, none new: silent. An account missing from a report keeps
  // its set, so its old tasks are not new when it comes back.
  ctl.OnTasks({Task(L"a@example.com", "l", "1")});
  ctl.OnTasks({Task(L"a@example.com", "l", "1"), Task(L"b@example.com", "l", "1")});
  EXPECT_EQ(sounds.Take(), Strings{});
  EXPECT_EQ(ctl.tasks.size(), 2u);
  // The same id in another list is another task.
  ctl.OnTasks({Task(L"a@example.com", "l", "1"), Task(L"a@example.com", "m", "1")});
  EXPECT_EQ(sounds.Take(), Strings{"SND_DOBLE"});

  // With the notch off nothing sounds, but the sets still move on.
  g_config.NotchEnabled = 0;
  // Task 9 enters the account's set while the notch is off. If the set stood still, the same task
  // would count as new and sound on the next report.
  ctl.OnTasks({Task(L"a@example.com", "l", "9")});
  g_config.NotchEnabled = 1;
  ctl.OnTasks({Task(L"a@example.com", "l", "9")});
  EXPECT_EQ(sounds.Take(), Strings{});
}

TEST_F(SourceCards, TasksRefreshAtMostOnceAMinute) {
  int calls = 0;
  ctl.taskRefresh = [&] { ++calls; };
  ctl.tasksWanted = true;
  ctl.RefreshTasksIfStale();  // no tasks yet
  // With no tasks held there is nothing to go stale, so no refresh is asked for even though tasks
  // are wanted.
  EXPECT_EQ(calls, 0);
  ctl.OnTasks({Task(L"a@example.com", "l", "1")});
  ctl.tasksWanted = false;
  ctl.RefreshTasksIfStale();
  EXPECT_EQ(calls, 0);
  ctl.tasksWanted = true;
  ctl.RefreshTasksIfStale();
  // The report of tasks just before, at the same clock time, does not start the minute; only a
  // refresh does.
  EXPECT_EQ(calls, 1);
  // The clock counts in seconds. At 59.9 the minute since the last refresh is not over; the
  // further 0.1 reaches 60, and the limit itself already allows a refresh.
  clock += 59.9;
  ctl.RefreshTasksIfStale();
  EXPECT_EQ(calls, 1);
  clock += 0.1;
  ctl.RefreshTasksIfStale();
  EXPECT_EQ(calls, 2);
}

TEST_F(SourceCards, AMeetingTwoMinutesAheadGivesOneReminder) {
  ctl.calendarWanted = true;
  SetIni(L"Sounds", L"Cal|ana@example.com|work", L"radar");
  ctl.OnEvents({Event("ev1", At(9, 2), At(9, 30))});
  EXPECT_EQ(schedule.Take(), (Strings{"kill 8", "set 8 60600"}));  // start - 2 and the pill: 1.01 min
  // The start is 2, 1.92, 1.5 and about 1.02 minutes away at these ticks, so all four lie in the
  // reminder window. Only the remembered key keeps the later ticks from adding another card.
  for (int second : {0, 5, 30, 59}) {
    schedule.local = At(9, 0, second);
    ctl.MeetingTick();
  }
  ASSERT_EQ(ctl.cards.size(), 1u);
  EXPECT_EQ(CardLines(), Strings{"Reuni?n en 2 min / Revisi?n / 09:02 ? Trabajo"});
  const Toast& t = ctl.cards[0].toast;
  EXPECT_EQ(t.lines[0], L"Reuni\u00f3n en 2 min");
  EXPECT_EQ(t.lines[2], L"09:02 \u00b7 Trabajo");
  EXPECT_EQ(Narrow(t.appId), "notch:meeting");
  EXPECT_EQ(Narrow(t.launch), "https://meet.example.com/abc");
  EXPECT_EQ(Narrow(t.activationType), "protocol");
  EXPECT_TRUE(t.noBodyClick);
  EXPECT_EQ(Buttons(t), "[Unirse|https://meet.example.com/abc|protocol]");
  // The sound is looked up by account and calendar id, here `work`, and again without regard to
  // the account's case.
  EXPECT_EQ(sounds.Take(), Strings{"SND_RADAR"});
  ASSERT_EQ(ctl.remindedMeetings.size(), 1u);
  // The key joins account, event id and start time down to the minute, so a meeting moved to
  // another time gets a different key.
  EXPECT_EQ(ctl.remindedMeetings[0], "Ana@Example.com|ev1|202603100902");
  // Every tick kills the one-shot timer and arms the next.
  Strings calls = schedule.Take();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "kill 8");
}

TEST_F(SourceCards, ReminderTextsLinksAndFilters) {
  ctl.calendarWanted = true;
  schedule.local = At(9, 0, 0);
  // Whole minutes come from rounding, with a floor of 1: 1.5 gives 2, and 20 seconds, 0.33
  // minutes, would round to 0 but gives 1. The link is the meeting link if its scheme is accepted,
  // else the event page, else none. The scheme is matched in any case, and the chosen link also
  // decides the button's label.
  struct Row {
    const char* what;
    SYSTEMTIME start;
    const wchar_t* title;
    const wchar_t* meeting;
    const wchar_t* page;
    const char* first;
    const char* second;
    const char* launch;
    const char* type;
    const char* buttons;
  } rows[] = {
      {"1.5 min rounds up", At(9, 1, 30), L"A", L"https://m", L"https://p", "Reuni?n en 2 min", "A", "https://m",
       "protocol", "[Unirse|https://m|protocol]"},
      {"20 s: at least 1", At(9, 0, 20), L"A", L"https://m", L"https://p", "Reuni?n en 1 min", "A", "https://m",
       "protocol", "[Unirse|https://m|protocol]"},
      {"2.05 min still reminds", SYSTEMTIME{2026, 3, 2, 10, 9, 2, 3, 0}, L"A", L"", L"https://p",
       "Reuni?n en 2 min", "A", "https://p", "protocol", "[Abrir evento|https://p|protocol]"},
      {"no title", At(9, 1), L"", L"HTTPS://Meet.Example.com/x", L"", "Reuni?n en 1 min", "(Sin t?tulo)",
       "HTTPS://Meet.Example.com/x", "protocol", "[Unirse|HTTPS://Meet.Example.com/x|protocol]"},
      {"script link refused", At(9, 1), L"A", L"javascript:alert(1)", L"https://p", "Reuni?n en 1 min", "A",
       "https://p", "protocol", "[Abrir evento|https://p|protocol]"},
      {"file links refused", At(9, 1), L"A", L"file:///C:/x.exe", L"FILE:c:\\x", "Reuni?n en 1 min", "A", "",
       "foreground", ""},
      {"no links", At(9, 1), L"A", L"", L"", "Reuni?n en 1 min", "A", "", "foreground", ""},
  };
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ctl.cards.clear();
    // Each row needs its own event id: several rows start at 09:01, and a shared id would give
    // them the same key, so only the first would be reminded.
    EventItem e = Event(("r" + std::to_string(n++)).c_str(), r.start, At(10, 0));
    e.title = r.title;
    e.meetingLink = r.meeting;
    e.htmlLink = r.page;
    // The events are set directly, not through `OnEvents`, so the one tick below works on just
    // this event.
    ctl.events = {e};
    ctl.MeetingTick();
    ASSERT_EQ(ctl.cards.size(), 1u);
    const Toast& t = ctl.cards[0].toast;
    EXPECT_EQ(Narrow(t.lines[0]), r.first);
    EXPECT_EQ(Narrow(t.lines[1]), r.second);
    EXPECT_EQ(Narrow(t.launch), r.launch);
    EXPECT_EQ(Narrow(t.activationType), r.type);
    EXPECT_EQ(Buttons(t), r.buttons);
  }
  // One default sound for each of the seven rows, since no calendar sound is set in this test.
  EXPECT_EQ(sounds.Take(), Strings(7, "SND_DOBLE"));

  // Outside (0, 2.05] minutes, declined and all-day events: nothing.
  ctl.cards.clear();
  EventItem declined = Event("d", At(9, 1), At(10, 0));
  declined.response = L"declined";
  EventItem allDay = Event("a", At(9, 1), At(10, 0));
  allDay.allDay = true;
  // The first starts exactly now, at 0 minutes, which is outside the open end of the window. The
  // second is 124 seconds away, 2.07 minutes, just past 2.05. The other two have a fitting time
  // and fall out by their state alone.
  ctl.events = {Event("now", At(9, 0), At(10, 0)), Event("late", SYSTEMTIME{2026, 3, 2, 10, 9, 2, 4, 0}, At(10, 0)),
                declined, allDay};
  ctl.MeetingTick();
  EXPECT_TRUE(ctl.cards.empty());

  // A blocked or ignored meeting card: no sound and no card.
  SetIni(L"Ignore", L"Words", L"secreto");
  ctl.ReloadRules();
  EventItem secret = Event("s", At(9, 1), At(10, 0));
  secret.title = L"Plan secreto";
  ctl.events = {secret};
  ctl.MeetingTick();
  SetIni(L"Blocked", L"Apps", L"notch:meeting");
  ctl.ReloadRules();
  // The title here has no ignored word, so only the blocked app id can stop this card.
  ctl.events = {Event("b", At(9, 1), At(10, 0))};
  ctl.MeetingTick();
  EXPECT_TRUE(ctl.cards.empty());
  EXPECT_EQ(sounds.Take(), Strings{});
}

TEST_F(SourceCards, TheOldestOfAHundredRemindedKeysGoes) {
  ctl.calendarWanted = true;
  // Builds the expected key by hand instead of calling `MeetingKey`, so the test also fixes the
  // stored format.
  auto key = [](int i) {
    std::string k = "Ana@Example.com|k";
    k += std::to_string(i);
    k += "|202603100901";
    return k;
  };
  std::vector<EventItem> all;
  // Makes 101 events, 0 to 100, one more than the list of reminded keys holds.
  for (int i = 0; i <= 100; ++i) {
    std::string id = "k";
    id += std::to_string(i);
    all.push_back(Event(id.c_str(), At(9, 1), At(10, 0)));
  }
  // The first 100 fill the list exactly, with nothing dropped yet; key 0 stays at the front as the
  // oldest.
  ctl.events.assign(all.begin(), all.begin() + 100);
  ctl.MeetingTick();
  EXPECT_EQ(ctl.cards.size(), 100u);
  ASSERT_EQ(ctl.remindedMeetings.size(), 100u);
  EXPECT_EQ(ctl.remindedMeetings.front(), key(0));
  // The 101st key drops the oldest.
  ctl.events = {all[100]};
  ctl.MeetingTick();
  EXPECT_EQ(ctl.cards.size(), 101u);
  ASSERT_EQ(ctl.remindedMeetings.size(), 100u);
  EXPECT_EQ(ctl.remindedMeetings.front(), key(1));
  EXPECT_EQ(ctl.remindedMeetings.back(), key(100));
  // The kept ones are not reminded again; the forgotten one is.
  ctl.cards.clear();
  // Events 1 to 100 are all still in the list, so none is reminded, although each is still one
  // minute ahead.
  ctl.events.assign(all.begin() + 1, all.end());
  ctl.MeetingTick();
  EXPECT_TRUE(ctl.cards.empty());
  ctl.events = {all[0]};
  ctl.MeetingTick();
  EXPECT_EQ(ctl.cards.size(), 1u);
  // Keys keep only each unit's low byte.
  EventItem wide = Event("w", At(9, 1), At(10, 0));
  // The first letter is U+00F1 and gives the byte F1; the second is U+0141 and gives 41, the
  // letter A.
  wide.account = L"\u00f1\u0141@x";
  EXPECT_EQ(MeetingKey(wide), std::string("\xF1\x41@x|w|202603100901"));
}

TEST_F(SourceCards, NextMeetingPicksThePill) {
  schedule.local = At(9, 0);
  double m = 0;
  ctl.events = {Event("soon", At(9, 5), At(9, 30))};
  EXPECT_EQ(ctl.NextMeeting(m), -1);  // calendar not wanted
  // The minutes are written even when there is no meeting: index -1 comes with 1e9, so a caller
  // does not keep an old value.
  EXPECT_EQ(m, 1e9);
  ctl.calendarWanted = true;
  EXPECT_EQ(ctl.NextMeeting(m), 0);
  EXPECT_DOUBLE_EQ(m, 5.0);

  // Both of these cover 09:00, so by time alone either would win as ongoing; their state must rule
  // them out.
  EventItem declined = Event("d", At(8, 59), At(9, 30));
  declined.response = L"declined";
  EventItem allDay = Event("a", At(0, 0), At(12, 0));
  allDay.allDay = true;
  // The index refers to `ctl.events` as given, and an ongoing meeting has negative minutes: begun
  // at 08:50, it gives -10. An end at exactly 09:00 already counts as over, while a start exactly
  // 15 minutes ahead still counts; one second more does not.
  struct Row {
    const char* what;
    std::vector<EventItem> events;
    int index;
    double minutes;
  } rows[] = {
      {"ongoing wins", {Event("soon", At(9, 5), At(9, 30)), Event("on", At(8, 50), At(9, 20))}, 1, -10},
      {"ended is no pill", {Event("past", At(8, 0), At(9, 0)), Event("soon", At(9, 14), At(9, 30))}, 1, 14},
      {"15 min is the edge", {Event("edge", At(9, 15), At(9, 30)), Event("far", At(9, 15, 1), At(9, 30))}, 0, 15},
      {"declined and all-day never", {declined, allDay}, -1, 1e9},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ctl.events = r.events;
    EXPECT_EQ(ctl.NextMeeting(m), r.index);
    EXPECT_NEAR(m, r.minutes, 1e-9);
  }
}

TEST_F(SourceCards, MeetingTimerDelays) {
  SYSTEMTIME later = At(13, 0);
  // The timer takes the nearest moment at which something changes. Four hours ahead, start minus
  // 15 is 3 h 45 min away and is capped at 3 h. While the pill shows, the next full minute gets
  // 600 ms extra: from 09:00:30 that is 30600. In the ongoing row the end, 15000 ms away, comes
  // before the minute with its extra, 15600.
  struct Row {
    const char* what;
    bool wanted;
    SYSTEMTIME now;
    std::vector<EventItem> events;
    Strings calls;
  } rows[] = {
      {"not wanted", false, At(9, 0), {Event("x", At(9, 20), At(10, 0))}, {"kill 8"}},
      {"none", true, At(9, 0), {}, {"kill 8"}},
      {"4 h ahead: 3 h", true, At(9, 0), {Event("x", later, At(14, 0))}, {"kill 8", "set 8 10800000"}},
      {"20 min ahead: start - 15", true, At(9, 0), {Event("x", At(9, 20), At(10, 0))}, {"kill 8", "set 8 300000"}},
      {"pill: next full minute", true, At(9, 0, 30), {Event("x", At(9, 10), At(10, 0))}, {"kill 8", "set 8 30600"}},
      {"ongoing: its end or the minute", true, At(9, 0, 45),
       {Event("x", At(8, 30), At(9, 1))}, {"kill 8", "set 8 15000"}},
      {"declined is not counted", true, At(9, 0), {[] {
         // Counted, this event would arm the timer for 300000 ms like the accepted one at the same
         // time above.
         EventItem e = Event("d", At(9, 20), At(10, 0));
         e.response = L"declined";
         return e;
       }()},
       {"kill 8"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ctl.calendarWanted = r.wanted;
    schedule.local = r.now;
    // Throws away the calls of earlier steps, so the comparison covers only what `OnEvents` does
    // itself.
    schedule.Take();
    ctl.OnEvents(r.events);
    EXPECT_EQ(schedule.Take(), r.calls);
  }
}

TEST_F(SourceCards, PausedMediaKeepsTheRestingDropFor90Seconds) {
  // With this at 0, the resting window in this test comes and goes with the media alone.
  g_config.NotchIdle = 0;
  MediaState s;
  s.hasSession = true;
  s.playing = true;
  s.title = L"Canci\u00f3n";
  ctl.OnMedia(s);
  EXPECT_EQ(ctl.mediaPausedAt, 0);
  EXPECT_TRUE(ctl.MediaActive());
  EXPECT_EQ(windowLog, Strings{"present resting"});
  EXPECT_EQ(ctl.media.title, s.title);

  clock = 2000;
  s.playing = false;
  ctl.OnMedia(s);
  EXPECT_EQ(ctl.mediaPausedAt, 2000);
  clock = 2050;
  ctl.OnMedia(s);  // still paused: the pause keeps its time
  // The time is taken when playing turns to paused. If each paused report renewed it, repeated
  // reports would keep the drop up past its 90 seconds.
  EXPECT_EQ(ctl.mediaPausedAt, 2000);
  clock = 2089;
  // 89 seconds into the pause the media still counts as active, and the tick leaves the window
  // alone.
  ctl.MediaTick();
  EXPECT_TRUE(ctl.MediaActive());
  EXPECT_EQ(windowLog, Strings{"present resting"});
  clock = 2091;
  // `MediaActive` follows the clock by itself, 91 seconds after the pause; the window closes only
  // at the tick that comes next. A further tick must not close it again.
  EXPECT_FALSE(ctl.MediaActive());
  ctl.MediaTick();
  EXPECT_EQ(windowLog, (Strings{"present resting", "close"}));
  ctl.MediaTick();
  EXPECT_EQ(windowLog, (Strings{"present resting", "close"}));

  // Playing again clears the pause.
  s.playing = true;
  ctl.OnMedia(s);
  EXPECT_EQ(ctl.mediaPausedAt, 0);
}

TEST_F(SourceCards, ArtworkBitmapFollowsBothGenerations) {
  ASSERT_TRUE(qvtest::EnsureGfx());
  EXPECT_EQ(ctl.ArtworkBitmap(), nullptr);  // no artwork
  auto art = std::make_shared<ToastImage>();
  art->width = art->height = 2;
  art->pixels = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x80808080u};
  MediaState s;
  s.hasSession = s.playing = true;
  s.artwork = art;
  s.artworkGeneration = 1;
  ctl.OnMedia(s);

  // Holding a reference keeps this bitmap alive, so a later one cannot reuse its address and the
  // pointer comparisons below stay meaningful.
  Microsoft::WRL::ComPtr<ID2D1Bitmap1> first = ctl.ArtworkBitmap();
  ASSERT_NE(first.Get(), nullptr);
  EXPECT_EQ(first->GetPixelSize().width, 2u);
  EXPECT_EQ(first->GetPixelFormat().alphaMode, D2D1_ALPHA_MODE_PREMULTIPLIED);
  EXPECT_EQ(ctl.ArtworkBitmap(), first.Get());
  ctl.OnMedia(s);  // same track
  // An unchanged artwork generation keeps the cached bitmap, so repeated media reports do not
  // create it anew.
  EXPECT_EQ(ctl.ArtworkBitmap(), first.Get());

  s.artworkGeneration = 2;
  ctl.OnMedia(s);
  EXPECT_EQ(ctl.artworkBitmap.Get(), nullptr);  // released at once
  Microsoft::WRL::ComPtr<ID2D1Bitmap1> second = ctl.ArtworkBitmap();
  ASSERT_NE(second.Get(), nullptr);
  EXPECT_NE(second.Get(), first.Get());

  // A new device: a new bitmap.
  Gfx& gfx = Gfx::Get();
  int saved = gfx.generation;
  // Pretends the device was recreated by changing the number alone; the artwork generation stays
  // at 2, so only this can cause the new bitmap.
  gfx.generation = saved + 100;
  Microsoft::WRL::ComPtr<ID2D1Bitmap1> third = ctl.ArtworkBitmap();
  // Put back before the assertions, because a failing `ASSERT` returns at once and would leave the
  // shared object changed for later tests.
  gfx.generation = saved;
  ASSERT_NE(third.Get(), nullptr);
  EXPECT_NE(third.Get(), second.Get());

  // Broken artwork (fewer pixels than its size) is never drawn.
  auto broken = std::make_shared<ToastImage>();
  broken->width = broken->height = 4;
  // A 4 by 4 image needs 16 pixels and this has 3; building a bitmap from it would read past the
  // end of the data.
  broken->pixels.assign(3, 0);
  s.artwork = broken;
  s.artworkGeneration = 3;
  ctl.OnMedia(s);
  EXPECT_EQ(ctl.ArtworkBitmap(), nullptr);
  ctl.ReleaseGraphics();
  EXPECT_EQ(ctl.artworkBitmap.Get(), nullptr);
}

}  // namespace
