// Arrows and lines: the layout of the line between its heads, and the heads.
#include <algorithm>
#include <cmath>

#include "capture/editor/annotation_draw.h"

ArrowLayout LayoutArrow(const Annotation& a) {
  ArrowLayout l;
  float dx = a.x2 - a.x1, dy = a.y2 - a.y1;
  float len = std::hypot(dx, dy);
  // Also keeps the divisions below away from zero.
  if (len < 1) return l;
  l.draw = true;
  l.dir = {dx / len, dy / len};
  // A 10-pixel arrow with headSize 24 gets heads of 10.
  l.head = std::min(len, a.headSize);
  const bool arrow = a.type == kAnnotArrow;
  // Only kind 1 shortens the line, which would otherwise show beside its narrow tip. At length 100
  // and head 20 the line stops 17 short, still 3 inside the triangle's base.
  float pullStart = arrow && a.startHead == 1 ? 0.85f * l.head : 0.f;
  float pullEnd = arrow && a.endHead == 1 ? 0.85f * l.head : 0.f;
  l.lineStart = {a.x1 + l.dir.x * pullStart, a.y1 + l.dir.y * pullStart};
  l.lineEnd = {a.x2 - l.dir.x * pullEnd, a.y2 - l.dir.y * pullEnd};
  // Two kind 1 heads of 20 on a length of 20 pull in 34, so only the heads are drawn.
  l.drawLine = len - pullStart - pullEnd > 0;
  return l;
}

void DrawArrowHead(ID2D1RenderTarget* rt, ID2D1SolidColorBrush* brush, int32_t kind, D2D1_POINT_2F t,
                   D2D1_POINT_2F d, float h, float w) {
  if (!rt || !brush || kind <= 0 || kind > 6) return;
  // The normal to d; at() takes distances along d and n from the tip, negative along d being
  // behind it.
  const D2D1_POINT_2F n{-d.y, d.x};
  auto at = [&](float alongD, float alongN) {
    return D2D1_POINT_2F{t.x + d.x * alongD + n.x * alongN, t.y + d.y * alongD + n.y * alongN};
  };
  StrokeOptions opts;
  opts.join = D2D1_LINE_JOIN_ROUND;
  opts.roundCaps = opts.roundDashCaps = true;
  opts.miterLimit = 10;
  auto filledPolygon = [&](std::initializer_list<D2D1_POINT_2F> pts) {
    const FigurePath p = ClosedPolygon(pts);
    if (auto g = MakePathGeometry(p)) rt->FillGeometry(g.Get(), brush);
    // A thin round-joined outline softens the corners of the fill.
    opts.width = std::max(1.f, 0.3f * w);
    StrokePathOn(rt, brush, p, opts);
  };
  switch (kind) {
    case 1:
      filledPolygon({t, at(-h, 0.42f * h), at(-h, -0.42f * h)});
      break;
    case 2: {
      FigurePath p;
      p.Begin(at(-h, 0.5f * h));
      p.LineTo(t);
      // A second figure, so the arms meet at the tip with their caps and not a join.
      p.Begin(t);
      p.LineTo(at(-h, -0.5f * h));
      opts.width = w;
      StrokePathOn(rt, brush, p, opts);
      break;
    }
    case 3:
      rt->FillEllipse(D2D1::Ellipse(t, 0.5f * h, 0.5f * h), brush);
      break;
    case 4:
      filledPolygon({at(-0.5f * h, -0.5f * h), at(0.5f * h, -0.5f * h), at(0.5f * h, 0.5f * h),
                     at(-0.5f * h, 0.5f * h)});
      break;
    case 5:
      filledPolygon({at(0.62f * h, 0), at(0, 0.62f * h), at(-0.62f * h, 0), at(0, -0.62f * h)});
      break;
    case 6: {
      FigurePath p;
      p.Begin(at(0, -0.5f * h));
      p.LineTo(at(0, 0.5f * h));
      opts.width = w;
      StrokePathOn(rt, brush, p, opts);
      break;
    }
    default:
      break;
  }
}
