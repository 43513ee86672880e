// The resting drop's page panel: the texts and rules behind the pages, and a
// real notch window under Wine opened on each page with injected data, its
// frame (dots, arrows, settings button), the hits every page records and
// PNG renders of the pages (into build/png).
#include <gtest/gtest.h>

#include <cmath>

#include "config/config.h"
#include "notch/pages/pages.h"
#include "notch/window/notch_window.h"
#include "support/gfx_fixture.h"
#include "support/test_support.h"

namespace {

// Zero or less is now, anything below one minute has its own text, and from there minutes are cut,
// not rounded: 1.9 gives 1 and 14.5 gives 14. Long waits stay in minutes, as 120 shows.
TEST(NotchPageTexts, UpcomingEventLine) {
  const struct {
    double minutes;
    const wchar_t* text;
  } cases[] = {
      {-3, L"Ahora"},   {0, L"Ahora"},     {0.2, L"En menos de 1 min"}, {0.99, L"En menos de 1 min"},
      {1, L"En 1 min"}, {1.9, L"En 1 min"}, {14.5, L"En 14 min"},       {120, L"En 120 min"},
  };
  for (const auto& c : cases) EXPECT_EQ(UpcomingText(c.minutes), c.text) << c.minutes;
  // A title of blanks alone counts as no title.
  EXPECT_EQ(EventTitle(L""), L"(Sin título)");
  EXPECT_EQ(EventTitle(L"  "), L"(Sin título)");
  EXPECT_EQ(EventTitle(L"Revisión"), L"Revisión");
}

TEST(NotchPageTexts, NumbersAndClocks) {
  EXPECT_EQ(IntText(0), L"0");
  EXPECT_EQ(IntText(-1234567), L"-1234567");
  const struct {
    double seconds;
    const wchar_t* text;
  } cases[] = {{-5, L"0:00"}, {0, L"0:00"}, {0.2, L"0:01"},   {59.5, L"1:00"},
               {61, L"1:01"}, {1500, L"25:00"}, {3600, L"1:00:00"}, {3725, L"1:02:05"}};
  for (const auto& c : cases) EXPECT_EQ(ClockText(c.seconds), c.text) << c.seconds;
}

// Each step keeps the fields set before it, so the checks also fix which field wins. Paused wins
// while running is still true, and a total without running means stopped, not free.
TEST(NotchPageTexts, TimerAndBatteryStates) {
  NotchTimerInfo t;
  EXPECT_EQ(TimerStateText(t), L"Libre");
  EXPECT_EQ(TimerStartText(t), L"Iniciar");
  t.total = 300;
  EXPECT_EQ(TimerStateText(t), L"Detenido");
  t.running = true;
  EXPECT_EQ(TimerStateText(t), L"Corriendo");
  EXPECT_EQ(TimerStartText(t), L"Pausar");
  t.paused = true;
  EXPECT_EQ(TimerStateText(t), L"En pausa");
  EXPECT_EQ(TimerStartText(t), L"Reanudar");

  NotchSystemInfo b;
  EXPECT_EQ(BatteryText(b), L"Sin batería");
  b.hasBattery = true;
  b.onAc = false;
  EXPECT_EQ(BatteryText(b), L"Con batería");
  b.onAc = true;
  EXPECT_EQ(BatteryText(b), L"Conectada");
  // Charging is set while onAc is still true, so it must win over the plain connected text.
  b.charging = true;
  EXPECT_EQ(BatteryText(b), L"Cargando");

  EXPECT_TRUE(InvitationOpen(L"needsAction"));
  EXPECT_TRUE(InvitationOpen(L"tentative")) << "undecided";
  EXPECT_FALSE(InvitationOpen(L"accepted"));
  EXPECT_FALSE(InvitationOpen(L"declined"));
  EXPECT_FALSE(InvitationOpen(L""));
}

TEST(NotchPageGeometry, PresetPillsAndDots) {
  for (float s : {1.f, 1.5f}) {
    const auto pills = TimerPresetRects(100, 40, s);
    ASSERT_EQ(pills.size(), 5u);
    for (size_t i = 0; i < pills.size(); ++i) {
      EXPECT_FLOAT_EQ(pills[i].right - pills[i].left, 54 * s);
      EXPECT_FLOAT_EQ(pills[i].bottom - pills[i].top, 26 * s);
      if (i) {
        EXPECT_FLOAT_EQ(pills[i].left - pills[i - 1].right, 8 * s);
      }
    }
  }
  // The row is centred on x: dot i lies at 320 + 11 * (i - 2), which gives 298, 309 and, for the
  // last, 342. A single dot sits on the centre itself.
  const auto dots = PageDotCentres(5, 320, 209, 1);
  ASSERT_EQ(dots.size(), 5u);
  EXPECT_FLOAT_EQ(dots[0].x, 298);
  EXPECT_FLOAT_EQ(dots[1].x, 309);
  EXPECT_FLOAT_EQ(dots[4].x, 342);
  EXPECT_FLOAT_EQ(PageDotCentres(1, 320, 0, 2)[0].x, 320);
}

// ---- A real window with injected data ----

SYSTEMTIME TodayAt(int hour, int minute) {
  // Only the time of day is replaced and the date stays today's local one, so hour must be 0 to
  // 23: nothing carries over into the next day.
  SYSTEMTIME t{};
  GetLocalTime(&t);
  t.wHour = static_cast<WORD>(hour);
  t.wMinute = static_cast<WORD>(minute);
  t.wSecond = t.wMilliseconds = 0;
  return t;
}

// Runs over whole hours of today. All events get the same id, so a test that looks events up by
// key must give them their own. The colour is 0xRRGGBB.
EventItem Event(const wchar_t* title, int from, int to, const wchar_t* response, uint32_t colour) {
  EventItem e;
  e.id = "e";
  e.title = title;
  e.start = TodayAt(from, 0);
  e.end = TodayAt(to, 0);
  e.response = response;
  e.color = colour;
  e.htmlLink = L"https://calendar.example/e";
  return e;
}

// The host as plain data: a test sets the fields, the window reads them through the getters, and
// the actions it asks for are added to calls as text. Comparing the whole of calls therefore
// checks the order too, and that nothing else was asked for.
struct PagesHost : NotchHost {
  Config cfg;
  MediaState media;
  bool mediaActive = false;
  std::vector<EventItem> events;
  std::vector<TaskItem> tasks;
  int accounts = 0;
  bool tasksWanted = false;
  NotchTimerInfo timer;
  NotchSystemInfo system;
  // Counts the reads of SystemInfo, so a test can tell that the page asked the host for its
  // figures.
  int systemReads = 0;
  // The index of the coming meeting in events, with -1 for none. MeetingSoon is derived from it,
  // so the two cannot disagree.
  int meeting = -1;
  double meetingMinutes = 0;
  int privacy = 0;
  std::vector<std::string> calls;

