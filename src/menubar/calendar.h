// The month calendar that opens under the menu bar's clock. One window per
// shell process, shared by every menu bar: it is made on first use, kept
// hidden between uses and re-placed under the anchor of each Show. It never
// takes the focus, so while it is open a 60 ms timer watches the mouse
// buttons and Esc to close it on an outside press. UI thread only.
#pragma once
#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "base/dates.h"
#include "base/util.h"
#include "gfx/surface.h"

// Calendar arithmetic on plain values (Gregorian calendar).
namespace CalendarDates {

// DayOfWeek and DaysInMonth live in base/dates.h.
using ::DayOfWeek;
using ::DaysInMonth;

// One of the 42 cells of a month page: the date it shows and whether that
// date belongs to the shown month.
struct Cell {
  int year = 0;
  int month = 0;
  int day = 0;
  bool inMonth = false;
};
// Six weeks starting on firstDay (0 = Sunday .. 6 = Saturday): the days of the
// previous month fill the cells before the 1st, the next month's the rest.
std::array<Cell, 42> MonthGrid(int year, int month, int firstDay);
// The column (0..6) of the 1st of the month.
int FirstColumn(int year, int month, int firstDay);
// Moves by n months, carrying into the year.
void StepMonth(int& year, int& month, int n);
// Milliseconds from that local time to 50 ms after the next midnight, the
// current second's milliseconds not subtracted (so 50 to 1050 ms after it).
UINT MidnightDelay(int hour, int minute, int second);
// LOCALE_IFIRSTDAYOFWEEK text ('0' Monday .. '6' Sunday) as a weekday counted
// from Sunday; anything else gives Monday (1).
int FirstDayOfWeek(const std::wstring& localeValue);
// A weekday abbreviation as the grid's header shows it: points removed, at
// most two characters.
std::wstring HeaderLabel(const std::wstring& abbreviation);
// Top-left corner of a width x height popup right-aligned under the anchor,
// 4 px below it and at least 4 px inside the monitor's left and right edges.
POINT Place(const RECT& anchor, int width, int height, const RECT& monitor);

}  // namespace CalendarDates

class CalendarWindow : public SurfaceWindow {
 public:
  ~CalendarWindow() override;
  void Paint(ID2D1DeviceContext* dc) override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Window-pixel rectangles at the window's scale and width.
  RectF TitleRect() const;
  RectF PrevRect() const;
  RectF NextRect() const;
  RectF HeaderCellRect(int i) const;  // 0..6
  RectF DayCellRect(int j) const;     // 0..41

  void StepMonth(int n);
  // Timer 2 at 50 ms after the next local midnight.
  void ArmMidnightTimer();
  // Text centred horizontally in r (x rounded to a pixel) and vertically in its band.
  static void DrawCentred(ID2D1DeviceContext* dc, const std::wstring& text, IDWriteTextFormat* format,
                          const RectF& r, const D2D1_COLOR_F& colour);

  RECT anchor{};
  int year = 2026;
  int month = 1;
  int hover = -1;  // 0 previous button, 1 next button, 2 month title, -1 none
  // Whether the blur material was applied on the last Show; without it the
  // panel is painted nearly opaque.
  bool backdropApplied = false;

  static constexpr UINT_PTR kPollTimer = 1;
  static constexpr UINT_PTR kMidnightTimer = 2;
};

// Today's date in the user's language, first letter upper-cased ("Febrero 2026").
std::wstring FormatDateCap(const SYSTEMTIME& date, const wchar_t* picture);

namespace CalendarPopup {

// Opens the calendar under the anchor (screen pixels), or closes it when open.
void Show(const RECT& anchor);
// Stops both timers and hides the window.
void Hide();
bool IsOpen();
// Hides, then deletes the window (shell shutdown).
void Destroy();
// The one window; null before the first Show.
std::unique_ptr<CalendarWindow>& Window();

// Where the calendar gets the local time, formats dates and reads the first
// day of the week. An empty member keeps the system's own.
struct Environment {
  std::function<SYSTEMTIME()> now;
  std::function<std::wstring(const SYSTEMTIME& date, const wchar_t* picture)> formatDate;
  std::function<std::wstring()> firstDayOfWeek;  // LOCALE_IFIRSTDAYOFWEEK text
};
// Tests: replaces the environment; a default Environment restores the system's.
void SetEnvironment(Environment env);
SYSTEMTIME Now();

}  // namespace CalendarPopup
