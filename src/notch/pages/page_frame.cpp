// The page panel of the resting drop: its frame (clip, origin, dots, arrows
// and the settings button), the closed drop's own contents, and the timer
// and system pages with the rules behind their texts.
#include "notch/pages/pages.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/owners.h"
#include "gfx/gfx.h"
#include "menubar/sensors/temps.h"
#include "notch/window/notch_window.h"
#include "notch/pages/page_draw.h"

namespace {

constexpr float kPi = 3.14159265f;

using PageColours::White;
// Replaces the alpha instead of scaling it, so callers multiply the panel's opacity into a
// themselves; c is a copy and the caller's colour stays as it was.
D2D1_COLOR_F WithAlpha(D2D1_COLOR_F c, float a) {
  c.a = a;
  return c;
}

void Disc(ID2D1DeviceContext* dc, float x, float y, float r, const D2D1_COLOR_F& c) {
  if (ID2D1SolidColorBrush* b = Gfx::Get().Brush(c)) dc->FillEllipse(D2D1::Ellipse({x, y}, r, r), b);
}
// Direct2D centres a stroke on its outline, so w spreads half inwards and half outwards: radius 44
// with width 6 covers 41 to 47. Without a brush nothing is drawn.
void Ring(ID2D1DeviceContext* dc, float x, float y, float r, float w, const D2D1_COLOR_F& c) {
  if (ID2D1SolidColorBrush* b = Gfx::Get().Brush(c))
    dc->DrawEllipse(D2D1::Ellipse({x, y}, r, r), b, w);
}
void Line(ID2D1DeviceContext* dc, D2D1_POINT_2F a, D2D1_POINT_2F b, float w, const D2D1_COLOR_F& c) {
  if (ID2D1SolidColorBrush* br = Gfx::Get().Brush(c)) dc->DrawLine(a, b, br, w);
}

// dx and dy are half extents: Around(x, y, 10, 10) is a square of side 20 centred on the point.
RectF Around(float x, float y, float dx, float dy) { return {x - dx, y - dy, x + dx, y + dy}; }

}  // namespace

// ---- Plain rules ----

std::wstring IntText(long long v) {
  // The longest long long has 19 digits and a sign, so 24 chars hold any value and to_chars cannot
  // run out of room. It writes no terminator; res.ptr marks the end.
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::wstring(buf, res.ptr);
}

// Rounding up keeps the last second on show until it is over: 59.2 gives "1:00" and 0.3 gives
// "0:01". The 1e-6 taken off first stops a tiny floating-point excess, such as 60.0000001, from
// showing as 61 seconds. Zero, negative and NaN inputs all fail the test and give "0:00".
std::wstring ClockText(double seconds) {
  long long total = seconds > 0 ? static_cast<long long>(std::ceil(seconds - 1e-6)) : 0;
  // 3725 seconds split into h 1, m 2 and sec 5, shown as "1:02:05"; the first figure is never
  // padded.
  const long long h = total / 3600, m = total / 60 % 60, sec = total % 60;
  auto two = [](long long v) { return (v < 10 ? L"0" : L"") + IntText(v); };
  if (h > 0) return IntText(h) + L":" + two(m) + L":" + two(sec);
  return IntText(m) + L":" + two(sec);
}

// Whole minutes are rounded down, so 4.9 reads "En 4 min"; anything between 0 and 1 has its own
// text because the floor would show 0.
std::wstring UpcomingText(double minutes) {
  if (minutes <= 0) return L"Ahora";
  if (minutes < 1) return L"En menos de 1 min";
  return L"En " + IntText(static_cast<long long>(std::floor(minutes))) + L" min";
}

// A title made only of blanks, tabs or line breaks counts as missing; any other title comes back
// unchanged, outer blanks included.
std::wstring EventTitle(const std::wstring& title) {
  return title.find_first_not_of(L" \t\r\n") == std::wstring::npos ? L"(Sin título)" : title;
}

// A paused timer still has running set, so paused is looked at only inside that branch;
// TimerStartText reads the two flags the same way, which keeps the state and the button's label in
// step.
std::wstring TimerStateText(const NotchTimerInfo& t) {
  if (t.running) return t.paused ? L"En pausa" : L"Corriendo";
  return t.total > 0 ? L"Detenido" : L"Libre";
}

