/*
 * Turns recorded shapes into premultiplied pixels in fixed stages over one float alpha buffer.
 * Begin resets the layer size and the shape list, the Add calls append shapes, and Render does the
 * work: coverage, blur, threshold, clip, rims, colour. Each stage reads what the one before left
 * in the buffer, so their order decides the picture. The box chosen at the start of Render sets
 * the size of every buffer, and the At readers use it to turn layer coordinates into indices.
 */
#include "notch/drop/goo_cpu.h"

#include <algorithm>
#include <cmath>

namespace {

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// The shape's extent, before any blur margin.
void ShapeBounds(const GooShape& s, float& l, float& t, float& r, float& b) {
  if (s.kind == GooShape::RoundRect) {
    l = s.x0, t = s.y0, r = s.x1, b = s.y1;
  } else {
    l = s.x0 - s.radius, t = s.y0 - s.radius, r = s.x0 + s.radius, b = s.y0 + s.radius;
  }
}

// Takes the pixel's centre, not its corner. For a circle of radius 6, a centre 5.75 away has
// signed distance -0.25 and coverage 0.75, which gives a one pixel soft edge. Blobs have no edge;
// their alpha falls off linearly.
float ShapeCoverage(const GooShape& s, float px, float py) {
  switch (s.kind) {
    case GooShape::RoundRect:
      return EdgeCoverage(RoundRectDistance(px, py, s));
    case GooShape::Circle: {
      float d = std::hypot(px - s.x0, py - s.y0);
      return EdgeCoverage(d - s.radius);
    }
    case GooShape::Blob: {
      // Keeps the division below away from a zero radius.
      if (s.radius <= 0) return 0;
      float d = std::hypot(px - s.x0, py - s.y0);
      return Clamp01(s.strength * (1 - d / s.radius));
    }
  }
  return 0;
}

// v sampled at row y + dy (fractional), transparent outside.
float SampleShifted(const std::vector<float>& v, int w, int h, int x, int y, float dy) {
  float fy = static_cast<float>(y) + dy;
  // Floor, not a plain cast, because rows above the buffer are negative: -0.3 must give row -1
  // with weight 0.7 on row 0. Likewise y = 10 with dy = -2.21 mixes 0.21 of row 7 with 0.79 of row
  // 8.
  int y0 = static_cast<int>(std::floor(fy));
  float f = fy - static_cast<float>(y0);
  auto at = [&](int yy) { return (yy < 0 || yy >= h) ? 0.f : v[static_cast<size_t>(yy) * w + x]; };
  return at(y0) * (1 - f) + at(y0 + 1) * f;
}

}  // namespace

float EdgeCoverage(float signedDistance) { return Clamp01(0.5f - signedDistance); }

// Folds the point into one quadrant around the centre and measures from the inner rectangle left
// after taking the corner radius off. For a 20 x 10 rectangle from the origin with radius 4, the
// point (19, 5) gives qx = 3 and qy = -1, so the distance is 3 - 4 = -1, one pixel inside the
// right edge.
float RoundRectDistance(float px, float py, const GooShape& s) {
  float cx = (s.x0 + s.x1) * 0.5f, cy = (s.y0 + s.y1) * 0.5f;
  float hw = std::max(0.f, (s.x1 - s.x0) * 0.5f), hh = std::max(0.f, (s.y1 - s.y0) * 0.5f);
  // A radius beyond half the shorter side would turn the inner rectangle inside out; clamped, the
  // shape becomes a capsule.
  float r = std::clamp(s.radius, 0.f, std::min(hw, hh));
  float qx = std::fabs(px - cx) - (hw - r);
  float qy = std::fabs(py - cy) - (hh - r);
  float outside = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f));
  float inside = std::min(std::max(qx, qy), 0.f);
  return outside + inside - r;
}

std::vector<float> GaussianKernel(float sigma) {
  // The floor keeps the exponent's divisor above zero. A sigma of 0 is treated as 0.5, giving
  // radius 2 and 5 taps.
  float sg = std::max(0.5f, sigma);
  int radius = static_cast<int>(std::ceil(3 * sg));
  std::vector<float> k(static_cast<size_t>(2 * radius + 1));
  float sum = 0;
  for (int i = -radius; i <= radius; ++i) {
    float w = std::exp(-(static_cast<float>(i * i)) / (2 * sg * sg));
    k[static_cast<size_t>(i + radius)] = w;
    sum += w;
  }
  // Cutting the tails off at three sigma changes the sum, so the weights are scaled back to 1.
  // Otherwise a fully opaque area would not stay at 1 and the threshold would move the outline.
  for (float& w : k) w /= sum;
  return k;
}

