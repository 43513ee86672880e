// The pointer messages of the editor window, each turned into one step of a
// gesture: moves, left presses (a double click's second press counts as a
// double press) and releases, the right button on the preset slots, the
// middle-button pan and the loss of the capture.
#include "capture/editor/shot_editor.h"

void ShotEditor::TakeCapture() {
  if (hwnd) SetCapture(hwnd);
}

void ShotEditor::DropCapture() {
  if (hwnd && GetCapture() == hwnd) ReleaseCapture();
}

void ShotEditor::OnMouse(UINT msg, WPARAM, int x, int y, EditorModifiers mods) {
  switch (msg) {
    case WM_MOUSEMOVE:
      MouseMove(x, y, mods);
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      MousePress(x, y, msg == WM_LBUTTONDBLCLK, mods);
      return;
    case WM_LBUTTONUP:
      MouseRelease();
      return;
    case WM_RBUTTONUP:
      RightButtonUp(x, y);
      return;
    case WM_MBUTTONDOWN:
      MiddleButtonDown(x, y);
      return;
    case WM_MBUTTONUP:
      MiddleButtonUp();
      return;
    case WM_CAPTURECHANGED:
      CaptureLost();
      return;
    default:
      return;
  }
}

void ShotEditor::RightButtonUp(int x, int y) {
  dirty = true;
  if (static_cast<float>(y) >= Canvas().toolbarHeight) return;
  const int i = HitItemAt(static_cast<float>(x), static_cast<float>(y));
  if (i < 0) return;
  const HitItem item = hitItems[static_cast<size_t>(i)];
  if (item.kind == 15) PresetReplace(item.value);
}

void ShotEditor::MiddleButtonDown(int x, int y) {
  dirty = true;
  if (dragMode != DragMode::None) return;
  const CanvasGeometry g = Canvas();
  if (static_cast<float>(y) < g.toolbarHeight) return;
  if (imageWidth * g.zoom <= g.canvas.Width() && imageHeight * g.zoom <= g.canvas.Height()) return;
  // The clamped view becomes the pan itself.
  panX = g.centre.x;
  panY = g.centre.y;
  panLastX = x;
  panLastY = y;
  TakeCapture();
  dragMode = DragMode::Pan;
}

void ShotEditor::MiddleButtonUp() {
  dirty = true;
  if (dragMode != DragMode::Pan) return;
  dragMode = DragMode::None;
  DropCapture();
}

void ShotEditor::CaptureLost() {
  if (dragMode == DragMode::None) return;
  if (dragMode == DragMode::Pan) {
    dragMode = DragMode::None;
    dirty = true;
    return;
  }
  MouseRelease();
}
