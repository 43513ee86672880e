/*
 * Tests the menu bar calendar in two layers: date arithmetic and placement on plain values, then
 * the real popup window. The window tests replace the popup's clock, date text and first-day
 * setting with their own, so that the month shown and today's mark are known beforehand. They open
 * the popup under a fixed anchor, send real or direct input, pump messages until the state
 * changes, and read pixels back to find the mark. The popup and its environment are shared between
 * tests, so each test sets the environment before opening and resets it after hiding.
 */
#include "menubar/calendar.h"

#include <gtest/gtest.h>

#include <string>

#include "config/config.h"
#include "gfx/gfx.h"
#include "menubar/panels.h"
#include "support/popup_ui_env.h"

namespace {

using namespace CalendarDates;

// ---------------------------------------------------------------------------
// Dates on plain values

TEST(CalendarDatesTest, WeekdayOfTheFirstAndMonthLengths) {
  // Weekdays count from Sunday = 0. The years 1900 and 2000 stand on either side of the century
  // rule: the first is no leap year, the second is.
  struct { int year, month, weekday; } firsts[] = {
      {2026, 2, 0},  // Sunday
      {2026, 1, 4},  // Thursday
      {2024, 2, 4},  // Thursday
      {2000, 3, 3},  // Wednesday
      {1900, 1, 1},  // Monday
      {2025, 12, 1}, // Monday
  };
  for (auto& f : firsts)
    EXPECT_EQ(DayOfWeek(f.year, f.month, 1), f.weekday) << f.year << "-" << f.month;
  EXPECT_EQ(DayOfWeek(2026, 2, 4), 3);  // a Wednesday

  struct { int year, month, days; } lengths[] = {
      {1900, 2, 28}, {2000, 2, 29}, {2024, 2, 29}, {2026, 2, 28},
      {2026, 1, 31}, {2026, 4, 30}, {2026, 12, 31},
  };
  for (auto& l : lengths) EXPECT_EQ(DaysInMonth(l.year, l.month), l.days) << l.year << "-" << l.month;
}

TEST(CalendarDatesTest, GridFillsSixWeeksFromTheFirstDay) {
  // February 2026, Monday first: the 1st (a Sunday) is in the last column
  // after 26..31 January.
  auto feb = MonthGrid(2026, 2, 1);
  // The column is the weekday counted from the chosen first day: Sunday is 0, Monday first is 1,
  // and (0 - 1 + 7) mod 7 gives 6.
  EXPECT_EQ(FirstColumn(2026, 2, 1), 6);
  for (int j = 0; j < 6; ++j) {
    EXPECT_EQ(feb[j].month, 1);
    EXPECT_EQ(feb[j].day, 26 + j);
    EXPECT_FALSE(feb[j].inMonth);
  }
  EXPECT_EQ(feb[6].day, 1);
  EXPECT_TRUE(feb[6].inMonth);
  // The 1st is in cell 6, so the 28th is in cell 6 + 27 = 33 and March fills the remaining eight
  // cells.
  EXPECT_EQ(feb[33].day, 28);
  EXPECT_EQ(feb[34].month, 3);
  EXPECT_EQ(feb[34].day, 1);
  EXPECT_EQ(feb[41].day, 8);

  // Sunday first: the 1st opens the grid and cell 28 is 1 March.
  auto febSun = MonthGrid(2026, 2, 0);
  EXPECT_EQ(febSun[0].day, 1);
  EXPECT_TRUE(febSun[0].inMonth);
  EXPECT_EQ(febSun[27].day, 28);
  EXPECT_EQ(febSun[28].month, 3);
  EXPECT_EQ(febSun[28].day, 1);
  EXPECT_FALSE(febSun[28].inMonth);

  // January 2026, Monday first: 29, 30, 31 December of the year before.
  auto jan = MonthGrid(2026, 1, 1);
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(jan[j].year, 2025);
    EXPECT_EQ(jan[j].month, 12);
    EXPECT_EQ(jan[j].day, 29 + j);
  }
  EXPECT_EQ(jan[3].day, 1);
  EXPECT_TRUE(jan[3].inMonth);

