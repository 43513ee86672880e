/*
 * Computes and paints a month page under a heading with today's date, and runs the single popup
 * window that shows it. Show places the window, resets it to the current month and starts two
 * timers. After that, WndProc turns mouse and timer messages into changes of year, month and hover
 * and sets dirty, which makes the frame loop call Paint. Painting and hit-testing use the same
 * rectangle methods, so a button is clicked where it is drawn. The time, date texts and first
 * weekday come through one replaceable Environment.
 */
#include "menubar/calendar.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "base/owners.h"
#include "base/util.h"
#include "gfx/gfx.h"

// ---------------------------------------------------------------------------
// Dates

namespace CalendarDates {

// The added 7 keeps the remainder from going negative. 1 February 2026 is a Sunday (0); with weeks
// starting on Monday (1) that is (0 - 1 + 7) % 7 = 6, the last column.
int FirstColumn(int year, int month, int firstDay) {
  return (DayOfWeek(year, month, 1) - firstDay + 7) % 7;
}

std::array<Cell, 42> MonthGrid(int year, int month, int firstDay) {
  std::array<Cell, 42> cells{};
  const int c = FirstColumn(year, month, firstDay);
  const int days = DaysInMonth(year, month);
  int prevYear = year, prevMonth = month;
  StepMonth(prevYear, prevMonth, -1);
  int nextYear = year, nextMonth = month;
  StepMonth(nextYear, nextMonth, +1);
  const int prevDays = DaysInMonth(prevYear, prevMonth);
  for (int j = 0; j < 42; ++j) {
    // The day counted from the shown month's 1st, running out of range on both sides. For February
    // 2026 with Monday first, c is 6: j = 0 gives -5, shown as 31 - 5 = 26 January, and j = 34
    // gives 29, shown as 1 March.
    const int k = j + 1 - c;
    Cell& cell = cells[j];
    if (k < 1) {
      cell = {prevYear, prevMonth, k + prevDays, false};
    } else if (k > days) {
      cell = {nextYear, nextMonth, k - days, false};
    } else {
      cell = {year, month, k, true};
    }
  }
  return cells;
}

// The loops carry as many years as n needs: January 2026 with n = -1 reaches month 0 and becomes
// December 2025.
void StepMonth(int& year, int& month, int n) {
  month += n;
  while (month <= 0) {
    month += 12;
    --year;
  }
  while (month > 12) {
    month -= 12;
    ++year;
  }
}

// At 23:59:30 this gives 30050. The extra 50 ms put the tick inside the new day, so that reading
// the clock then yields the new date.
UINT MidnightDelay(int hour, int minute, int second) {
  return static_cast<UINT>(86400050 - 3600000 * hour - 60000 * minute - 1000 * second);
}

int FirstDayOfWeek(const std::wstring& localeValue) {
  if (!localeValue.empty() && localeValue[0] >= L'0' && localeValue[0] <= L'6')
    return (localeValue[0] - L'0' + 1) % 7;
  return 1;
}

std::wstring HeaderLabel(const std::wstring& abbreviation) {
  std::wstring label;
  for (wchar_t ch : abbreviation)
    if (ch != L'.') label += ch;
  // Cut only after the points are gone: "d.m." becomes "dm", where cutting first would leave a
  // single letter.
  if (label.size() > 2) label.resize(2);
  return label;
}

// With an anchor ending at 1920 on a monitor 0 to 1920 wide, a popup of 238 would start at 1682
// and is moved to 1678. On a monitor too narrow for both margins the left one wins, through the
// inner max.
POINT Place(const RECT& anchor, int width, int height, const RECT& monitor) {
  (void)height;
  int x = anchor.right - width;
  if (x < monitor.left + 4)
    x = monitor.left + 4;
  else
    x = std::min<int>(x, std::max<int>(monitor.right - width - 4, monitor.left + 4));
  return POINT{x, anchor.bottom + 4};
}

}  // namespace CalendarDates

// ---------------------------------------------------------------------------
// Environment

namespace CalendarPopup {
namespace {

Environment& Env() {
  static Environment env;
  return env;
}

std::wstring SystemFormat(const SYSTEMTIME& date, const wchar_t* picture) {
  wchar_t buf[128] = {};
  int n = GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &date, picture, buf, 128, nullptr);
  return n > 0 ? std::wstring(buf) : std::wstring();
}

std::wstring SystemFirstDay() {
  wchar_t buf[8] = {};
  int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, buf, 8);
  return n > 0 ? std::wstring(buf) : std::wstring();
}