  // With these two pages off the indexes are fixed: 0 agenda, 1 timer, 2 system. Active media puts
  // its page in front and moves the others up by one.
  PagesHost() {
    cfg.NotchVault = 0;
    cfg.NotchClipboard = 0;
  }
  Config DisplayConfig(const std::wstring&) const override { return cfg; }
  bool RestingWanted() const override { return true; }
  bool MediaActive() const override { return mediaActive; }
  bool MediaPlaying() const override { return media.playing; }
  // A fixed point at the middle of the 1920-px display, so the real mouse does not affect the
  // result.
  bool CursorPos(POINT* pt) const override {
    *pt = {960, 60};
    return true;
  }
  const MediaState& Media() const override { return media; }
  // The lists are handed out by reference: a test can change events or tasks with the window open,
  // and the next paint or click works on the new content.
  const std::vector<EventItem>& Events() const override { return events; }
  const std::vector<TaskItem>& Tasks() const override { return tasks; }
  int AccountCount() const override { return accounts; }
  bool TasksWanted() const override { return tasksWanted; }
  NotchTimerInfo TimerInfo() const override { return timer; }
  bool MeetingSoon() const override { return meeting >= 0; }
  // The minutes are written even when the result is -1, so the index alone says whether there is a
  // meeting.
  int NextMeeting(double* minutes) const override {
    *minutes = meetingMinutes;
    return meeting;
  }
  int PrivacyLit() const override { return privacy; }
  NotchSystemInfo SystemInfo() override {
    ++systemReads;
    return system;
  }
  void OpenSettings() override { calls.push_back("settings"); }
  void StartTimer(int seconds) override { calls.push_back("timer " + std::to_string(seconds)); }
  void StartPomodoro() override { calls.push_back("pomodoro"); }
  void CompleteTask(int index) override { calls.push_back("complete " + std::to_string(index)); }
  void AnswerInvitation(int index, bool accept) override {
    calls.push_back("answer " + std::to_string(index) + (accept ? " yes" : " no"));
  }
};

// The folder usually exists from an earlier render. CreateDirectoryW then fails and changes
// nothing, so its result is not looked at.
std::wstring PngPath(const std::wstring& name) {
  std::wstring dir = qvtest::BinDir() + L"\\..\\png";
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir + L"\\" + name + L".png";
}

// A test first fills host, then calls Open, then Render, and only then asks for hits, because
// painting is what records them. After a change in the host or the pointer it must render again to
// see the new hits.
class NotchPagesWindow : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(qvtest::EnsureGfx()); }
  void TearDown() override {
    if (w) w->Destroy();
    w.reset();
  }
  // The window presented, settled and with its panel open on page.
  void Open(int page) {
    w = std::make_unique<NotchWindow>(host, L"\\\\.\\DISPLAY1", RECT{0, 0, 1920, 1080});
    ASSERT_TRUE(w->Create());
    w->Present(false);
    // Time is fed in by hand, 1/60 s a frame, so nothing waits for a real clock. The limit of 400
    // frames, about 6.7 s of animation, turns a window that never settles into a failed check
    // instead of an endless loop.
    for (int i = 0; i < 400 && !(w->phase == kPhaseShown && w->settled); ++i) w->Animate(0, 1 / 60.f);
    ASSERT_EQ(w->phase, kPhaseShown);
    w->Expand();
    // No mouse message has been sent, so the pointer's presence on the panel is set directly.
    w->pointerInside = true;
    w->ShowPage(page);
    for (int i = 0; i < 400 && !(w->panelAmount > 0.999f && w->settled); ++i) w->Animate(0, 1 / 60.f);
    ASSERT_GT(w->panelAmount, 0.99f);
  }
  // Paints the window and reads the picture back. The PNG is written only for a successful render
  // that was given a name.
  bool Render(PresentedImage& img, const std::wstring& png = L"") {
    const bool ok = qvtest::RenderAndRead(*w, img);
    if (ok && !png.empty()) WritePng(img, PngPath(png));
    return ok;
  }
  // The page's left edge: the panel is centred in the window and the page lies 22 px inside it. At
  // scale 1, a 560-px panel in a 640-px window gives 320 - 280 + 22 = 62.
  float X0() const { return w->width / 2.f - w->PanelWidth() / 2 + 22 * w->s; }
  // The page starts 14 px below the drop's top, both scaled: a drop top of 10 gives 24 at scale 1.
  float Y0() const { return (w->config.NotchDropTop + 14.f) * w->s; }
  // Returns copies in the order they were recorded, so a test can keep a hit and run it after
  // later paints have replaced the window's own list.
  std::vector<NotchHit> HitsOf(int kind) const {
    std::vector<NotchHit> out;
    for (const NotchHit& h : w->hits)
      if (h.kind == kind) out.push_back(h);
    return out;
  }
  // Every hit but the frame's own lies inside the page box.
  void ExpectHitsInPage() const {
    const float x0 = X0(), y0 = Y0();
    // The 44 px are the 22 px margins on both sides.
    const float x1 = x0 + w->PanelWidth() - 44 * w->s, y1 = y0 + w->PageHeight();
    for (const NotchHit& h : w->hits) {
      // The dots (12), the arrows (41 and 42) and the settings button (43) belong to the frame and
      // may lie outside the page.
      if (h.kind == 12 || h.kind == 41 || h.kind == 42 || h.kind == 43) continue;
      EXPECT_TRUE(h.rect.left >= x0 - 0.01f && h.rect.right <= x1 + 0.01f && h.rect.top >= y0 - 0.01f &&
                  h.rect.bottom <= y1 + 0.01f)
          << "kind " << h.kind << " at " << h.rect.left << "," << h.rect.top << "," << h.rect.right << ","
          << h.rect.bottom << " page " << x0 << "," << y0 << "," << x1 << "," << y1;
    }
  }
  // True when the three channels add up to more than 60 of 765, which tells a drawn mark from the
  // dark panel. The position is cut to a whole pixel.
  bool Lit(const PresentedImage& img, float x, float y) const {
    const uint32_t px = img.At(static_cast<int>(x), static_cast<int>(y));
    return ((px >> 16) & 255) + ((px >> 8) & 255) + (px & 255) > 60;
  }

  // Declared before the window so that it is destroyed after it: the window works on this very
  // host, not on a copy.
  PagesHost host;
  std::unique_ptr<NotchWindow> w;
};