  // A leap February continues with 1 March after the 29th.
  auto leap = MonthGrid(2024, 2, 1);
  // 1 February 2024 is a Thursday, column 3 with Monday first, which puts the 29th in cell 3 + 28
  // = 31.
  EXPECT_EQ(leap[31].day, 29);
  EXPECT_TRUE(leap[31].inMonth);
  EXPECT_EQ(leap[32].month, 3);
  EXPECT_EQ(leap[32].day, 1);
  EXPECT_EQ(leap[34].day, 3);

  // Every cell of every month follows its neighbour by one day.
  for (int first = 0; first < 7; ++first)
    for (int m = 1; m <= 12; ++m) {
      auto g = MonthGrid(2026, m, first);
      EXPECT_GE(g[0].day, 1);
      for (int j = 1; j < 42; ++j)
        EXPECT_TRUE(g[j].day == g[j - 1].day + 1 || g[j].day == 1) << m << " cell " << j;
    }
}

TEST(CalendarDatesTest, StepMidnightFirstDayAndHeader) {
  // Steps may cross several years in either direction: 14 months back from March 2026 is January
  // 2025, and 26 months on from November 2026 is January 2029.
  struct { int year, month, n, toYear, toMonth; } steps[] = {
      {2026, 1, -1, 2025, 12}, {2025, 12, 1, 2026, 1}, {2026, 3, -14, 2025, 1},
      {2026, 11, 26, 2029, 1}, {2026, 5, 0, 2026, 5},
  };
  for (auto& st : steps) {
    int y = st.year, m = st.month;
    StepMonth(y, m, st.n);
    EXPECT_EQ(y, st.toYear);
    EXPECT_EQ(m, st.toMonth);
  }

  // The delay is the time left until midnight in milliseconds plus 50, so the timer fires just
  // after the date has changed. One second before midnight that is 1000 + 50.
  EXPECT_EQ(MidnightDelay(0, 0, 0), 86400050u);
  EXPECT_EQ(MidnightDelay(23, 59, 59), 1050u);
  EXPECT_EQ(MidnightDelay(12, 0, 0), 43200050u);

  // The setting counts from Monday = 0 while the result counts from Sunday = 0, so "5" becomes 6
  // and "6" wraps round to 0. Text that is empty, not a number or out of range falls back to
  // Monday.
  EXPECT_EQ(FirstDayOfWeek(L"0"), 1);  // Monday
  EXPECT_EQ(FirstDayOfWeek(L"6"), 0);  // Sunday
  EXPECT_EQ(FirstDayOfWeek(L"5"), 6);  // Saturday
  EXPECT_EQ(FirstDayOfWeek(L""), 1);
  EXPECT_EQ(FirstDayOfWeek(L"x"), 1);
  EXPECT_EQ(FirstDayOfWeek(L"7"), 1);

  // The label is at most two letters with the point left out. Shorter names stay as they are, and
  // a lone point leaves nothing.
  EXPECT_EQ(HeaderLabel(L"Mié."), L"Mi");
  EXPECT_EQ(HeaderLabel(L"mié."), L"mi");
  EXPECT_EQ(HeaderLabel(L"Sun"), L"Su");
  EXPECT_EQ(HeaderLabel(L"L"), L"L");
  EXPECT_EQ(HeaderLabel(L"."), L"");
}

// The popup's right edge lines up with the anchor's, 1912 - 238 = 1674, and its top is 4 below the
// anchor. It also keeps 4 from the monitor's sides. When the monitor is too narrow for both
// margins the left one wins: 200 - 238 - 4 would be -42, so x is 4.
TEST(CalendarDatesTest, PlacementUnderTheAnchor) {
  const RECT monitor{0, 0, 1920, 1080};
  POINT p = Place(RECT{1739, 0, 1912, 24}, 238, 300, monitor);
  EXPECT_EQ(p.x, 1674);
  EXPECT_EQ(p.y, 28);
  p = Place(RECT{1880, 0, 1920, 24}, 238, 300, monitor);  // right-aligned would leave the monitor
  EXPECT_EQ(p.x, 1920 - 238 - 4);
  p = Place(RECT{0, 0, 100, 24}, 238, 300, monitor);  // left of the monitor
  EXPECT_EQ(p.x, 4);
  p = Place(RECT{1920, 0, 2100, 30}, 238, 300, RECT{1920, 0, 3200, 1024});  // second display
  EXPECT_EQ(p.x, 1924);
  EXPECT_EQ(p.y, 34);
  p = Place(RECT{0, 0, 50, 24}, 238, 300, RECT{0, 0, 200, 600});  // narrower than the popup
  EXPECT_EQ(p.x, 4);
}

