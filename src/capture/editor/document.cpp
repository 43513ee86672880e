/*
 * Makes annotations from a tool and a style, and computes their outlines, boxes and distances as
 * plain values; text sizes come in through the measurer, so no window or device is needed here.
 * Outlines live in a 0..1 space: VertexToImage stretches them over the box from AnnotationBounds
 * and then turns them about its centre, and ToLocal undoes both steps in reverse. Vertex edits
 * change the normalised outline in place and can push it past 0..1; NormaliseVertices then refits
 * box and outline together so that the drawn shape stays put. Freehand strokes are kept as image
 * points and thinned by SimplifyStroke.
 */
#include "capture/editor/document.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Indexed by the value of ShotTool, so the order has to follow the enum; a changed string would no
// longer match what an existing editor.ini holds.
const wchar_t* const kToolIds[kShotToolCount] = {
    L"select", L"pen",   L"marker", L"arrow",    L"line", L"rect", L"ellipse", L"shape",
    L"text",   L"number", L"sticker", L"pixelate", L"crop", L"cuth", L"cutv"};

ShapeVertex Corner(float x, float y) { return ShapeVertex{x, y, x, y, x, y, false}; }
ShapeVertex Curve(float x, float y, float ix, float iy, float ox, float oy, bool smooth) {
  return ShapeVertex{x, y, ix, iy, ox, oy, smooth};
}

ShotPoint Anchor(const ShapeVertex& v) { return {v.x, v.y}; }
ShotPoint In(const ShapeVertex& v) { return {v.inX, v.inY}; }
ShotPoint Out(const ShapeVertex& v) { return {v.outX, v.outY}; }

// Flower petals and cloud lobes: P(r, θ) = (0.5 + 0.39·r·cos θ, 0.5 + k·0.39·r·sin θ).
std::vector<ShapeVertex> Lobes(int n, float k, float anchorR, float controlR, float spread) {
  // The 0.39 scale leaves room for handles with r above 1; k below 1 flattens the figure
  // vertically about its centre.
  auto P = [k](float r, float th) {
    return ShotPoint{0.5f + 0.39f * r * std::cos(th), 0.5f + k * 0.39f * r * std::sin(th)};
  };
  std::vector<ShapeVertex> v;
  for (int i = 0; i < n; ++i) {
    // Anchors sit half a step before each lobe's axis. With n = 5 the first two are at -126 and
    // -54 degrees, so the lobe between them points to -90, straight up because y grows downwards.
    // The handles lie farther out than the anchors, which makes each segment bulge.
    float th = (i - 0.5f) * 2 * kPi / n - kPi / 2;
    float d = spread * 2 * kPi / n;
    ShotPoint a = P(anchorR, th), in = P(controlR, th - d), out = P(controlR, th + d);
    v.push_back(Curve(a.x, a.y, in.x, in.y, out.x, out.y, false));
  }
  return v;
}

// Only the two handles that face this segment count; a's in handle and b's out handle belong to
// the neighbouring segments.
bool StraightSegment(const ShapeVertex& a, const ShapeVertex& b) {
  return SamePoint(Out(a), Anchor(a)) && SamePoint(In(b), Anchor(b));
}

// The point at t of segment i of a normalised outline: straight segments
// linearly, curved ones as the cubic.
ShotPoint SegmentPoint(const std::vector<ShapeVertex>& v, size_t i, float t) {
  const ShapeVertex& a = v[i];
  // The modulo joins the last vertex to the first, which closes the outline.
  const ShapeVertex& b = v[(i + 1) % v.size()];
  if (StraightSegment(a, b)) return LerpPoint(Anchor(a), Anchor(b), t);
  return CubicBezierPoint(Anchor(a), Out(a), In(b), Anchor(b), t);
}