std::wstring TimerStartText(const NotchTimerInfo& t) {
  if (!t.running) return L"Iniciar";
  return t.paused ? L"Reanudar" : L"Pausar";
}

// The order decides: no battery hides the other flags, and charging comes before onAc, so
// "Conectada" means on mains power but not charging.
std::wstring BatteryText(const NotchSystemInfo& info) {
  if (!info.hasBattery) return L"Sin batería";
  if (info.charging) return L"Cargando";
  return info.onAc ? L"Conectada" : L"Con batería";
}

bool InvitationOpen(const std::wstring& response) {
  return response == L"needsAction" || response == L"tentative";
}

// Each pill is 54s by 26s with an 8s gap: at x 0 and s 1 the lefts are 0, 62, 124, 186 and 248,
// and the last ends at 302. The count has to match kTimerPresets, since PaintTimerPage uses one
// index for both.
std::vector<RectF> TimerPresetRects(float x, float y, float s) {
  std::vector<RectF> out;
  for (int i = 0; i < 5; ++i) {
    const float left = x + i * (54.f + 8.f) * s;
    out.push_back({left, y, left + 54.f * s, y + 26.f * s});
  }
  return out;
}

// The first centre lies half the row's span left of centreX: three dots at s 1 around 100 give 89,
// 100 and 111. With n 0 the result is empty.
std::vector<D2D1_POINT_2F> PageDotCentres(int n, float centreX, float y, float s) {
  std::vector<D2D1_POINT_2F> out;
  for (int i = 0; i < n; ++i) out.push_back({centreX - 5.5f * s * (n - 1) + 11.f * s * i, y});
  return out;
}

void PillButton::operator()(const RectF& r, const std::wstring& label, bool selected, int kind,
                            int32_t value, uint64_t id) const {
  // hoverHit is an index into hits, and this pill's hit will get the index hits.size() has now.
  // The test must therefore come before the push below, and the hits must be pushed in the same
  // order from paint to paint, or the wrong pill lights up.
  const bool hovered = window.hoverHit == static_cast<int32_t>(window.hits.size());
  D2D1_COLOR_F fill;
  if (selected) {
    // Rounds a channel down to a whole 8-bit step: 0.5 becomes 127/255.
    auto cut = [](float c) { return std::floor(c * 255.f) / 255.f; };
    fill = {cut(accent.r), cut(accent.g), cut(accent.b), (hovered ? 0.95f : 0.75f) * opacity};
  } else {
    fill = White((hovered ? 0.24f : 0.12f) * opacity);
  }
  FillRoundRect(dc, D2D1::RectF(r.left, r.top, r.right, r.bottom), 0.5f * (r.bottom - r.top), fill);
  const D2D1_SIZE_F size = Gfx::Get().MeasureText(label, format);
  DrawTextColored(dc, label, format, (r.left + r.right) / 2 - size.width / 2,
                  (r.top + r.bottom) / 2 - size.height / 2, White(0.96f * opacity));
  // The hit takes id before value, the reverse of this operator's parameters.
  window.hits.push_back({r, kind, id, value});
}

// ---- Host defaults ----

const MediaState& NotchHost::Media() const {
  // The function returns a reference, so the empty value must outlive the call; a local static
  // does.
  static const MediaState none;
  return none;
}
const std::vector<TaskItem>& NotchHost::Tasks() const {
  static const std::vector<TaskItem> none;
  return none;
}

// ---- Drawing shared by the rings ----