std::wstring FormatDate(const SYSTEMTIME& date, const wchar_t* picture) {
  return Env().formatDate ? Env().formatDate(date, picture) : SystemFormat(date, picture);
}

int FirstDay() {
  return CalendarDates::FirstDayOfWeek(Env().firstDayOfWeek ? Env().firstDayOfWeek()
                                                            : SystemFirstDay());
}

}  // namespace

void SetEnvironment(Environment env) { Env() = std::move(env); }

SYSTEMTIME Now() {
  if (Env().now) return Env().now();
  SYSTEMTIME st{};
  GetLocalTime(&st);
  return st;
}

}  // namespace CalendarPopup

// Only the first UTF-16 unit is changed, so the length stays the same; an empty text from a failed
// format is returned as it is.
std::wstring FormatDateCap(const SYSTEMTIME& date, const wchar_t* picture) {
  std::wstring text = CalendarPopup::FormatDate(date, picture);
  if (!text.empty()) {
    wchar_t first[2] = {text[0], 0};
    CharUpperBuffW(first, 1);
    text[0] = first[0];
  }
  return text;
}

namespace {

// A replaced formatDate receives this struct as it is, so the weekday is filled in to match the
// date.
SYSTEMTIME DateOf(int year, int month, int day) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wDayOfWeek = static_cast<WORD>(CalendarDates::DayOfWeek(year, month, day));
  st.wHour = 12;
  return st;
}

D2D1_COLOR_F Rgba(int r, int g, int b, float a) { return {r / 255.f, g / 255.f, b / 255.f, a}; }

const D2D1_COLOR_F kRed{255 / 255.f, 69 / 255.f, 58 / 255.f, 1.f};

}  // namespace

// ---------------------------------------------------------------------------
// The window

CalendarWindow::~CalendarWindow() {
  if (hwnd) {
    KillTimer(hwnd, kPollTimer);
    KillTimer(hwnd, kMidnightTimer);
  }
}

// At scale 1 and width 238 the title spans 14 to 164, the previous button 168 to 196 and the next
// button 196 to 224. The three never overlap, so the order of the hit tests does not matter.
RectF CalendarWindow::TitleRect() const {
  const float W = static_cast<float>(width);
  return {14 * s, 54 * s, W - 14 * s - 60 * s, 82 * s};
}

RectF CalendarWindow::PrevRect() const {
  const float W = static_cast<float>(width);
  return {W - 14 * s - 56 * s, 54 * s, W - 14 * s - 28 * s, 82 * s};
}

RectF CalendarWindow::NextRect() const {
  const float W = static_cast<float>(width);
  return {W - 14 * s - 28 * s, 54 * s, W - 14 * s, 82 * s};
}

RectF CalendarWindow::HeaderCellRect(int i) const {
  const float left = 14 * s + 30 * s * i;
  return {left, 86 * s, left + 30 * s, 106 * s};
}

// Cells run row by row: j = 8 is column 1 of row 1, at 44, 136 at scale 1. Seven columns of 30
// plus two margins of 14 make the 238 width Show uses, and six rows end at 286 of its 300 height.
RectF CalendarWindow::DayCellRect(int j) const {
  const float left = 14 * s + 30 * s * (j % 7);
  const float top = 106 * s + 30 * s * (j / 7);
  return {left, top, left + 30 * s, top + 30 * s};
}

void CalendarWindow::StepMonth(int n) {
  CalendarDates::StepMonth(year, month, n);
  dirty = true;
}

void CalendarWindow::ArmMidnightTimer() {
  if (!hwnd) return;
  SYSTEMTIME now = CalendarPopup::Now();
  // Setting a timer with an id already in use replaces it, so arming again never leaves two
  // running.
  SetTimer(hwnd, kMidnightTimer, CalendarDates::MidnightDelay(now.wHour, now.wMinute, now.wSecond),
           nullptr);
}

void CalendarWindow::DrawCentred(ID2D1DeviceContext* dc, const std::wstring& text,
                                 IDWriteTextFormat* format, const RectF& r,
                                 const D2D1_COLOR_F& colour) {
  if (text.empty() || !format) return;
  const float w = Gfx::Get().MeasureText(text, format).width;
  // A whole-pixel start keeps the glyphs sharp. Text wider than r sticks out about equally on both
  // sides.
  const float x = std::round((r.left + r.right - w) / 2.f);
  DrawTextInBand(dc, text, format, x, r.top, r.bottom, colour);
}