// Blurs rows into tmp, then columns back into a, so the cost per pixel grows with the radius and
// not with its square. The buffer must hold at least w * h values.
void BlurAlpha(std::vector<float>& a, int w, int h, float sigma) {
  if (w <= 0 || h <= 0) return;
  std::vector<float> k = GaussianKernel(sigma);
  int radius = static_cast<int>(k.size() / 2);
  std::vector<float> tmp(a.size(), 0.f);
  for (int y = 0; y < h; ++y) {
    const float* row = &a[static_cast<size_t>(y) * w];
    float* out = &tmp[static_cast<size_t>(y) * w];
    for (int x = 0; x < w; ++x) {
      float sum = 0;
      // Limits the taps to pixels inside the row: at x = 2 with radius 9, lo is -2. The weights
      // left out are not made up for, so alpha falls towards the border as if transparent pixels
      // lay beyond it.
      int lo = std::max(-radius, -x), hi = std::min(radius, w - 1 - x);
      for (int i = lo; i <= hi; ++i) sum += row[x + i] * k[static_cast<size_t>(i + radius)];
      out[x] = sum;
    }
  }
  for (int y = 0; y < h; ++y) {
    float* out = &a[static_cast<size_t>(y) * w];
    int lo = std::max(-radius, -y), hi = std::min(radius, h - 1 - y);
    for (int x = 0; x < w; ++x) {
      float sum = 0;
      for (int i = lo; i <= hi; ++i)
        sum += tmp[static_cast<size_t>(y + i) * w + x] * k[static_cast<size_t>(i + radius)];
      out[x] = sum;
    }
  }
}

float ThresholdAlpha(float alpha, float sigma) {
  float k = 1 + 1.75f * sigma;
  return Clamp01(k * alpha + 0.5f - 0.5f * k);
}

void SoftGoo::Begin(int width, int height, int extraTop) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  extraTop_ = std::max(0, extraTop);
  shapes_.clear();
}

void SoftGoo::AddRoundRect(float left, float top, float right, float bottom, float radius) {
  if (right <= left || bottom <= top) return;
  GooShape s;
  s.kind = GooShape::RoundRect;
  s.x0 = left, s.y0 = top, s.x1 = right, s.y1 = bottom, s.radius = radius;
  shapes_.push_back(s);
}

void SoftGoo::AddBlob(float x, float y, float radius, float strength) {
  if (radius <= 0 || strength <= 0) return;
  GooShape s;
  s.kind = GooShape::Blob;
  s.x0 = x, s.y0 = y, s.radius = radius, s.strength = strength;
  shapes_.push_back(s);
}

void SoftGoo::AddCircle(float x, float y, float radius) {
  if (radius <= 0) return;
  GooShape s;
  s.kind = GooShape::Circle;
  s.x0 = x, s.y0 = y, s.radius = radius;
  shapes_.push_back(s);
}

