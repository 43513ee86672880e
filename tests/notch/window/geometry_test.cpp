// The notch window's shared sizes and queries on plain values.
#include <gtest/gtest.h>

#include <cmath>

#include "base/dates.h"
#include "notch/window/geometry.h"
#include "notch/queue/card_queue.h"
#include "support/system_time.h"

namespace {

using K = PageKind;

// The second member of an expected page is the plugin's index in the list passed in, or -1 for a
// built-in page. In the last case plugin 2 moves up behind the agenda while 0 and 1 keep their
// order at the end, so page order and plugin index can differ.
TEST(NotchGeometry, PageLists) {
  struct Case {
    bool media, vault, clipboard;
    std::vector<std::wstring> plugins;
    std::vector<NotchPage> want;
  } cases[] = {
      {false, false, false, {}, {{K::Agenda, -1}, {K::Timer, -1}, {K::System, -1}}},
      {true, true, true, {},
       {{K::Media, -1}, {K::Agenda, -1}, {K::Vault, -1}, {K::Clipboard, -1}, {K::Timer, -1},
        {K::System, -1}}},
      // A page placed after the calendar comes right after the agenda even
      // when registered last; the others follow the built-in pages.
      {false, true, false, {L"", L"end", L"calendar"},
       {{K::Agenda, -1}, {K::PluginPanel, 2}, {K::Vault, -1}, {K::Timer, -1}, {K::System, -1},
        {K::PluginPanel, 0}, {K::PluginPanel, 1}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BuildPages(c.media, c.vault, c.clipboard, c.plugins), c.want)
        << c.media << c.vault << c.clipboard << c.plugins.size();
}

TEST(NotchGeometry, PausedMediaLosesItsPageAfterAWhile) {
  const double pausedAt = 1000;
  auto first = [&](double now) {
    return BuildPages(MediaActiveAt(true, false, pausedAt, now), false, false, {})[0].kind;
  };
  // While the media plays, the pause time is ignored, so 0 with a clock at 5000 still gives the
  // media page.
  EXPECT_EQ(BuildPages(MediaActiveAt(true, true, 0, 5000), false, false, {})[0].kind, K::Media);
  // Media leads the list while it counts as active, so looking at page 0 is enough: still there 10
  // s after the pause, gone at 91 s.
  EXPECT_EQ(first(pausedAt + 10), K::Media);
  EXPECT_EQ(first(pausedAt + 91), K::Agenda);
}

// The list here is agenda, plugin, vault, timer, system. Index 99 falls back to the last page and
// -3 to the first, and an empty list answers the agenda with no plugin, so callers may pass an
// index left over from a longer list.
TEST(NotchGeometry, PageIndexIsClampedToTheList) {
  const auto pages = BuildPages(false, true, false, {L"calendar"});
  EXPECT_EQ(PageKindAt(pages, 99), K::System);
  EXPECT_EQ(PageKindAt(pages, -3), K::Agenda);
  EXPECT_EQ(PageKindAt(pages, 1), K::PluginPanel);
  EXPECT_EQ(PluginIndexAt(pages, 1), 0);
  EXPECT_EQ(PluginIndexAt(pages, 0), -1);
  EXPECT_EQ(PageKindAt({}, 0), K::Agenda);
  EXPECT_EQ(PluginIndexAt({}, 0), -1);
  EXPECT_EQ(PageIndexOf(pages, K::Vault), 2);
  EXPECT_EQ(PageIndexOf(pages, K::Clipboard), -1);
}

// Sizes are given at scale 1 and multiplied: 560 at 1.5 is 840. A plugin page that states no
// height (0) gets 152, while a stated 90 is kept.
TEST(NotchGeometry, PanelSizes) {
  EXPECT_FLOAT_EQ(PanelWidthFor(K::Media, 1), 440);
  EXPECT_FLOAT_EQ(PanelWidthFor(K::Vault, 1.5f), 840);
  struct Case { K kind; float plugin; float want; } cases[] = {
      {K::Media, 0, 112}, {K::Agenda, 0, 176}, {K::Vault, 0, 152}, {K::Clipboard, 0, 152},
      {K::Timer, 0, 152}, {K::System, 0, 152}, {K::PluginPanel, 0, 152}, {K::PluginPanel, 90, 90},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(PageHeightFor(c.kind, c.plugin, 2), 2 * c.want);
}

// Contents that fit must give 0, not a negative limit. Four clipboard rows fit and the fifth adds
// its 28 px; three agenda rows fit and the fourth already needs 54.
TEST(NotchGeometry, ScrollLimits) {
  EXPECT_FLOAT_EQ(VaultScrollMaxFor(10, 1, 560), 525);
  EXPECT_FLOAT_EQ(VaultScrollMaxFor(0, 1, 560), 0);
  EXPECT_FLOAT_EQ(VaultScrollMaxFor(3, 1, 560), 0);
  EXPECT_FLOAT_EQ(ClipboardScrollMaxFor(4, 1), 0);
  EXPECT_FLOAT_EQ(ClipboardScrollMaxFor(5, 1), 28);
  EXPECT_FLOAT_EQ(ClipboardScrollMaxFor(0, 1), 0);
  EXPECT_FLOAT_EQ(AgendaScrollMaxFor(3, 1, 176), 0);
  EXPECT_FLOAT_EQ(AgendaScrollMaxFor(4, 1, 176), 54);
  EXPECT_FLOAT_EQ(AgendaScrollMaxFor(10, 1, 176), 54 + 190 - 113);
}

// The counts fit sub-steps of at most 4 ms, rounded up and never fewer than one: 0.010 / 0.004 =
// 2.5 gives 3.
TEST(NotchGeometry, SpringSubSteps) {
  EXPECT_EQ(Spring::SubSteps(0.010f), 3);
  EXPECT_EQ(Spring::SubSteps(0.f), 1);
  EXPECT_EQ(Spring::SubSteps(0.004f), 1);
  EXPECT_EQ(Spring::SubSteps(0.012f), 3);
  // Zero time moves nothing; a long step still converges without blowing up.
  Spring sp{0, 0, 10};
  sp.Step(0, 20, 0.5f);
  EXPECT_FLOAT_EQ(sp.value, 0);
  for (int i = 0; i < 200; ++i) sp.Step(0.05f, 22, 0.32f);
  EXPECT_TRUE(sp.Settled(0.3f)) << sp.value << " " << sp.velocity;
}

// Settled is near the target and slow: the speed limit is three times the
// distance one, so a spring passing through its target is still moving.
TEST(NotchGeometry, ASpringSettlesOnlyNearItsTargetAndSlow) {
  struct Case { const char* what; float value, velocity, target; bool settled; } cases[] = {
      {"at rest on the target", 10, 0, 10, true},
      {"crossing the target at speed", 10, 50, 10, false},
      {"crossing the other way", 10, -50, 10, false},
      {"speed just under the limit", 10, 0.89f, 10, true},
      {"speed just over the limit", 10, 0.91f, 10, false},
      {"backwards just over the limit", 10, -0.91f, 10, false},
      {"just inside the distance", 10.29f, 0, 10, true},
      {"just outside the distance", 10.31f, 0, 10, false},
      {"outside below", 9.69f, 0, 10, false},
  };
  // With a distance limit of 0.3 the speed limit is 0.9, which is why 0.89 settles and 0.91 does
  // not, in either direction.
  for (const Case& c : cases) {
    const Spring sp{c.value, c.velocity, c.target};
    EXPECT_EQ(sp.Settled(0.3f), c.settled) << c.what;
  }
}

// Only idle style 5 uses the margin: (margin + 12) times the scale, so 30 gives 42 and 0 at scale
// 2 gives 24. The other styles take 14 times the scale whatever the margin.
TEST(NotchGeometry, ThePanelsTopInset) {
  struct Case { int idle, margin; float s, want; } cases[] = {
      {2, 8, 1, 14}, {0, 30, 1, 14}, {2, 8, 1.5f, 21}, {5, 8, 1, 20}, {5, 0, 2, 24}, {5, 30, 1, 42},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(TopInsetFor(c.idle, c.margin, c.s), c.want) << c.idle << " " << c.margin << " " << c.s;
}

// The third argument is the elapsed time and the fourth the time constant. A constant of 0 jumps
// straight to the target instead of dividing by zero, a value within a thousandth snaps to it, and
// one full constant covers 1 - 1/e, about 0.63 of the way.
TEST(NotchGeometry, ApproachAndSmoothStep) {
  EXPECT_FLOAT_EQ(Approach(0, 1, 0.1f, 0), 1);
  EXPECT_FLOAT_EQ(Approach(0.9995f, 1, 0.001f, 1), 1);
  EXPECT_NEAR(Approach(0, 1, 0.1f, 0.1f), 1 - std::exp(-1.f), 1e-5);
  EXPECT_FLOAT_EQ(SmoothStep(0.55f, 1, 0.2f), 0);
  EXPECT_FLOAT_EQ(SmoothStep(0.55f, 1, 1.5f), 1);
  EXPECT_FLOAT_EQ(SmoothStep(0, 2, 1), 0.5f);
}

// The point (3, 3) lies in both of the first two rectangles, so the order of the list decides:
// what is put in first wins.
TEST(NotchGeometry, HitAtTakesTheFirstContainingHit) {
  std::vector<NotchHit> hits = {
      {{0, 0, 10, 10}, 5, 1, 0}, {{2, 2, 4, 4}, 1, 1, 0}, {{20, 0, 30, 10}, 4, 0, 1}};
  EXPECT_EQ(HitAt(hits, 3, 3), 0);
  EXPECT_EQ(HitAt(hits, 25, 5), 2);
  EXPECT_EQ(HitAt(hits, 10, 5), -1) << "right edge is outside";
  EXPECT_EQ(HitAt({}, 0, 0), -1);
}

// The window's centre is x 960. The zone reaches 110 px to the left of it, with 850 still inside,
// and covers rows 0 to 6 at the top.
TEST(NotchGeometry, HoverZone) {
  RECT w{640, 0, 1280, 348};
  EXPECT_TRUE(InHoverZone({960, 0}, w));
  EXPECT_TRUE(InHoverZone({850, 6}, w));
  EXPECT_FALSE(InHoverZone({849, 0}, w));
  EXPECT_FALSE(InHoverZone({960, 7}, w));
}

// 1900 and 2000 check the century rule: a year divisible by 100 is a leap year only if 400 divides
// it too.
TEST(NotchGeometry, DaysInMonth) {
  struct Case { int y, m, want; } cases[] = {
      {1900, 2, 28}, {2000, 2, 29}, {2024, 2, 29}, {2023, 2, 28}, {2026, 4, 30}, {2026, 12, 31}};
  for (const Case& c : cases) EXPECT_EQ(DaysInMonth(c.y, c.m), c.want) << c.y << "-" << c.m;
}

SYSTEMTIME At(int y, int m, int d, int h = 0, int min = 0) { return qvtest::MakeTime(y, m, d, h, min); }

EventItem Event(SYSTEMTIME start, SYSTEMTIME end, bool allDay, const wchar_t* title = L"") {
  EventItem e;
  e.start = start;
  e.end = end;
  e.allDay = allDay;
  e.title = title;
  return e;
}

// Days are compared as yyyymmdd numbers. An all-day event whose end equals its start would end the
// day before it began, so the last day is held at the first.
TEST(NotchGeometry, EventDayRange) {
  struct Case { EventItem e; int first, last; } cases[] = {
      // An all-day event ends the day before its end date.
      {Event(At(2026, 12, 27), At(2026, 12, 28), true), 20261227, 20261227},
      {Event(At(2026, 12, 31), At(2027, 1, 2), true), 20261231, 20270101},
      // Across midnight: both days, whatever the hours.
      {Event(At(2026, 12, 27, 23), At(2026, 12, 28, 1), false), 20261227, 20261228},
      // An end before the start never gives an empty range.
      {Event(At(2026, 12, 27, 10), At(2026, 12, 26, 9), false), 20261227, 20261227},
      {Event(At(2026, 3, 1), At(2026, 3, 1), true), 20260301, 20260301},
  };
  for (const Case& c : cases) {
    auto [first, last] = EventDayRange(c.e);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
  }
  // Going back one day from 1 March must land on the leap day.
  EXPECT_EQ(DayNumber(AddDays(At(2024, 3, 1), -1)), 20240229);
}

// All-day events come first in their given order, then timed ones by the clock time of their
// start. "night" began at 23:00 the day before, yet sorts after the 9:30 events because its date
// does not count. "b" and "c" start together and keep their order.
TEST(NotchGeometry, AgendaRowsAreTodaysEventsInAStableOrderThenTasks) {
  std::vector<EventItem> events = {
      Event(At(2026, 12, 27, 9, 30), At(2026, 12, 27, 10), false, L"b"),
      Event(At(2026, 12, 27), At(2026, 12, 28), true, L"allday1"),
      Event(At(2026, 12, 26, 23), At(2026, 12, 27, 1), false, L"night"),
      Event(At(2026, 12, 28, 8), At(2026, 12, 28, 9), false, L"tomorrow"),
      Event(At(2026, 12, 27, 9, 30), At(2026, 12, 27, 11), false, L"c"),
      Event(At(2026, 12, 26), At(2026, 12, 28), true, L"allday2"),
  };
  auto rows = AgendaRowsFor(events, 20261227, 2, true);
  std::vector<std::wstring> titles;
  for (const AgendaRow& r : rows)
    titles.push_back(r.task ? L"task" + std::to_wstring(r.index) : events[r.index].title);
  EXPECT_EQ(titles, (std::vector<std::wstring>{L"allday1", L"allday2", L"b", L"c", L"night",
                                                L"task0", L"task1"}));
  // Without tasks only the five events that touch the day remain; "tomorrow" is dropped in both
  // calls.
  EXPECT_EQ(AgendaRowsFor(events, 20261227, 2, false).size(), 5u);
}

TEST(NotchGeometry, SpanishDates) {
  // 30 December 2026 is a Wednesday; Wine's own locale is en-US, the
  // Spanish one is asked for by name.
  EXPECT_EQ(Capitalize(FormatDateEs(At(2026, 12, 30), L"dddd")), L"Miércoles");
  // Spanish month and day names come in lower case, so only the first letter is raised.
  EXPECT_EQ(Capitalize(FormatDateEs(At(2026, 1, 5), L"MMMM yyyy")), L"Enero 2026");
  EXPECT_EQ(Capitalize(L""), L"");
}

}  // namespace