namespace {

// A ring's arc from the top, clockwise, over fraction of the circle, with the
// gradient of the ring's colour.
void GaugeArc(ID2D1DeviceContext* dc, float cx, float cy, float r, float width, float fraction,
              const D2D1_COLOR_F& colour, float opacity, bool accentGradient) {
  // Callers pass -1 for a figure that is not known; that and 0 leave just the pale track visible.
  if (fraction <= 0) return;
  fraction = std::min(fraction, 1.f);
  // The blue of PageColours::Blue() starts at violet instead, while the end colour is still worked
  // out from the colour passed in. accentGradient then overrides both ends.
  D2D1_COLOR_F from = ColourMatches(colour, 10, 132, 255) ? PageColours::Violet() : colour;
  D2D1_COLOR_F to = GaugeEndColour(colour);
  if (accentGradient) from = PageColours::Violet(), to = PageColours::Cyan();
  // Set after the colours are chosen, because Violet() and Cyan() come with alpha 1 and would
  // otherwise ignore both the gauge's alpha and the panel's fade.
  from.a = colour.a * opacity;
  to.a = colour.a * opacity;
  // The gradient runs from the top left to the bottom right corner of the ring's square, so a
  // colour depends on the place on the ring and not on how far the arc reaches. AdoptCom takes
  // over the reference the maker hands out.
  Microsoft::WRL::ComPtr<ID2D1LinearGradientBrush> gradient =
      AdoptCom(MakeGradientBrush(dc, {cx - r, cy - r}, {cx + r, cy + r}, from, to));
  ID2D1Brush* brush = gradient ? static_cast<ID2D1Brush*>(gradient.Get()) : Gfx::Get().Brush(from);
  if (!brush) return;
  // At 0.999 the gap left is about a third of a degree, so the ring is closed as a whole ellipse,
  // with no path to build.
  if (fraction >= 0.999f) {
    dc->DrawEllipse(D2D1::Ellipse({cx, cy}, r, r), brush, width);
  } else {
    Microsoft::WRL::ComPtr<ID2D1PathGeometry> path;
    Microsoft::WRL::ComPtr<ID2D1GeometrySink> sink;
    if (Gfx::Get().d2dFactory && SUCCEEDED(Gfx::Get().d2dFactory->CreatePathGeometry(path.GetAddressOf())) &&
        SUCCEEDED(path->Open(sink.GetAddressOf()))) {
      // Cubic pieces of at most a quarter turn: Wine strokes an arc segment
      // as its chord.
      const float sweep = fraction * 2 * kPi;
      // A fraction of 0.6 sweeps about 3.77 radians, 2.4 quarter turns, and so takes 3 pieces. The
      // lower bound of 1 keeps the division for step valid.
      const int pieces = std::max(1, static_cast<int>(std::ceil(sweep / (kPi / 2))));
      // k is the handle length, on a circle of radius 1, that makes a cubic curve follow an arc of
      // angle step; for a quarter turn it is about 0.552. It is multiplied by r where it is used.
      const float step = sweep / pieces, k = 4.f / 3.f * std::tan(step / 4);
      // Angle 0 is the top, (cx, cy - r), and a quarter turn is the right side, (cx + r, cy),
      // because y grows downwards. A positive len moves in the direction of travel, a negative one
      // against it.
      auto at = [&](float t, float len) {
        // A point at angle t from the top, clockwise, pushed along the tangent by len.
        return D2D1::Point2F(cx + r * std::sin(t) + len * std::cos(t), cy - r * std::cos(t) + len * std::sin(t));
      };
      sink->BeginFigure(at(0, 0), D2D1_FIGURE_BEGIN_HOLLOW);
      for (int i = 0; i < pieces; ++i) {
        // Both angles come from the index instead of a running sum, so a piece starts exactly
        // where the one before it ended. Its first handle points forwards from t0 and the second
        // backwards from t1, which makes the joins smooth.
        const float t0 = step * i, t1 = step * (i + 1);
        sink->AddBezier(D2D1::BezierSegment(at(t0, k * r), at(t1, -k * r), at(t1, 0)));
      }
      sink->EndFigure(D2D1_FIGURE_END_OPEN);
      // A path can be drawn only once its sink has closed without error; on failure the arc is
      // left out.
      if (SUCCEEDED(sink->Close())) dc->DrawGeometry(path.Get(), brush, width);
    }
  }
}

void CentredText(ID2D1DeviceContext* dc, const std::wstring& text, IDWriteTextFormat* format, float cx,
                 float y, const D2D1_COLOR_F& colour) {
  if (text.empty() || !format) return;
  const D2D1_SIZE_F size = Gfx::Get().MeasureText(text, format);
  DrawTextColored(dc, text, format, std::floor(cx - size.width / 2), std::floor(y), colour);
}

}  // namespace

