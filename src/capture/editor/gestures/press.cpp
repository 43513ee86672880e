// A left press (or a double click's second press): the chrome's items
// first, then the canvas by tool. Each press either starts a drag, does its
// whole work at once, or does nothing.
#include <algorithm>
#include <cmath>

#include "capture/editor/window/text_hit.h"
#include "capture/editor/shot_editor.h"
#include "capture/editor/text_layout.h"

namespace {
// Gives the middle of a box. MousePress turns points about it, both for the caret test and for the
// start angle of a rotation.
ShotPoint Centre(const ShotRect& b) { return {(b.left + b.right) / 2, (b.top + b.bottom) / 2}; }
}  // namespace

// Takes x and y in client pixels and works through the numbered steps in order; the first step
// that claims the press returns. A step that starts a drag sets dragMode, which MouseRelease later
// reads to finish the gesture.
void ShotEditor::MousePress(int x, int y, bool doublePress, EditorModifiers) {
  if (hwnd) SetFocus(hwnd);
  dirty = true;
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  // 1. Hit items.
  const int hit = HitItemAt(fx, fy);
  if (hit >= 0) {
    // The item is copied, not referenced, so it stays valid even if a handler rebuilds hitItems.
    const HitItem item = hitItems[static_cast<size_t>(hit)];
    if (item.kind == 37) {
      StickerCellPress(item, x, y);
    } else if (item.kind == 20) {
      sliderIndex = item.value;
      dragMode = DragMode::Slider;
      sliderTrack = {item.left, item.top, item.right, item.bottom};
      sliderUndoTaken = false;
      TakeCapture();
      // The press itself already sets the value, as the fraction of the track to its left: on a
      // track from 100 to 300 a press at 150 gives 0.25. The divisor is at least 1, so a track
      // without width does not divide by zero.
      const float f = (fx - sliderTrack.left) / std::max(1.f, sliderTrack.Width());
      SetSliderValue(sliderIndex, std::clamp(f, 0.f, 1.f));
    } else {
      OnHitItem(item);
    }
    return;
  }
  // 2. The chrome without an item, any open popup, the side panel.
  const CanvasGeometry g = Canvas();
  if (fy < g.toolbarHeight || openPopup != 0) {
    // With a popup open, a press anywhere off the items only closes it; the canvas below does not
    // get that press.
    openPopup = 0;
    return;
  }
  if (g.panelWidth > 0 && fx >= static_cast<float>(width) - g.panelWidth) return;
  ShotPoint p = g.ClientToImage({fx, fy});
  // 3. The text being edited: a press inside it places the caret.
  if (textEditIndex >= 0) {
    if (textEditIndex < static_cast<int>(annotations.size())) {
      const Annotation& t = annotations[static_cast<size_t>(textEditIndex)];
      const ShotRect b = AnnotationBounds(t, Measurer());
      // The press is turned back by the text's own rotation about the box's centre, so that a
      // rotated text can be tested against its unrotated box. The 4 added on each side is in image
      // pixels.
      const ShotPoint q = RotatePoint(p, Centre(b), -t.rotation);
      if (q.x >= b.left - 4 && q.x <= b.right + 4 && q.y >= b.top - 4 && q.y <= b.bottom + 4) {
        auto layout = MakeAnnotationLayout(t.text, t.font, t.size, t.bold);
        caret = static_cast<int>(TextPositionInLayout(layout.Get(), t.text, q.x - t.x1, q.y - t.y1));
        caretVisible = true;
        return;
      }
    }
    // A press off the edited text ends the edit and then goes on through the steps below like any
    // other press.
    EndTextEdit();
  }
  // 4. Outside the image.
  const bool inside = p.x >= 0 && p.x <= imageWidth && p.y >= 0 && p.y <= imageHeight;
  if (!inside) {
    const bool selecting = tool == ShotTool::Select || tool == ShotTool::Sticker;
    // Handles and vertices can lie beyond the image's edge, so the selecting tools may still reach
    // them there. Crop and strip drags start from the nearest point of the image instead, and the
    // remaining presses end here.
    if (!(selecting && (HandleAt(p) >= 0 || vertexEditIndex >= 0))) {
      if (tool == ShotTool::Crop || tool == ShotTool::CutH || tool == ShotTool::CutV) {
        p = ClampToImage(p);
      } else {
        if (tool == ShotTool::Select) selected = -1;
        return;
      }
    }
  }
  // 5.
  TakeCapture();
  dragChanged = false;
  pressPoint = p;
  // 6. Vertex editing takes its own presses.
  if (tool == ShotTool::Select && vertexEditIndex >= 0) {
    // VertexPress gets the press only while the edited shape is still the selected one. If it
    // declines, vertex editing ends and the same press goes on to select or move.
    if (vertexEditIndex == selected && VertexPress(p, doublePress)) {
      if (vertexDragging)
        dragMode = vertexDragControl ? DragMode::VertexControl : DragMode::VertexAnchor;
      else
        DropCapture();
      return;
    }
    EndVertexEdit();
  }
  // 7. Selecting presses.
  const int handle = HandleAt(p);
  // The -1 stands for no hit, and stickerUnder checks it before indexing. With the sticker tool, a
  // press on a handle or a placed sticker selects as the Select tool does; other presses go on to
  // place a new one.
  const int under = (tool == ShotTool::Sticker && handle < 0) ? HitTest(p) : -1;
  const bool stickerUnder = under >= 0 && annotations[static_cast<size_t>(under)].type == kAnnotSticker;
  if (tool == ShotTool::Select || (tool == ShotTool::Sticker && (handle >= 0 || stickerUnder))) {
    if (handle >= 0) {
      dragHandle = handle;
      dragMode = DragMode::Handle;
      // A copy of the annotation as it was at the press, before the drag changes it.
      dragOrigin = annotations[static_cast<size_t>(selected)];
      if (handle == kHandleRotation) {
        const ShotPoint c = Centre(AnnotationBounds(dragOrigin, Measurer()));
        // The angle from the box's centre to the press. With y pointing down, a press straight
        // above the centre gives -pi/2.
        rotateStartAngle = std::atan2(p.y - c.y, p.x - c.x);
      }
      return;
    }
    selected = HitTest(p);
    if (selected < 0) return;
    const Annotation& a = annotations[static_cast<size_t>(selected)];
    PickUpStyle(a);
    if (doublePress && a.type == kAnnotText) {
      // The edit begins at once and no drag follows, so the capture is given back first. The
      // double press on a shape below does the same.
      DropCapture();
      BeginTextEdit(selected);
      return;
    }
    if (doublePress && a.type == kAnnotShape) {
      DropCapture();
      BeginVertexEdit(selected);
      return;
    }
    dragMode = DragMode::Move;
    dragOrigin = a;
    return;
  }
  switch (tool) {
    // 8. Placing a sticker (its own file).
    case ShotTool::Sticker:
      if (!StickerToolPress(p)) {
        DropCapture();
        selected = -1;
      }
      return;
    // 9. A badge, not selected.
    case ShotTool::Number:
      DropCapture();
      // The snapshot is taken before the badge is added, so undoing removes the badge.
      PushUndo();
      annotations.push_back(NewAnnotation(ShotTool::Number, p, style, nextNumber));
      return;
    // 10. A crop rectangle or a band.
    case ShotTool::Crop:
    case ShotTool::CutH:
    case ShotTool::CutV:
      dragMode = tool == ShotTool::Crop ? DragMode::Crop : DragMode::Strip;
      // Both corners start at the press point, so a click without movement leaves an empty
      // rectangle or band.
      dragX0 = dragX1 = p.x;
      dragY0 = dragY1 = p.y;
      return;
    // 11. A text: the one under the press, else a new one.
    case ShotTool::Text: {
      DropCapture();
      const int i = HitTest(p);
      if (i >= 0 && annotations[static_cast<size_t>(i)].type == kAnnotText) {
        BeginTextEdit(i);
        return;
      }
      PushUndo();
      annotations.push_back(NewAnnotation(ShotTool::Text, p, style, nextNumber));
      BeginTextEdit(static_cast<int>(annotations.size()) - 1);
      // Marks the text as made by this press, unlike the branch above, which opens an existing
      // one.
      textEditNew = true;
      return;
    }
    // 12. Drawing tools.
    case ShotTool::Pen:
    case ShotTool::Marker:
    case ShotTool::Arrow:
    case ShotTool::Line:
    case ShotTool::Rect:
    case ShotTool::Ellipse:
    case ShotTool::Shape:
    case ShotTool::Pixelate:
      // The snapshot must come before the annotation is added: MouseRelease discards a drawing
      // that is too small by erasing it and dropping this one snapshot. It finds the drawing
      // through selected, so that must point at the new last element.
      PushUndo();
      annotations.push_back(NewAnnotation(tool, p, style, nextNumber));
      selected = static_cast<int>(annotations.size()) - 1;
      dragMode = DragMode::Create;
      return;
    default:
      DropCapture();
      return;
  }
}
