/*
 * Draws a path through Direct2D alone or through helpers that stand in for the parts a probe found
 * wrong. StrokePathOn is the entry: it asks ChosenStrokeSupport for the cached probe result, then
 * either makes one DrawGeometry call, hands an opaque or simple stroke to StrokeOwn, or has
 * StrokeOwn draw into an offscreen layer that is blended back once. StrokeOwn turns dashes into
 * separate polylines with FlattenPath and SplitDashes and adds discs for round ends. The probe and
 * the real drawing build their geometry and stroke style with the same two functions, so the probe
 * tests what is later used.
 */
#include "gfx/stroke_layer.h"

#include <wincodec.h>

#include <algorithm>
#include <cmath>

#include "gfx/gfx.h"

using Microsoft::WRL::ComPtr;

namespace {

// The cached probe result and the graphics generation it belongs to; -1 marks a cache that holds
// no answer yet.
struct Choice {
  int generation = -1;
  StrokeSupport support;
};
Choice& TheChoice() {
  static Choice c;
  return c;
}
int g_forced = -1;

float Dist(D2D1_POINT_2F a, D2D1_POINT_2F b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Evaluates the curve with Bernstein weights. At t = 1 the first three weights are 0 and the last
// is 1, so the last point of a flattened curve is p3 itself and the next segment joins it without
// a gap.
D2D1_POINT_2F Cubic(D2D1_POINT_2F p0, D2D1_POINT_2F p1, D2D1_POINT_2F p2, D2D1_POINT_2F p3, float t) {
  float u = 1 - t;
  float b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
  return {b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x, b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y};
}

// Scale of the target's transform (the larger axis), for the flattening.
float TransformScale(ID2D1RenderTarget* rt) {
  // The lengths of the two transformed unit axes give the scales, so rotation does not change
  // them. The floor of 0.001 matters because StrokeOwn divides by this value, and a collapsed
  // transform would give 0.
  D2D1_MATRIX_3X2_F m{};
  rt->GetTransform(&m);
  float sx = std::hypot(m._11, m._12), sy = std::hypot(m._21, m._22);
  return std::max(0.001f, std::max(sx, sy));
}

void FillDisc(ID2D1RenderTarget* rt, ID2D1Brush* brush, D2D1_POINT_2F c, float r) {
  rt->FillEllipse(D2D1::Ellipse(c, r, r), brush);
}

// Strokes polylines (open) as one geometry with the given caps.
void StrokeLines(ID2D1RenderTarget* rt, ID2D1Brush* brush, const std::vector<std::vector<D2D1_POINT_2F>>& lines,
                 const std::vector<bool>& closed, float width, D2D1_LINE_JOIN join, float miter) {
  FigurePath p;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& l = lines[i];
    // A single point has no direction to stroke, so it is left to the discs its caller may add.
    if (l.size() < 2) continue;
    p.Begin(l[0]);
    for (size_t k = 1; k < l.size(); ++k) p.LineTo(l[k]);
    // A closed list shorter than lines reads as open, which is why StrokeOwn can pass an empty one
    // for its dashes.
    if (i < closed.size() && closed[i]) p.Close();
  }
  if (p.Empty()) return;
  ComPtr<ID2D1PathGeometry> g = MakePathGeometry(p);
  StrokeOptions flat;
  flat.width = width;
  flat.join = join;
  flat.roundCaps = false;
  flat.roundDashCaps = false;
  flat.miterLimit = miter;
  ComPtr<ID2D1StrokeStyle> style = MakeD2DStrokeStyle(flat);
  if (g && style) rt->DrawGeometry(g.Get(), brush, width, style.Get());
}

// Our layer for an opaque coat.
void StrokeOwn(ID2D1RenderTarget* rt, ID2D1Brush* brush, const FigurePath& path, const StrokeOptions& opts,
               const StrokeSupport& sup) {
  const float w = opts.width;
  const bool dashed = !opts.dashes.empty();
  // Direct2D keeps the dashing when it does it right, or when there is none; only the caps may
  // then need help.
  if (!dashed || sup.dashes) {
    if (sup.roundCaps || !opts.roundCaps) {
      ComPtr<ID2D1PathGeometry> g = MakePathGeometry(path);
      ComPtr<ID2D1StrokeStyle> style = MakeD2DStrokeStyle(opts);
      if (g && style) rt->DrawGeometry(g.Get(), brush, w, style.Get());
      return;
    }
    // Solid with round caps drawn flat: the stroke, then a disc at each end of every open figure.
    ComPtr<ID2D1PathGeometry> g = MakePathGeometry(path);
    StrokeOptions flat = opts;
    flat.roundCaps = false;
    ComPtr<ID2D1StrokeStyle> style = MakeD2DStrokeStyle(flat);
    if (g && style) rt->DrawGeometry(g.Get(), brush, w, style.Get());
    for (const auto& f : path.figures) {
      if (f.closed) continue;
      // A figure without segments ends where it starts, so both discs fall on one spot and leave a
      // dot.
      D2D1_POINT_2F end = f.segments.empty() ? f.start : f.segments.back().end;
      FillDisc(rt, brush, f.start, w / 2);
      FillDisc(rt, brush, end, w / 2);
    }
    return;
  }
  // Dash lengths come in multiples of the width, while SplitDashes measures in path units: dashes
  // {2, 3} at width 2 become {4, 6}.
  std::vector<float> pattern;
  for (float d : opts.dashes) pattern.push_back(std::max(1e-3f, d * w));
  // The tolerance is 0.2 units after the transform, converted back to path units: at scale 2 it is
  // 0.1, so enlarged curves get more points.
  auto polys = FlattenPath(path, 0.2f / TransformScale(rt));
  std::vector<std::vector<D2D1_POINT_2F>> dashes;
  for (const auto& poly : polys) {
    auto d = SplitDashes(poly, pattern);
    dashes.insert(dashes.end(), d.begin(), d.end());
  }
  // The dashes are stroked with flat caps in a single geometry. The discs below then overlap their
  // ends, which does not show because this branch is reached only with an opaque brush.
  StrokeLines(rt, brush, dashes, {}, w, opts.join, opts.miterLimit);
  if (opts.roundDashCaps) {
    for (const auto& d : dashes) {
      if (d.empty()) continue;
      FillDisc(rt, brush, d.front(), w / 2);
      // A dash whose ends coincide needs just the one disc.
      if (Dist(d.front(), d.back()) > 1e-3f) FillDisc(rt, brush, d.back(), w / 2);
    }
  }
}

// Reads the 16 x 16 probe target's pixel alpha.
bool ReadProbe(IWICBitmap* bmp, std::vector<uint32_t>& px) {
  // 256 pixels of 4 bytes: a row is 16 * 4 = 64 bytes and 16 rows are 1024, matching the stride
  // and size passed to CopyPixels.
  px.assign(256, 0);
  return SUCCEEDED(bmp->CopyPixels(nullptr, 64, 1024, reinterpret_cast<BYTE*>(px.data())));
}

}  // namespace