float Distance(ShotPoint a, ShotPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

ShotRect NormalisedBox(const Annotation& a) {
  return {std::min(a.x1, a.x2), std::min(a.y1, a.y2), std::max(a.x1, a.x2), std::max(a.y1, a.y2)};
}

// Marks the points to keep strictly between first and last; the caller has marked the two ends.
// The farthest point from the chord is kept if it is more than e away, and splits the run in two.
// Otherwise everything between the ends is dropped.
void Simplify(const std::vector<ShotPoint>& p, size_t first, size_t last, float e, std::vector<bool>& keep) {
  if (last <= first + 1) return;
  float best = -1;
  size_t at = first;
  for (size_t i = first + 1; i < last; ++i) {
    float d = DistanceToSegment(p[i], p[first], p[last]);
    if (d > best) {
      best = d;
      at = i;
    }
  }
  if (best > e) {
    keep[at] = true;
    Simplify(p, first, at, e, keep);
    Simplify(p, at, last, e, keep);
  }
}

}  // namespace

const wchar_t* ShotToolId(ShotTool tool) {
  int i = static_cast<int>(tool);
  return i >= 0 && i < kShotToolCount ? kToolIds[i] : L"";
}

// Ids above maxTool are treated as unknown and leave out untouched: with maxTool 11, "pixelate" is
// found but "crop" is not.
bool ShotToolFromId(const std::wstring& id, ShotTool& out, int maxTool) {
  for (int i = 0; i <= maxTool && i < kShotToolCount; ++i) {
    if (id == kToolIds[i]) {
      out = static_cast<ShotTool>(i);
      return true;
    }
  }
  return false;
}

bool IsResizableKind(int32_t t) {
  return t == kAnnotRect || t == kAnnotEllipse || t == kAnnotShape || t == kAnnotSticker ||
         t == kAnnotPixelate;
}

bool IsRotatableKind(int32_t t) {
  return t == kAnnotRect || t == kAnnotEllipse || t == kAnnotShape || t == kAnnotText ||
         t == kAnnotSticker;
}

// The record's own defaults are zeros, opacity included, so the values that must not be zero are
// set here. Both box corners start at the press point, giving an empty box.
Annotation BlankAnnotation(ShotPoint p) {
  Annotation a;
  a.x1 = a.x2 = p.x;
  a.y1 = a.y2 = p.y;
  a.opacity = 1;
  a.endHead = 1;
  a.startHead = 0;
  a.headSize = 18;
  a.sides = 5;
  a.size = 28;
  a.number = 1;
  a.numberColor = 0xFFFFFF;
  a.borderColor = 0xFFFFFF;
  return a;
}

// Style values are copied, so changing the style later leaves existing annotations alone.
Annotation NewAnnotation(ShotTool tool, ShotPoint p, const ToolStyle& st, int32_t& nextNumber,
                         std::shared_ptr<const ToastImage> sticker) {
  Annotation a = BlankAnnotation(p);
  // This works because AnnotationType uses the same numbers as ShotTool.
  a.type = static_cast<int32_t>(tool);
  switch (tool) {
    case ShotTool::Pen:
    case ShotTool::Marker:
    case ShotTool::Arrow:
    case ShotTool::Line:
    case ShotTool::Rect:
    case ShotTool::Ellipse:
    case ShotTool::Shape:
    case ShotTool::Pixelate:
      a.color = st.color;
      a.width = st.width;
      a.lineType = st.lineType;
      a.endHead = st.endHead;
      a.startHead = st.startHead;
      a.headSize = st.headSize;
      a.corners = st.corners;
      a.fill = st.fill;
      a.shapeKind = st.shapeKind;
      a.sides = st.sides;
      // Strokes ignore the style's line type and start with the press as their first point.
      if (tool == ShotTool::Pen || tool == ShotTool::Marker) {
        a.lineType = 0;
        a.points = {p};
      }
      // Must come after the common copy above, since it replaces the pen's colour and width with
      // the highlighter's own.
      if (tool == ShotTool::Marker) {
        a.color = st.highlightColor;
        a.width = st.highlightWidth;
        a.opacity = st.highlightOpacity;
      }
      if (tool == ShotTool::Pixelate) a.size = st.pixelSize;
      if (tool == ShotTool::Shape && st.shapeKind == 11) a.points = {p};
      break;
    case ShotTool::Text:
      a.color = st.color;
      a.font = st.font;
      a.bold = st.bold;
      a.size = st.textSize;
      a.width = 4;
      break;
    case ShotTool::Number:
      a.color = st.color;
      a.numbering = st.numbering;
      a.numberColor = st.numberColor;
      a.borderColor = st.borderColor;
      a.width = st.borderWidth;
      a.size = st.badgeSize;
      // The only place the counter moves, so the other tools use up no badge number.
      a.number = nextNumber++;
      break;
    case ShotTool::Sticker:
      a.color = 0xFF3B30;
      a.width = 4;
      a.sticker = std::move(sticker);
      break;
    // Select, crop and the cuts make no annotation; type 0 matches none of the kinds.
    default:
      a.type = 0;
      break;
  }
  return a;
}

