// The icon drawings on their design grid and the two canvases.
#include "capture/editor/chrome/icons.h"

#include <algorithm>
#include <cmath>

#include "base/owners.h"
#include "gfx/gfx.h"
#include "gfx/stroke_layer.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr int kArcSegments = 28;

// One icon being drawn: the grid placed in the target rectangle.
struct Grid {
  IconCanvas& c;
  // Centre of the target rectangle, and target units per design unit.
  float cx, cy, k;
  D2D1_COLOR_F colour;

  // The design grid is 24 units wide with (12, 12) at its centre. In a rectangle from 0 to 48, k
  // is 2 and the design point (7, 4.5) lands on (14, 9).
  D2D1_POINT_2F P(float x, float y) const { return D2D1::Point2F(cx + (x - 12) * k, cy + (y - 12) * k); }
  float Pen() const { return 1.7f * k; }
  D2D1_COLOR_F Alpha(float factor) const {
    D2D1_COLOR_F t = colour;
    // Scales the icon's own alpha instead of replacing it, so faint parts keep their proportion
    // when the whole icon is faded.
    t.a *= factor;
    return t;
  }
  std::vector<D2D1_POINT_2F> Pts(std::initializer_list<D2D1_POINT_2F> design) const {
    std::vector<D2D1_POINT_2F> out;
    for (const auto& d : design) out.push_back(P(d.x, d.y));
    return out;
  }
  void Line(float x1, float y1, float x2, float y2, float width) const {
    c.Poly({P(x1, y1), P(x2, y2)}, false, false, colour, width, IconJoin::Round);
  }
  void Line(float x1, float y1, float x2, float y2) const { Line(x1, y1, x2, y2, Pen()); }
  void Open(std::initializer_list<D2D1_POINT_2F> design) const {
    c.Poly(Pts(design), false, false, colour, Pen(), IconJoin::Round);
  }
  void Outline(std::initializer_list<D2D1_POINT_2F> design, IconJoin join = IconJoin::Round) const {
    c.Poly(Pts(design), true, false, colour, Pen(), join);
  }
  void Filled(std::initializer_list<D2D1_POINT_2F> design, const D2D1_COLOR_F& col) const {
    c.Poly(Pts(design), true, true, col, 0, IconJoin::Round);
  }
  void RoundRect(float x1, float y1, float x2, float y2, float radius, IconJoin join = IconJoin::Round) const {
    D2D1_POINT_2F a = P(x1, y1), b = P(x2, y2);
    c.RoundRect(D2D1::RectF(a.x, a.y, b.x, b.y), radius * k, false, colour, Pen(), join);
  }
  void FilledRect(float x1, float y1, float x2, float y2, const D2D1_COLOR_F& col) const {
    D2D1_POINT_2F a = P(x1, y1), b = P(x2, y2);
    c.RoundRect(D2D1::RectF(a.x, a.y, b.x, b.y), 0, true, col, 0, IconJoin::Miter);
  }
  void Circle(float x, float y, float r, float width) const { c.Ellipse(P(x, y), r * k, r * k, false, colour, width); }
  void Disc(float x, float y, float r, const D2D1_COLOR_F& col) const { c.Ellipse(P(x, y), r * k, r * k, true, col, 0); }
  // Design points of an arc (degrees, clockwise on screen), 28 segments.
  std::vector<D2D1_POINT_2F> ArcPoints(float x, float y, float r, float from, float to) const {
    std::vector<D2D1_POINT_2F> out;
    for (int i = 0; i <= kArcSegments; ++i) {
      // With y pointing down, growing angles run clockwise and from > to runs the other way. Going
      // from 50 to -215 takes 28 steps of about -9.5 degrees and gives 29 points.
      float a = (from + (to - from) * i / kArcSegments) * kPi / 180;
      out.push_back(P(x + r * std::cos(a), y + r * std::sin(a)));
    }
    return out;
  }
  // The head, when wanted, is an open chevron at the end of the arc.
  void Arc(float x, float y, float r, float from, float to, bool head) const {
    std::vector<D2D1_POINT_2F> pts = ArcPoints(x, y, r, from, to);
    c.Poly(pts, false, false, colour, Pen(), IconJoin::Round);
    if (!head) return;
    // The last short segment stands in for the tangent at the end point.
    D2D1_POINT_2F e = pts.back(), b = pts[pts.size() - 2];
    float dx = e.x - b.x, dy = e.y - b.y, len = std::hypot(dx, dy);
    if (len <= 0) return;
    dx /= len;
    dy /= len;
    // The wings start 4.2 units behind the tip and 3.36 to either side, so the chevron's size
    // follows the icon and not the arc's radius.
    const float back = 4.2f * k, side = 0.8f * back;
    D2D1_POINT_2F base{e.x - dx * back, e.y - dy * back};
    c.Poly({{base.x - dy * side, base.y + dx * side}, e, {base.x + dy * side, base.y - dx * side}}, false, false,
           colour, Pen(), IconJoin::Round);
  }
  void Glyph(const wchar_t* text, float units) const {
    c.Glyph(text, units * k, 700, D2D1::Point2F(cx, cy), true, colour);
  }
};