// ---- The frame ----

void NotchWindow::PaintPages(ID2D1DeviceContext* dc) {
  if (panelAmount < 0.01f || !dc) return;
  const RectF r = Shape();
  // This clip must be popped on every way out, so no return may be added between here and the end.
  // The top is held at 0 for a shape that reaches above the window.
  dc->PushAxisAlignedClip(D2D1::RectF(r.left + 2 * s, std::max(0.f, r.top), r.right - 2 * s, r.bottom - s),
                          D2D1_ANTIALIAS_MODE_ALIASED);
  const std::vector<NotchPage> pages = Pages();
  const PageKind kind = PageKindAt(pages, pageIndex);
  const float W = static_cast<float>(width);
  // The panel is centred in the window and its contents start 22s inside it; the pages take 44s
  // off the panel's width for the two margins. A 500 wide panel in a 600 wide window at s 1 starts
  // its contents at 72.
  const float x0 = W / 2 - PanelWidthFor(kind, s) / 2 + 22 * s;
  const float y0 = (config.NotchDropTop + (config.NotchIdle == 5 ? kFusedPanelTopInset : kPanelTopInset)) * s;
  // The page paints first and so gets the first hit indices; the dots and then the button or arrow
  // follow. A kind without a case of its own is painted as the agenda.
  switch (kind) {
    case PageKind::Media: PaintMediaPage(dc, x0, y0); break;
    case PageKind::Vault: PaintVaultPage(dc, x0, y0); break;
    case PageKind::System: PaintSystemPage(dc, x0, y0); break;
    case PageKind::Timer: PaintTimerPage(dc, x0, y0); break;
    case PageKind::Clipboard: PaintClipboardPage(dc, x0, y0); break;
    case PageKind::PluginPanel: PaintPluginPage(dc, x0, y0); break;
    default: PaintAgendaPage(dc, x0, y0); break;
  }
  const int n = static_cast<int>(pages.size());
  // The inner max keeps the upper bound from becoming -1 when there are no pages, since std::clamp
  // needs its bounds in order.
  const int current = std::clamp(pageIndex, 0, std::max(0, n - 1));
  const float ph = PageHeight();
  const float a = panelAmount;
  if (n >= 2) {
    const auto dots = PageDotCentres(n, W / 2, y0 + ph + 9 * s, s);
    for (int i = 0; i < n; ++i) {
      const bool on = i == current;
      Disc(dc, dots[i].x, dots[i].y, (on ? 3.2f : 2.6f) * s, White((on ? 0.9f : 0.3f) * a));
      // The hit is 12s wide and 16s high, far larger than the dot, and carries the page's index as
      // its arg.
      hits.push_back({Around(dots[i].x, dots[i].y, 6 * s, 8 * s), 12, 0, i});
    }
  }
  // The settings button takes precedence over the arrows, so at most one of them is drawn and
  // recorded in a paint.
  if (cornerHover) {
    const float cx = r.left + 12 * s, cy = y0 + 8 * s;
    const bool hovered = hoverHit == static_cast<int32_t>(hits.size());
    const D2D1_COLOR_F c = White((hovered ? 1.f : 0.8f) * a);
    // Eight teeth, 45 degrees apart, run from 4.6s to 6.6s. The outer ring below covers 3.3s to
    // 5.1s, so it hides their inner ends.
    for (int i = 0; i < 8; ++i) {
      const float t = i * kPi / 4;
      Line(dc, {cx + 4.6f * s * std::cos(t), cy + 4.6f * s * std::sin(t)},
           {cx + 6.6f * s * std::cos(t), cy + 6.6f * s * std::sin(t)}, 2.2f * s, c);
    }
    Ring(dc, cx, cy, 4.2f * s, 1.8f * s, c);
    Ring(dc, cx, cy, 1.6f * s, 1.2f * s, c);
    hits.push_back({Around(cx, cy, 10 * s, 10 * s), 43, 0, 0});
  } else if (n >= 2 && edgeHover != 0) {
    const bool right = edgeHover > 0;
    const float cx = right ? r.right - 20 * s : r.left + 20 * s;
    const float cy = y0 + ph / 2;
    const bool hovered = hoverHit == static_cast<int32_t>(hits.size());
    Disc(dc, cx, cy, 13 * s, White((hovered ? 0.3f : 0.16f) * a));
    // F carries the direction, so the same two lines draw both arrows: at s 1 the right one runs
    // from cx - 1.5 to its tip at cx + 4.5, the left one from cx + 1.5 to cx - 4.5.
    const float F = (right ? 3.f : -3.f) * s;
    const float H = cx + F / 2;
    const D2D1_COLOR_F c = White(0.92f * a);
    Line(dc, {H - F, cy - 5 * s}, {H + F, cy}, 1.6f * s, c);
    Line(dc, {H + F, cy}, {H - F, cy + 5 * s}, 1.6f * s, c);
    hits.push_back({Around(cx, cy, 16 * s, 26 * s), right ? 42 : 41, 0, 0});
  }
  dc->PopAxisAlignedClip();
}