TEST_F(NotchPagesWindow, DotsArrowsAndTheSettingsButtonFrameThePage) {
  Open(0);  // Agenda, Timer, System
  ASSERT_EQ(w->Pages().size(), 3u);
  PresentedImage img;
  ASSERT_TRUE(Render(img));
  const auto dots = HitsOf(12);
  ASSERT_EQ(dots.size(), 3u);
  const float s = w->s, y = Y0() + w->PageHeight() + 9 * s;
  for (size_t i = 0; i < dots.size(); ++i) {
    EXPECT_EQ(dots[i].arg, static_cast<int>(i));
    // The subtraction is done in float on purpose: for i = 0 an unsigned i - 1 would wrap around.
    // The three dots lie at -11, 0 and +11 px from the middle.
    EXPECT_FLOAT_EQ((dots[i].rect.left + dots[i].rect.right) / 2, w->width / 2.f + 11 * s * (i - 1.f));
    EXPECT_FLOAT_EQ((dots[i].rect.top + dots[i].rect.bottom) / 2, y);
  }
  EXPECT_TRUE(Lit(img, w->width / 2.f - 11 * s, y)) << "the current dot is drawn";
  // No mouse message has reached the window yet, so neither an arrow nor the settings button may
  // be there.
  EXPECT_TRUE(HitsOf(41).empty() && HitsOf(42).empty() && HitsOf(43).empty());

  // The pointer at the right edge: the right arrow only.
  const RectF shape = w->Shape();
  // SendMessage returns only after the window has handled the move, so edgeHover can be read right
  // away. The point is 10 px inside the right edge and 60 px down the page, clear of the top-left
  // corner.
  SendMessageW(w->hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<int>(shape.right - 10), static_cast<int>(Y0() + 60)));
  ASSERT_EQ(w->edgeHover, 1);
  ASSERT_TRUE(Render(img, L"notch_page_frame_arrow"));
  ASSERT_EQ(HitsOf(42).size(), 1u);
  EXPECT_TRUE(HitsOf(41).empty());
  EXPECT_FLOAT_EQ((HitsOf(42)[0].rect.left + HitsOf(42)[0].rect.right) / 2, shape.right - 20 * s);
  EXPECT_TRUE(Lit(img, shape.right - 20 * s + 1.5f * s, Y0() + w->PageHeight() / 2)) << "the chevron";

  // The arrows wrap around.
  w->RunHit(HitsOf(42)[0]);
  EXPECT_EQ(w->pageIndex, 1);
  // A hit made by hand without a rectangle is enough, since RunHit goes by the kind here. From
  // page 1 two steps forward give 2 and then 0, and one step back from 0 gives 2.
  w->RunHit({{}, 42, 0, 0});
  w->RunHit({{}, 42, 0, 0});
  EXPECT_EQ(w->pageIndex, 0);
  w->RunHit({{}, 41, 0, 0});
  EXPECT_EQ(w->pageIndex, 2);
  // This hit dates from the first paint. A dot jumps straight to the page in its arg, whatever the
  // current one is.
  w->RunHit(dots[1]);
  EXPECT_EQ(w->pageIndex, 1);

  // The top-left corner: the settings button replaces the arrows.
  SendMessageW(w->hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<int>(shape.left + 20), static_cast<int>(Y0() + 10)));
  ASSERT_TRUE(w->cornerHover);
  // The corner also counts as the left edge, so the missing arrows below show that the corner wins
  // while both are set.
  ASSERT_NE(w->edgeHover, 0);
  ASSERT_TRUE(Render(img, L"notch_page_frame_gear"));
  EXPECT_TRUE(HitsOf(41).empty() && HitsOf(42).empty());
  const auto gear = HitsOf(43);
  ASSERT_EQ(gear.size(), 1u);
  const float gx = (gear[0].rect.left + gear[0].rect.right) / 2, gy = (gear[0].rect.top + gear[0].rect.bottom) / 2;
  EXPECT_FLOAT_EQ(gx, shape.left + 12 * s);
  EXPECT_FLOAT_EQ(gy, Y0() + 8 * s);
  EXPECT_LT(gear[0].rect.right, shape.left + 52 * s);
  EXPECT_LT(gear[0].rect.bottom, shape.top + 58 * s);
  EXPECT_TRUE(Lit(img, gx + 4.2f * s, gy)) << "the gear's ring";
  w->RunHit(gear[0]);
  EXPECT_EQ(host.calls, std::vector<std::string>{"settings"});
}