void Pixels3x3(const Grid& g) {
  // Three cells span 5 to 19 on the grid. Each is inset by 0.35, leaving gaps of 0.7 between
  // neighbours.
  const float cell = 14.f / 3;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      float x = 5 + col * cell, y = 5 + row * cell;
      // A checkerboard: the corners and the centre have even sums and are strong, the other four
      // are faint.
      g.FilledRect(x + 0.35f, y + 0.35f, x + cell - 0.35f, y + cell - 0.35f, g.Alpha((row + col) % 2 ? 0.35f : 0.95f));
    }
}

void StripIcon(const Grid& g, bool horizontal) {
  g.RoundRect(4.5f, 4.5f, 19.5f, 19.5f, 2);
  // The band keeps its own red and takes only the alpha of the icon's colour, so it fades with the
  // icon but is not tinted with it.
  D2D1_COLOR_F band = D2D1::ColorF(255 / 255.f, 99 / 255.f, 90 / 255.f, g.colour.a);
  if (horizontal)
    g.FilledRect(4.5f, 10, 19.5f, 14, band);
  else
    g.FilledRect(10, 4.5f, 14, 19.5f, band);
}

}  // namespace

// Both DrawIcon overloads stop here for an unknown id, so a new case in the switch stays invisible
// until its id is added to these ranges.
bool IconHasDrawing(int id) {
  return (id >= 0 && id <= 14) || (id >= 20 && id <= 25) || (id >= 30 && id <= 35) || (id >= 40 && id <= 47);
}

