/*
 * Builds turned, cropped and cut copies of an image and moves annotation coordinates to match. The
 * pixel functions first check the source with ImageIsWhole, then take their target from
 * AllocateImage; both rely on PixelBytes for the size. The source is not modified, and a refusal
 * comes back as nullptr. The annotation functions must get the same direction or band as the pixel
 * operation, and a turn needs the image's size from before it. No state is kept between calls.
 */
#include "capture/editor/pixel_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr float kPi = 3.14159265358979323846f;

}  // namespace

// Sides beyond int32 are refused because the image stores them in that type. A failed buffer
// allocation also ends in nullptr, so callers have one result to check.
std::shared_ptr<ToastImage> AllocateImage(int64_t w, int64_t h) {
  size_t bytes = 0;
  if (w > std::numeric_limits<int32_t>::max() || h > std::numeric_limits<int32_t>::max() ||
      !PixelBytes(w, h, 0, bytes))
    return nullptr;
  auto out = std::make_shared<ToastImage>();
  try {
    out->pixels.resize(bytes / 4);
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const std::length_error&) {
    return nullptr;
  }
  out->width = static_cast<int32_t>(w);
  out->height = static_cast<int32_t>(h);
  return out;
}

bool PixelBytes(int64_t width, int64_t height, int64_t extra, size_t& out, bool fitsDword) {
  if (width < 1 || height < 1 || extra < 0) return false;
  const uint64_t limit = fitsDword ? 0xFFFFFFFFull : static_cast<uint64_t>(std::numeric_limits<size_t>::max() / 2);
  const uint64_t w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
  // Dividing the limit avoids a product that could overflow. With fitsDword, 40000 x 30000 is
  // refused because 0xFFFFFFFF / 4 / 30000 is 35791, less than the width.
  if (w > limit / 4 / h) return false;
  const uint64_t px = w * h * 4;
  if (px > limit - static_cast<uint64_t>(extra)) return false;
  // Written only on success; after a false result the caller's value is unchanged.
  out = static_cast<size_t>(px + static_cast<uint64_t>(extra));
  return true;
}

bool ImageIsWhole(const ToastImage& img) {
  size_t bytes = 0;
  // The count must match exactly, since the pixel functions compute their offsets from width and
  // height without checking each one.
  return PixelBytes(img.width, img.height, 0, bytes) && img.pixels.size() == bytes / 4;
}

std::shared_ptr<ToastImage> RotatePixels(const ToastImage& img, bool right) {
  if (!ImageIsWhole(img)) return nullptr;
  const int64_t w = img.width, h = img.height;
  // The sides are exchanged: the result is h wide and w tall, so one step down a column of it is h
  // pixels.
  auto out = AllocateImage(h, w);
  if (!out) return nullptr;
  const uint32_t* src = img.pixels.data();
  uint32_t* dst = out->pixels.data();
  // The source pixel (x, y) lands at (h-1-y, x) turning right and at
  // (y, w-1-x) turning left (the new width is h). Blocks of 64 x 64 keep
  // both sides in the cache.
  constexpr int64_t kBlock = 64;
  for (int64_t by = 0; by < h; by += kBlock) {
    const int64_t ey = std::min(h, by + kBlock);
    for (int64_t bx = 0; bx < w; bx += kBlock) {
      const int64_t ex = std::min(w, bx + kBlock);
      for (int64_t y = by; y < ey; ++y) {
        const uint32_t* row = src + y * w;
        if (right) {
          // Source row y becomes column h-1-y, filled downwards. In a 3 x 2 image, pixel (2, 0)
          // lands at (1, 2), which is index 1 + 2 * 2 = 5.
          uint32_t* col = dst + (h - 1 - y);
          for (int64_t x = bx; x < ex; ++x) col[x * h] = row[x];
        } else {
          // Source row y becomes column y, filled from the bottom upwards. In a 3 x 2 image this
          // starts at index 4 for y = 0, and pixel (2, 0) reaches index 0.
          uint32_t* col = dst + y + (w - 1) * h;
          for (int64_t x = bx; x < ex; ++x) col[-x * h] = row[x];
        }
      }
    }
  }
  return out;
}

std::shared_ptr<ToastImage> CropPixels(const ToastImage& img, int left, int top, int w, int h) {
  // The sums are made in 64 bits, so a large left or top cannot wrap round and pass the check.
  if (!ImageIsWhole(img) || left < 0 || top < 0 || w < 1 || h < 1 ||
      static_cast<int64_t>(left) + w > img.width || static_cast<int64_t>(top) + h > img.height)
    return nullptr;
  auto out = AllocateImage(w, h);
  if (!out) return nullptr;
  for (int64_t y = 0; y < h; ++y)
    std::memcpy(out->pixels.data() + y * w, img.pixels.data() + (top + y) * static_cast<int64_t>(img.width) + left,
                static_cast<size_t>(w) * 4);
  return out;
}

