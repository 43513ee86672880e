// Zoom, the wheel and the cursor: the view's answers to the pointer.
#include <algorithm>

#include "capture/editor/shot_editor.h"
#include "capture/editor/window/editor_logic.h"

namespace {
// Sizes at scale 1, multiplied by s where used: at 1.5 the toolbar is 159 pixels high and the
// panel 396 wide.
constexpr float kToolbarHeight = 106.f;
constexpr float kPanelWidth = 264.f;
}  // namespace

void ShotEditor::StepZoom(bool in, bool anchored, float x, float y) {
  // Steps start from the zoom in effect, which a fitted image may have without it being stored in
  // zoom.
  const float now = EffectiveZoom();
  // A long image fitted below the smallest step: "out" would enlarge it.
  if (!in && now <= 0.1f) return;
  SetZoom(ZoomStepFrom(now, in), anchored, x, y);
}

// Keeps the image point under the anchor in place; without an anchor that is the canvas centre.
// With the anchor 200 pixels right of the centre over image x 500, zoom 2 gives panX = 500 - 100 =
// 400, which puts x 500 back at 200 pixels.
void ShotEditor::SetZoom(float z, bool anchored, float x, float y) {
  z = std::clamp(z, 0.1f, 8.f);
  const CanvasGeometry g = Canvas();
  const float cx = (g.canvas.left + g.canvas.right) / 2;
  const float cy = (g.canvas.top + g.canvas.bottom) / 2;
  const float ax = anchored ? x : cx;
  const float ay = anchored ? y : cy;
  // Must be taken from the geometry of the old zoom, before zoom changes.
  const ShotPoint p = g.ClientToImage({ax, ay});
  zoom = z;
  panX = p.x - (ax - cx) / z;
  panY = p.y - (ay - cy) / z;
  dirty = true;
}

void ShotEditor::OnWheel(float delta, bool horizontal, float x, float y, EditorModifiers mods) {
  const float bar = kToolbarHeight * s;
  const bool overPanel = tool == ShotTool::Sticker && y >= bar && x >= width - kPanelWidth * s;
  if (overPanel) {
    // One wheel notch is 120 units and moves the list 70 pixels, scaled; turning the wheel forward
    // scrolls back, as far as 0.
    stickerScroll = std::max(0.f, stickerScroll - delta / 120.f * 70.f * s);
    dirty = true;
    return;
  }
  if (!horizontal && mods.ctrl) {
    // The step count carries no direction; the sign of delta supplies it.
    const int steps = WheelZoomSteps(static_cast<int>(delta));
    for (int i = 0; i < steps; ++i) StepZoom(delta > 0, true, x, y);
    return;
  }
  if (y < bar || openPopup != 0) return;
  // The view as drawn (clamped) becomes the pan, then it moves.
  const CanvasGeometry g = Canvas();
  panX = g.centre.x;
  panY = g.centre.y;
  const float d = WheelScrollDistance(delta, s, g.zoom);
  // Shift turns the vertical wheel sideways. The signs differ because a positive delta means
  // forward on the vertical wheel but right on the horizontal one.
  if (mods.shift)
    panX -= d;
  else if (horizontal)
    panX += d;
  else
    panY -= d;
  dirty = true;
}

const wchar_t* ShotEditor::CursorAt(float x, float y) const {
  const float bar = kToolbarHeight * s;
  const bool panel = tool == ShotTool::Sticker && x >= width - kPanelWidth * s;
  // Tested before any image mapping, since the toolbar, a popup and the panel lie over the canvas.
  if (y < bar || openPopup != 0 || panel) return hoveredHit >= 0 ? IDC_HAND : IDC_ARROW;
  const CanvasGeometry g = Canvas();
  const ShotPoint p = g.ClientToImage({x, y});
  if (p.x < 0 || p.y < 0 || p.x >= imageWidth || p.y >= imageHeight) return IDC_ARROW;
  switch (tool) {
    case ShotTool::Text: return IDC_IBEAM;
    case ShotTool::CutH: return IDC_SIZENS;
    case ShotTool::CutV: return IDC_SIZEWE;
    case ShotTool::Select: return HandleAt(p) >= 0 || HitTest(p) >= 0 ? IDC_SIZEALL : IDC_ARROW;
    case ShotTool::Sticker: {
      // Handles are tested first, so a selected item's handles keep their cursor where they lie
      // outside every item.
      if (HandleAt(p) >= 0) return IDC_SIZEALL;
      const int i = HitTest(p);
      if (i >= 0 && annotations[static_cast<size_t>(i)].type == kAnnotSticker) return IDC_SIZEALL;
      return IDC_CROSS;
    }
    default: return IDC_CROSS;
  }
}