TEST_F(NotchPagesWindow, AgendaWithoutAccountsSaysSo) {
  Open(0);
  PresentedImage img;
  ASSERT_TRUE(Render(img, L"notch_page_agenda_no_accounts"));
  ExpectHitsInPage();
  EXPECT_EQ(HitsOf(9).size(), 1u);
  EXPECT_EQ(HitsOf(10).size(), 1u);
  EXPECT_EQ(HitsOf(11).size(), 1u);
  EXPECT_TRUE(HitsOf(14).empty() && HitsOf(33).empty());
  // The month view changes with its hits.
  w->RunHit(HitsOf(10)[0]);
  w->RunHit(HitsOf(10)[0]);
  EXPECT_EQ(w->monthOffset, 2);
  ASSERT_TRUE(Render(img));
  w->RunHit(HitsOf(11)[0]);
  EXPECT_EQ(w->monthOffset, 0);
}

TEST_F(NotchPagesWindow, AgendaShowsEventsInvitationsAndDueTasks) {
  host.accounts = 1;
  host.tasksWanted = true;
  host.events.push_back(Event(L"Revisión de arquitectura", 9, 10, L"accepted", 0x0A84FF));
  // Only this event has a meeting link, so exactly one hit of kind 30 is expected, with this
  // event's index.
  host.events.back().meetingLink = L"https://meet.example/abc";
  host.events.push_back(Event(L"Comida con el equipo", 13, 14, L"needsAction", 0x30D158));
  host.events.push_back(Event(L"", 16, 17, L"tentative", 0xFF9F0A));
  TaskItem task;
  task.title = L"Enviar el informe";
  host.tasks.push_back(task);
  Open(0);
  PresentedImage img;
  ASSERT_TRUE(Render(img, L"notch_page_agenda_events"));
  ExpectHitsInPage();
  const auto rows = HitsOf(14);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].arg, 0);
  EXPECT_EQ(rows[1].arg, 1);
  EXPECT_EQ(rows[2].arg, 2);
  ASSERT_EQ(HitsOf(30).size(), 1u);
  EXPECT_EQ(HitsOf(30)[0].arg, 0);
  // Both the invitation and the undecided answer can be accepted or declined.
  ASSERT_EQ(HitsOf(34).size(), 2u);
  ASSERT_EQ(HitsOf(35).size(), 2u);
  // The arg is the event's index, not the button's position: the first event is already accepted
  // and has no buttons, so the buttons belong to events 1 and 2.
  EXPECT_EQ(HitsOf(34)[0].arg, 1);
  EXPECT_EQ(HitsOf(35)[1].arg, 2);
  // The task's check box and the new-task button.
  EXPECT_EQ(HitsOf(33).size(), 1u);
  ASSERT_EQ(HitsOf(13).size(), 1u);
  EXPECT_EQ(HitsOf(13)[0].arg, 0);
  // Scrolled to the end, the last row (the task) stays in the page and
  // every hit still lies inside it.
  host.events.push_back(Event(L"Cuarto", 18, 19, L"accepted", 0));
  host.events.push_back(Event(L"Quinto", 19, 20, L"accepted", 0));
  // The limit is taken after the two events were added, because it depends on the rows. Position
  // and target are set together as no animation step runs before the paint, which would otherwise
  // use the old position.
  w->agendaScroll = w->agendaScrollTarget = w->AgendaScrollMax();
  ASSERT_TRUE(Render(img, L"notch_page_agenda_scrolled"));
  ExpectHitsInPage();
  ASSERT_EQ(HitsOf(13).size(), 1u);
  EXPECT_LE(HitsOf(13)[0].rect.bottom, Y0() + w->PageHeight());
  EXPECT_EQ(HitsOf(14).back().arg, 4);
}

