// The editor's document operations: bounds, hit testing, handles, vertex
// editing and the freehand outline, on the editor's plain state.
#include "capture/editor/shot_editor.h"

#include <algorithm>
#include <cmath>

#include "capture/editor/annotation_draw.h"
#include "capture/editor/text_layout.h"
#include "gfx/toast_image.h"

// Finds annotations and handles under a point and edits shape outlines, working on image points
// and the editor's public state. Tolerances meant as screen pixels are divided by the effective
// zoom, so they feel the same at any magnification. A vertex edit starts with BeginVertexEdit;
// VertexPress then records what was grabbed, VertexDrag moves it relative to that record, and
// EndVertexDrag normalises the outline. The index fields are public and can go stale, so the
// vertex operations check them against the annotations before use.
ShotEditor::ShotEditor() : ownMeasurer_(std::make_unique<DWriteAnnotationMeasurer>()) {}

ShotEditor::~ShotEditor() { Destroy(); }

void ShotEditor::SetImage(std::shared_ptr<const ToastImage> img) {
  image = std::move(img);
  imageWidth = image ? image->width : 0;
  imageHeight = image ? image->height : 0;
  // The device objects are made on demand, so there may be none yet. When they exist, their bitmap
  // still shows the previous image and has to go.
  if (device_) device_->DropScreenshot();
  dirty = true;
}

AnnotationTextMeasurer& ShotEditor::Measurer() const { return measurer ? *measurer : *ownMeasurer_; }

CanvasGeometry ShotEditor::Canvas() const {
  return ComputeCanvas(width, height, s, tool == ShotTool::Sticker, imageWidth, imageHeight, zoom, panX, panY);
}