// Projects p onto the line and clamps the foot to the segment. For a = (0,0) and b = (10,0), p =
// (3,4) gives t = 0.3 and distance 4, while p = (13,4) is clamped to t = 1 and gives 5.
float DistanceToSegment(ShotPoint p, ShotPoint a, ShotPoint b) {
  float dx = b.x - a.x, dy = b.y - a.y;
  float len2 = dx * dx + dy * dy;
  // A segment of no length would divide by zero; the distance to its single point is used.
  if (len2 <= 0) return Distance(p, a);
  float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.f, 1.f);
  return Distance(p, {a.x + t * dx, a.y + t * dy});
}

// The four weights add up to 1 for any t; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
ShotPoint CubicBezierPoint(ShotPoint p0, ShotPoint p1, ShotPoint p2, ShotPoint p3, float t) {
  float u = 1 - t;
  float b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
  return {b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x, b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y};
}

ShotPoint LerpPoint(ShotPoint a, ShotPoint b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// The tolerance is absolute and suits normalised outlines. At pixel coordinates in the hundreds,
// neighbouring floats are already farther apart than this, so there it amounts to equality.
bool SamePoint(ShotPoint a, ShotPoint b) { return std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f; }

// With y pointing down, a positive angle turns clockwise on screen: (1,0) turned by 90 degrees
// about the origin becomes (0,1), which is below it.
ShotPoint RotatePoint(ShotPoint p, ShotPoint c, float angle) {
  float dx = p.x - c.x, dy = p.y - c.y;
  float co = std::cos(angle), si = std::sin(angle);
  return {c.x + co * dx - si * dy, c.y + si * dx + co * dy};
}

// Only kinds 0, 1 and 5 use the side count. An unknown kind gives an empty outline, which callers
// have to expect.
std::vector<ShapeVertex> ShapeVertices(int32_t kind, int32_t sides) {
  int n = std::clamp<int32_t>(sides, 3, 12);
  std::vector<ShapeVertex> v;
  switch (kind) {
    case 0:
      // Tips and notches alternate, starting with a tip at the top: 5 sides give 10 vertices, 36
      // degrees apart. Stars with more than four tips get deeper notches.
      for (int i = 0; i < 2 * n; ++i) {
        float th = i * 2 * kPi / (2 * n) - kPi / 2;
        float r = (i % 2 == 0) ? 0.5f : (n > 4 ? 0.21f : 0.25f);
        v.push_back(Corner(0.5f + r * std::cos(th), 0.5f + r * std::sin(th)));
      }
      break;
    case 1:
      for (int i = 0; i < n; ++i) {
        float th = i * 2 * kPi / n - kPi / 2;
        v.push_back(Corner(0.5f + 0.5f * std::cos(th), 0.5f + 0.5f * std::sin(th)));
      }
      break;
    case 2:
      v = {Corner(0.5f, 0), Corner(1, 0.5f), Corner(0.5f, 1), Corner(0, 0.5f)};
      break;
    case 3:
      v = {Corner(0, 0.3f), Corner(0.58f, 0.3f), Corner(0.58f, 0), Corner(1, 0.5f),
           Corner(0.58f, 1), Corner(0.58f, 0.7f), Corner(0, 0.7f)};
      break;
    case 4:
      v = {Curve(0.5f, 0.3f, 0.5f, 0.06f, 0.5f, 0.06f, false), Curve(1, 0.36f, 1, 0.02f, 1, 0.64f, true),
           Curve(0.5f, 1, 0.62f, 0.8f, 0.38f, 0.8f, false), Curve(0, 0.36f, 0, 0.64f, 0, 0.02f, true)};
      break;
    case 5:
      v = Lobes(n, 1.f, 0.22f, 1.32f, 0.16f);
      break;
    case 6:
      // Handles may leave the 0..1 square while the curve stays inside: the out handle above has y
      // = -0.08, yet near t = 0.2 the curve's y is still about 0.007.
      v = {Curve(0.72f, 0.04f, 0.47f, 0.12f, 0.36f, -0.08f, false), Curve(0, 0.5f, 0, 0.14f, 0, 0.86f, true),
           Curve(0.72f, 0.96f, 0.36f, 1.08f, 0.47f, 0.88f, false),
           Curve(0.34f, 0.5f, 0.34f, 0.74f, 0.34f, 0.26f, true)};
      break;
    case 7:
      v = Lobes(8, 0.72f, 0.74f, 1.18f, 0.08f);
      break;
    case 8:
      v = {Curve(0.12f, 0, 0.054f, 0, 0.12f, 0, false),     Curve(0.88f, 0, 0.88f, 0, 0.946f, 0, false),
           Curve(1, 0.12f, 1, 0.054f, 1, 0.12f, false),     Curve(1, 0.64f, 1, 0.64f, 1, 0.706f, false),
           Curve(0.88f, 0.76f, 0.946f, 0.76f, 0.88f, 0.76f, false), Corner(0.38f, 0.76f),
           Corner(0.16f, 1),                                Corner(0.24f, 0.76f),
           Curve(0.12f, 0.76f, 0.12f, 0.76f, 0.054f, 0.76f, false), Curve(0, 0.64f, 0, 0.706f, 0, 0.64f, false),
           Curve(0, 0.12f, 0, 0.12f, 0, 0.054f, false)};
      break;
    case 9: {
      const float a = 1.f / 3, b = 2.f / 3;
      v = {Corner(a, 0), Corner(b, 0), Corner(b, a), Corner(1, a), Corner(1, b), Corner(b, b),
           Corner(b, 1), Corner(a, 1), Corner(a, b), Corner(0, b), Corner(0, a), Corner(a, a)};
      break;
    }
    case 10:
      v = {Corner(0.56f, 0), Corner(0.14f, 0.56f), Corner(0.45f, 0.56f), Corner(0.34f, 1),
           Corner(0.86f, 0.4f), Corner(0.55f, 0.4f), Corner(0.72f, 0)};
      break;
    case 11:
      v = {Curve(0.5f, 0.02f, 0.33f, 0.02f, 0.738f, 0.02f, true), Curve(0.98f, 0.42f, 0.98f, 0.25f, 0.98f, 0.59f, true),
           Curve(0.62f, 0.96f, 0.824f, 0.96f, 0.416f, 0.96f, true),
           Curve(0.04f, 0.66f, 0.04f, 0.83f, 0.04f, 0.439f, true),
           Curve(0.18f, 0.2f, 0.078f, 0.336f, 0.282f, 0.064f, true)};
      break;
    default:
      break;
  }
  return v;
}

std::vector<ShapeVertex> OutlineVertices(const Annotation& a) {
  if (a.customShape && a.vertices.size() > 1) return a.vertices;
  return ShapeVertices(a.shapeKind == 11 ? 0 : a.shapeKind, a.sides);
}

// Values below 1 count as 1, and an unknown numbering falls through to plain decimals.
std::wstring NumberText(int32_t value, int32_t numbering) {
  if (value < 1) value = 1;
  if (numbering == 1 || numbering == 2) {
    std::wstring s;
    wchar_t base = numbering == 1 ? L'a' : L'A';
    for (int64_t n = value; n > 0;) {
      // Letters have no zero digit, so one is taken off before each division: 26 gives "z", 27
      // gives "aa" and 28 gives "ab".
      --n;
      s.insert(s.begin(), static_cast<wchar_t>(base + n % 26));
      n /= 26;
    }
    return s;
  }
  // Roman numerals stop at 3999; larger values are written as decimals.
  if ((numbering == 3 || numbering == 4) && value < 4000) {
    static const struct {
      int value;
      const wchar_t* text;
    } kRoman[] = {{1000, L"M"}, {900, L"CM"}, {500, L"D"}, {400, L"CD"}, {100, L"C"}, {90, L"XC"}, {50, L"L"},
                  {40, L"XL"},  {10, L"X"},   {9, L"IX"},  {5, L"V"},    {4, L"IV"},  {1, L"I"}};
    std::wstring s;
    int n = value;
    // Taking the largest value first works because the subtractive pairs have entries of their
    // own: 1994 becomes M, CM, XC, IV.
    for (const auto& r : kRoman)
      while (n >= r.value) {
        s += r.text;
        n -= r.value;
      }
    if (numbering == 3)
      for (auto& c : s) c = static_cast<wchar_t>(c - L'A' + L'a');
    return s;
  }
  return std::to_wstring(value);
}

// The text's half width plus padding, but at least 0.78 of the size, so short numbers share one
// radius. With size 24 and border 2, a text 14 wide gives 1 + 18.72 = 19.72, and one 40 wide gives
// 1 + 28.64 = 29.64.
float BadgeRadius(const Annotation& a, AnnotationTextMeasurer& m) {
  float w = 0, h = 0;
  m.Measure(NumberText(a.number, a.numbering), L"Segoe UI", a.size, true, w, h);
  return 0.5f * a.width + std::max(0.5f * w + 0.36f * a.size, 0.78f * a.size);
}

// The box is the unrotated one. Pen and marker strokes grow by half their width; a badge is
// centred on x1, y1; text hangs from x1, y1 and ignores x2, y2. Other kinds use the box between
// their two corners, without the line width.
ShotRect AnnotationBounds(const Annotation& a, AnnotationTextMeasurer& m) {
  if ((a.type == kAnnotPen || a.type == kAnnotMarker) && !a.points.empty()) {
    ShotRect r{a.points[0].x, a.points[0].y, a.points[0].x, a.points[0].y};
    for (const auto& p : a.points) {
      r.left = std::min(r.left, p.x);
      r.top = std::min(r.top, p.y);
      r.right = std::max(r.right, p.x);
      r.bottom = std::max(r.bottom, p.y);
    }
    float g = a.width / 2;
    return {r.left - g, r.top - g, r.right + g, r.bottom + g};
  }
  if (a.type == kAnnotNumber) {
    float r = BadgeRadius(a, m);
    return {a.x1 - r, a.y1 - r, a.x1 + r, a.y1 + r};
  }
  if (a.type == kAnnotText) {
    float w = 0, h = 0;
    // Empty text is measured as a space so that it still has a line height. The minimums below
    // keep it at least 11.2 by 33.6 pixels at size 28.
    m.Measure(a.text.empty() ? std::wstring(L" ") : a.text, a.font, a.size, a.bold, w, h);
    return {a.x1, a.y1, a.x1 + std::max(0.4f * a.size, w), a.y1 + std::max(1.2f * a.size, h)};
  }
  return NormalisedBox(a);
}

void RotatedCorners(const Annotation& a, AnnotationTextMeasurer& m, ShotPoint out[4]) {
  ShotRect b = AnnotationBounds(a, m);
  float rot = IsRotatableKind(a.type) ? a.rotation : 0.f;
  ShotPoint c{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
  out[0] = RotatePoint({b.left, b.top}, c, rot);
  out[1] = RotatePoint({b.right, b.top}, c, rot);
  out[2] = RotatePoint({b.right, b.bottom}, c, rot);
  out[3] = RotatePoint({b.left, b.bottom}, c, rot);
}

// Scaling comes before turning, so a box that is not square keeps its right angles.
ShotPoint VertexToImage(const Annotation& a, ShotPoint n, AnnotationTextMeasurer& m) {
  ShotRect b = AnnotationBounds(a, m);
  ShotPoint c{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
  return RotatePoint({b.left + n.x * b.Width(), b.top + n.y * b.Height()}, c, a.rotation);
}

ShotPoint ToLocal(const Annotation& a, ShotPoint p, AnnotationTextMeasurer& m) {
  ShotRect b = AnnotationBounds(a, m);
  ShotPoint c{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
  ShotPoint q = RotatePoint(p, c, -a.rotation);
  // The floor keeps a flat box from dividing by zero.
  return {(q.x - b.left) / std::max(0.001f, b.Width()), (q.y - b.top) / std::max(0.001f, b.Height())};
}

void NormaliseVertices(Annotation& a) {
  auto& v = a.vertices;
  if (v.size() < 2) return;
  float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
  auto grow = [&](ShotPoint p) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  };
  // Measures the curve itself by its anchors and 15 points inside each segment; handles do not
  // count, as they may lie well outside the drawn shape.
  for (size_t i = 0; i < v.size(); ++i) {
    grow(Anchor(v[i]));
    const ShapeVertex& b = v[(i + 1) % v.size()];
    for (int j = 1; j <= 15; ++j) grow(CubicBezierPoint(Anchor(v[i]), Out(v[i]), In(b), Anchor(b), j / 16.f));
  }
  // A flat outline cannot be stretched to 0..1 without dividing by almost zero, so it is left as
  // it is.
  if (maxX - minX < 0.001f || maxY - minY < 0.001f) return;
  auto edge = [](float f) { return std::fabs(f) <= 1e-4f || std::fabs(f - 1) <= 1e-4f; };
  // Already fitted: all four extremes lie on 0 or 1. The size tests rule out both extremes of an
  // axis sitting on the same edge.
  if (edge(minX) && edge(minY) && edge(maxX) && edge(maxY) && maxX - minX > 0.5f && maxY - minY > 0.5f) return;
  ShotRect old = NormalisedBox(a);
  float w = old.Width(), h = old.Height();
  ShotRect nb{old.left + minX * w, old.top + minY * h, old.left + maxX * w, old.top + maxY * h};
  ShotPoint oc{(old.left + old.right) / 2, (old.top + old.bottom) / 2};
  ShotPoint d{(nb.left + nb.right) / 2 - oc.x, (nb.top + nb.bottom) / 2 - oc.y};
  // The shape turns about its box centre, so the centre's shift has to be turned too or the shape
  // would jump. A 100 by 100 box at the origin, turned 90 degrees, whose outline now reaches x =
  // 1.5 has d = (25,0); this becomes (0,25), and the centre moves from (50,50) to (50,75).
  ShotPoint turned = RotatePoint(d, {0, 0}, a.rotation);
  ShotPoint nc{oc.x + turned.x, oc.y + turned.y};
  float hw = nb.Width() / 2, hh = nb.Height() / 2;
  a.x1 = nc.x - hw;
  a.x2 = nc.x + hw;
  a.y1 = nc.y - hh;
  a.y2 = nc.y + hh;
  float sx = maxX - minX, sy = maxY - minY;
  for (auto& vx : v) {
    vx.x = (vx.x - minX) / sx;
    vx.inX = (vx.inX - minX) / sx;
    vx.outX = (vx.outX - minX) / sx;
    vx.y = (vx.y - minY) / sy;
    vx.inY = (vx.inY - minY) / sy;
    vx.outY = (vx.outY - minY) / sy;
  }
}

// Searches only the annotation's own vertices; with fewer than two, segment stays -1. Each segment
// is cut into 24 chords that are mapped to the image first, so distances are in pixels even in a
// stretched box.
OutlineNearest NearestOnOutline(const Annotation& a, ShotPoint p, AnnotationTextMeasurer& m) {
  OutlineNearest best;
  const auto& v = a.vertices;
  if (v.size() < 2) return best;
  for (size_t i = 0; i < v.size(); ++i) {
    ShotPoint prev = VertexToImage(a, SegmentPoint(v, i, 0), m);
    for (int j = 1; j <= 24; ++j) {
      ShotPoint cur = VertexToImage(a, SegmentPoint(v, i, j / 24.f), m);
      float d = DistanceToSegment(p, prev, cur);
      if (d < best.distance) {
        best.distance = d;
        best.segment = static_cast<int>(i);
        // The middle of the chord rather than the exact foot: j = 1 gives 1/48 and j = 24 gives
        // 47/48.
        best.t = j / 24.f - 1.f / 48;
      }
      prev = cur;
    }
  }
  return best;
}

int InsertVertex(std::vector<ShapeVertex>& v, int i, float t) {
  if (v.empty() || i < 0 || i >= static_cast<int>(v.size())) return -1;
  // Keeps the new vertex from landing on either end of the segment.
  t = std::clamp(t, 0.02f, 0.98f);
  size_t j = (static_cast<size_t>(i) + 1) % v.size();
  ShapeVertex& a = v[static_cast<size_t>(i)];
  ShapeVertex& b = v[j];
  ShapeVertex nv;
  if (StraightSegment(a, b)) {
    ShotPoint q = LerpPoint(Anchor(a), Anchor(b), t);
    nv = Corner(q.x, q.y);
  } else {
    // De Casteljau's split: the two halves together trace the same curve as before, provided both
    // neighbours' facing handles are shortened as well.
    ShotPoint p0 = Anchor(a), p1 = Out(a), p2 = In(b), p3 = Anchor(b);
    ShotPoint q0 = LerpPoint(p0, p1, t), q1 = LerpPoint(p1, p2, t), q2 = LerpPoint(p2, p3, t);
    ShotPoint r0 = LerpPoint(q0, q1, t), r1 = LerpPoint(q1, q2, t);
    ShotPoint s = LerpPoint(r0, r1, t);
    // a and b refer into v, so they are written before the insert, which may move the elements.
    a.outX = q0.x;
    a.outY = q0.y;
    b.inX = q2.x;
    b.inY = q2.y;
    nv = Curve(s.x, s.y, r0.x, r0.y, r1.x, r1.y, true);
  }
  // j is 0 when i is the last vertex: the new one goes to the front.
  v.insert(v.begin() + static_cast<std::ptrdiff_t>(j), nv);
  return static_cast<int>(j);
}

// Decides by the handles, not by the smooth flag: a vertex with even one handle pulled out becomes
// a corner first.
void ToggleVertex(std::vector<ShapeVertex>& v, int index) {
  if (index < 0 || index >= static_cast<int>(v.size())) return;
  size_t n = v.size(), i = static_cast<size_t>(index);
  ShapeVertex& x = v[i];
  if (SamePoint(In(x), Anchor(x)) && SamePoint(Out(x), Anchor(x))) {
    const ShapeVertex& prev = v[(i + n - 1) % n];
    const ShapeVertex& next = v[(i + 1) % n];
    // The handles run parallel to the line between the neighbours, a sixth of it each way:
    // neighbours at x = 0 and x = 0.6 give handles 0.1 either side of the anchor.
    float dx = (next.x - prev.x) / 6, dy = (next.y - prev.y) / 6;
    x.inX = x.x - dx;
    x.inY = x.y - dy;
    x.outX = x.x + dx;
    x.outY = x.y + dy;
    x.smooth = true;
  } else {
    x.inX = x.outX = x.x;
    x.inY = x.outY = x.y;
    x.smooth = false;
  }
}

// Both ends always survive. For (0,0), (5,0.4), (10,0) a tolerance of 1 drops the middle point and
// 0.3 keeps it. A stroke that ends where it began also works, as distances are then taken to that
// one point.
std::vector<ShotPoint> SimplifyStroke(const std::vector<ShotPoint>& p, float e) {
  if (p.size() < 2) return p;
  std::vector<bool> keep(p.size(), false);
  keep.front() = keep.back() = true;
  Simplify(p, 0, p.size() - 1, e, keep);
  std::vector<ShotPoint> out;
  for (size_t i = 0; i < p.size(); ++i)
    if (keep[i]) out.push_back(p[i]);
  return out;
}