// Knows nothing of Direct2D devices: the same calls go to the screen, to a layer or to a
// recording, depending on the canvas.
void DrawIcon(IconCanvas& canvas, int id, const D2D1_RECT_F& rect, const D2D1_COLOR_F& colour) {
  if (!IconHasDrawing(id)) return;
  const float w = rect.right - rect.left;
  // Written as a negation so that a NaN width is turned away too.
  if (!(w > 0)) return;
  // The scale comes from the width alone; in a rectangle that is not square the icon is centred
  // vertically and not stretched.
  const Grid g{canvas, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, w / 24, colour};
  using D2D1::Point2F;
  switch (id) {
    case 0:
      g.Outline({{7, 4.5f}, {7, 18.5f}, {10.6f, 15.2f}, {13.2f, 20.3f}, {15.6f, 19.2f}, {13, 14.2f}, {17.8f, 14.2f}});
      break;
    case 1:
      g.Outline({{5, 19}, {6.2f, 15}, {15.6f, 5.6f}, {18.4f, 8.4f}, {9, 17.8f}});
      g.Line(13.6f, 7.6f, 16.4f, 10.4f);
      break;
    case 2:
      g.Outline({{8.4f, 14.2f}, {15.4f, 6}, {19, 9.6f}, {10.8f, 16.6f}});
      g.Filled({{8.4f, 14.2f}, {6.2f, 18.2f}, {10.8f, 16.6f}}, colour);
      // The stroke below the tip is wider than the pen and at 55%, so it is translucent even in an
      // opaque icon.
      canvas.Poly({g.P(4.5f, 20.6f), g.P(19.5f, 20.6f)}, false, false, g.Alpha(0.55f), 2.4f * g.k, IconJoin::Round);
      break;
    case 3:
      g.Line(6, 18, 17.2f, 6.8f);
      g.Open({{10.8f, 6.4f}, {17.6f, 6.4f}, {17.6f, 13.2f}});
      break;
    case 4:
      g.Line(6, 18, 18, 6);
      break;
    case 5:
      g.RoundRect(4.5f, 6.5f, 19.5f, 17.5f, 1.4f);
      break;
    case 6:
      canvas.Ellipse(g.P(12, 12), 8 * g.k, 6.3f * g.k, false, colour, g.Pen());
      break;
    case 7: {
      std::vector<D2D1_POINT_2F> pts;
      for (int i = 0; i < 10; ++i) {
        // Ten points 36 degrees apart, starting at the top, alternate between the outer radius 8.4
        // and the inner 3.7. The centre is at 12.6 because the top point reaches 8.4 up while the
        // lowest reach only about 6.8 down.
        float a = i * kPi / 5 - kPi / 2, r = i % 2 ? 3.7f : 8.4f;
        pts.push_back(g.P(12 + r * std::cos(a), 12.6f + r * std::sin(a)));
      }
      canvas.Poly(pts, true, false, colour, g.Pen(), IconJoin::Round);
      break;
    }
    case 8:
      g.Line(6.5f, 6.5f, 17.5f, 6.5f);
      g.Line(12, 6.5f, 12, 18.5f);
      g.Line(9.8f, 18.5f, 14.2f, 18.5f);
      break;
    case 9:
      g.Circle(12, 12, 8.2f, g.Pen());
      g.Glyph(L"1", 10.5f);
      break;
    case 10:
      g.Outline({{6, 4}, {18, 4}, {20, 6}, {20, 13}, {13, 20}, {6, 20}, {4, 18}, {4, 6}});
      g.Open({{13, 20}, {13, 13}, {20, 13}});
      break;
    case 11:
    case 45:
      Pixels3x3(g);
      break;
    case 12:
      g.Open({{7, 3.5f}, {7, 17}, {20.5f, 17}});
      g.Open({{3.5f, 7}, {17, 7}, {17, 20.5f}});
      break;
    case 13:
    case 14:
      StripIcon(g, id == 13);
      break;
    case 20:
      // 265 degrees anticlockwise. Id 21 is its exact mirror image (each angle is 180 minus this
      // one), so change them together.
      g.Arc(12, 12.5f, 6.8f, 50, -215, true);
      break;
    case 21:
      g.Arc(12, 12.5f, 6.8f, 130, 395, true);
      break;
    case 22:
      g.Line(5, 9.5f, 14, 9.5f);
      // From -90 up to 90 the arc bulges to the right.
      g.Arc(14, 14, 4.5f, -90, 90, false);
      g.Line(14, 18.5f, 10, 18.5f);
      g.Open({{8.6f, 5.9f}, {5, 9.5f}, {8.6f, 13.1f}});
      break;
    case 23:
      g.Line(19, 9.5f, 10, 9.5f);
      // Written as 270 and not -90 so that the angles fall through 180 and the arc bulges to the
      // left, mirroring id 22.
      g.Arc(10, 14, 4.5f, 270, 90, false);
      g.Line(10, 18.5f, 14, 18.5f);
      g.Open({{15.4f, 5.9f}, {19, 9.5f}, {15.4f, 13.1f}});
      break;
    case 24:
      g.RoundRect(8.5f, 8.5f, 19, 19, 2.2f);
      g.Open({{15.5f, 5}, {7.2f, 5}, {5, 7.2f}, {5, 15.5f}});
      break;
    case 25:
      g.Line(12, 4, 12, 14.6f);
      g.Open({{7.6f, 10.4f}, {12, 14.8f}, {16.4f, 10.4f}});
      g.Open({{5, 15.5f}, {5, 19.5f}, {19, 19.5f}, {19, 15.5f}});
      break;
    case 30:
      g.Outline({{5.5f, 5.5f}, {18.5f, 5.5f}, {18.5f, 18.5f}, {5.5f, 18.5f}}, IconJoin::Miter);
      break;
    case 31:
      g.RoundRect(5.5f, 5.5f, 18.5f, 18.5f, 3.6f);
      break;
    case 32:
      g.Outline({{8.8f, 5.5f}, {15.2f, 5.5f}, {18.5f, 8.8f}, {18.5f, 15.2f}, {15.2f, 18.5f}, {8.8f, 18.5f},
                 {5.5f, 15.2f}, {5.5f, 8.8f}},
                IconJoin::Miter);
      break;
    case 33:
      g.Circle(12, 12, 7, g.Pen());
      break;
    case 34:
      // The faint disc goes first so that the ring is drawn over its edge.
      g.Disc(12, 12, 7, g.Alpha(0.4f));
      g.Circle(12, 12, 7, g.Pen());
      break;
    case 35:
      g.Disc(12, 12, 7.8f, colour);
      break;
    case 40:
      g.Line(5, 6.5f, 19, 6.5f, 1 * g.k);
      g.Line(5, 11.5f, 19, 11.5f, 2.2f * g.k);
      g.Line(5, 17, 19, 17, 3.6f * g.k);
      break;
    case 41: {
      g.Circle(12, 12, 7.5f, g.Pen());
      // The left half as a polygon: Wine fills an arc segment as its chord.
      canvas.Poly(g.ArcPoints(12, 12, 7.5f, 270, 90), true, true, colour, 0, IconJoin::Round);
      break;
    }
    case 42:
      g.Line(5, 19, 12.5f, 11.5f);
      g.Filled({{19, 5}, {9.6f, 8.4f}, {15.6f, 14.4f}}, colour);
      break;
    case 43:
      // Uncentred glyphs are placed by their left side and a line near the baseline, so both
      // letters stand on y = 19 despite their sizes.
      canvas.Glyph(L"A", 9 * g.k, 600, g.P(4, 19), false, colour);
      canvas.Glyph(L"A", 15 * g.k, 600, g.P(10, 19), false, colour);
      break;
    case 44:
      g.Circle(12, 12, 7, 3 * g.k);
      break;
    case 46:
      g.Glyph(L"B", 15);
      break;
    case 47: {
      // Samples a cubic Bézier from (5, 18) to (19, 18) with control points (8, 6) and (16, 6) as
      // 25 points; t = 0.5 gives (12, 9).
      std::vector<D2D1_POINT_2F> curve;
      for (int i = 0; i <= 24; ++i) {
        float t = i / 24.f, u = 1 - t;
        float x = u * u * u * 5 + 3 * u * u * t * 8 + 3 * u * t * t * 16 + t * t * t * 19;
        float y = u * u * u * 18 + 3 * u * u * t * 6 + 3 * u * t * t * 6 + t * t * t * 18;
        curve.push_back(g.P(x, y));
      }
      canvas.Poly(curve, false, false, colour, 0.9f * g.Pen(), IconJoin::Round);
      // Squares mark the curve's ends and discs its control points. They repeat the numbers in the
      // formula above, so both must change together.
      g.FilledRect(5 - 2.2f, 18 - 2.2f, 5 + 2.2f, 18 + 2.2f, colour);
      g.FilledRect(19 - 2.2f, 18 - 2.2f, 19 + 2.2f, 18 + 2.2f, colour);
      g.Line(8, 6, 16, 6, 1 * g.k);
      g.Disc(8, 6, 1.8f, colour);
      g.Disc(16, 6, 1.8f, colour);
      break;
    }
    default:
      break;
  }
}

