#include "notch/drop/drop_body.h"

#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gfx/gfx.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

void Mix(float* c, const float* to, float k) {
  for (int i = 0; i < 3; ++i) c[i] += (to[i] - c[i]) * k;
}

void SetRgb(float* c, float r, float g, float b) { c[0] = r, c[1] = g, c[2] = b; }

}  // namespace

GooShine DropShine(int tint, float alert, bool off) {
  GooShine s;
  s.highlightStrength = 0.6f;
  s.rimStrength = 0.45f;
  s.width = 1.7f;
  if (off || tint == 5) {
    s.on = false;
    return s;
  }
  s.on = true;
  switch (tint) {
    case 1: SetRgb(s.highlight, 0.5f, 0.78f, 1.0f), SetRgb(s.rim, 0.2f, 0.4f, 1.0f); break;
    case 2: SetRgb(s.highlight, 0.6f, 1.0f, 0.5f), SetRgb(s.rim, 0.1f, 0.8f, 0.45f); break;
    case 3: SetRgb(s.highlight, 1.0f, 0.45f, 0.45f), SetRgb(s.rim, 0.85f, 0.12f, 0.25f); break;
    case 4: SetRgb(s.highlight, 1.0f, 1.0f, 1.0f), SetRgb(s.rim, 0.75f, 0.82f, 1.0f); break;
    default: SetRgb(s.highlight, 0.66f, 0.5f, 1.0f), SetRgb(s.rim, 0.2f, 0.5f, 1.0f); break;
  }
  if (alert > 0.01f) {
    float k = std::min(1.f, 1.4f * alert);
    const float hot[3] = {1, 0.22f, 0.28f};
    const float rimHot[3] = {1, 0.5f, 0.1f};
    Mix(s.highlight, hot, k);
    Mix(s.rim, rimHot, k);
    s.highlightStrength = 0.6f + 0.35f * k;
    s.rimStrength = 0.45f + 0.35f * k;
  }
  return s;
}

GooShine DropShineFor(const DropBody& b) {
  bool off = b.effects == 1 || (b.restingShown && b.notchIdle == 5);
  return DropShine(b.tint, b.alert, off);
}

float DropCornerRadius(const DropBody& b) {
  float w = b.shape.right - b.shape.left, h = b.shape.bottom - b.shape.top;
  float half = std::max(0.f, std::min(w, h) * 0.5f);
  if (b.restingShown) return std::min(half, std::max(1.f, b.restingCorner));
  return std::min(half, 26.f * b.scale);
}

int DropExtraHeight(const DropBody& b) {
  if (b.shape.top >= 0) return 0;
  return static_cast<int>(std::ceil(-b.shape.top)) + 40;
}

float DropBlurRadius(const DropBody& b) { return (b.settled ? 1.6f : 3.f) * b.scale; }

float DropClipLine(const DropBody& b) {
  if (b.restingShown && b.notchIdle == 5 && b.shape.top < 0) return b.dropTop;
  return -1;
}

OutlinePoint RoundRectOutlinePoint(const D2D1_RECT_F& r, float radius, float angle) {
  GooShape s;
  s.kind = GooShape::RoundRect;
  s.x0 = r.left, s.y0 = r.top, s.x1 = r.right, s.y1 = r.bottom, s.radius = radius;
  float cx = (r.left + r.right) * 0.5f, cy = (r.top + r.bottom) * 0.5f;
  float dx = std::cos(angle), dy = std::sin(angle);
  // The distance grows along the ray from the centre: bisect for its zero.
  float lo = 0, hi = std::max(r.right - r.left, r.bottom - r.top) + 1;
  for (int i = 0; i < 40; ++i) {
    float mid = (lo + hi) * 0.5f;
    if (RoundRectDistance(cx + dx * mid, cy + dy * mid, s) < 0)
      lo = mid;
    else
      hi = mid;
  }
  float t = (lo + hi) * 0.5f;
  OutlinePoint p{cx + dx * t, cy + dy * t, 0, 0};
  const float e = 0.01f;
  float gx = RoundRectDistance(p.x + e, p.y, s) - RoundRectDistance(p.x - e, p.y, s);
  float gy = RoundRectDistance(p.x, p.y + e, s) - RoundRectDistance(p.x, p.y - e, s);
  float len = std::hypot(gx, gy);
  if (len > 0) {
    p.nx = gx / len, p.ny = gy / len;
  } else {
    p.nx = dx, p.ny = dy;
  }
  return p;
}