bool SoftGoo::Render(const GooFrame& frame) {
  // Cleared before any early return, so a failed render cannot leave the previous frame's box or
  // pixels behind.
  boxX = boxY = boxW = boxH = 0;
  body.clear(), rimTop.clear(), rimBottom.clear(), pixels.clear();
  if (shapes_.empty() || width_ <= 0 || height_ <= 0) return false;

  float sigma = std::max(0.5f, frame.sigma);
  int blurRadius = static_cast<int>(std::ceil(3 * sigma));
  float shift = frame.shine.on ? 1.3f * frame.shine.width * frame.scale : 0.f;
  // Room for the blur's reach, the rim shift and two spare pixels. Sigma 3, rim width 1.7 and
  // scale 1 give 9 + 3 + 2 = 14.
  int margin = blurRadius + static_cast<int>(std::ceil(shift)) + 2;

  float l = 1e30f, t = 1e30f, r = -1e30f, b = -1e30f;
  for (const GooShape& s : shapes_) {
    float sl, st, sr, sb;
    ShapeBounds(s, sl, st, sr, sb);
    l = std::min(l, sl), t = std::min(t, st), r = std::max(r, sr), b = std::max(b, sb);
  }
  // The box is cut to the layer, whose top lies at -extraTop_. Shapes wholly outside it can leave
  // no area, which counts as nothing to show.
  int x0 = std::max(0, static_cast<int>(std::floor(l)) - margin);
  int y0 = std::max(-extraTop_, static_cast<int>(std::floor(t)) - margin);
  int x1 = std::min(width_, static_cast<int>(std::ceil(r)) + margin);
  int y1 = std::min(height_, static_cast<int>(std::ceil(b)) + margin);
  if (x1 <= x0 || y1 <= y0) return false;
  int w = x1 - x0, h = y1 - y0;

  // Coverage, combined like source-over.
  std::vector<float> a(static_cast<size_t>(w) * h, 0.f);
  for (const GooShape& s : shapes_) {
    float sl, st, sr, sb;
    ShapeBounds(s, sl, st, sr, sb);
    // Visits only the shape's own extent, widened by a pixel for its soft edge, and cut to the box
    // so that the indices stay in range.
    int px0 = std::max(x0, static_cast<int>(std::floor(sl)) - 1);
    int py0 = std::max(y0, static_cast<int>(std::floor(st)) - 1);
    int px1 = std::min(x1, static_cast<int>(std::ceil(sr)) + 1);
    int py1 = std::min(y1, static_cast<int>(std::ceil(sb)) + 1);
    for (int y = py0; y < py1; ++y) {
      float* row = &a[static_cast<size_t>(y - y0) * w];
      for (int x = px0; x < px1; ++x) {
        float c = ShapeCoverage(s, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
        if (c <= 0) continue;
        float& d = row[x - x0];
        // Overlaps build up without passing 1: two coverages of 0.5 give 0.75.
        d = d + c * (1 - d);
      }
    }
  }

  // The blur spreads neighbouring shapes into the gap between them. Where their sum there reaches
  // the threshold's range, the gap fills and they join.
  BlurAlpha(a, w, h, frame.sigma);
  bool any = false;
  for (float& v : a) {
    v = ThresholdAlpha(v, frame.sigma);
    any = any || v > 0;
  }
  // Tested before the clip, so a body lying wholly above the clip line still returns true, with a
  // box of transparent pixels.
  if (!any) return false;

  if (frame.clipLine >= 0) {
    // Turns the line into a count of box rows, rounding a partly covered row up. With y0 = -4, a
    // line at 10 clears 14 rows and one at 10.3 clears 15.
    int rows = std::clamp(static_cast<int>(std::ceil(frame.clipLine)) - y0, 0, h);
    std::fill(a.begin(), a.begin() + static_cast<size_t>(rows) * w, 0.f);
  }

  boxX = x0, boxY = y0, boxW = w, boxH = h;
  rimTop.assign(a.size(), 0.f);
  rimBottom.assign(a.size(), 0.f);
  // The rims come from the alpha after clipping, so the cut edge counts as a top edge and gets the
  // highlight too.
  if (frame.shine.on && shift > 0) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        size_t i = static_cast<size_t>(y) * w + x;
        if (a[i] <= 0) continue;
        // The copy moved down leaves the top edge uncovered, the copy moved up the bottom edge.
        rimTop[i] = a[i] * (1 - SampleShifted(a, w, h, x, y, -shift));
        rimBottom[i] = a[i] * (1 - SampleShifted(a, w, h, x, y, shift));
      }
  }

  pixels.assign(a.size(), 0u);
  float opacity = Clamp01(frame.opacity);
  const GooShine& sh = frame.shine;
  for (size_t i = 0; i < a.size(); ++i) {
    float A = a[i];
    if (A <= 0) continue;
    // The body is black, so its premultiplied colour starts at 0 and only the rims add any. On an
    // opaque pixel, a white highlight of alpha 0.6 gives R = 0.6 and leaves A at 1.
    float R = 0, G = 0, B = 0;
    auto over = [&](const float* c, float alpha) {
      if (alpha <= 0) return;
      R = c[0] * alpha + R * (1 - alpha);
      G = c[1] * alpha + G * (1 - alpha);
      B = c[2] * alpha + B * (1 - alpha);
      A = alpha + A * (1 - alpha);
    };
    over(sh.highlight, Clamp01(rimTop[i] * sh.highlightStrength * opacity));
    over(sh.rim, Clamp01(rimBottom[i] * sh.rimStrength * opacity));
    auto byte = [](float v) { return static_cast<uint32_t>(std::lround(Clamp01(v) * 255.f)); };
    // Stored little-endian, this puts the bytes in B, G, R, A order, which is what the bitmap
    // upload expects.
    pixels[i] = (byte(A) << 24) | (byte(R) << 16) | (byte(G) << 8) | byte(B);
  }
  body = std::move(a);
  return true;
}

// The empty check covers reads before the first successful render. Subtracting boxX and boxY also
// makes negative rows above the window valid positions.
float SoftGoo::At(const std::vector<float>& v, int x, int y) const {
  if (x < boxX || y < boxY || x >= boxX + boxW || y >= boxY + boxH || v.empty()) return 0;
  return v[static_cast<size_t>(y - boxY) * boxW + (x - boxX)];
}
float SoftGoo::BodyAt(int x, int y) const { return At(body, x, y); }
float SoftGoo::RimTopAt(int x, int y) const { return At(rimTop, x, y); }
float SoftGoo::RimBottomAt(int x, int y) const { return At(rimBottom, x, y); }
