// The media and agenda pages of the resting drop's panel.
#include <algorithm>
#include <cmath>

#include "gfx/gfx.h"
#include "notch/pages/pages.h"
#include "notch/queue/schedule.h"
#include "notch/window/notch_window.h"
#include "notch/pages/page_draw.h"

namespace {

using PageColours::White;
D2D1_COLOR_F FromRgb(uint32_t rgb, float a) {
  return PageColours::Rgb((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255, a);
}
RectF Around(float x, float y, float dx, float dy) { return {x - dx, y - dy, x + dx, y + dy}; }
bool Hovered(const NotchWindow& w) { return w.hoverHit == static_cast<int32_t>(w.hits.size()); }

// The agenda's dates change once a day (or with the month shown): they are
// made again only then.
struct AgendaTexts {
  int day = -1;
  int32_t monthOffset = 0;
  std::wstring weekday;     // "Jueves"
  std::wstring longDate;    // "31 de diciembre"
  std::wstring monthTitle;  // "Diciembre 2026" of the month shown
  std::wstring shortDays[7];  // Monday first
  SYSTEMTIME firstOfMonth{};
  int daysInMonth = 30;
  int leading = 0;  // days before the 1st in its first week (Monday first)
  // The grid's text sizes, measured once per format.
  IDWriteTextFormat* measuredWith = nullptr;
  float measuredSize = 0;
  D2D1_SIZE_F numberSize[32]{};
  float nameWidth[7]{};
};

// The sizes of the grid's numbers and day names in this format.
void MeasureGrid(AgendaTexts& t, IDWriteTextFormat* format) {
  // A format remade after a theme change may come back at the same address.
  if (t.measuredWith == format && t.measuredSize == format->GetFontSize()) return;
  t.measuredWith = format;
  t.measuredSize = format->GetFontSize();
  Gfx& g = Gfx::Get();
  for (int d = 1; d <= 31; ++d) t.numberSize[d] = g.MeasureText(IntText(d), format);
  for (int i = 0; i < 7; ++i) t.nameWidth[i] = g.MeasureText(t.shortDays[i], format).width;
}

int DaysIn(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

AgendaTexts& TextsFor(const SYSTEMTIME& today, int32_t monthOffset) {
  static AgendaTexts t;
  const int day = DayNumber(today);
  if (t.day == day && t.monthOffset == monthOffset) return t;
  t.measuredWith = nullptr;
  t.day = day;
  t.monthOffset = monthOffset;
  t.weekday = Capitalize(FormatDateEs(today, L"dddd"));
  t.longDate = FormatDateEs(today, L"d 'de' MMMM");
  int months = today.wYear * 12 + (today.wMonth - 1) + monthOffset;
  SYSTEMTIME first{};
  first.wYear = static_cast<WORD>(months / 12);
  first.wMonth = static_cast<WORD>(months % 12 + 1);
  first.wDay = 1;
  // The weekday through the FILETIME round trip.
  first = AddDays(first, 0);
  t.firstOfMonth = first;
  t.monthTitle = Capitalize(FormatDateEs(first, L"MMMM yyyy"));
  t.daysInMonth = DaysIn(first.wYear, first.wMonth);
  t.leading = (first.wDayOfWeek + 6) % 7;
  // A known Monday: 5 January 2026.
  SYSTEMTIME monday{};
  monday.wYear = 2026;
  monday.wMonth = 1;
  monday.wDay = 5;
  for (int i = 0; i < 7; ++i) t.shortDays[i] = Capitalize(FormatDateEs(AddDays(monday, i), L"ddd"));
  return t;
}

std::wstring TwoDigits(int v) { return (v < 10 ? L"0" : L"") + IntText(v); }

}  // namespace

// ---- The media page ----

void NotchWindow::PaintMediaPage(ID2D1DeviceContext* dc, float x0, float y0) {
  Gfx& g = Gfx::Get();
  const float a = panelAmount;
  const MediaState& m = host.Media();
  const float art = 96 * s;
  const D2D1_RECT_F box = D2D1::RectF(x0, y0, x0 + art, y0 + art);
  if (ID2D1Bitmap* bmp = host.MediaArtwork()) {
    dc->DrawBitmap(bmp, box, a);
  } else {
    FillRoundRect(dc, box, 12 * s, White(0.1f * a));
    // A note where no artwork came.
    const float cx = x0 + art / 2, cy = y0 + art / 2;
    if (ID2D1SolidColorBrush* b = g.Brush(White(0.4f * a))) {
      dc->FillEllipse(D2D1::Ellipse({cx - 6 * s, cy + 10 * s}, 7 * s, 5.5f * s), b);
      dc->DrawLine({cx + 0.5f * s, cy + 10 * s}, {cx + 0.5f * s, cy - 16 * s}, b, 2.6f * s);
      dc->DrawLine({cx + 0.5f * s, cy - 16 * s}, {cx + 12 * s, cy - 11 * s}, b, 2.6f * s);
    }
  }
  const float colX = x0 + 112 * s;
  const float colW = PanelWidthFor(PageKind::Media, s) - 156 * s;
  MediaTextLine(dc, m.title.empty() ? L"Reproduciendo" : m.title, 15.5f, 600, y0 - 1 * s, White(0.96f * a),
                colX, colW, s);
  MediaTextLine(dc, m.artist, 13, 400, y0 + 22 * s, White(0.62f * a), colX, colW, s);
  MediaTextLine(dc, m.album, 12, 400, y0 + 40 * s, White(0.38f * a), colX, colW, s);

  // Previous, play or pause, next.
  const float cy = y0 + 80 * s;
  const float xs[3] = {colX + 16 * s, colX + 60 * s, colX + 104 * s};
  const int kinds[3] = {6, 7, 8};
  for (int i = 0; i < 3; ++i) {
    const float cx = xs[i];
    const float r = (i == 1 ? 16.f : 13.f) * s;
    const bool hovered = Hovered(*this);
    if (ID2D1SolidColorBrush* b = g.Brush(White((hovered ? 0.24f : i == 1 ? 0.16f : 0.08f) * a)))
      dc->FillEllipse(D2D1::Ellipse({cx, cy}, r, r), b);
    ID2D1SolidColorBrush* b = g.Brush(White(0.92f * a));
    if (b && i == 1 && m.playing) {
      dc->FillRectangle(D2D1::RectF(cx - 5 * s, cy - 6 * s, cx - 2 * s, cy + 6 * s), b);
      dc->FillRectangle(D2D1::RectF(cx + 2 * s, cy - 6 * s, cx + 5 * s, cy + 6 * s), b);
    } else if (b && i == 1) {
      dc->DrawLine({cx - 3 * s, cy - 6 * s}, {cx - 3 * s, cy + 6 * s}, b, 2 * s);
      dc->DrawLine({cx - 3 * s, cy - 6 * s}, {cx + 6 * s, cy}, b, 2 * s);
      dc->DrawLine({cx + 6 * s, cy}, {cx - 3 * s, cy + 6 * s}, b, 2 * s);
    } else if (b) {
      const float d = i == 0 ? -1.f : 1.f;
      dc->DrawLine({cx - 4 * d * s, cy - 5 * s}, {cx + 2 * d * s, cy}, b, 1.8f * s);
      dc->DrawLine({cx + 2 * d * s, cy}, {cx - 4 * d * s, cy + 5 * s}, b, 1.8f * s);
      dc->DrawLine({cx + 4 * d * s, cy - 5 * s}, {cx + 4 * d * s, cy + 5 * s}, b, 1.8f * s);
    }
    hits.push_back({Around(cx, cy, r, r), kinds[i], 0, 0});
  }
  if (m.playing && !m.title.empty())
    DrawTextInBand(dc, L"Reproduciendo", g.TextFormat(11 * s, 500), colX + 132 * s, cy - 8 * s, cy + 8 * s,
                   White(0.45f * a));
}

// ---- The agenda page ----

void NotchWindow::PaintAgendaPage(ID2D1DeviceContext* dc, float x0, float y0) {
  Gfx& g = Gfx::Get();
  const float a = panelAmount;
  const float width = PanelWidthFor(PageKind::Agenda, s) - 44 * s;
  const float ph = PageHeight();
  const SYSTEMTIME today = Schedule().LocalNow();
  AgendaTexts& t = TextsFor(today, monthOffset);

  // The left column: the day and the month.
  IDWriteTextFormat* tiny = g.TextFormat(10.5f * s, 700);
  DrawTextColored(dc, L"AGENDA DE HOY", tiny, x0, y0, White(0.5f * a));
  IDWriteTextFormat* dayFormat = g.TextFormat(17 * s, 600);
  DrawTextColored(dc, t.weekday, dayFormat, x0, y0 + 13 * s, White(0.96f * a));
  const float dayW = g.MeasureText(t.weekday, dayFormat).width;
  DrawTextColored(dc, t.longDate, g.TextFormat(11.5f * s, 400), x0 + dayW + 8 * s, y0 + 19 * s,
                  White(0.55f * a));

  const float gridX = x0, cell = 25 * s;
  const float my = y0 + 44 * s;
  IDWriteTextFormat* monthFormat = g.TextFormat(11 * s, 600);
  const bool titleHovered = Hovered(*this);
  DrawTextColored(dc, t.monthTitle, monthFormat, gridX + 2 * s, my,
                  White((titleHovered || monthOffset != 0 ? 0.9f : 0.7f) * a));
  const float monthW = g.MeasureText(t.monthTitle, monthFormat).width;
  hits.push_back({{gridX, my - 2 * s, gridX + monthW + 4 * s, my + 14 * s}, 11, 0, 0});
  // Previous and next month.
  for (int i = 0; i < 2; ++i) {
    const float cx = gridX + 7 * cell - (i == 0 ? 28 : 9) * s, cy = my + 7 * s;
    const float d = i == 0 ? -1.f : 1.f;
    const bool hovered = Hovered(*this);
    if (ID2D1SolidColorBrush* b = g.Brush(White((hovered ? 0.24f : 0.1f) * a)))
      dc->FillEllipse(D2D1::Ellipse({cx, cy}, 8 * s, 8 * s), b);
    if (ID2D1SolidColorBrush* b = g.Brush(White(0.85f * a))) {
      dc->DrawLine({cx - 1.5f * d * s, cy - 3.5f * s}, {cx + 1.5f * d * s, cy}, b, 1.4f * s);
      dc->DrawLine({cx + 1.5f * d * s, cy}, {cx - 1.5f * d * s, cy + 3.5f * s}, b, 1.4f * s);
    }
    hits.push_back({Around(cx, cy, 9 * s, 9 * s), i == 0 ? 9 : 10, 0, 0});
  }
  IDWriteTextFormat* gridFormat = g.TextFormat(9.5f * s, 500);
  if (gridFormat) MeasureGrid(t, gridFormat);
  const float namesY = my + 17 * s;
  for (int i = 0; i < 7; ++i) {
    const std::wstring& name = t.shortDays[i];
    const float w = t.nameWidth[i];
    DrawTextColored(dc, name, gridFormat, std::floor(gridX + cell * (i + 0.5f) - w / 2), namesY,
                    White(0.38f * a));
  }
  // The days, each marked with the colour of its first event (an event marks
  // at most 40 days).
  const std::vector<EventItem>& events = host.Events();
  const int first = DayNumber(t.firstOfMonth);
  const int last = first + t.daysInMonth - 1;
  std::vector<uint32_t> marks(static_cast<size_t>(t.daysInMonth), 0);
  std::vector<bool> marked(static_cast<size_t>(t.daysInMonth), false);
  for (const EventItem& e : events) {
    const auto [from, to] = EventDayRange(e);
    if (to < first || from > last) continue;
    SYSTEMTIME d = e.start;
    for (int k = 0; k < 40; ++k) {
      const int n = DayNumber(d);
      if (n > to || n > last) break;
      if (n >= first) {
        const size_t idx = static_cast<size_t>(n - first);
        if (!marked[idx]) marked[idx] = true, marks[idx] = e.color ? e.color : 0x0A84FF;
      }
      d = AddDays(d, 1);
    }
  }
  const int todayNumber = DayNumber(today);
  const float rowsY = namesY + 14 * s, rowH = (ph - (rowsY - y0)) / 6;
  for (int dnum = 1; dnum <= t.daysInMonth; ++dnum) {
    const int slot = t.leading + dnum - 1;
    const float cx = gridX + cell * (slot % 7 + 0.5f);
    const float cy = rowsY + rowH * (slot / 7 + 0.5f);
    const bool isToday = first + dnum - 1 == todayNumber;
    if (isToday)
      if (ID2D1SolidColorBrush* b = g.Brush(PageColours::Blue(a)))
        dc->FillEllipse(D2D1::Ellipse({cx, cy}, 8.5f * s, std::min(8.5f * s, rowH / 2)), b);
    const std::wstring num = IntText(dnum);
    const D2D1_SIZE_F ns = t.numberSize[dnum];
    DrawTextColored(dc, num, gridFormat, std::floor(cx - ns.width / 2), std::floor(cy - ns.height / 2),
                    White((isToday ? 1.f : 0.75f) * a));
    if (marked[static_cast<size_t>(dnum - 1)] && !isToday)
      if (ID2D1SolidColorBrush* b = g.Brush(FromRgb(marks[static_cast<size_t>(dnum - 1)], 0.95f * a)))
        dc->FillEllipse(D2D1::Ellipse({cx, cy + ns.height / 2 + 0.5f * s}, 1.6f * s, 1.6f * s), b);
  }

  // The right column: today's events and the due tasks.
  const float lx = x0 + 7 * cell + 24 * s, lw = x0 + width - lx;
  const bool tasksWanted = host.TasksWanted();
  if (tasksWanted) {
    // The new-task button at the column's top right.
    const float cx = x0 + width - 10 * s, cy = y0 + 10 * s;
    const bool hovered = Hovered(*this);
    if (ID2D1SolidColorBrush* b = g.Brush(White((hovered ? 0.26f : 0.12f) * a)))
      dc->FillEllipse(D2D1::Ellipse({cx, cy}, 9 * s, 9 * s), b);
    if (ID2D1SolidColorBrush* b = g.Brush(White(0.9f * a))) {
      dc->DrawLine({cx - 4 * s, cy}, {cx + 4 * s, cy}, b, 1.6f * s);
      dc->DrawLine({cx, cy - 4 * s}, {cx, cy + 4 * s}, b, 1.6f * s);
    }
    hits.push_back({Around(cx, cy, 10 * s, 10 * s), 33, 0, 0});
  }
  const std::vector<AgendaRow> rows = AgendaRows();
  IDWriteTextFormat* big = g.TextFormat(13 * s, 600);
  IDWriteTextFormat* body = g.TextFormat(11.5f * s, 400);
  if (rows.empty()) {
    const float cy = y0 + ph / 2;
    const bool noAccounts = host.AccountCount() == 0;
    const std::wstring line1 = noAccounts ? L"Sin cuentas conectadas" : L"Nada para hoy";
    const float w1 = g.MeasureText(line1, big).width;
    DrawTextColored(dc, line1, big, std::floor(lx + lw / 2 - w1 / 2), std::floor(cy - 16 * s), White(0.8f * a));
    if (noAccounts) {
      const std::wstring line2 = L"Activa tareas o calendario en Ajustes";
      const float w2 = g.MeasureText(line2, body).width;
      DrawTextColored(dc, line2, body, std::floor(lx + lw / 2 - w2 / 2), std::floor(cy + 4 * s), White(0.45f * a));
    }
    return;
  }
  const std::vector<TaskItem>& tasks = host.Tasks();
  const float listTop = y0 + 22 * s, rowStep = 34 * s;
  dc->PushAxisAlignedClip(D2D1::RectF(lx - 2 * s, listTop, x0 + width, y0 + ph), D2D1_ANTIALIAS_MODE_ALIASED);
  IDWriteTextFormat* timeFormat = g.TextFormat(10.5f * s, 500);
  IDWriteTextFormat* pillFormat = g.TextFormat(10.5f * s, 600);
  const PillButton pill{*this, dc, PageColours::Blue(), a, pillFormat};
  // The wheel's limit counts shorter rows than these: the list stops at its own end.
  const float scroll =
      std::min(agendaScroll, std::max(0.f, rowStep * static_cast<float>(rows.size()) - (y0 + ph - listTop)));
  for (size_t i = 0; i < rows.size(); ++i) {
    const float top = listTop + rowStep * static_cast<float>(i) - scroll;
    if (top + rowStep < listTop) continue;
    if (top >= y0 + ph) break;
    const float bottom = top + rowStep - 4 * s;
    // Hits stay inside the list so nothing outside the page answers.
    const float hitTop = std::max(top, listTop), hitBottom = std::min(bottom, y0 + ph);
    const AgendaRow& row = rows[i];
    if (row.task) {
      if (row.index < 0 || row.index >= static_cast<int>(tasks.size())) continue;
      const TaskItem& task = tasks[static_cast<size_t>(row.index)];
      const float cx = lx + 8 * s, cy = (top + bottom) / 2;
      const bool hovered = Hovered(*this);
      if (ID2D1SolidColorBrush* b = g.Brush(White((hovered ? 0.9f : 0.55f) * a)))
        dc->DrawEllipse(D2D1::Ellipse({cx, cy}, 6 * s, 6 * s), b, 1.4f * s);
      if (hitBottom > hitTop)
        hits.push_back({{lx, hitTop, lx + 16 * s, hitBottom}, 13, TaskKey(task), row.index});
      DrawTextInBand(dc, EventTitle(task.title), body, lx + 22 * s, top, bottom,
                     task.overdue ? PageColours::Red(0.95f * a) : White(0.9f * a));
      continue;
    }
    if (row.index < 0 || row.index >= static_cast<int>(events.size())) continue;
    const EventItem& e = events[static_cast<size_t>(row.index)];
    const bool rowHovered = hoverEventRow == row.index;
    FillRoundRect(dc, D2D1::RectF(lx, top, x0 + width, bottom), 8 * s, White((rowHovered ? 0.1f : 0.05f) * a));
    FillRoundRect(dc, D2D1::RectF(lx + 4 * s, top + 5 * s, lx + 7 * s, bottom - 5 * s), 1.5f * s,
                  FromRgb(e.color ? e.color : 0x0A84FF, a));
    if (hitBottom > hitTop) hits.push_back({{lx, hitTop, x0 + width, hitBottom}, 14, 0, row.index});
    const std::wstring when = e.allDay ? L"Todo el día"
                                       : TwoDigits(e.start.wHour) + L":" + TwoDigits(e.start.wMinute) + L" – " +
                                             TwoDigits(e.end.wHour) + L":" + TwoDigits(e.end.wMinute);
    const bool invitation = InvitationOpen(e.response);
    const bool join = !WebLinkOnly(e.meetingLink).empty();
    float right = x0 + width - 6 * s;
    // The buttons, right to left.
    const float by = (top + bottom) / 2 - 10 * s;
    auto button = [&](const std::wstring& label, bool selected, int kind) {
      const float w = g.MeasureText(label, pillFormat).width + 18 * s;
      RectF r{right - w, by, right, by + 20 * s};
      if (r.top < listTop || r.bottom > y0 + ph) {  // scrolled half out: drawn, not clickable
        FillRoundRect(dc, D2D1::RectF(r.left, r.top, r.right, r.bottom), 10 * s, White(0.12f * a));
      } else {
        pill(r, label, selected, kind, row.index, EventKey(e));
      }
      right -= w + 6 * s;
    };
    if (invitation) {
      button(L"Rechazar", false, 35);
      button(L"Aceptar", true, 34);
    }
    if (join) button(L"Unirse", true, 30);
    const float textX = lx + 14 * s, textW = std::max(0.f, right - textX - 4 * s);
    MediaTextLine(dc, EventTitle(e.title), 12, 600, top + 2 * s, White((invitation ? 0.7f : 0.95f) * a), textX,
                  textW, s);
    DrawTextColored(dc, when, timeFormat, std::floor(textX), std::floor(top + 17 * s), White(0.5f * a));
  }
  dc->PopAxisAlignedClip();
}