LRESULT CalendarWindow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_MOUSEACTIVATE:
      // The click does not activate the popup but is still delivered, so the buttons work while
      // another window keeps the focus.
      return MA_NOACTIVATE;
    case WM_TIMER:
      if (wParam == kPollTimer) {
        // The high bit means the key is down now. Key state is polled because a window without the
        // focus gets no key messages.
        const bool esc = (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0;
        const bool button = AnyMouseButtonDown();
        if (!esc && !button) return 0;
        POINT pt{};
        GetCursorPos(&pt);
        RECT own{};
        GetWindowRect(hwnd, &own);
        // A press on the clock is left to the clock, which toggles the popup.
        if (esc || (!PtInRect(&own, pt) && !PtInRect(&anchor, pt))) CalendarPopup::Hide();
        return 0;
      }
      if (wParam == kMidnightTimer) {
        // Window timers repeat, so this one is stopped and armed again with a delay measured from
        // the current time. The page also returns to the current month, even if the user had moved
        // to another.
        KillTimer(hwnd, kMidnightTimer);
        SYSTEMTIME today = CalendarPopup::Now();
        year = today.wYear;
        month = today.wMonth;
        ArmMidnightTimer();
        dirty = true;
        return 0;
      }
      return 0;
    case WM_MOUSEMOVE: {
      // A leave request is used up by the one WM_MOUSELEAVE it produces, so each move renews it;
      // without it a highlight would stay after the pointer has gone.
      TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hwnd, 0};
      TrackMouseEvent(&tme);
      // The cast through short keeps the sign: 0xFFFF is -1, not 65535.
      const float x = static_cast<float>(static_cast<short>(LOWORD(lParam)));
      const float y = static_cast<float>(static_cast<short>(HIWORD(lParam)));
      int h = PointInRectF(PrevRect(), x, y)    ? 0
              : PointInRectF(NextRect(), x, y)  ? 1
              : PointInRectF(TitleRect(), x, y) ? 2
                                                : -1;
      if (h != hover) {
        hover = h;
        dirty = true;
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    // The class is created with CS_DBLCLKS, so the second of two quick presses arrives as this
    // message. Handling it like a press lets rapid clicks step one month each.
    case WM_LBUTTONDBLCLK: {
      const float x = static_cast<float>(static_cast<short>(LOWORD(lParam)));
      const float y = static_cast<float>(static_cast<short>(HIWORD(lParam)));
      if (PointInRectF(PrevRect(), x, y)) {
        StepMonth(-1);
      } else if (PointInRectF(NextRect(), x, y)) {
        StepMonth(+1);
      } else if (PointInRectF(TitleRect(), x, y)) {
        SYSTEMTIME today = CalendarPopup::Now();
        year = today.wYear;
        month = today.wMonth;
        dirty = true;
      }
      return 0;
    }
    case WM_MOUSEWHEEL: {
      const short delta = GET_WHEEL_DELTA_WPARAM(wParam);
      // Turning the wheel towards the user (-120) goes to the next month and away (120) to the
      // previous one. Each message moves one month, however large its delta.
      StepMonth(delta < 1 ? +1 : -1);
      return 0;
    }
    case WM_MOUSELEAVE:
      if (hover != -1) {
        hover = -1;
        dirty = true;
      }
      return 0;
    default:
      return DefaultProc(msg, wParam, lParam);
  }
}