// ---- The closed resting drop ----

void NotchWindow::PaintRestingContents(ID2D1DeviceContext* dc) {
  // Only the closed drop: while the panel opens its page takes the place.
  const float a = 1.f - panelAmount;
  // panelOpen ends this at once even while panelAmount is still small; when the panel closes, the
  // contents fade in as panelAmount falls.
  if (panelOpen || a < 0.01f || !dc) return;
  const RectF r = Shape();
  const float h = 18 * s;
  // The closed drop's contents sit in its lowest 18s, which is all of it
  // unless it hangs from the menu bar.
  const float top = r.bottom - h;
  const float mid = top + h / 2;
  float x = r.left + 9 * s;
  Gfx& g = Gfx::Get();
  IDWriteTextFormat* small = g.TextFormat(10.5f * s, 600);
  double minutes = 0;
  // minutes is filled in only when NextMeeting is called, and is read only in the branch where a
  // valid index came back. The index is checked against the events before use. A meeting goes
  // before a running timer, and that before the media bars.
  const int meeting = host.MeetingSoon() ? host.NextMeeting(&minutes) : -1;
  const std::vector<EventItem>& events = host.Events();
  const NotchTimerInfo timer = host.TimerInfo();
  if (meeting >= 0 && meeting < static_cast<int>(events.size())) {
    // The meeting pill: the calendar's colour, the title and the time to it.
    const EventItem& e = events[static_cast<size_t>(meeting)];
    // The pill takes the drop's width up to the privacy lights.
    const int lights = std::clamp(host.PrivacyLit(), 0, 2);
    // Each light reserves 11s and the group 2s more: with x at 9 and the right edge at 200, s 1,
    // the pill is 182 wide without lights and 158 with two.
    const float w = std::max(0.f, r.right - 9 * s - (lights > 0 ? 11 * s * lights + 2 * s : 0.f) - x);
    // The colour is read as 0xRRGGBB, so 0x0A84FF gives 10, 132, 255. A value of 0 stands for no
    // colour and gets the blue pill.
    const D2D1_COLOR_F tint = PageColours::Rgb((e.color >> 16) & 255, (e.color >> 8) & 255, e.color & 255,
                                               e.color ? 0.9f * a : 0);
    const D2D1_COLOR_F pill = e.color ? tint : WithAlpha(PageColours::Blue(), 0.9f * a);
    FillRoundRect(dc, D2D1::RectF(x, top + 2 * s, x + w, top + h - 2 * s), 7 * s, pill);
    const std::wstring when = UpcomingText(minutes);
    const float ww = g.MeasureText(when, small).width;
    if (IDWriteTextFormat* f = g.TextFormat(10.5f * s, 400)) {
      // The time is measured first and the title gets what is left: 22s is the 7s margin at each
      // end plus 8s between the two texts.
      if (Microsoft::WRL::ComPtr<IDWriteTextLayout> layout =
              AdoptCom(g.MakeTextLayout(EventTitle(e.title), f, std::max(0.f, w - ww - 22 * s), h))) {
        if (ID2D1SolidColorBrush* b = g.Brush(White(0.95f * a))) {
          DWRITE_TEXT_METRICS m{};
          layout->GetMetrics(&m);
          dc->DrawTextLayout({std::floor(x + 7 * s), std::floor(mid - m.height / 2)}, layout.Get(), b);
        }
      }
    }
    DrawTextInBand(dc, when, small, x + w - 7 * s - ww, top, top + h, White(0.95f * a));
  } else if (timer.running) {
    DrawTextInBand(dc, ClockText(timer.remaining), small, x + 2 * s, top, top + h,
                   WithAlpha(timer.paused ? White(1) : PageColours::Blue(), (timer.paused ? 0.6f : 1.f) * a));
  } else if (mediaLevel > 0.01f) {
    // Three bars that move while the media plays.
    const bool playing = host.MediaPlaying();
    const double t = host.Now();
    for (int i = 0; i < 3; ++i) {
      // While playing, k swings between 0 and 1, with 2.1 radians between neighbouring bars so
      // that they do not move together. Heights run from 3s to 10s, and a paused bar stands at
      // 4.4s, before mediaLevel scales them.
      const float k = playing ? 0.5f + 0.5f * std::sin(static_cast<float>(t) * 9.f + i * 2.1f) : 0.2f;
      const float bh = (3 + 7 * k) * s * mediaLevel;
      const float bx = x + 4 * s + i * 5 * s;
      FillRoundRect(dc, D2D1::RectF(bx, mid - bh / 2, bx + 3 * s, mid + bh / 2), 1.5f * s,
                    WithAlpha(PageColours::Green(), 0.95f * a * mediaLevel));
    }
  }
  // The privacy lights at the right end: microphone orange, camera green.
  const int lit = std::clamp(host.PrivacyLit(), 0, 2);
  for (int i = 0; i < lit; ++i) {
    const float cx = r.right - 9 * s - 11 * s * i;
    Disc(dc, cx, mid, 3 * s, WithAlpha(i == 0 ? PageColours::Orange() : PageColours::Green(), a));
  }
}