// The agenda's rows name their task or event: lists that came in between the
// paint and the click move the items, and the click still finds its own.
TEST_F(NotchPagesWindow, AgendaHitsFindTheirItemAfterNewListsCameIn) {
  host.accounts = 1;
  host.tasksWanted = true;
  host.events.push_back(Event(L"Primera", 9, 10, L"needsAction", 0));
  // The ids must differ, since the hits are matched to their items by key and Event gives them all
  // the same one.
  host.events.back().id = "e1";
  host.events.push_back(Event(L"Segunda", 13, 14, L"needsAction", 0));
  host.events.back().id = "e2";
  TaskItem one, two, newer;
  one.id = "t1";
  one.title = L"Uno";
  two.id = "t2";
  two.title = L"Dos";
  newer.id = "t0";
  newer.title = L"Nueva";
  host.tasks = {one, two};
  Open(0);
  PresentedImage img;
  ASSERT_TRUE(Render(img));
  // A missing hit is reported without ending the test, and an empty hit is returned in its place.
  auto hitFor = [&](int kind, int arg) {
    for (const NotchHit& h : HitsOf(kind))
      if (h.arg == arg) return h;
    ADD_FAILURE() << "no hit " << kind << " for row " << arg;
    return NotchHit{};
  };
  const NotchHit check = hitFor(13, 1), accept = hitFor(34, 1), decline = hitFor(35, 1);
  // Each hit carries its item's key beside the row number, and the key is what survives a change
  // in the lists.
  EXPECT_EQ(check.id, TaskKey(two));
  EXPECT_EQ(accept.id, EventKey(host.events[1]));
  EXPECT_EQ(decline.id, EventKey(host.events[1]));
  // A task came in before them and the first event went.
  host.tasks = {newer, one, two};
  host.events.erase(host.events.begin());
  // There is deliberately no paint since the lists changed, so these hits still hold row 1. The
  // second task is now at 2 and the second event at 0, and those are the indexes the host must be
  // given.
  w->RunHit(check);
  w->RunHit(accept);
  w->RunHit(decline);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"complete 2", "answer 0 yes", "answer 0 no"}));
  // Gone from the lists: nothing is done.
  host.calls.clear();
  // Row 1 still exists but is now another task. Going by the row number alone would complete that
  // one, so a key that is not found must end in no call at all.
  host.tasks = {newer, one};
  host.events.clear();
  w->RunHit(check);
  w->RunHit(accept);
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(NotchPagesWindow, AgendaWithAccountsAndNothingDue) {
  host.accounts = 2;
  Open(0);
  PresentedImage img;
  ASSERT_TRUE(Render(img, L"notch_page_agenda_empty"));
  EXPECT_TRUE(HitsOf(14).empty());
}

