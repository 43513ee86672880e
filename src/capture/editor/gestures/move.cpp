// Pointer moves: the hover over the chrome, then whatever the gesture in
// progress does with the pointer.
#include <algorithm>
#include <cmath>

#include "capture/editor/gestures/drag.h"
#include "capture/editor/shot_editor.h"

namespace {
ShotPoint Centre(const ShotRect& b) { return {(b.left + b.right) / 2, (b.top + b.bottom) / 2}; }
}  // namespace

ShotPoint ShotEditor::ClampToImage(ShotPoint p) const {
  return {std::clamp(p.x, 0.f, static_cast<float>(imageWidth)), std::clamp(p.y, 0.f, static_cast<float>(imageHeight))};
}

void ShotEditor::MouseMove(int x, int y, EditorModifiers keys) {
  // 1. Hover, during every gesture too.
  const int hover = HitItemAt(static_cast<float>(x), static_cast<float>(y));
  // Only a change of hovered item asks for a repaint, so idle moves over the same item cost none.
  if (hover != hoveredHit) {
    hoveredHit = hover;
    dirty = true;
  }
  if (dragMode == DragMode::None) return;
  dirty = true;
  const CanvasGeometry g = Canvas();
  const float z = g.zoom;
  // Two versions of the pointer: p may lie outside the image, which rotation and vertex drags need
  // to follow it there, while c is held to the image for the other gestures that edit or select
  // pixels.
  const ShotPoint p = g.ClientToImage({static_cast<float>(x), static_cast<float>(y)});
  const ShotPoint c = ClampToImage(p);
  switch (dragMode) {
    case DragMode::StickerDrop:
      StickerDropMove(x, y);
      return;
    case DragMode::Slider: {
      // The fraction along the track; the minimum width of 1 keeps an empty track from dividing by
      // zero.
      const float f = (static_cast<float>(x) - sliderTrack.left) / std::max(1.f, sliderTrack.Width());
      SetSliderValue(sliderIndex, std::clamp(f, 0.f, 1.f));
      return;
    }
    case DragMode::Pan:
      // The view centre moves against the pointer, in image units: 30 pixels to the right at zoom
      // 2 lowers panX by 15. Each step is relative to the previous move, so the last position must
      // be stored every time.
      panX -= static_cast<float>(x - panLastX) / z;
      panY -= static_cast<float>(y - panLastY) / z;
      panLastX = x;
      panLastY = y;
      return;
    case DragMode::Strip:
    case DragMode::Crop: {
      ShotPoint end = c;
      if (dragMode == DragMode::Crop && keys.shift) end = SquareEnd({dragX0, dragY0}, c);
      dragX1 = end.x;
      dragY1 = end.y;
      return;
    }
    case DragMode::VertexAnchor:
    case DragMode::VertexControl:
      // Both indices are checked on each move before they are used, and before an undo step is
      // pushed for a drag that has nothing to edit.
      if (vertexEditIndex < 0 || vertexEditIndex >= static_cast<int>(annotations.size())) return;
      if (selectedVertex < 0 ||
          selectedVertex >= static_cast<int>(annotations[static_cast<size_t>(vertexEditIndex)].vertices.size()))
        return;
      // The undo step is taken once, before the first change, so the whole drag is undone together
      // and a press without a move leaves no step.
      if (!dragChanged) {
        PushUndo();
        dragChanged = true;
      }
      VertexDrag(p, keys.alt);
      return;
    case DragMode::Create:
      CreateMove(c, keys.shift, z);
      return;
    case DragMode::Move:
      MoveDrag(c, z);
      return;
    case DragMode::Handle:
      HandleDrag(p, c, keys.shift);
      return;
    default:
      return;
  }
}

void ShotEditor::CreateMove(ShotPoint c, bool shift, float z) {
  if (selected < 0 || selected >= static_cast<int>(annotations.size())) return;
  Annotation& a = annotations[static_cast<size_t>(selected)];
  const bool freehandShape = a.type == kAnnotShape && a.shapeKind == 11 && !a.customShape;
  if (a.type == kAnnotPen || (a.type == kAnnotMarker && !shift) || freehandShape) {
    // A new point is kept only when it is at least 1.5 screen pixels from the last one; at zoom 3
    // that is 0.5 image units. This keeps slow strokes from piling up points.
    if (a.points.empty() ||
        std::hypot(c.x - a.points.back().x, c.y - a.points.back().y) >= 1.5f / z)
      a.points.push_back(c);
    return;
  }
  if (a.type == kAnnotMarker) {  // Shift: a straight highlight
    // Only the first point survives, so points gathered before Shift was pressed are dropped.
    // Releasing Shift in mid-drag goes on freehand from the end of this straight line.
    const ShotPoint first = a.points.empty() ? c : a.points.front();
    a.points = {first, c};
    return;
  }
  if (a.type == kAnnotSticker) {
    StickerSizingMove(c, z);
    return;
  }
  if (a.type == kAnnotArrow || a.type == kAnnotLine) {
    const ShotPoint end = shift ? SnapLineEnd({a.x1, a.y1}, c) : c;
    a.x2 = end.x;
    a.y2 = end.y;
    return;
  }
  if (IsResizableKind(a.type)) {
    const ShotPoint end = shift ? SquareEnd({a.x1, a.y1}, c) : c;
    a.x2 = end.x;
    a.y2 = end.y;
  }
}