void FigurePath::Begin(D2D1_POINT_2F p) {
  figures.push_back({});
  figures.back().start = p;
}
void FigurePath::LineTo(D2D1_POINT_2F p) {
  // Without a Begin the figure starts at p itself, so this first line has no length.
  if (figures.empty()) Begin(p);
  figures.back().segments.push_back({false, {}, {}, p});
}
void FigurePath::CubicTo(D2D1_POINT_2F c1, D2D1_POINT_2F c2, D2D1_POINT_2F p) {
  // With no figure open there is no current point, so the first control point serves as the start.
  if (figures.empty()) Begin(c1);
  figures.back().segments.push_back({true, c1, c2, p});
}
void FigurePath::Close() {
  // Only sets a flag on the last figure. A LineTo after it still extends that same figure, so the
  // next figure needs its own Begin.
  if (!figures.empty()) figures.back().closed = true;
}

ComPtr<ID2D1PathGeometry> MakePathGeometry(const FigurePath& path) {
  Gfx& g = Gfx::Get();
  if (!g.d2dFactory) return nullptr;
  ComPtr<ID2D1PathGeometry> geo;
  if (FAILED(g.d2dFactory->CreatePathGeometry(&geo))) return nullptr;
  ComPtr<ID2D1GeometrySink> sink;
  if (FAILED(geo->Open(&sink))) return nullptr;
  for (const auto& f : path.figures) {
    sink->BeginFigure(f.start, D2D1_FIGURE_BEGIN_FILLED);
    for (const auto& s : f.segments) {
      if (s.cubic)
        sink->AddBezier(D2D1::BezierSegment(s.c1, s.c2, s.end));
      else
        sink->AddLine(s.end);
    }
    sink->EndFigure(f.closed ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
  }
  // The sink's drawing calls return nothing; an error in any of them surfaces here, so this result
  // decides whether the geometry is usable.
  if (FAILED(sink->Close())) return nullptr;
  return geo;
}

ComPtr<ID2D1StrokeStyle> MakeD2DStrokeStyle(const StrokeOptions& opts) {
  Gfx& g = Gfx::Get();
  if (!g.d2dFactory) return nullptr;
  D2D1_CAP_STYLE cap = opts.roundCaps ? D2D1_CAP_STYLE_ROUND : D2D1_CAP_STYLE_FLAT;
  // Direct2D also takes dash lengths in multiples of the stroke width, so they pass unscaled. An
  // array is accepted only with the custom dash style, hence the solid style and null pointer go
  // together when there are no dashes.
  D2D1_STROKE_STYLE_PROPERTIES props = D2D1::StrokeStyleProperties(
      cap, cap, opts.roundDashCaps ? D2D1_CAP_STYLE_ROUND : D2D1_CAP_STYLE_FLAT, opts.join, opts.miterLimit,
      opts.dashes.empty() ? D2D1_DASH_STYLE_SOLID : D2D1_DASH_STYLE_CUSTOM, 0.f);
  ComPtr<ID2D1StrokeStyle> style;
  if (FAILED(g.d2dFactory->CreateStrokeStyle(props, opts.dashes.empty() ? nullptr : opts.dashes.data(),
                                             static_cast<UINT32>(opts.dashes.size()), &style)))
    return nullptr;
  return style;
}

std::vector<std::vector<D2D1_POINT_2F>> FlattenPath(const FigurePath& path, float tolerance) {
  tolerance = std::max(1e-3f, tolerance);
  std::vector<std::vector<D2D1_POINT_2F>> out;
  for (const auto& f : path.figures) {
    std::vector<D2D1_POINT_2F> line{f.start};
    D2D1_POINT_2F at = f.start;
    for (const auto& s : f.segments) {
      if (!s.cubic) {
        line.push_back(s.end);
      } else {
        // Enough pieces that each chord stays within the tolerance of the curve.
        float poly = Dist(at, s.c1) + Dist(s.c1, s.c2) + Dist(s.c2, s.end);
        // The count grows with the root of the control polygon's length: length 100 at tolerance
        // 0.2 gives sqrt(500), about 22.4, so 23 pieces. The cap of 512 bounds the points per
        // curve; beyond it the chords just get longer.
        int n = static_cast<int>(std::ceil(std::sqrt(poly / tolerance)));
        n = std::clamp(n, 2, 512);
        for (int i = 1; i <= n; ++i) line.push_back(Cubic(at, s.c1, s.c2, s.end, static_cast<float>(i) / n));
      }
      at = s.end;
    }
    // The closing edge becomes a real segment so that dashes run along it too; a figure that
    // already ends on its start gets no duplicate point.
    if (f.closed && Dist(line.back(), f.start) > 0) line.push_back(f.start);
    out.push_back(std::move(line));
  }
  return out;
}

// Walks the line while left counts down the rest of the current pattern entry. With pattern {4, 6}
// on a line from 0 to 16, the cuts fall at 4, 10 and 14, giving dashes 0 to 4 and 10 to 14 and
// ending inside a gap.
std::vector<std::vector<D2D1_POINT_2F>> SplitDashes(const std::vector<D2D1_POINT_2F>& line,
                                                    const std::vector<float>& pattern) {
  std::vector<std::vector<D2D1_POINT_2F>> dashes;
  if (line.empty() || pattern.empty()) return dashes;
  size_t k = 0;
  // Without the floor, a pattern of zeros would never advance pos and the inner loop would not
  // end.
  float left = std::max(1e-4f, pattern[0]);
  bool on = true;
  std::vector<D2D1_POINT_2F> cur{line[0]};
  for (size_t i = 1; i < line.size(); ++i) {
    D2D1_POINT_2F a = line[i - 1], b = line[i];
    float len = Dist(a, b), pos = 0;
    // The comparison is strict, so an entry that ends exactly on a vertex is cut at the start of
    // the next segment, and a gap that ends exactly at the line's end starts no new dash.
    while (len - pos > left) {
      pos += left;
      float t = len > 0 ? pos / len : 1.f;
      D2D1_POINT_2F q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
      if (on) {
        cur.push_back(q);
        dashes.push_back(std::move(cur));
        cur.clear();
      } else {
        cur = {q};
      }
      on = !on;
      k = (k + 1) % pattern.size();
      left = std::max(1e-4f, pattern[k]);
    }
    // What remains of the entry carries over to the next segment; this keeps the phase across
    // vertices. A dash in progress takes the vertex as a point, so it bends there.
    left -= len - pos;
    if (on) cur.push_back(b);
  }
  // A dash cut short by the end of the line is kept, but a lone point is not.
  if (on && cur.size() >= 2) dashes.push_back(std::move(cur));
  return dashes;
}

// Draws three small shapes and judges single pixels by their alpha. The flags start out true, so a
// setup step that fails returns early with Direct2D counted as right.
StrokeSupport ProbeStrokeSupport() {
  StrokeSupport sup;
  Gfx& g = Gfx::Get();
  if (!g.d2dFactory || !g.wicFactory) return sup;
  ComPtr<IWICBitmap> bmp;
  if (FAILED(g.wicFactory->CreateBitmap(16, 16, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &bmp)))
    return sup;
  ComPtr<ID2D1RenderTarget> rt;
  D2D1_RENDER_TARGET_PROPERTIES props = D2D1::RenderTargetProperties(
      D2D1_RENDER_TARGET_TYPE_SOFTWARE, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
  if (FAILED(g.d2dFactory->CreateWicBitmapRenderTarget(bmp.Get(), props, &rt))) return sup;
  ComPtr<ID2D1SolidColorBrush> brush;
  if (FAILED(rt->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 1), &brush))) return sup;
  std::vector<uint32_t> px;
  // In 32-bit BGRA read as a little-endian integer, alpha is the top byte.
  auto alphaAt = [&](int x, int y) { return static_cast<int>(px[static_cast<size_t>(y) * 16 + x] >> 24); };
  auto draw = [&](const FigurePath& p, const StrokeOptions& opts, float alpha) {
    rt->BeginDraw();
    rt->Clear(D2D1::ColorF(0, 0, 0, 0));
    brush->SetColor(D2D1::ColorF(1, 1, 1, alpha));
    ComPtr<ID2D1PathGeometry> geo = MakePathGeometry(p);
    ComPtr<ID2D1StrokeStyle> style = MakeD2DStrokeStyle(opts);
    if (geo && style) rt->DrawGeometry(geo.Get(), brush.Get(), opts.width, style.Get());
    return SUCCEEDED(rt->EndDraw()) && ReadProbe(bmp.Get(), px);
  };
  // Dashes 4 px on, 6 px off along y = 8: x = 7 lies in the first gap.
  FigurePath line;
  line.Begin({0, 8});
  line.LineTo({16, 8});
  StrokeOptions dash;
  dash.width = 2;
  dash.dashes = {2, 3};
  dash.roundCaps = dash.roundDashCaps = false;
  // Both pixels are needed: a blank result fails the first check, and a line drawn solid fails the
  // second.
  if (draw(line, dash, 1)) sup.dashes = alphaAt(2, 8) > 128 && alphaAt(7, 8) < 32;
  // A round cap of radius 4 reaches 3 px before the start at x = 6.
  FigurePath stub;
  stub.Begin({6, 8});
  stub.LineTo({10, 8});
  StrokeOptions round;
  round.width = 8;
  // A flat cap would stop at x = 6 and leave this pixel clear.
  if (draw(stub, round, 1)) sup.roundCaps = alphaAt(3, 8) > 128;
  // An "X" of one figure at half alpha: its crossing keeps one coat.
  FigurePath cross;
  cross.Begin({1, 1});
  cross.LineTo({15, 15});
  cross.LineTo({15, 1});
  cross.LineTo({1, 15});
  StrokeOptions thick;
  thick.width = 3;
  thick.roundCaps = false;
  if (draw(cross, thick, 0.5f)) {
    // The lines cross at (8, 8), the corner shared by these two pixels. One coat at half alpha
    // gives about 128 and two give about 191, so 160 separates them.
    int a = alphaAt(8, 8), b = alphaAt(7, 7);
    sup.oneCoat = std::max(a, b) < 160;
  }
  return sup;
}