// ---- The timer page ----

void NotchWindow::PaintTimerPage(ID2D1DeviceContext* dc, float x0, float y0) {
  Gfx& g = Gfx::Get();
  const float a = panelAmount;
  const NotchTimerInfo t = host.TimerInfo();
  const D2D1_COLOR_F colour =
      t.pomodoro ? (t.focus ? PageColours::Tomato() : PageColours::Green()) : PageColours::Blue();
  IDWriteTextFormat* title = g.TextFormat(11 * s, 700);
  DrawTextColored(dc, L"TEMPORIZADOR", title, x0, y0, White(0.5f * a));
  std::wstring state = TimerStateText(t);
  if (t.pomodoro) state = L"Pomodoro · " + std::wstring(t.focus ? L"Enfoque" : L"Descanso") + L" · " + state;
  const float tw = g.MeasureText(L"TEMPORIZADOR", title).width;
  DrawTextColored(dc, state, g.TextFormat(11 * s, 500), x0 + tw + 10 * s, y0, WithAlpha(colour, a));

  // The ring with the time left.
  const float R = 48 * s, cx = x0 + R + 4 * s, cy = y0 + 22 * s + R + 6 * s;
  Ring(dc, cx, cy, R - 4 * s, 6 * s, White(0.1f * a));
  // The test on total avoids a division by zero; 150 seconds left of 300 give 0.5.
  const float fraction = t.total > 0 ? static_cast<float>(std::clamp(t.remaining / t.total, 0.0, 1.0)) : 0;
  // A paused timer still counts as running and keeps its arc. A stopped one shows the bare track,
  // because its remaining time holds the whole period and would draw a full ring.
  if (t.running) GaugeArc(dc, cx, cy, R - 4 * s, 6 * s, fraction, colour, a, false);
  IDWriteTextFormat* big = g.TextFormat(21 * s, 600);
  const std::wstring clock = ClockText(t.total > 0 ? t.remaining : 0);
  const D2D1_SIZE_F cs = g.MeasureText(clock, big);
  DrawTextColored(dc, clock, big, std::floor(cx - cs.width / 2), std::floor(cy - cs.height / 2),
                  White(0.96f * a));

  // The pills.
  IDWriteTextFormat* pillFormat = g.TextFormat(10.5f * s, 600);
  const PillButton pill{*this, dc, colour, a, pillFormat};
  const float px = x0 + 2 * R + 30 * s;
  const auto presets = TimerPresetRects(px, y0 + 40 * s, s);
  for (int i = 0; i < 5; ++i)
    pill(presets[static_cast<size_t>(i)], IntText(kTimerPresets[i]) + L" min", false, 22, kTimerPresets[i]);
  const float by = y0 + 80 * s;
  const float bw = 94 * s, gap = 10 * s;
  // The three pills take 3 * 94s + 2 * 10s = 302s, the same width as the row of presets above. The
  // first is drawn as selected in every state, which gives it the accent fill.
  pill({px, by, px + bw, by + 26 * s}, TimerStartText(t), true, 23, 0);
  pill({px + bw + gap, by, px + 2 * bw + gap, by + 26 * s}, L"Reiniciar", false, 24, 0);
  pill({px + 2 * (bw + gap), by, px + 3 * bw + 2 * gap, by + 26 * s}, L"Pomodoro", t.pomodoro, 25, 0);
}