void CalendarWindow::Paint(ID2D1DeviceContext* dc) {
  Gfx& g = Gfx::Get();
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  const bool dark = g.dark;
  const float radius = (IsWindows11() ? 8.f : 9.f) * s;

  // 1. Panel and border. Without a working material behind it the panel is
  // nearly opaque, or it would show the desktop through it unblurred.
  const bool material = BackdropMode() != 0 && backdropApplied;
  const float alpha = material ? (dark ? 0.8f : 0.84f) : (dark ? 0.97f : 0.98f);
  FillRoundRect(dc, D2D1::RectF(0, 0, W, H), radius,
                dark ? Rgba(36, 36, 38, alpha) : Rgba(246, 246, 246, alpha));
  // The half-pixel inset puts the 1 px stroke, which is centred on its path, exactly on the
  // outermost pixels.
  StrokeRoundRect(dc, D2D1::RectF(0.5f, 0.5f, W - 0.5f, H - 0.5f), radius,
                  dark ? D2D1_COLOR_F{1, 1, 1, 0.16f} : D2D1_COLOR_F{0, 0, 0, 0.14f}, 1.f);

  // 2. Formats.
  IDWriteTextFormat* heading = g.TextFormat(15.f * s, 600);
  IDWriteTextFormat* day = g.TextFormat(12.5f * s, 400);
  IDWriteTextFormat* dayBold = g.TextFormat(12.5f * s, 600);
  IDWriteTextFormat* small = g.TextFormat(11.f * s, 600);
  IDWriteTextFormat* arrows = g.TextFormat(11.f * s, 400, g.iconFont);

  // Read once, so the heading and the marked day agree even if midnight passes during the paint.
  const SYSTEMTIME today = CalendarPopup::Now();

  // 3-5. Heading: weekday, date, rule.
  DrawTextInBand(dc, FormatDateCap(today, L"dddd"), small, 14 * s, 10 * s, 26 * s, kRed);
  DrawTextInBand(dc, FormatDateCap(today, L"d MMMM yyyy"), heading, 14 * s, 26 * s, 46 * s, g.text);
  if (ID2D1SolidColorBrush* brush =
          g.Brush(dark ? D2D1_COLOR_F{1, 1, 1, 0.12f} : D2D1_COLOR_F{0, 0, 0, 0.1f}))
    dc->FillRectangle(D2D1::RectF(14 * s, 48 * s, W - 14 * s, 48 * s + 1.f), brush);

  // 6. Month title.
  const RectF title = TitleRect();
  DrawTextInBand(dc, FormatDateCap(DateOf(year, month, 1), L"MMMM yyyy"), dayBold, title.left,
                 title.top, title.bottom, hover == 2 ? kRed : g.text);

  // 7. Previous and next buttons.
  const RectF buttons[2] = {PrevRect(), NextRect()};
  const wchar_t* glyphs[2] = {L"\uE76B", L"\uE76C"};
  // The index doubles as the hover code WndProc sets: 0 for previous, 1 for next.
  for (int b = 0; b < 2; ++b) {
    const RectF& r = buttons[b];
    if (hover == b)
      FillRoundRect(dc, D2D1::RectF(r.left + 2 * s, r.top + 2 * s, r.right - 2 * s, r.bottom - 2 * s),
                    5 * s, dark ? D2D1_COLOR_F{1, 1, 1, 0.12f} : D2D1_COLOR_F{0, 0, 0, 0.08f});
    DrawCentred(dc, glyphs[b], arrows, r, g.text);
  }

  // 8-9. Weekday header from the first day of the week. 1..7 February 2026
  // run from Sunday to Saturday, so day d names weekday d - 1.
  const int first = CalendarPopup::FirstDay();
  for (int i = 0; i < 7; ++i) {
    // With Monday first (1), i = 6 gives weekday 0, so the sample date is 1 February and the last
    // column is headed Sunday.
    const int weekday = (first + i) % 7;
    std::wstring label = CalendarDates::HeaderLabel(FormatDateCap(DateOf(2026, 2, weekday + 1), L"ddd"));
    DrawCentred(dc, label, small, HeaderCellRect(i), g.textDim);
  }

  // 10-11. The six weeks.
  const auto cells = CalendarDates::MonthGrid(year, month, first);
  D2D1_COLOR_F outside = g.textDim;
  outside.a *= 0.6f;
  for (int j = 0; j < 42; ++j) {
    const CalendarDates::Cell& cell = cells[j];
    const RectF r = DayCellRect(j);
    const std::wstring number = std::to_wstring(cell.day);
    // Tested before today, so today's date is not circled when it only fills a cell of a
    // neighbouring month's page.
    if (!cell.inMonth) {
      DrawCentred(dc, number, day, r, outside);
    } else if (cell.year == today.wYear && cell.month == today.wMonth && cell.day == today.wDay) {
      const float cx = (r.left + r.right) / 2.f, cy = (r.top + r.bottom) / 2.f;
      if (ID2D1SolidColorBrush* brush = g.Brush(kRed))
        dc->FillEllipse(D2D1::Ellipse(D2D1::Point2F(cx, cy), 12 * s, 12 * s), brush);
      DrawCentred(dc, number, dayBold, r, D2D1_COLOR_F{1, 1, 1, 1});
    } else {
      DrawCentred(dc, number, day, r, g.text);
    }
  }
}