std::shared_ptr<ToastImage> CutPixels(const ToastImage& img, bool horizontal, int a, int b) {
  if (!ImageIsWhole(img)) return nullptr;
  const int length = horizontal ? img.height : img.width;
  // Ends outside the image are pulled in before the band is measured: in an image 100 high, 90 to
  // 130 becomes 90 to 100 and leaves 90 rows. An empty band, or one covering the whole length, is
  // refused.
  a = std::clamp(a, 0, length);
  b = std::clamp(b, 0, length);
  if (a > b) std::swap(a, b);
  const int band = b - a;
  if (band < 1 || band >= length) return nullptr;
  const int64_t w = img.width, h = img.height;
  auto out = horizontal ? AllocateImage(w, h - band) : AllocateImage(w - band, h);
  if (!out) return nullptr;
  const uint32_t* src = img.pixels.data();
  uint32_t* dst = out->pixels.data();
  if (horizontal) {
    // Rows lie one after another, so removing a horizontal band takes just two block copies, above
    // and below it.
    std::memcpy(dst, src, static_cast<size_t>(a * w) * 4);
    std::memcpy(dst + a * w, src + static_cast<int64_t>(b) * w, static_cast<size_t>((h - b) * w) * 4);
  } else {
    const int64_t nw = w - band;
    for (int64_t y = 0; y < h; ++y) {
      const uint32_t* row = src + y * w;
      uint32_t* to = dst + y * nw;
      // Columns have to be closed up row by row: cutting 3 to 5 from a row of 10 keeps pixels 0 to
      // 2 and moves 5 to 9 to positions 3 to 7.
      std::memcpy(to, row, static_cast<size_t>(a) * 4);
      std::memcpy(to + a, row + b, static_cast<size_t>(w - b) * 4);
    }
  }
  return out;
}

bool CropBox(ShotRect r, int imageWidth, int imageHeight, int& left, int& top, int& w, int& h) {
  auto clampTo = [](float v, int hi) {
    if (!(v > 0)) return 0;  // NaN too
    // The comparison comes before the cast because converting a float that does not fit an int is
    // undefined.
    return v >= static_cast<float>(hi) ? hi : static_cast<int>(v);
  };
  const int l = clampTo(std::floor(std::min(r.left, r.right)), imageWidth);
  const int rr = clampTo(std::ceil(std::max(r.left, r.right)), imageWidth);
  const int t = clampTo(std::floor(std::min(r.top, r.bottom)), imageHeight);
  const int bb = clampTo(std::ceil(std::max(r.top, r.bottom)), imageHeight);
  const int cw = rr - l, ch = bb - t;
  // Measured after rounding: 10.2 to 13.1 becomes 10 to 14 and passes with 4 pixels, while 10 to
  // 13 is refused.
  if (cw <= 3 || ch <= 3) return false;
  if (l == 0 && t == 0 && cw == imageWidth && ch == imageHeight) return false;
  left = l;
  top = t;
  w = cw;
  h = ch;
  return true;
}

// Three quarters of a turn becomes -pi/2, and exactly -pi becomes pi.
float WrapAngle(float angle) {
  while (angle > kPi) angle -= 2 * kPi;
  while (angle <= -kPi) angle += 2 * kPi;
  return angle;
}

void ShiftAnnotation(Annotation& a, float dx, float dy) {
  a.x1 += dx;
  a.x2 += dx;
  a.y1 += dy;
  a.y2 += dy;
  for (ShotPoint& p : a.points) {
    p.x += dx;
    p.y += dy;
  }
}

void RotateAnnotation(Annotation& a, bool right, int oldWidth, int oldHeight, const ShotRect& bounds) {
  const float W = static_cast<float>(oldWidth), H = static_cast<float>(oldHeight);
  // Uses H - y where RotatePixels uses h-1-y, because these are positions along edges, not pixel
  // indices: pixel row y spans y to y + 1.
  auto map = [&](ShotPoint p) { return right ? ShotPoint{H - p.y, p.x} : ShotPoint{p.y, W - p.x}; };
  if (IsRotatableKind(a.type)) {
    const ShotPoint c{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
    const ShotPoint m = map(c);
    // Rotatable kinds keep their unrotated box: only its centre is mapped, and the quarter turn
    // goes into rotation. Turning a 200 x 100 image right takes a centre at (50, 20) to (80, 50),
    // a shift of 30 both ways.
    ShiftAnnotation(a, m.x - c.x, m.y - c.y);
    a.rotation = WrapAngle(a.rotation + (right ? kPi / 2 : -kPi / 2));
    return;
  }
  ShotPoint p1 = map({a.x1, a.y1}), p2 = map({a.x2, a.y2});
  a.x1 = p1.x;
  a.y1 = p1.y;
  a.x2 = p2.x;
  a.y2 = p2.y;
  for (ShotPoint& p : a.points) p = map(p);
  // A turn exchanges which corner is top-left: with H = 100, turning right maps (10, 20)-(30, 40)
  // to (80, 10)-(60, 30), so x is swapped back into order.
  if (a.type == kAnnotPixelate) {
    if (a.x1 > a.x2) std::swap(a.x1, a.x2);
    if (a.y1 > a.y2) std::swap(a.y1, a.y2);
  }
}

// Needs a <= b. For a band from 10 to 20, 5 stays, 14 collapses to 10 and 25 becomes 15; 20 also
// gives 10, so there is no jump at the band's end.
float CutMap(float v, int a, int b) {
  if (v >= static_cast<float>(b)) return v - static_cast<float>(b - a);
  return std::min(v, static_cast<float>(a));
}

void CutAnnotation(Annotation& a, bool horizontal, int from, int to) {
  if (from > to) std::swap(from, to);
  if (a.type == kAnnotSticker) {
    const float c = horizontal ? (a.y1 + a.y2) / 2 : (a.x1 + a.x2) / 2;
    // Only the centre goes through the mapping, so the sticker keeps its size. With y from 12 to
    // 32 and a cut from 10 to 20, the centre 22 moves to 12 and both corners shift by -10.
    const float d = CutMap(c, from, to) - c;
    ShiftAnnotation(a, horizontal ? 0 : d, horizontal ? d : 0);
    return;
  }
  if (horizontal) {
    a.y1 = CutMap(a.y1, from, to);
    a.y2 = CutMap(a.y2, from, to);
    for (ShotPoint& p : a.points) p.y = CutMap(p.y, from, to);
  } else {
    a.x1 = CutMap(a.x1, from, to);
    a.x2 = CutMap(a.x2, from, to);
    for (ShotPoint& p : a.points) p.x = CutMap(p.x, from, to);
  }
}