TEST_F(NotchPagesWindow, TimerPageWithARunningPomodoro) {
  host.timer.running = true;
  host.timer.pomodoro = true;
  host.timer.focus = true;
  // 1000 of 1500 s remain, so the ring is drawn with a third of the time gone.
  host.timer.total = 1500;
  host.timer.remaining = 1000;
  Open(1);
  ASSERT_EQ(w->CurrentPageKind(), PageKind::Timer);
  PresentedImage img;
  ASSERT_TRUE(Render(img, L"notch_page_timer_pomodoro"));
  ExpectHitsInPage();
  const auto presets = HitsOf(22);
  ASSERT_EQ(presets.size(), 5u);
  const int minutes[5] = {5, 10, 15, 25, 45};
  for (size_t i = 0; i < presets.size(); ++i) {
    EXPECT_EQ(presets[i].arg, minutes[i]);
    EXPECT_FLOAT_EQ(presets[i].rect.right - presets[i].rect.left, 54 * w->s);
    EXPECT_FLOAT_EQ(presets[i].rect.bottom - presets[i].rect.top, 26 * w->s);
    if (i) {
      EXPECT_FLOAT_EQ(presets[i].rect.left - presets[i - 1].rect.right, 8 * w->s);
    }
  }
  EXPECT_EQ(HitsOf(23).size(), 1u);
  EXPECT_EQ(HitsOf(24).size(), 1u);
  ASSERT_EQ(HitsOf(25).size(), 1u);
  // The selected "Pomodoro" pill is filled with the focus colour (tomato).
  const RectF p = HitsOf(25)[0].rect;
  // Sampled 6 px inside the left end at half height, where the pill's rounded end does not cut
  // into the fill and the label has not started.
  const uint32_t px = img.At(static_cast<int>(p.left + 6), static_cast<int>((p.top + p.bottom) / 2));
  EXPECT_GT(static_cast<int>((px >> 16) & 255), 150) << std::hex << px;
  EXPECT_LT(static_cast<int>(px & 255), 100) << std::hex << px;
  // The preset's arg is in minutes and the host takes seconds: 25 * 60 = 1500.
  w->RunHit(presets[3]);
  w->RunHit(HitsOf(25)[0]);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"timer 1500", "pomodoro"}));
}