// ---------------------------------------------------------------------------
// The real window under Wine

SYSTEMTIME g_now{};

// Fills in the weekday as well, so that code reading wDayOfWeek sees one that agrees with the
// date.
SYSTEMTIME Date(int year, int month, int day, int hour = 10, int minute = 0, int second = 0) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wDayOfWeek = static_cast<WORD>(DayOfWeek(year, month, day));
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  st.wSecond = static_cast<WORD>(second);
  return st;
}

// Spanish as Windows writes it: Wine's es-ES abbreviations lack the point.
std::wstring SpanishDate(const SYSTEMTIME& date, const wchar_t* picture) {
  wchar_t buf[128] = {};
  // A failed call gives an empty string. The point is added only to the short weekday name, and
  // only when the system has not written it already.
  if (GetDateFormatEx(L"es-ES", 0, &date, picture, buf, 128, nullptr) <= 0) return L"";
  std::wstring text = buf;
  if (std::wstring(picture) == L"ddd" && !text.empty() && text.back() != L'.') text += L'.';
  return text;
}

std::wstring EnglishDate(const SYSTEMTIME& date, const wchar_t* picture) {
  wchar_t buf[128] = {};
  if (GetDateFormatEx(L"en-US", 0, &date, picture, buf, 128, nullptr) <= 0) return L"";
  return buf;
}

// The clock reads g_now at each call, so a test can move the time while the popup is open. The
// setting "0" makes Monday the first day; the English one below uses "6" for Sunday.
void UseSpanish() {
  CalendarPopup::SetEnvironment({[] { return g_now; }, SpanishDate, [] { return std::wstring(L"0"); }});
}
void UseEnglish() {
  CalendarPopup::SetEnvironment({[] { return g_now; }, EnglishDate, [] { return std::wstring(L"6"); }});
}

// Placement under this rectangle puts the popup at (1674, 28) with its right edge at 1912. The
// fixed screen points in the tests rely on that.
const RECT kAnchor{1739, 0, 1912, 24};

// An exact match of one opaque colour, so blended pixels at the circle's edge do not count.
bool IsRed(uint32_t px) { return px == 0xFFFF453Au; }

// Each test starts on 4 February 2026 in Spanish with the pointer parked away from the popup, so
// nothing is hovered by accident. The window itself lives on between tests and is destroyed once,
// at the end of the suite.
class CalendarWindowTest : public popuptest::UiSuite {
 protected:
  void SetUp() override {
    g_now = Date(2026, 2, 4);
    UseSpanish();
    SetCursorPos(960, 700);
  }
  void TearDown() override {
    CalendarPopup::Hide();
    popuptest::Pump(20);
    CalendarPopup::SetEnvironment({});
  }
  static void TearDownTestSuite() {
    // The popup's window goes first, while what the base suite set up is still there.
    CalendarPopup::Destroy();
    popuptest::UiSuite::TearDownTestSuite();
  }

  CalendarWindow& Open() {
    // Show works as a toggle, so a popup left open has to be hidden first or the call below would
    // close it.
    if (CalendarPopup::IsOpen()) CalendarPopup::Hide();
    CalendarPopup::Show(kAnchor);
    EXPECT_TRUE(CalendarPopup::IsOpen());
    CalendarWindow& w = *CalendarPopup::Window();
    // Shown where the pointer goes: the presses below land on it.
    EXPECT_TRUE(popuptest::PumpUntil([&] {
      RECT r{};
      GetWindowRect(w.hwnd, &r);
      return WindowFromPoint(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}) == w.hwnd;
    }, 5000));
    return w;
  }

  static void KeyState(WORD vk, bool down) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &in, sizeof(in));
  }
  // The pointer is moved first so that the wheel turns over the popup. A negative delta keeps its
  // bits in the unsigned field and is read back as signed.
  static void Wheel(POINT at, int delta) {
    SetCursorPos(at.x, at.y);
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = MOUSEEVENTF_WHEEL;
    in.mi.mouseData = static_cast<DWORD>(delta);
    SendInput(1, &in, sizeof(in));
  }
  // The window's screen point of a window-pixel rectangle's centre.
  static POINT Centre(const CalendarWindow& w, const RectF& r) {
    RECT wr{};
    GetWindowRect(w.hwnd, &wr);
    return POINT{wr.left + static_cast<LONG>((r.left + r.right) / 2),
                 wr.top + static_cast<LONG>((r.top + r.bottom) / 2)};
  }
};