// Direct2D.

namespace {
// The one description of an icon line, shared by the cached styles and the stroke layer so that
// both paths look alike.
StrokeOptions IconStroke(float width, IconJoin join) {
  StrokeOptions o;
  o.width = width;
  o.join = join == IconJoin::Miter ? D2D1_LINE_JOIN_MITER : D2D1_LINE_JOIN_ROUND;
  o.roundCaps = true;
  o.roundDashCaps = true;
  o.miterLimit = 10;
  return o;
}
}  // namespace

// Styles are made on first use, one for each pair of join and cap. The cache owns the result, so
// the pointer is good only while this IconStyles lives; null when the style cannot be made, and
// the next call tries again.
ID2D1StrokeStyle* IconStyles::Get(IconJoin join, bool roundCaps) {
  Microsoft::WRL::ComPtr<ID2D1StrokeStyle>& s = styles_[join == IconJoin::Miter ? 1 : 0][roundCaps ? 1 : 0];
  if (!s) {
    // Width 1 will do, as a style does not depend on the line width; the caller gives that when
    // drawing.
    StrokeOptions o = IconStroke(1, join);
    o.roundCaps = roundCaps;
    s = MakeD2DStrokeStyle(o);
  }
  return s.Get();
}

namespace {
// Strokes an icon's polyline as the stroke layer would. An opaque line is
// drawn straight with a style from the cache; where round caps come out flat
// (Wine) it is stroked flat and its two end discs are filled as one polygon
// geometry, since Wine's FillEllipse costs milliseconds a call. A translucent
// line goes through the stroke layer itself (discs over its ends would give
// them a second coat).
void StrokeIconPoly(ID2D1RenderTarget* rt, ID2D1SolidColorBrush* brush, const std::vector<D2D1_POINT_2F>& pts,
                    bool closed, float width, IconJoin join, IconStyles* styles) {
  // Needs at least one point; both callers have already turned away lists shorter than two.
  FigurePath p;
  p.Begin(pts[0]);
  for (size_t i = 1; i < pts.size(); ++i) p.LineTo(pts[i]);
  if (closed) p.Close();
  const StrokeSupport sup = ChosenStrokeSupport();
  // What counts is the alpha that reaches the target, so the brush's opacity is multiplied in.
  // When the target supports every stroke feature, translucent lines can be drawn directly as
  // well.
  if (!sup.All() && brush->GetColor().a * brush->GetOpacity() < 0.999f) {
    StrokePathOn(rt, brush, p, IconStroke(width, join));
    return;
  }
  // A closed outline has no ends to round.
  const bool discs = !closed && !sup.roundCaps;
  IconStyles own;
  // Without a shared cache the style comes from own, which lives to the end of the function and so
  // outlasts the draw call. With discs the line is asked for flat, and they add the missing half
  // width at each end.
  ID2D1StrokeStyle* style = (styles ? *styles : own).Get(join, !discs);
  Microsoft::WRL::ComPtr<ID2D1PathGeometry> line = MakePathGeometry(p);
  if (!line || !style) return;
  rt->DrawGeometry(line.Get(), brush, width, style);
  if (!discs) return;
  Gfx& g = Gfx::Get();
  Microsoft::WRL::ComPtr<ID2D1PathGeometry> ends;
  Microsoft::WRL::ComPtr<ID2D1GeometrySink> sink;
  if (!g.d2dFactory || FAILED(g.d2dFactory->CreatePathGeometry(&ends)) || FAILED(ends->Open(&sink))) return;
  // On a short line the two discs overlap. Winding fill makes them one area, where alternate fill
  // would leave a hole in the overlap.
  sink->SetFillMode(D2D1_FILL_MODE_WINDING);
  const float r = width / 2;
  constexpr int kSides = 16;
  for (D2D1_POINT_2F c : {pts.front(), pts.back()}) {
    // The figure starts at angle 0, so the loop adds only the remaining 15 corners.
    sink->BeginFigure(D2D1::Point2F(c.x + r, c.y), D2D1_FIGURE_BEGIN_FILLED);
    for (int k = 1; k < kSides; ++k) {
      const float a = k * 2 * kPi / kSides;
      sink->AddLine(D2D1::Point2F(c.x + r * std::cos(a), c.y + r * std::sin(a)));
    }
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  }
  // A geometry can be filled only once its sink has closed successfully.
  if (SUCCEEDED(sink->Close())) rt->FillGeometry(ends.Get(), brush);
}

}  // namespace