void ShotEditor::MoveDrag(ShotPoint c, float z) {
  if (selected < 0 || selected >= static_cast<int>(annotations.size())) return;
  // The offset is measured from the press and applied to the copy in dragOrigin, not to the
  // current position, so rounding does not build up over many moves.
  const float dx = c.x - pressPoint.x, dy = c.y - pressPoint.y;
  if (!dragChanged) {
    // The drag starts once |dx| + |dy| reaches 2 screen pixels, so a slightly shaky click moves
    // nothing. After that dragChanged skips the test, and the annotation can be brought back to
    // exactly where it began.
    if (std::fabs(dx) + std::fabs(dy) < 2 / z) return;
    PushUndo();
    dragChanged = true;
  }
  Annotation& a = annotations[static_cast<size_t>(selected)];
  const Annotation& o = dragOrigin;
  a.x1 = o.x1 + dx;
  a.y1 = o.y1 + dy;
  a.x2 = o.x2 + dx;
  a.y2 = o.y2 + dy;
  a.points.resize(o.points.size());
  for (size_t i = 0; i < o.points.size(); ++i) a.points[i] = {o.points[i].x + dx, o.points[i].y + dy};
}

void ShotEditor::HandleDrag(ShotPoint p, ShotPoint c, bool shift) {
  if (selected < 0 || selected >= static_cast<int>(annotations.size())) return;
  if (!dragChanged) {
    PushUndo();
    dragChanged = true;
  }
  Annotation& a = annotations[static_cast<size_t>(selected)];
  const Annotation& o = dragOrigin;
  AnnotationTextMeasurer& m = Measurer();
  // The box and its centre come from the annotation as it was at the press. Using the live one
  // would feed each step's result into the next.
  const ShotRect ob = AnnotationBounds(o, m);
  const ShotPoint oc = Centre(ob);
  // 1. The rotation handle.
  if (dragHandle == kHandleRotation) {
    a.rotation = DragRotation(p, oc, o.rotation, rotateStartAngle, shift);
    return;
  }
  // 4. An end of an arrow or line.
  if (a.type == kAnnotArrow || a.type == kAnnotLine) {
    const bool start = dragHandle == 0;
    const ShotPoint other = start ? ShotPoint{o.x2, o.y2} : ShotPoint{o.x1, o.y1};
    const ShotPoint end = shift ? SnapLineEnd(other, c) : c;
    (start ? a.x1 : a.x2) = end.x;
    (start ? a.y1 : a.y2) = end.y;
    return;
  }
  if (dragHandle < 0 || dragHandle > 3) return;
  // A kind that cannot rotate is treated as unturned whatever its rotation field holds. Turning
  // the pointer back by rot about the old centre lets the corner arithmetic below work on an
  // upright box.
  const float rot = IsRotatableKind(o.type) ? o.rotation : 0.f;
  const ShotPoint local = rot != 0 ? RotatePoint(c, oc, -rot) : c;
  const int opposite = OppositeCorner(dragHandle);
  // 2. A text's corner scales its font.
  if (a.type == kAnnotText) {
    const ShotPoint u = BoxCorner(ob, opposite);
    // The new size is tried on a copy, since the text must be measured at that size before its new
    // box is known.
    Annotation t = o;
    t.size = DragTextSize(local, BoxCorner(ob, dragHandle), u, o.size);
    const ShotRect nb = AnnotationBounds(t, m);
    const float hw = nb.Width() / 2, hh = nb.Height() / 2;
    const ShotPoint uLocal = BoxCorner({0, 0, nb.Width(), nb.Height()}, opposite);
    // The opposite corner's place on the image is worked out with the old centre, then the new
    // centre is chosen to put the same corner of the new box there. Without rotation, dragging the
    // bottom-right corner simply leaves the top-left where it was.
    const ShotPoint centre = CentreKeeping(RotatePoint(u, oc, rot), uLocal, hw, hh, rot);
    a.size = t.size;
    a.x1 = a.x2 = centre.x - hw;
    a.y1 = a.y2 = centre.y - hh;
    // The current style takes the size as well, so it agrees with the text just resized.
    style.textSize = t.size;
    return;
  }
  // 3. A box's corner.
  if (!IsResizableKind(a.type)) return;
  // Stickers keep their aspect with or without Shift; other boxes do so only with it.
  const ShotPoint q = (a.type == kAnnotSticker || shift) ? KeepAspectCorner(ob, dragHandle, local) : local;
  const ShotRect nb = MoveCorner(ob, dragHandle, q);
  if (rot == 0) {
    a.x1 = nb.left;
    a.y1 = nb.top;
    a.x2 = nb.right;
    a.y2 = nb.bottom;
    return;
  }
  // The corner may have been dragged past the opposite one, so the edges are sorted first; the
  // half sizes below must not be negative.
  const ShotRect n{std::min(nb.left, nb.right), std::min(nb.top, nb.bottom), std::max(nb.left, nb.right),
                   std::max(nb.top, nb.bottom)};
  const ShotPoint fixed = BoxCorner(ob, opposite);
  const float hw = n.Width() / 2, hh = n.Height() / 2;
  // Resizing moves the centre the box turns about, so the fixed corner would drift if the edges
  // were stored as they are. Take a 0,0 to 100,50 box turned by 180 degrees and widened to 120
  // from its right edge: its top-left corner shows at (100, 50), the new centre becomes (40, 25),
  // and the stored box runs from -20 to 100.
  const ShotPoint centre =
      CentreKeeping(RotatePoint(fixed, oc, rot), {fixed.x - n.left, fixed.y - n.top}, hw, hh, rot);
  a.x1 = centre.x - hw;
  a.y1 = centre.y - hh;
  a.x2 = centre.x + hw;
  a.y2 = centre.y + hh;
}