TEST_F(CalendarWindowTest, OpensUnderTheAnchorAndToggles) {
  CalendarWindow& w = Open();
  RECT r{};
  GetWindowRect(w.hwnd, &r);
  EXPECT_EQ(r.left, 1674);
  EXPECT_EQ(r.top, 28);
  EXPECT_EQ(r.right, 1912);
  EXPECT_EQ(r.bottom, 328);
  EXPECT_EQ(w.width, 238);
  EXPECT_EQ(w.height, 300);
  EXPECT_EQ(w.year, 2026);
  EXPECT_EQ(w.month, 2);
  wchar_t cls[64] = {};
  GetClassNameW(w.hwnd, cls, 64);
  EXPECT_STREQ(cls, L"Quorvane.Calendar");
  const LONG_PTR ex = GetWindowLongPtrW(w.hwnd, GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_NOACTIVATE);
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  EXPECT_NE(GetForegroundWindow(), w.hwnd);

  // Before Windows 11 the corners come from a round region.
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn copies into a region that already exists, hence the empty one made above.
  // COMPLEXREGION means that the shape is more than one rectangle.
  EXPECT_EQ(GetWindowRgn(w.hwnd, rgn), COMPLEXREGION);
  DeleteObject(rgn);

  // A second Show while open closes it; the next open reuses the window and
  // starts again at today's month.
  HWND first = w.hwnd;
  // Moves away from February so that the last check can tell a fresh start from a month left over.
  w.StepMonth(5);
  CalendarPopup::Show(kAnchor);
  EXPECT_FALSE(CalendarPopup::IsOpen());
  CalendarPopup::Show(kAnchor);
  EXPECT_TRUE(CalendarPopup::IsOpen());
  EXPECT_EQ(CalendarPopup::Window()->hwnd, first);
  EXPECT_EQ(CalendarPopup::Window()->month, 2);
}

TEST_F(CalendarWindowTest, OutsidePressAndEscCloseIt) {
  Open();
  // Only the press is sent, so the popup has to close without waiting for the release. The release
  // follows separately, and the wait for the button to come up keeps it from counting as a press
  // in the next round.
  popuptest::Click({500, 600}, true, false);
  EXPECT_TRUE(popuptest::PumpUntil([] { return !CalendarPopup::IsOpen(); }, 5000));
  popuptest::Click({500, 600}, false, true);
  popuptest::PumpUntilUp(VK_LBUTTON);

  // A right press counts too.
  Open();
  popuptest::Click({300, 900}, true, false, true);
  EXPECT_TRUE(popuptest::PumpUntil([] { return !CalendarPopup::IsOpen(); }, 5000));
  popuptest::Click({300, 900}, false, true, true);
  popuptest::PumpUntilUp(VK_RBUTTON);

  Open();
  // The popup does not take the foreground, so Esc has to reach it without keyboard focus.
  KeyState(VK_ESCAPE, true);
  EXPECT_TRUE(popuptest::PumpUntil([] { return !CalendarPopup::IsOpen(); }, 5000));
  KeyState(VK_ESCAPE, false);
  popuptest::PumpUntilUp(VK_ESCAPE);
}

TEST_F(CalendarWindowTest, PressesInsideOrOnTheClockKeepItOpen) {
  CalendarWindow& w = Open();
  // The previous button: the month before, still open after several polls.
  popuptest::Click({1856, 96}, true, false);
  EXPECT_TRUE(popuptest::PumpUntil([&] { return w.month == 1; }, 5000));
  EXPECT_GE(popuptest::PumpTicks(w.hwnd, CalendarWindow::kPollTimer, 5, 2000), 5) << "several polls";
  EXPECT_TRUE(CalendarPopup::IsOpen());
  popuptest::Click({1856, 96}, false, true);
  EXPECT_EQ(w.year, 2026);
  EXPECT_EQ(w.month, 1);

  // A press on the clock is the clock's own business.
  popuptest::Click({1800, 10}, true, false);
  EXPECT_GE(popuptest::PumpTicks(w.hwnd, CalendarWindow::kPollTimer, 5, 2000), 5) << "several polls";
  EXPECT_TRUE(CalendarPopup::IsOpen());
  popuptest::Click({1800, 10}, false, true);

  // The next button twice, then the title brings today's month back.
  const POINT next = Centre(w, w.NextRect());
  // Each click waits for its month before the next one is sent, so every step is seen on its own.
  popuptest::Click(next, true, true);
  EXPECT_TRUE(popuptest::PumpUntil([&] { return w.month == 2; }, 5000));
  popuptest::Click(next, true, true);
  EXPECT_TRUE(popuptest::PumpUntil([&] { return w.month == 3; }, 5000));
  popuptest::Click(Centre(w, w.TitleRect()), true, true);
  EXPECT_TRUE(popuptest::PumpUntil([&] { return w.month == 2; }, 5000));
  EXPECT_EQ(w.year, 2026);
  EXPECT_TRUE(CalendarPopup::IsOpen());
}