ShotPoint ShotEditor::RotationHandlePoint(const Annotation& a) const {
  ShotRect b = AnnotationBounds(a, Measurer());
  ShotPoint c{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
  // The 28 scaled pixels are divided by the zoom, then the point turns with the box about its
  // centre. At s = 1 and zoom 2 the handle sits 14 image pixels above the top edge, 28 on screen.
  return RotatePoint({c.x, b.top - 28 * s / EffectiveZoom()}, c, a.rotation);
}

ShotPoint ShotEditor::ToLocal(const Annotation& a, ShotPoint p) const { return ::ToLocal(a, p, Measurer()); }

std::vector<ShapeVertex> ShotEditor::OutlineVertices(const Annotation& a) const { return ::OutlineVertices(a); }

int ShotEditor::HitTest(ShotPoint p) const {
  const float z = EffectiveZoom();
  // Six screen pixels of slack: 3 image pixels at zoom 2, 12 at zoom 0.5.
  const float t = 6 / z;
  AnnotationTextMeasurer& m = Measurer();
  // Walks from the end because later annotations are drawn above, so the topmost one under the
  // point wins.
  for (int i = static_cast<int>(annotations.size()) - 1; i >= 0; --i) {
    const Annotation& a = annotations[static_cast<size_t>(i)];
    ShotRect b = AnnotationBounds(a, m);
    ShotPoint q = p;
    // Turning the point back by the annotation's angle lets every test below use the upright,
    // unrotated box.
    if (IsRotatableKind(a.type) && a.rotation != 0)
      q = RotatePoint(p, {(b.left + b.right) / 2, (b.top + b.bottom) / 2}, -a.rotation);
    auto inGrown = [&](float g) {
      return q.x >= b.left - g && q.x <= b.right + g && q.y >= b.top - g && q.y <= b.bottom + g;
    };
    bool hit = false;
    switch (a.type) {
      case kAnnotPen:
      case kAnnotMarker: {
        const float reach = a.width / 2 + t;
        // A one-point stroke has no segment, so the loop below would never hit it; it is tested as
        // a dot. A stroke without points is never hit.
        if (a.points.size() == 1) {
          hit = std::hypot(q.x - a.points[0].x, q.y - a.points[0].y) <= reach;
        } else {
          for (size_t k = 1; k < a.points.size() && !hit; ++k)
            hit = DistanceToSegment(q, a.points[k - 1], a.points[k]) <= reach;
        }
        break;
      }
      case kAnnotText:
        // Text takes a fixed margin of 4 image pixels, which does not follow the zoom.
        hit = inGrown(4);
        break;
      case kAnnotNumber:
        hit = std::hypot(q.x - a.x1, q.y - a.y1) <= BadgeRadius(a, m) + t;
        break;
      case kAnnotShape:
      case kAnnotSticker:
      case kAnnotPixelate:
        hit = inGrown(t);
        break;
      case kAnnotRect:
      case kAnnotEllipse:
        // A filled rectangle or ellipse is hit anywhere in its grown box, an ellipse's empty
        // corners included. Without a fill only the outline counts, so a click inside reaches what
        // lies below.
        if (a.fill != 0) {
          hit = inGrown(t);
        } else if (a.type == kAnnotEllipse) {
          // Half-axes of at least 1 keep the divisions below finite for a flat ellipse.
          float ax = std::max(1.f, b.Width() / 2), by = std::max(1.f, b.Height() / 2);
          float cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
          float v = std::sqrt(((q.x - cx) / ax) * ((q.x - cx) / ax) + ((q.y - cy) / by) * ((q.y - cy) / by));
          // v is 1 on the outline, and the shorter half-axis turns the difference into an
          // approximate distance. With half-axes 100 and 50, a point 110 right of the centre has v
          // = 1.1 and counts as 5 away; a 4 wide line at zoom 1 reaches 2 + 6 = 8, so it hits.
          hit = std::min(ax, by) * std::fabs(v - 1) <= a.width / 2 + t;
        } else {
          ShotPoint tl{b.left, b.top}, tr{b.right, b.top}, br{b.right, b.bottom}, bl{b.left, b.bottom};
          float d = std::min({DistanceToSegment(q, tl, tr), DistanceToSegment(q, tr, br),
                              DistanceToSegment(q, br, bl), DistanceToSegment(q, bl, tl)});
          hit = d <= a.width / 2 + t;
        }
        break;
      case kAnnotArrow:
      case kAnnotLine: {
        // An arrow is as thick to the pointer as the larger of its line and 0.4 of its head. Head
        // size 20 and width 4 give 8, so at zoom 1 the reach is 4 + 6 = 10 along the whole length.
        float h = a.type == kAnnotArrow ? 0.4f * a.headSize : 0.f;
        hit = DistanceToSegment(q, {a.x1, a.y1}, {a.x2, a.y2}) <= std::max(h, a.width) / 2 + t;
        break;
      }
      default:
        break;
    }
    if (hit) return i;
  }
  return -1;
}

int ShotEditor::HandleAt(ShotPoint p) const {
  // While a text is being edited no handle is offered, whatever is selected.
  if (selected < 0 || selected >= static_cast<int>(annotations.size()) || textEditIndex >= 0) return -1;
  const Annotation& a = annotations[static_cast<size_t>(selected)];
  const float d = 9 / EffectiveZoom();
  auto within = [&](ShotPoint h) { return std::fabs(p.x - h.x) <= d && std::fabs(p.y - h.y) <= d; };
  if (a.type == kAnnotArrow || a.type == kAnnotLine) {
    if (within({a.x1, a.y1})) return 0;
    if (within({a.x2, a.y2})) return 1;
    return -1;
  }
  // Tested before the corners, so the rotation handle wins where a small box makes them overlap.
  if (IsRotatableKind(a.type) && within(RotationHandlePoint(a))) return 10;
  if (a.type == kAnnotText || IsResizableKind(a.type)) {
    ShotPoint c[4];
    RotatedCorners(a, Measurer(), c);
    for (int i = 0; i < 4; ++i)
      if (within(c[i])) return i;
  }
  return -1;
}

void ShotEditor::BeginVertexEdit(int index) {
  if (index < 0 || index >= static_cast<int>(annotations.size())) return;
  Annotation& a = annotations[static_cast<size_t>(index)];
  if (a.type != kAnnotShape) return;
  // A stock shape gets its current outline as editable vertices the first time; a shape that is
  // already custom keeps the ones it has.
  if (!a.customShape) {
    a.vertices = OutlineVertices(a);
    a.customShape = true;
  }
  vertexEditIndex = selected = index;
  selectedVertex = -1;
  dirty = true;
}

void ShotEditor::EndVertexEdit() {
  vertexEditIndex = -1;
  selectedVertex = -1;
  // With the flag cleared, a move that still arrives is ignored by VertexDrag.
  vertexDragging = false;
  dirty = true;
}

// Tries targets in order of precedence: the control points of the selected vertex, the anchors,
// the outline, then the inside of the box. Only a press that misses them all returns false.
bool ShotEditor::VertexPress(ShotPoint p, bool doublePress) {
  if (vertexEditIndex < 0 || vertexEditIndex >= static_cast<int>(annotations.size())) return false;
  Annotation& a = annotations[static_cast<size_t>(vertexEditIndex)];
  auto& v = a.vertices;
  AnnotationTextMeasurer& m = Measurer();
  const float d = 8 / EffectiveZoom();
  auto within = [&](ShotPoint n) {
    // Vertices are stored in the shape's own coordinates, so each is mapped to the image before it
    // is compared with the press.
    ShotPoint q = VertexToImage(a, n, m);
    return std::fabs(p.x - q.x) <= d && std::fabs(p.y - q.y) <= d;
  };
  if (selectedVertex >= 0 && selectedVertex < static_cast<int>(v.size())) {
    const ShapeVertex& sv = v[static_cast<size_t>(selectedVertex)];
    const ShotPoint anchor{sv.x, sv.y};
    const ShotPoint controls[2] = {{sv.inX, sv.inY}, {sv.outX, sv.outY}};
    for (int c = 0; c < 2; ++c) {
      // A control point lying on its anchor is skipped; otherwise it would be grabbed in place of
      // the anchor.
      if (SamePoint(controls[c], anchor) || !within(controls[c])) continue;
      selectedControl = c;
      vertexDragging = true;
      vertexDragControl = true;
      vertexDragChanged = false;
      vertexDragOrigin = sv;
      return true;
    }
  }
  for (int i = static_cast<int>(v.size()) - 1; i >= 0; --i) {
    if (!within({v[static_cast<size_t>(i)].x, v[static_cast<size_t>(i)].y})) continue;
    selectedVertex = i;
    dirty = true;
    if (!doublePress) {
      vertexDragging = true;
      vertexDragControl = false;
      vertexDragChanged = false;
      vertexDragOrigin = v[static_cast<size_t>(i)];
    } else {
      // The snapshot comes before the toggle so that undo brings back the old outline.
      PushUndo();
      ToggleVertex(v, i);
      NormaliseVertices(a);
    }
    return true;
  }
  OutlineNearest nearest = NearestOnOutline(a, p, m);
  if (nearest.segment < 0 || nearest.distance > d) {
    // Away from the outline, a press inside the rotated box is still taken and merely clears the
    // vertex selection.
    ShotRect b = AnnotationBounds(a, m);
    ShotPoint q = RotatePoint(p, {(b.left + b.right) / 2, (b.top + b.bottom) / 2}, -a.rotation);
    if (q.x >= b.left && q.x <= b.right && q.y >= b.top && q.y <= b.bottom) {
      selectedVertex = -1;
      dirty = true;
      return true;
    }
    return false;
  }
  // A single press on the outline is taken without changing anything; a double press inserts a
  // vertex there and selects it.
  if (doublePress) {
    PushUndo();
    selectedVertex = InsertVertex(v, nearest.segment, nearest.t);
    dirty = true;
  }
  return true;
}

void ShotEditor::DeleteSelectedVertex() {
  if (vertexEditIndex < 0 || vertexEditIndex >= static_cast<int>(annotations.size())) return;
  Annotation& a = annotations[static_cast<size_t>(vertexEditIndex)];
  // Four vertices are needed so that at least three, the fewest that enclose an area, remain.
  if (selectedVertex < 0 || selectedVertex >= static_cast<int>(a.vertices.size()) || a.vertices.size() < 4)
    return;
  PushUndo();
  a.vertices.erase(a.vertices.begin() + selectedVertex);
  // The old index would now name the following vertex or lie past the end.
  selectedVertex = -1;
  NormaliseVertices(a);
  dirty = true;
}

void ShotEditor::VertexDrag(ShotPoint p, bool altHeld) {
  if (!vertexDragging || vertexEditIndex < 0 || vertexEditIndex >= static_cast<int>(annotations.size())) return;
  Annotation& a = annotations[static_cast<size_t>(vertexEditIndex)];
  if (selectedVertex < 0 || selectedVertex >= static_cast<int>(a.vertices.size())) return;
  ShapeVertex& v = a.vertices[static_cast<size_t>(selectedVertex)];
  ShotPoint q = ToLocal(a, p);
  const ShapeVertex& o = vertexDragOrigin;
  if (!vertexDragControl) {
    // The shift is measured from the vertex as it was at the press, so repeated moves do not add
    // up. An anchor going from 0.5 to 0.6 takes a control at 0.4 to 0.5.
    float dx = q.x - o.x, dy = q.y - o.y;
    v.x = q.x;
    v.y = q.y;
    v.inX = o.inX + dx;
    v.inY = o.inY + dy;
    v.outX = o.outX + dx;
    v.outY = o.outY + dy;
  } else {
    float& cx = selectedControl == 0 ? v.inX : v.outX;
    float& cy = selectedControl == 0 ? v.inY : v.outY;
    float& ox = selectedControl == 0 ? v.outX : v.inX;
    float& oy = selectedControl == 0 ? v.outY : v.inY;
    cx = q.x;
    cy = q.y;
    // A smooth vertex mirrors the other control through the anchor: anchor 0.5 and dragged control
    // 0.7 put the other at 0.3. Holding Alt breaks the pair, and the vertex stays a corner
    // afterwards.
    if (v.smooth && !altHeld) {
      ox = 2 * v.x - q.x;
      oy = 2 * v.y - q.y;
    } else {
      v.smooth = false;
    }
  }
  vertexDragChanged = true;
  dirty = true;
}

void ShotEditor::EndVertexDrag() {
  // Normalising waits for the release, and a press that never moved leaves the outline untouched.
  if (vertexDragging && vertexDragChanged && vertexEditIndex >= 0 &&
      vertexEditIndex < static_cast<int>(annotations.size()))
    NormaliseVertices(annotations[static_cast<size_t>(vertexEditIndex)]);
  vertexDragging = false;
  vertexDragChanged = false;
}

void ShotEditor::FinishFreehand(Annotation& a) const {
  if (a.points.size() < 3) return;
  // Six screen pixels, but at least 3 image pixels: zoom 0.5 gives 12, while zoom 4 would give 1.5
  // and is raised to 3.
  const float e = std::max(3.f, 6 / EffectiveZoom());
  std::vector<ShotPoint> kept = SimplifyStroke(a.points, e);
  // An end near the start is dropped, since the outline closes by itself. At zoom 1 that means
  // within 24 pixels; the size check leaves at least three points.
  if (kept.size() > 3 && std::hypot(kept.front().x - kept.back().x, kept.front().y - kept.back().y) < 4 * e)
    kept.pop_back();
  if (kept.size() < 3) return;
  float minX = kept[0].x, minY = kept[0].y, maxX = minX, maxY = minY;
  for (const auto& p : kept) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  // Too thin a stroke is left as it was, which also keeps the divisions by w and h below away from
  // zero.
  if (maxX - minX < 2 || maxY - minY < 2) return;
  a.x1 = minX;
  a.y1 = minY;
  a.x2 = maxX;
  a.y2 = maxY;
  const float w = maxX - minX, h = maxY - minY;
  const size_t n = kept.size();
  std::vector<ShotPoint> norm(n);
  // Vertices are fractions of the box: x = 150 in a box from 100 to 300 becomes 0.25.
  for (size_t i = 0; i < n; ++i) norm[i] = {(kept[i].x - minX) / w, (kept[i].y - minY) / h};
  a.vertices.clear();
  for (size_t i = 0; i < n; ++i) {
    // Neighbours wrap round the closed outline. Adding n before subtracting keeps the unsigned
    // index from wrapping below zero: for n = 5 and i = 0 it gives 4.
    const ShotPoint& prev = norm[(i + n - 1) % n];
    const ShotPoint& next = norm[(i + 1) % n];
    // A sixth of the span between the neighbours, the Catmull-Rom rule for Bézier controls, makes
    // the curve pass smoothly through each point. Neighbours at 0.1 and 0.7 give an offset of 0.1
    // either way.
    float dx = (next.x - prev.x) / 6, dy = (next.y - prev.y) / 6;
    a.vertices.push_back(
        ShapeVertex{norm[i].x, norm[i].y, norm[i].x - dx, norm[i].y - dy, norm[i].x + dx, norm[i].y + dy, true});
  }
  a.customShape = true;
  a.points.clear();
}