void D2DIconCanvas::Poly(const std::vector<D2D1_POINT_2F>& pts, bool closed, bool filled, const D2D1_COLOR_F& colour,
                         float width, IconJoin join) {
  if (!dc_ || pts.size() < 2) return;
  ID2D1SolidColorBrush* b = Gfx::Get().Brush(colour);
  if (!b) return;
  // Filled shapes are closed whatever the closed flag says, and width and join play no part.
  if (filled) {
    FigurePath p;
    p.Begin(pts[0]);
    for (size_t i = 1; i < pts.size(); ++i) p.LineTo(pts[i]);
    p.Close();
    if (auto g = MakePathGeometry(p)) dc_->FillGeometry(g.Get(), b);
    return;
  }
  StrokeIconPoly(dc_, b, pts, closed, width, join, styles_);
}

void D2DIconCanvas::Ellipse(D2D1_POINT_2F centre, float rx, float ry, bool filled, const D2D1_COLOR_F& colour,
                            float width) {
  if (!dc_) return;
  ID2D1SolidColorBrush* b = Gfx::Get().Brush(colour);
  if (!b) return;
  // An ellipse has neither ends nor corners, so the default stroke style is enough.
  if (filled)
    dc_->FillEllipse(D2D1::Ellipse(centre, rx, ry), b);
  else
    dc_->DrawEllipse(D2D1::Ellipse(centre, rx, ry), b, width);
}