TEST_F(CalendarWindowTest, WheelStepsMonths) {
  CalendarWindow& w = Open();
  const POINT inside = Centre(w, w.DayCellRect(17));
  // Turning towards the user goes forward, from February to March. The two turns back then have to
  // add up to January.
  Wheel(inside, -WHEEL_DELTA);  // towards the user
  EXPECT_TRUE(popuptest::PumpUntil([&] { return w.month == 3; }, 5000));
  Wheel(inside, WHEEL_DELTA);
  Wheel(inside, WHEEL_DELTA);
  EXPECT_TRUE(popuptest::PumpUntil([&] { return w.month == 1; }, 5000));
  EXPECT_TRUE(CalendarPopup::IsOpen());
}

TEST_F(CalendarWindowTest, HoverMarksTheButtonsAndTitle) {
  CalendarWindow& w = Open();
  // The message goes straight to the window with client coordinates, so the result is there when
  // the call returns. The hover value is 0 for the previous button, 1 for the next, 2 for the
  // title and -1 for none.
  auto move = [&](const RectF& r) {
    const float x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    SendMessageW(w.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<int>(x), static_cast<int>(y)));
  };
  move(w.PrevRect());
  EXPECT_EQ(w.hover, 0);
  move(w.NextRect());
  EXPECT_EQ(w.hover, 1);
  move(w.TitleRect());
  EXPECT_EQ(w.hover, 2);
  move(w.DayCellRect(20));
  EXPECT_EQ(w.hover, -1);
  move(w.TitleRect());
  SendMessageW(w.hwnd, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(w.hover, -1);
}

// The today circle's centre in the presenter's buffer: red 10 px from it in
// every direction, not red 14 px away.
void ExpectTodayCircleAt(const PresentedImage& img, int cx, int cy) {
  for (auto [dx, dy] : {std::pair{10, 0}, {-10, 0}, {0, 10}, {0, -10}})
    EXPECT_TRUE(IsRed(img.At(cx + dx, cy + dy)))
        << "(" << cx + dx << ", " << cy + dy << ") " << std::hex << img.At(cx + dx, cy + dy);
  for (auto [dx, dy] : {std::pair{14, 0}, {-14, 0}, {0, 14}, {0, -14}})
    EXPECT_FALSE(IsRed(img.At(cx + dx, cy + dy))) << "(" << cx + dx << ", " << cy + dy << ")";
}

TEST_F(CalendarWindowTest, TodayMarkFollowsTheFirstDayOfTheWeek) {
  UseEnglish();  // Sunday first: 4 February is the fourth cell of the first row
  CalendarWindow& w = Open();
  PresentedImage img;
  ASSERT_TRUE(qvtest::RenderAndRead(w, img));
  ASSERT_EQ(img.width, 238);
  ASSERT_EQ(img.height, 300);
  // The grid starts at (14, 106) with cells of 30. The fourth cell of the first row has its centre
  // at 14 + 90 + 15 = 119 and 106 + 15 = 121, and this pixel is 10 above it.
  EXPECT_TRUE(IsRed(img.At(119, 111))) << std::hex << img.At(119, 111);
  ExpectTodayCircleAt(img, 119, 121);

  // The popup is closed and opened again under the new setting. The mark moves to column 2 of row
  // 1, with its centre at 14 + 60 + 15 = 89 and 106 + 30 + 15 = 151. The reference w still holds
  // because the window is reused.
  UseSpanish();  // Monday first: the third cell of the second row
  CalendarPopup::Hide();
  Open();
  ASSERT_TRUE(qvtest::RenderAndRead(w, img));
  ExpectTodayCircleAt(img, 89, 151);
  EXPECT_FALSE(IsRed(img.At(119, 111)));

  // Another month shows no today mark at all.
  w.StepMonth(1);
  ASSERT_TRUE(qvtest::RenderAndRead(w, img));
  int red = 0;
  // These bounds are the whole grid, 7 cells of 30 across and 6 down.
  for (int y = 106; y < 286; ++y)
    for (int x = 14; x < 224; ++x) red += IsRed(img.At(x, y));
  EXPECT_EQ(red, 0);
}