// ---- The system page ----

void NotchWindow::PaintSystemPage(ID2D1DeviceContext* dc, float x0, float y0) {
  Gfx& g = Gfx::Get();
  const float a = panelAmount;
  const NotchSystemInfo info = host.SystemInfo();
  std::vector<SystemGauge> gauges;
  // Clamped before rounding, so an overshooting figure still reads 100%; 99.6 reads 100% too.
  auto percent = [](float v) { return IntText(std::lround(std::clamp(v, 0.f, 100.f))) + L"%"; };
  gauges.push_back({info.cpu / 100.f, UsageColour(info.cpu), percent(info.cpu), L"Procesador", L""});
  gauges.push_back({info.memory / 100.f, UsageColour(static_cast<float>(info.memory)),
                    percent(static_cast<float>(info.memory)), L"Memoria", L""});
  // The third ring shows the GPU's temperature, with 100 degrees as the full circle, or else the
  // disk. An unknown disk use becomes fraction -1 and an empty value, which leaves only the track
  // and the label.
  if (info.gpuValid)
    gauges.push_back({info.gpu / 100.f, TempColor(info.gpu, PageColours::Blue()),
                      IntText(std::lround(info.gpu)) + L"°", L"Gráficos", L"temperatura"});
  else
    gauges.push_back({info.diskUsed >= 0 ? info.diskUsed / 100.f : -1.f,
                      UsageColour(static_cast<float>(std::max(0, info.diskUsed))),
                      info.diskUsed >= 0 ? percent(static_cast<float>(info.diskUsed)) : L"", L"Disco C:", L""});
  // Both branches add one gauge, so there are four whatever the machine has; the column width
  // below divides by 4 on that ground.
  if (info.hasBattery)
    gauges.push_back({info.batteryPercent / 100.f, PageColours::Green(),
                      percent(static_cast<float>(info.batteryPercent)), L"Batería", BatteryText(info)});
  else
    gauges.push_back({-1.f, PageColours::Green(), L"", L"Energía", BatteryText(info)});

  const float width = PanelWidthFor(PageKind::System, s) - 44 * s;
  const float col = width / 4;
  const float R = 27 * s;
  IDWriteTextFormat* value = g.TextFormat(13 * s, 600);
  IDWriteTextFormat* label = g.TextFormat(11 * s, 500);
  IDWriteTextFormat* detail = g.TextFormat(10 * s, 400);
  for (size_t i = 0; i < gauges.size(); ++i) {
    const SystemGauge& gauge = gauges[i];
    const float cx = x0 + col * (static_cast<float>(i) + 0.5f), cy = y0 + 4 * s + R;
    Ring(dc, cx, cy, R - 3 * s, 5 * s, White(0.1f * a));
    // The label also acts as a key: "Batería" selects the accent gradient here and "Gráficos" the
    // detail's colour below. A change to either text above has to be made here as well.
    GaugeArc(dc, cx, cy, R - 3 * s, 5 * s, gauge.fraction, gauge.colour, a, gauge.label == L"Batería");
    if (value && !gauge.value.empty()) {
      const D2D1_SIZE_F vs = g.MeasureText(gauge.value, value);
      DrawTextColored(dc, gauge.value, value, std::floor(cx - vs.width / 2), std::floor(cy - vs.height / 2),
                      White(0.96f * a));
    }
    CentredText(dc, gauge.label, label, cx, cy + R + 4 * s, White(0.8f * a));
    const D2D1_COLOR_F dc2 = gauge.label == L"Gráficos" ? WithAlpha(gauge.colour, 0.9f * a) : White(0.45f * a);
    CentredText(dc, gauge.detail, detail, cx, cy + R + 19 * s, dc2);
  }

  // The volume: the mute button, the bar (its ends kept for the drag) and the level.
  const float vy = y0 + 122 * s;
  const float mx = x0 + 12 * s;
  // Asked before the button's hit is pushed; nothing between this line and that push may record
  // another hit.
  const bool muteHovered = hoverHit == static_cast<int32_t>(hits.size());
  Disc(dc, mx, vy, 10 * s, White((muteHovered ? 0.24f : 0.12f) * a));
  // A small speaker; crossed while muted.
  const D2D1_COLOR_F ic = White(0.9f * a);
  FillRoundRect(dc, D2D1::RectF(mx - 5 * s, vy - 2.5f * s, mx - 2 * s, vy + 2.5f * s), 0.5f * s, ic);
  Line(dc, {mx - 2 * s, vy - 2.5f * s}, {mx + 2 * s, vy - 5.5f * s}, 1.4f * s, ic);
  Line(dc, {mx + 2 * s, vy - 5.5f * s}, {mx + 2 * s, vy + 5.5f * s}, 1.4f * s, ic);
  Line(dc, {mx + 2 * s, vy + 5.5f * s}, {mx - 2 * s, vy + 2.5f * s}, 1.4f * s, ic);
  if (info.muted) Line(dc, {mx - 6 * s, vy + 6 * s}, {mx + 6 * s, vy - 6 * s}, 1.6f * s, WithAlpha(PageColours::Red(), a));
  hits.push_back({Around(mx, vy, 12 * s, 12 * s), 21, 0, 0});
  levelLeft = x0 + 32 * s;
  // The 52s at the right leave room for the level's text, which starts 12s after the bar.
  levelRight = x0 + width - 52 * s;
  const float level = std::clamp(info.volume, 0.f, 1.f);
  FillRoundRect(dc, D2D1::RectF(levelLeft, vy - 3 * s, levelRight, vy + 3 * s), 3 * s, White(0.14f * a));
  // Muting empties the bar, but the text at its right still shows the level that is set.
  const float fillRight = levelLeft + (levelRight - levelLeft) * (info.muted ? 0.f : level);
  if (fillRight > levelLeft + 0.5f) {
    D2D1_COLOR_F from = PageColours::Violet(), to = PageColours::Cyan();
    from.a = to.a = a;
    // The gradient spans the whole bar and not just the filled part, so a bar filled to half ends
    // on the middle colour instead of on cyan.
    Microsoft::WRL::ComPtr<ID2D1LinearGradientBrush> gb =
        AdoptCom(MakeGradientBrush(dc, {levelLeft, vy}, {levelRight, vy}, from, to));
    if (gb) {
      dc->FillRoundedRectangle(
          D2D1::RoundedRect(D2D1::RectF(levelLeft, vy - 3 * s, fillRight, vy + 3 * s), 3 * s, 3 * s), gb.Get());
    } else {
      FillRoundRect(dc, D2D1::RectF(levelLeft, vy - 3 * s, fillRight, vy + 3 * s), 3 * s, from);
    }
  }
  // Wider than the bar by 6s at each end, so a drag can overshoot and still reach 0 or 1;
  // SetVolumeFromBar clamps what comes out.
  hits.push_back({{levelLeft - 6 * s, vy - 10 * s, levelRight + 6 * s, vy + 10 * s}, 20, 0, 0});
  DrawTextInBand(dc, info.hasAudio ? percent(level * 100) : L"", g.TextFormat(11 * s, 500), levelRight + 12 * s,
                 vy - 8 * s, vy + 8 * s, White(0.7f * a));
}