// ---------------------------------------------------------------------------
// The popup

namespace CalendarPopup {

std::unique_ptr<CalendarWindow>& Window() {
  static std::unique_ptr<CalendarWindow> window;
  return window;
}

bool IsOpen() {
  auto& w = Window();
  // Hide keeps the window, so existing is not enough to count as open.
  return w && w->hwnd && IsWindowVisible(w->hwnd);
}

void Hide() {
  auto& w = Window();
  if (!w || !w->hwnd) return;
  // Without this the hidden window would go on polling. The month shown is left alone, since Show
  // resets it.
  KillTimer(w->hwnd, CalendarWindow::kPollTimer);
  KillTimer(w->hwnd, CalendarWindow::kMidnightTimer);
  ShowWindow(w->hwnd, SW_HIDE);
}

void Show(const RECT& anchor) {
  // This makes a second click on the clock close the popup. It relies on the poll timer ignoring
  // presses on the anchor: had the poll closed it first, this call would find it closed and open
  // it again.
  if (IsOpen()) {
    Hide();
    return;
  }
  auto& holder = Window();
  if (!holder) {
    auto made = std::make_unique<CalendarWindow>();
    // The window stays in a local until creation succeeds, so the holder never keeps one that
    // failed. The 10 x 10 size is provisional; the real one needs the scale found below.
    if (!made->Create(L"Quorvane.Calendar", L"", WS_POPUP,
                      WS_EX_NOACTIVATE | WS_EX_NOREDIRECTIONBITMAP | WS_EX_TOOLWINDOW |
                          WS_EX_TOPMOST,
                      anchor.left, anchor.bottom, 10, 10, nullptr, CS_DROPSHADOW | CS_DBLCLKS))
      return;  // the next click tries again
    if (IsWindows11()) SetCornerPreference(made->hwnd, true);
    holder = std::move(made);
  }
  CalendarWindow& w = *holder;
  w.anchor = anchor;
  w.hover = -1;
  const SYSTEMTIME today = Now();
  w.year = today.wYear;
  w.month = today.wMonth;

  // The scale of the display the popup lands on.
  const POINT probe{(anchor.left + anchor.right) / 2, anchor.bottom};
  HMONITOR mon = MonitorFromPoint(probe, MONITOR_DEFAULTTONEAREST);
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  // The primary screen serves if the monitor cannot be queried.
  RECT monitor{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (mon && GetMonitorInfoW(mon, &mi)) monitor = mi.rcMonitor;
  // Moved first at its old size, because UpdateScale reads the DPI of the window itself, which
  // must already be on the target display. Only then can the final size be computed and set.
  w.SetPos(anchor.left, anchor.bottom + 4, w.width, w.height, HWND_TOPMOST, 0);
  w.UpdateScale();
  const float s = w.s;
  // Rounded up so the scaled content fits: at scale 1.25, 297.5 becomes 298.
  const int W = static_cast<int>(std::ceil(238.f * s));
  const int H = static_cast<int>(std::ceil(300.f * s));
  const POINT at = CalendarDates::Place(anchor, W, H, monitor);
  w.SetPos(at.x, at.y, W, H, HWND_TOPMOST, 0);

  if (!IsWindows11()) {
    // The region takes the corner's full diameter, twice the radius of 9 that Paint uses here. Its
    // right and bottom edges are exclusive, hence W + 1 and H + 1.
    const int corner = static_cast<int>(18.f * s);
    UniqueRegion rgn(CreateRoundRectRgn(0, 0, W + 1, H + 1, corner, corner));
    if (rgn && SetWindowRgn(w.hwnd, rgn.get(), FALSE)) rgn.release();  // the window owns it now
  }

  w.dirty = true;
  // Done on each opening, so a change of theme or backdrop mode is picked up. Paint uses the
  // result to choose the panel's opacity.
  w.backdropApplied = ApplyBackdrop(w.hwnd, BackdropMode(), Gfx::Get().dark);
  ShowWindow(w.hwnd, SW_SHOWNOACTIVATE);
  SetTimer(w.hwnd, CalendarWindow::kPollTimer, 60, nullptr);
  w.ArmMidnightTimer();
}

void Destroy() {
  // Stops the timers while the window still exists. With no window both steps do nothing, and a
  // later Show would make a new one.
  Hide();
  Window().reset();
}

}  // namespace CalendarPopup