TEST_F(CalendarWindowTest, MidnightMovesTheTodayMark) {
  g_now = Date(2026, 1, 31, 23, 59, 59);
  CalendarWindow& w = Open();
  EXPECT_EQ(w.month, 1);
  PresentedImage img;
  ASSERT_TRUE(qvtest::RenderAndRead(w, img));
  // 31 January 2026, Monday first: Saturday of the fifth row.
  ExpectTodayCircleAt(img, 14 + 30 * 5 + 15, 106 + 30 * 4 + 15);

  // The clock moves first, because the timer handler reads it. The message is sent directly
  // instead of waiting for the real timer, and the month shown follows today from January into
  // February.
  g_now = Date(2026, 2, 1, 0, 0, 1);
  SendMessageW(w.hwnd, WM_TIMER, CalendarWindow::kMidnightTimer, 0);
  EXPECT_EQ(w.year, 2026);
  EXPECT_EQ(w.month, 2);
  ASSERT_TRUE(qvtest::RenderAndRead(w, img));
  ExpectTodayCircleAt(img, 14 + 30 * 6 + 15, 106 + 15);  // Sunday 1 February
  // The old place, in the fifth row, must have lost its circle.
  EXPECT_FALSE(IsRed(img.At(14 + 30 * 5 + 15 + 10, 106 + 30 * 4 + 15)));
}

TEST_F(CalendarWindowTest, SpanishTextAndRenders) {
  SYSTEMTIME wed = Date(2026, 2, 4);
  // Spanish writes month and weekday names in lower case, so the capital comes from FormatDateCap.
  EXPECT_EQ(FormatDateCap(wed, L"ddd"), L"Mié.");
  EXPECT_EQ(HeaderLabel(FormatDateCap(wed, L"ddd")), L"Mi");
  EXPECT_EQ(FormatDateCap(Date(2026, 2, 1), L"MMMM yyyy"), L"Febrero 2026");
  EXPECT_EQ(FormatDateCap(wed, L"dddd"), L"Miércoles");

  const int theme = g_config.Theme, blur = g_config.Blur;
  g_config.Blur = 1;  // acrylic asked for, which Wine cannot give
  for (int option : {2, 1}) {  // dark, then light
    g_config.Theme = option;
    // Changing the option alone does not recolour anything here; the theme is applied before the
    // popup is opened and drawn.
    Gfx::Get().ApplyTheme();
    ASSERT_EQ(Gfx::Get().dark, option == 2);
    CalendarWindow& w = Open();
    // Set by hand so that the picture is taken with the title marked as hovered.
    w.hover = 2;
    PresentedImage img;
    ASSERT_TRUE(qvtest::RenderAndRead(w, img));
    EXPECT_TRUE(popuptest::Snapshot(w, option == 2 ? L"calendar_feb2026_es_dark"
                                                   : L"calendar_feb2026_es_light"));
    // Without the blur material the panel is nearly opaque (Wine has none).
    EXPECT_FALSE(w.backdropApplied);
    // Row 290 is below the grid, which ends at 286, so this pixel shows only the panel. The
    // expected alpha is about 247 in the dark theme and 250 in the light one.
    const uint32_t bg = img.At(60, 290);
    const uint32_t alpha = bg >> 24;
    EXPECT_NEAR(static_cast<double>(alpha), (option == 2 ? 0.97 : 0.98) * 255, 1.0) << std::hex << bg;
    ExpectTodayCircleAt(img, 89, 151);
  }
  g_config.Theme = theme;
  g_config.Blur = blur;
  Gfx::Get().ApplyTheme();
}

}  // namespace