void D2DIconCanvas::RoundRect(const D2D1_RECT_F& r, float radius, bool filled, const D2D1_COLOR_F& colour, float width,
                              IconJoin join) {
  if (!dc_) return;
  ID2D1SolidColorBrush* b = Gfx::Get().Brush(colour);
  if (!b) return;
  if (filled) {
    if (radius > 0)
      dc_->FillRoundedRectangle(D2D1::RoundedRect(r, radius, radius), b);
    else
      dc_->FillRectangle(r, b);
    return;
  }
  // Rounded outlines have no corners to join, so join matters only for the square rectangle below.
  if (radius > 0) {
    dc_->DrawRoundedRectangle(D2D1::RoundedRect(r, radius, radius), b, width);
    return;
  }
  // Fallback cache for this one call; the style must stay alive until DrawRectangle has returned.
  IconStyles own;
  dc_->DrawRectangle(r, b, width, (styles_ ? *styles_ : own).Get(join, true));
}

void D2DIconCanvas::Glyph(const std::wstring& text, float size, uint32_t weight, D2D1_POINT_2F at, bool centred,
                          const D2D1_COLOR_F& colour) {
  if (!dc_ || !(size > 0)) return;
  Gfx& g = Gfx::Get();
  IDWriteTextFormat* f = g.TextFormat(size, weight);
  if (!f) return;
  D2D1_SIZE_F m = g.MeasureText(text, f);
  // Centred text has the middle of its measured box at the point. Otherwise the point is the left
  // side, 86% of the way down the box: a height of 20 puts the top 17.2 above it. Since this
  // scales with the font, two sizes given the same y line up.
  if (centred)
    DrawTextColored(dc_, text, f, at.x - m.width / 2, at.y - m.height / 2, colour);
  else
    DrawTextColored(dc_, text, f, at.x, at.y - 0.86f * m.height, colour);
}