std::vector<GooShape> DropShapes(const DropBody& b) {
  std::vector<GooShape> out;
  const float s = b.scale;
  auto circle = [&](float x, float y, float r) {
    if (r <= 0) return;
    GooShape g;
    g.kind = GooShape::Circle;
    g.x0 = x, g.y0 = y, g.radius = r;
    out.push_back(g);
  };
  auto blob = [&](float x, float y, float r, float strength) {
    if (r <= 0 || strength <= 0) return;
    GooShape g;
    g.kind = GooShape::Blob;
    g.x0 = x, g.y0 = y, g.radius = r, g.strength = strength;
    out.push_back(g);
  };
  float radius = DropCornerRadius(b);
  {
    GooShape g;
    g.kind = GooShape::RoundRect;
    g.x0 = b.shape.left, g.y0 = b.shape.top, g.x1 = b.shape.right, g.y1 = b.shape.bottom;
    g.radius = radius;
    out.push_back(g);
  }
  float W = b.windowWidth;
  if (b.fade > 0.01f) blob(W / 2, -2 * s, 24 * s * b.fade, 7 * b.fade);
  if (b.gloss > 0.01f) {
    float width = b.shape.right - b.shape.left;
    float C = 0.75f * b.gloss * std::min(12.f * s, std::max(width / 2, 2.f * s));
    for (int i = 1; i <= 7; ++i) {
      float f = static_cast<float>(i) / 8;
      float y = f * (0.3f * (b.shape.bottom - b.shape.top) + b.shape.top);
      circle(W / 2, y, std::pow(1 - f, 0.8f) * C);
    }
  }
  if (b.effects != 0) return out;
  if (b.bump > 0.04f) {
    for (int i = 0; i < 22; ++i) {
      float A = 2 * kPi * static_cast<float>(i) / 22;
      OutlinePoint p = RoundRectOutlinePoint(b.shape, radius, A);
      float r = 2.5f + 5 * b.bump * (0.5f + 0.5f * std::sin(22 * b.shownTime + 7 * A + i));
      // Soft enough to melt into the outline, firm enough to stand out of it.
      blob(p.x - p.nx * 2 * s, p.y - p.ny * 2 * s, r * s, 2.f);
    }
  }
  for (const DropDroplet& d : b.droplets) {
    if (d.age < 0) continue;
    float q = d.life > 0 ? std::clamp(d.age / d.life, 0.f, 1.f) : 1.f;
    float B = d.distance * std::pow(std::sin(kPi * q), 1.2f);
    if (!(B >= 1.5f)) continue;
    OutlinePoint p = RoundRectOutlinePoint(b.shape, radius, d.angle);
    float tx = -p.ny, ty = p.nx;
    for (int j = 0; j <= 8; ++j) {
      float e = static_cast<float>(j) / 8;
      float along = e * B - 3 * s;
      float side = d.drift * B * e * e + 1.2f * s * std::sin(14 * b.shownTime + 3 * d.angle + 4 * e) * e;
      float r = std::max(1.1f * s, (1 - 0.82f * e) * d.radius);
      circle(p.x + p.nx * along + tx * side, p.y + p.ny * along + ty * side, r);
    }
  }
  return out;
}

void PaintDropBody(ID2D1DeviceContext* dc, GlowEffect& glow, const DropBody& b) {
  float radius = DropCornerRadius(b);
  int W = static_cast<int>(std::ceil(b.windowWidth)), H = static_cast<int>(std::ceil(b.windowHeight));
  if (!glow.Begin(dc, W, H, DropExtraHeight(b), b.scale)) {
    FillRoundRect(dc, b.shape, radius, D2D1_COLOR_F{0, 0, 0, 1});
    return;
  }
  for (const GooShape& g : DropShapes(b)) {
    switch (g.kind) {
      case GooShape::RoundRect:
        glow.AddRoundRect(D2D1::RectF(g.x0, g.y0, g.x1, g.y1), g.radius);
        break;
      case GooShape::Blob: glow.AddBlob(g.x0, g.y0, g.radius, g.strength); break;
      case GooShape::Circle: glow.AddCircle(g.x0, g.y0, g.radius); break;
    }
  }
  glow.Composite(DropBlurRadius(b), DropShineFor(b), DropClipLine(b));
}

void AddShoulder(ID2D1GeometrySink* sink, float x, float d, float r, float y) {
  if (!sink) return;
  sink->BeginFigure(D2D1::Point2F(x + r * d, y), D2D1_FIGURE_BEGIN_FILLED);
  sink->AddLine(D2D1::Point2F(x, y));
  sink->AddLine(D2D1::Point2F(x, y + r));
  D2D1_ARC_SEGMENT arc{D2D1::Point2F(x + r * d, y), D2D1::SizeF(r, r), 0,
                       d >= 0 ? D2D1_SWEEP_DIRECTION_CLOCKWISE
                              : D2D1_SWEEP_DIRECTION_COUNTER_CLOCKWISE,
                       D2D1_ARC_SIZE_SMALL};
  sink->AddArc(&arc);
  sink->EndFigure(D2D1_FIGURE_END_CLOSED);
}

bool WantsShoulders(const ShoulderFacts& f) { return f.notchIdle == 5 && f.dropTopOffset <= 0; }

float ShoulderRadius(const ShoulderFacts& f) { return (f.expanded ? 12.f : 8.f) * f.scale; }

void PaintShoulders(ID2D1DeviceContext* dc, const ShoulderFacts& f) {
  Gfx& g = Gfx::Get();
  if (!dc || !g.d2dFactory || !WantsShoulders(f)) return;
  ComPtr<ID2D1PathGeometry> path;
  ComPtr<ID2D1GeometrySink> sink;
  if (FAILED(g.d2dFactory->CreatePathGeometry(path.GetAddressOf())) ||
      FAILED(path->Open(sink.GetAddressOf())))
    return;
  float r = ShoulderRadius(f);
  AddShoulder(sink.Get(), f.left, -1, r, f.topY);
  AddShoulder(sink.Get(), f.right, 1, r, f.topY);
  if (FAILED(sink->Close())) return;
  if (ID2D1SolidColorBrush* b = g.Brush(D2D1_COLOR_F{0, 0, 0, 1})) dc->FillGeometry(path.Get(), b);
}