TEST_F(NotchPagesWindow, APillDrawsHoveredOnlyWhileTheHoveredHitIsItsOwn) {
  Open(1);
  PresentedImage img;
  ASSERT_TRUE(Render(img));
  const auto presets = HitsOf(22);
  ASSERT_EQ(presets.size(), 5u);
  // The blue channel 5 px inside the pill's left end, clear of the label. Both pills are read
  // before the pointer moves, so each is compared with itself.
  auto shade = [&](const RectF& r) {
    return img.At(static_cast<int>(r.left + 5), static_cast<int>((r.top + r.bottom) / 2)) & 255;
  };
  const uint32_t before0 = shade(presets[0].rect), before1 = shade(presets[1].rect);
  const RectF r = presets[1].rect;
  SendMessageW(w->hwnd, WM_MOUSEMOVE, 0,
               MAKELPARAM(static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2)));
  ASSERT_TRUE(Render(img));
  EXPECT_GT(shade(presets[1].rect), before1) << "the hovered pill is brighter";
  EXPECT_EQ(shade(presets[0].rect), before0) << "its neighbour is not";
}

TEST_F(NotchPagesWindow, SystemPageRingsAndVolumeBar) {
  host.system.cpu = 37;
  host.system.memory = 82;
  host.system.gpuValid = true;
  host.system.gpu = 64;
  host.system.hasBattery = true;
  host.system.onAc = true;
  host.system.charging = true;
  host.system.batteryPercent = 71;
  host.system.hasAudio = true;
  host.system.volume = 0.5f;
  // The host's figures are set before the panel opens, at index 2 because no media page comes
  // first.
  Open(2);
  ASSERT_EQ(w->CurrentPageKind(), PageKind::System);
  PresentedImage img;
  ASSERT_TRUE(Render(img, L"notch_page_system"));
  EXPECT_GT(host.systemReads, 0);
  ExpectHitsInPage();
  ASSERT_EQ(HitsOf(20).size(), 1u);
  ASSERT_EQ(HitsOf(21).size(), 1u);
  // The bar's ends are kept for the drag, inside its hit.
  EXPECT_GT(w->levelRight, w->levelLeft);
  EXPECT_GE(w->levelLeft, HitsOf(20)[0].rect.left);
  EXPECT_LE(w->levelRight, HitsOf(20)[0].rect.right);
  // The filled half starts violet and the empty half is dim.
  const float vy = (HitsOf(20)[0].rect.top + HitsOf(20)[0].rect.bottom) / 2;
  // At 4 px from the start the gradient has hardly left violet (139, 108, 255), and the slack of
  // 12 covers that small shift. With the volume at 0.5, the point 4 px before the right end lies
  // in the empty half.
  const uint32_t start = img.At(static_cast<int>(w->levelLeft + 4), static_cast<int>(vy));
  EXPECT_NEAR(static_cast<int>((start >> 16) & 255), 139, 12) << std::hex << start;
  EXPECT_NEAR(static_cast<int>(start & 255), 255, 12) << std::hex << start;
  const uint32_t empty = img.At(static_cast<int>(w->levelRight - 4), static_cast<int>(vy));
  EXPECT_LT(static_cast<int>((empty >> 8) & 255), 80) << std::hex << empty;

  // Without a GPU temperature or a battery the rings are the disk's and the power's.
  host.system.gpuValid = false;
  host.system.diskUsed = 93;
  host.system.hasBattery = false;
  ASSERT_TRUE(Render(img, L"notch_page_system_desktop"));
  ExpectHitsInPage();
}