namespace {

// An icon drawn opaque into a layer of its own, which goes back at the
// colour's alpha: where our stroke layer does the strokes (Wine) each
// translucent stroke would otherwise need a layer of its own. Glyphs go
// straight to the target at the alpha (nothing of an icon overlaps them).
class LayerIconCanvas : public IconCanvas {
 public:
  // All pointers are borrowed. The brush must come from the layer, while dc is the real target,
  // used only for glyphs.
  LayerIconCanvas(ID2D1RenderTarget* layer, ID2D1SolidColorBrush* brush, ID2D1DeviceContext* dc, float alpha,
                  IconStyles* styles)
      : layer_(layer), brush_(brush), dc_(dc), alpha_(alpha), styles_(styles) {}
  void Poly(const std::vector<D2D1_POINT_2F>& pts, bool closed, bool filled, const D2D1_COLOR_F& colour,
            float width, IconJoin join) override {
    if (pts.size() < 2) return;
    // One brush serves the whole icon, so every call sets its colour before drawing.
    brush_->SetColor(colour);
    if (filled) {
      FigurePath p;
      p.Begin(pts[0]);
      for (size_t i = 1; i < pts.size(); ++i) p.LineTo(pts[i]);
      p.Close();
      if (auto g = MakePathGeometry(p)) layer_->FillGeometry(g.Get(), brush_);
      return;
    }
    // The colour is opaque here except for parts an icon fades by itself, such as the 55% line of
    // id 2, which still take the translucent branch of StrokeIconPoly.
    StrokeIconPoly(layer_, brush_, pts, closed, width, join, styles_);
  }
  void Ellipse(D2D1_POINT_2F centre, float rx, float ry, bool filled, const D2D1_COLOR_F& colour,
               float width) override {
    brush_->SetColor(colour);
    if (filled)
      layer_->FillEllipse(D2D1::Ellipse(centre, rx, ry), brush_);
    else
      layer_->DrawEllipse(D2D1::Ellipse(centre, rx, ry), brush_, width);
  }
  void RoundRect(const D2D1_RECT_F& r, float radius, bool filled, const D2D1_COLOR_F& colour, float width,
                 IconJoin join) override {
    brush_->SetColor(colour);
    if (filled) {
      if (radius > 0)
        layer_->FillRoundedRectangle(D2D1::RoundedRect(r, radius, radius), brush_);
      else
        layer_->FillRectangle(r, brush_);
    } else if (radius > 0) {
      layer_->DrawRoundedRectangle(D2D1::RoundedRect(r, radius, radius), brush_, width);
    } else {
      IconStyles own;
      layer_->DrawRectangle(r, brush_, width, (styles_ ? *styles_ : own).Get(join, true));
    }
  }
  void Glyph(const std::wstring& text, float size, uint32_t weight, D2D1_POINT_2F at, bool centred,
             const D2D1_COLOR_F& colour) override {
    D2D1_COLOR_F c = colour;
    // Glyphs bypass the layer, so the alpha applied when the layer is drawn back never reaches
    // them and has to be multiplied in here.
    c.a *= alpha_;
    // Runs while the layer is still being filled, so dc must keep its original transform until the
    // icon is complete.
    D2DIconCanvas(dc_, styles_).Glyph(text, size, weight, at, centred, c);
  }

 private:
  ID2D1RenderTarget* layer_;
  ID2D1SolidColorBrush* brush_;
  ID2D1DeviceContext* dc_;
  float alpha_;
  IconStyles* styles_;
};

// The icon through one layer; false when the layer cannot be made.
bool DrawIconLayered(ID2D1DeviceContext* dc, int id, const D2D1_RECT_F& rect, const D2D1_COLOR_F& colour,
                     IconStyles* styles) {
  D2D1_MATRIX_3X2_F m{};
  dc->GetTransform(&m);
  float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
  for (D2D1_POINT_2F p : {D2D1::Point2F(rect.left, rect.top), D2D1::Point2F(rect.right, rect.top),
                          D2D1::Point2F(rect.left, rect.bottom), D2D1::Point2F(rect.right, rect.bottom)}) {
    // All four corners are transformed, since under a rotation the extremes may come from any of
    // them.
    const float x = p.x * m._11 + p.y * m._21 + m._31, y = p.x * m._12 + p.y * m._22 + m._32;
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
  }
  const D2D1_SIZE_F size = dc->GetSize();
  // Two extra units on each side leave room for line width and soft edges, and whole numbers keep
  // the layer aligned for the copy back. With minX 10.4 and maxX 34.4 the layer spans 8 to 37. The
  // clamp to the target avoids paying for parts that cannot show.
  const float left = std::max(0.f, std::floor(minX - 2)), top = std::max(0.f, std::floor(minY - 2));
  const float right = std::min(size.width, std::ceil(maxX + 2)), bottom = std::min(size.height, std::ceil(maxY + 2));
  // True means dealt with; false would make the caller draw the icon again directly.
  if (right <= left || bottom <= top) return true;  // nothing of it shows
  Microsoft::WRL::ComPtr<ID2D1BitmapRenderTarget> layer;
  if (FAILED(dc->CreateCompatibleRenderTarget(D2D1::SizeF(right - left, bottom - top), &layer))) return false;
  Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> brush;
  if (FAILED(layer->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 1), &brush))) return false;
  layer->BeginDraw();
  // Whatever the icon leaves uncovered must stay transparent, or the copy would paint a box.
  layer->Clear(D2D1::ColorF(0, 0, 0, 0));
  // The target's own transform followed by a shift, so that (left, top) falls on the layer's
  // origin and the icon is rasterised at its final size.
  layer->SetTransform(m * D2D1::Matrix3x2F::Translation(-left, -top));
  LayerIconCanvas canvas(layer.Get(), brush.Get(), dc, colour.a, styles);
  D2D1_COLOR_F opaque = colour;
  opaque.a = 1;
  // Picks the overload that takes a canvas, so this does not come back into the layered path.
  DrawIcon(canvas, id, rect, opaque);
  if (FAILED(layer->EndDraw())) return false;
  Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap;
  if (FAILED(layer->GetBitmap(&bitmap))) return false;
  // The box is already in target coordinates, so the transform must not act on it a second time.
  // It is put back right after the copy.
  dc->SetTransform(D2D1::Matrix3x2F::Identity());
  // The alpha is applied once to the finished picture, so crossing strokes do not show darker
  // where they overlap.
  dc->DrawBitmap(bitmap.Get(), D2D1::RectF(left, top, right, bottom), colour.a,
                 D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
  dc->SetTransform(m);
  return true;
}

}  // namespace