StrokeSupport ChosenStrokeSupport() {
  // Forced modes return before the cache, so they never run the probe.
  if (g_forced == 0) return StrokeSupport{};
  if (g_forced == 1) return StrokeSupport{false, false, false};
  Choice& c = TheChoice();
  int gen = Gfx::Get().generation;
  // A new generation can bring a different device, so the old answer is dropped.
  if (c.generation != gen) {
    c.support = ProbeStrokeSupport();
    c.generation = gen;
  }
  return c.support;
}

void ForceStrokeLayerForTest(int mode) {
  g_forced = mode;
  // Emptying the cache makes a return to mode -1 probe again.
  TheChoice().generation = -1;
}

void StrokePathOn(ID2D1RenderTarget* rt, ID2D1SolidColorBrush* brush, const FigurePath& path,
                  const StrokeOptions& opts) {
  // Written as a negated comparison so that a NaN width is rejected too.
  if (!rt || !brush || path.Empty() || !(opts.width > 0)) return;
  const StrokeSupport sup = ChosenStrokeSupport();
  if (sup.All()) {
    ComPtr<ID2D1PathGeometry> g = MakePathGeometry(path);
    ComPtr<ID2D1StrokeStyle> style = MakeD2DStrokeStyle(opts);
    if (g && style) rt->DrawGeometry(g.Get(), brush, opts.width, style.Get());
    return;
  }
  const D2D1_COLOR_F colour = brush->GetColor();
  const float alpha = colour.a * brush->GetOpacity();
  // The brush can draw straight onto the target if overlaps cannot show: at full alpha, or when a
  // solid stroke needs no discs and so is a single DrawGeometry call that Direct2D blends once.
  if (alpha >= 0.999f || (sup.oneCoat && opts.dashes.empty() && (sup.roundCaps || !opts.roundCaps))) {
    StrokeOwn(rt, brush, path, opts, sup);
    return;
  }
  // Translucent: one opaque coat in a layer of the stroke's device box, drawn back at the alpha.
  D2D1_MATRIX_3X2_F m{};
  rt->GetTransform(&m);
  float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
  for (const auto& f : path.figures) {
    auto grow = [&](D2D1_POINT_2F p) {
      // Control points are enough for the box, since a cubic lies within their hull and an affine
      // transform keeps it so.
      D2D1_POINT_2F q{p.x * m._11 + p.y * m._21 + m._31, p.x * m._12 + p.y * m._22 + m._32};
      minX = std::min(minX, q.x);
      minY = std::min(minY, q.y);
      maxX = std::max(maxX, q.x);
      maxY = std::max(maxY, q.y);
    };
    grow(f.start);
    for (const auto& s : f.segments) {
      if (s.cubic) {
        grow(s.c1);
        grow(s.c2);
      }
      grow(s.end);
    }
  }
  // The box so far holds only the centre line. Half the scaled width plus 2 is added: width 10 at
  // scale 2 gives 12.
  const float reach = opts.width * TransformScale(rt) / 2 + 2;
  D2D1_SIZE_F size = rt->GetSize();
  // Edges are rounded outward and clipped to the target, so the layer is no larger than the part
  // that can be seen; a box wholly outside draws nothing.
  float left = std::max(0.f, std::floor(minX - reach)), top = std::max(0.f, std::floor(minY - reach));
  float right = std::min(size.width, std::ceil(maxX + reach)), bottom = std::min(size.height, std::ceil(maxY + reach));
  if (right <= left || bottom <= top) return;
  ComPtr<ID2D1BitmapRenderTarget> layer;
  if (FAILED(rt->CreateCompatibleRenderTarget(D2D1::SizeF(right - left, bottom - top), &layer))) return;
  ComPtr<ID2D1SolidColorBrush> opaque;
  if (FAILED(layer->CreateSolidColorBrush(D2D1::ColorF(colour.r, colour.g, colour.b, 1), &opaque))) return;
  layer->BeginDraw();
  layer->Clear(D2D1::ColorF(0, 0, 0, 0));
  // The shift comes after m because left and top are in transformed units: with left = 100, a
  // point that m puts at x = 120 lands at 20 in the layer.
  layer->SetTransform(m * D2D1::Matrix3x2F::Translation(-left, -top));
  StrokeOwn(layer.Get(), opaque.Get(), path, opts, sup);
  if (FAILED(layer->EndDraw())) return;
  ComPtr<ID2D1Bitmap> bitmap;
  if (FAILED(layer->GetBitmap(&bitmap))) return;
  // The rectangle is already transformed, so m must not apply again; it is put back afterwards for
  // the caller. Alpha is applied here once, to the finished coat.
  rt->SetTransform(D2D1::Matrix3x2F::Identity());
  rt->DrawBitmap(bitmap.Get(), D2D1::RectF(left, top, right, bottom), alpha,
                 D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
  rt->SetTransform(m);
}