TEST_F(NotchPagesWindow, MediaPageWithItsButtons) {
  host.mediaActive = true;
  host.media.hasSession = true;
  host.media.playing = true;
  host.media.title = L"Un título muy largo que no cabe en la columna de texto de la página";
  host.media.artist = L"Artista";
  host.media.album = L"Álbum";
  Open(0);
  ASSERT_EQ(w->CurrentPageKind(), PageKind::Media);
  // The media page has a narrower panel of its own, so X0 and the page's right edge follow
  // PanelWidth instead of a fixed width.
  EXPECT_FLOAT_EQ(w->PanelWidth(), 440 * w->s);
  PresentedImage img;
  ASSERT_TRUE(Render(img, L"notch_page_media"));
  ExpectHitsInPage();
  EXPECT_EQ(HitsOf(6).size(), 1u);
  EXPECT_EQ(HitsOf(7).size(), 1u);
  EXPECT_EQ(HitsOf(8).size(), 1u);
  EXPECT_EQ(HitsOf(12).size(), 4u) << "media, agenda, timer, system";
  // A long title ends before the column's right edge.
  const float colRight = X0() + 112 * w->s + 440 * w->s - 156 * w->s;
  const float ty = Y0() + 8 * w->s;
  bool lit = false;
  for (int x = static_cast<int>(colRight) + 2; x < static_cast<int>(X0() + 440 * w->s - 44 * w->s); ++x)
    lit = lit || Lit(img, static_cast<float>(x), ty);
  EXPECT_FALSE(lit) << "nothing right of the text column";
}

TEST_F(NotchPagesWindow, TheClosedDropShowsTheComingMeetingAndThePrivacyLights) {
  host.events.push_back(Event(L"Revisión", 10, 11, L"accepted", 0x30D158));
  host.meeting = 0;
  host.meetingMinutes = 4.5;
  host.privacy = 2;
  // Open is not used because it would expand the panel. The window is only presented and run until
  // it rests, so that the closed drop is what gets painted.
  w = std::make_unique<NotchWindow>(host, L"\\\\.\\DISPLAY1", RECT{0, 0, 1920, 1080});
  ASSERT_TRUE(w->Create());
  w->Present(false);
  for (int i = 0; i < 400 && !(w->phase == kPhaseShown && w->settled); ++i) w->Animate(0, 1 / 60.f);
  ASSERT_EQ(w->phase, kPhaseShown);
  // Read after settling, when the drop has its final width. Beyond the scaled drop and the 250 px
  // for the pill, the two lights take 11 px each plus 8 px.
  const RectF r = w->Shape();
  // The drop made room for the pill and both lights.
  EXPECT_NEAR(r.right - r.left, (18 * w->dropScale + 250 + 22 + 8) * w->s, 1);
  PresentedImage img;
  ASSERT_TRUE(Render(img, L"notch_resting_meeting"));
  const float mid = r.bottom - 9 * w->s;
  // Taken near the pill's lower left, away from its text. The event's colour 0x30D158 has a green
  // of 0xD1 = 209, well above the limit of 150.
  const uint32_t pill = img.At(static_cast<int>(r.left + 12 * w->s), static_cast<int>(r.bottom - 4 * w->s));
  EXPECT_GT(static_cast<int>((pill >> 8) & 255), 150) << "the calendar's green: " << std::hex << pill;
  // The lights' centres lie 9 and 20 px in from the right edge, one step of 11 px apart, with the
  // microphone outermost.
  const uint32_t mic = img.At(static_cast<int>(r.right - 9 * w->s), static_cast<int>(mid));
  EXPECT_GT(static_cast<int>((mic >> 16) & 255), 200) << "orange: " << std::hex << mic;
  const uint32_t cam = img.At(static_cast<int>(r.right - 20 * w->s), static_cast<int>(mid));
  EXPECT_GT(static_cast<int>((cam >> 8) & 255), 150) << "green: " << std::hex << cam;
  // Strong green alone would not tell the lights apart, since an orange such as 255, 159, 10
  // passes that check too. The low red does.
  EXPECT_LT(static_cast<int>((cam >> 16) & 255), 120) << std::hex << cam;
}

}  // namespace