void DrawIcon(ID2D1DeviceContext* dc, int id, const D2D1_RECT_F& rect, const D2D1_COLOR_F& colour,
              IconStyles* styles) {
  if (!dc || !IconHasDrawing(id)) return;
  // The layer is worthwhile only for a visible translucent icon on a target lacking some stroke
  // feature. The call stands last because it draws: true ends the work, false falls through to
  // direct drawing.
  if (colour.a < 0.999f && colour.a > 0 && !ChosenStrokeSupport().All() &&
      DrawIconLayered(dc, id, rect, colour, styles))
    return;
  D2DIconCanvas canvas(dc, styles);
  DrawIcon(canvas, id, rect, colour);
}

// Recording.

void RecordingIconCanvas::Poly(const std::vector<D2D1_POINT_2F>& pts, bool closed, bool filled,
                               const D2D1_COLOR_F& colour, float width, IconJoin join) {
  Call c;
  c.op = Op::Poly;
  // A copy, so the record outlives the temporary lists that the icon code passes in.
  c.pts = pts;
  c.closed = closed;
  c.filled = filled;
  c.colour = colour;
  c.width = width;
  c.join = join;
  calls.push_back(std::move(c));
}

void RecordingIconCanvas::Ellipse(D2D1_POINT_2F centre, float rx, float ry, bool filled, const D2D1_COLOR_F& colour,
                                  float width) {
  Call c;
  c.op = Op::Ellipse;
  // The centre is kept as the only point, with the radii in rx and ry.
  c.pts = {centre};
  c.filled = filled;
  c.colour = colour;
  c.width = width;
  c.rx = rx;
  c.ry = ry;
  calls.push_back(std::move(c));
}

void RecordingIconCanvas::RoundRect(const D2D1_RECT_F& r, float radius, bool filled, const D2D1_COLOR_F& colour,
                                    float width, IconJoin join) {
  Call c;
  c.op = Op::RoundRect;
  // The rectangle is kept as two points, top left and bottom right, and its corner radius goes
  // into rx.
  c.pts = {{r.left, r.top}, {r.right, r.bottom}};
  c.filled = filled;
  c.colour = colour;
  c.width = width;
  c.join = join;
  c.rx = radius;
  calls.push_back(std::move(c));
}

void RecordingIconCanvas::Glyph(const std::wstring& text, float size, uint32_t weight, D2D1_POINT_2F at,
                                bool centred, const D2D1_COLOR_F& colour) {
  Call c;
  c.op = Op::Glyph;
  // The point means the centre or the left end of the baseline depending on centred, so a reader
  // of the record needs both.
  c.pts = {at};
  c.text = text;
  c.size = size;
  c.weight = weight;
  c.centred = centred;
  c.colour = colour;
  calls.push_back(std::move(c));
}
