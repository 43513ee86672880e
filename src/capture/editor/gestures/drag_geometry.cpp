/*
 * Turns pointer positions into snapped line ends, rotations, box corners and text sizes. A corner
 * resize chains several of them: BoxCorner finds the dragged and the fixed corner,
 * KeepAspectCorner may adjust the pointer, MoveCorner applies it, and CentreKeeping re-centres a
 * turned box so that its fixed corner stays put. Nothing is remembered between calls, so callers
 * pass in the values from the press each time.
 */
#include <algorithm>
#include <cmath>

#include "capture/editor/gestures/drag.h"

namespace {
constexpr float kPi = 3.14159265358979323846f;

float SignOr(float v, float fallback) { return v > 0 ? 1.f : v < 0 ? -1.f : fallback; }
}  // namespace

ShotPoint SnapLineEnd(ShotPoint from, ShotPoint to) {
  const float dx = to.x - from.x, dy = to.y - from.y;
  const float len = std::hypot(dx, dy);
  if (len <= 0) return to;
  const float step = kPi / 4;
  const float a = std::round(std::atan2(dy, dx) / step) * step;
  // Axis-aligned steps land exactly on the axis.
  float cx = std::cos(a), cy = std::sin(a);
  if (std::fabs(cx) < 1e-6f) cx = 0;
  if (std::fabs(cy) < 1e-6f) cy = 0;
  return {from.x + len * cx, from.y + len * cy};
}

ShotPoint SquareEnd(ShotPoint from, ShotPoint to) {
  const float dx = to.x - from.x, dy = to.y - from.y;
  const float side = std::max(std::fabs(dx), std::fabs(dy));
  return {from.x + SignOr(dx, 1) * side, from.y + SignOr(dy, 1) * side};
}

float DragRotation(ShotPoint p, ShotPoint centre, float originRotation, float startAngle, bool snap) {
  float a = std::atan2(p.y - centre.y, p.x - centre.x) + originRotation - startAngle;
  if (!std::isfinite(a)) return originRotation;
  if (snap) a = std::round(a / (kPi / 12)) * (kPi / 12);
  a = std::remainder(a, 2 * kPi);  // [-pi, pi]
  // remainder can return -pi itself; this moves it to pi, so a half turn has a single value.
  if (a <= -kPi) a += 2 * kPi;
  if (std::fabs(a) < 0.0005f) a = 0;
  return a;
}

ShotPoint BoxCorner(const ShotRect& b, int handle) {
  switch (handle & 3) {
    case 0: return {b.left, b.top};
    case 1: return {b.right, b.top};
    case 2: return {b.right, b.bottom};
    default: return {b.left, b.bottom};
  }
}

ShotPoint KeepAspectCorner(const ShotRect& b, int handle, ShotPoint c) {
  const float w = std::max(0.5f, std::fabs(b.Width())), h = std::max(0.5f, std::fabs(b.Height()));
  const ShotPoint p = BoxCorner(b, OppositeCorner(handle));
  const ShotPoint q = BoxCorner(b, handle);
  // The axis pulled furthest decides, and the longer side never falls below 8. For a 100 x 50 box
  // with the pointer 150 across and 60 down from the fixed corner, the factors are 0.08, 1.2 and
  // 1.5, so the box becomes 150 x 75.
  const float factor = std::max({8 / std::max(w, h), std::fabs(c.y - p.y) / h, std::fabs(c.x - p.x) / w});
  const float sx = SignOr(c.x - p.x, SignOr(q.x - p.x, 1));
  const float sy = SignOr(c.y - p.y, SignOr(q.y - p.y, 1));
  return {p.x + sx * w * factor, p.y + sy * h * factor};
}

ShotRect MoveCorner(const ShotRect& b, int handle, ShotPoint c) {
  ShotRect r = b;
  switch (handle & 3) {
    case 0: r.left = c.x; r.top = c.y; break;
    case 1: r.right = c.x; r.top = c.y; break;
    case 2: r.right = c.x; r.bottom = c.y; break;
    default: r.left = c.x; r.bottom = c.y; break;
  }
  return r;
}

ShotPoint CentreKeeping(ShotPoint target, ShotPoint local, float hw, float hh, float angle) {
  const ShotPoint off = RotatePoint({local.x - hw, local.y - hh}, {0, 0}, angle);
  return {target.x - off.x, target.y - off.y};
}

float DragTextSize(ShotPoint c, ShotPoint q, ShotPoint u, float originSize) {
  const float qx = q.x - u.x, qy = q.y - u.y;
  const float len2 = qx * qx + qy * qy;
  // The ratio is 1 on Q and 0 on U, and negative beyond U, which the clamp below turns into size
  // 4. A diagonal of length 1 or less keeps the size at the press.
  float ratio = len2 > 1 ? ((c.x - u.x) * qx + (c.y - u.y) * qy) / len2 : 1.f;
  if (!std::isfinite(ratio)) ratio = 1;
  const float size = std::clamp(ratio * originSize, 4.f, 400.f);
  return std::round(size * 10) / 10;
}
