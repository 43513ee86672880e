// The left release: the gesture ends first (so that the capture change the
// release causes finds none), then its result is kept, undone or applied.
#include <algorithm>
#include <cmath>

#include "capture/editor/shot_editor.h"

namespace {
// Puts the top-left corner in x1, y1 whichever way the drag went: (50, 40) to (10, 60) becomes
// (10, 40) to (50, 60).
void NormaliseCorners(Annotation& a) {
  if (a.x1 > a.x2) std::swap(a.x1, a.x2);
  if (a.y1 > a.y2) std::swap(a.y1, a.y2);
}
}  // namespace

void ShotEditor::MouseRelease() {
  dirty = true;
  if (dragMode == DragMode::Pan) return;  // the middle button's release ends it
  const DragMode mode = dragMode;
  dragMode = DragMode::None;
  DropCapture();
  // The annotation is looked up again by index, so the index is checked before the cases below use
  // it.
  const bool haveSelected = selected >= 0 && selected < static_cast<int>(annotations.size());
  switch (mode) {
    case DragMode::Create: {
      if (!haveSelected) break;
      Annotation& a = annotations[static_cast<size_t>(selected)];
      if (a.type == kAnnotSticker) break;
      // Removes what the press made together with its snapshot.
      auto discard = [this] {
        // Erasing ends the life of the annotation that a refers to, so a must not be touched after
        // discard() has run.
        annotations.erase(annotations.begin() + selected);
        DropUndo();
        selected = -1;
      };
      if (a.type == kAnnotShape && a.shapeKind == 11 && !a.customShape) {
        FinishFreehand(a);
        // FinishFreehand reports success by filling customShape; a stroke that leaves it empty is
        // removed.
        if (!a.customShape) discard();
      } else if (a.type == kAnnotPen || a.type == kAnnotMarker) {
        // Strokes are kept whatever their length and are left unselected.
        selected = -1;
      } else if (std::hypot(a.x2 - a.x1, a.y2 - a.y1) < 4 / EffectiveZoom()) {
        // The limit is 4 client pixels expressed in image pixels: at zoom 2, a drawing under 2
        // image pixels long counts as a stray click.
        discard();
      } else if (IsResizableKind(a.type)) {
        NormaliseCorners(a);
      }
      break;
    }
    case DragMode::Handle:
      // Dragging a handle past the opposite side swaps the corners, so they are put in order
      // again.
      if (haveSelected && IsResizableKind(annotations[static_cast<size_t>(selected)].type))
        NormaliseCorners(annotations[static_cast<size_t>(selected)]);
      break;
    case DragMode::Strip: {
      const bool horizontal = tool == ShotTool::CutH;
      // The axis comes from the current tool, so nothing is cut if neither strip tool is active
      // any more.
      if (!horizontal && tool != ShotTool::CutV) break;
      const float a0 = horizontal ? dragY0 : dragX0, a1 = horizontal ? dragY1 : dragX1;
      // The band grows outwards to whole pixels and excludes its end: a drag from 10.6 to 14.2
      // gives 10 to 15 and removes rows 10 to 14.
      const int from = static_cast<int>(std::floor(std::min(a0, a1)));
      const int to = static_cast<int>(std::ceil(std::max(a0, a1)));
      // A click at 10.4 still rounds to 10 and 11, a band of one pixel, so bands below 2 are
      // ignored.
      if (to - from < 2) break;
      if (CutStrip(horizontal, from, to))
        ShowToast(horizontal ? L"Franja horizontal eliminada \u00B7 Ctrl+Z la devuelve"
                             : L"Franja vertical eliminada \u00B7 Ctrl+Z la devuelve");
      else
        ShowToast(L"No se puede eliminar la imagen entera");
      break;
    }
    case DragMode::Crop:
      if (Crop({std::min(dragX0, dragX1), std::min(dragY0, dragY1), std::max(dragX0, dragX1),
                std::max(dragY0, dragY1)}))
        ShowToast(L"Recortada \u00B7 Ctrl+Z para deshacer");
      break;
    case DragMode::Slider:
      sliderUndoTaken = false;
      sliderIndex = -1;
      break;
    case DragMode::VertexAnchor:
    case DragMode::VertexControl:
      EndVertexDrag();
      break;
    case DragMode::StickerDrop:
      StickerDropRelease();
      break;
    default:
      break;
  }
}
