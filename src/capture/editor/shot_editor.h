// The screenshot editor: one image, its annotations and the view on them, in
// a window of its own drawn with Direct2D. A never-opened editor holds a full
// document, so everything but the window works on plain values. UI thread
// only. Its Direct2D objects live behind EditorDevice (annotation_draw.h).
#pragma once
#include <windows.h>
#include <d2d1_1.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/editor/canvas.h"
#include "capture/editor/document.h"
#include "gfx/surface.h"

struct EditorDevice;

class ShotEditor : public SurfaceWindow {
 public:
  ShotEditor();
  ~ShotEditor() override;

  // Called on the UI thread with the full path of a saved copy.
  std::function<void(const std::wstring& path)> onSaved;
  // Posted once the user has closed the editor; the owner then destroys it.
  std::function<void()> onClosed;

  // Loads the image and shows the window; false when it cannot (the owner
  // then drops the editor). The window is not built yet, so it always fails.
  bool Open(const std::wstring& imagePath, const std::wstring& saveFolder);

  // Document.
  std::wstring imagePath;
  std::wstring saveFolder;
  std::shared_ptr<const ToastImage> image;  // premultiplied BGRA, shared with undo snapshots
  int32_t imageWidth = 0;
  int32_t imageHeight = 0;
  std::vector<Annotation> annotations;  // z-order: later drawn above and hit first
  int32_t nextNumber = 1;
  float zoom = 0;  // 0 = fit, else 0.1..8
  float panX = 0, panY = 0;
  ShotTool tool = ShotTool::Arrow;
  ToolStyle style;
  int selected = -1;
  int textEditIndex = -1;
  int vertexEditIndex = -1;
  int selectedVertex = -1;
  int selectedControl = 0;  // 0 incoming, 1 outgoing
  bool caretVisible = true;

  // Replaces the image (sizes follow); the screenshot bitmap is made again
  // on the next Paint.
  void SetImage(std::shared_ptr<const ToastImage> img);

  // Text measuring for bounds and badges; the editor's DirectWrite one
  // unless replaced (tests).
  AnnotationTextMeasurer* measurer = nullptr;
  // Taken before an edit that undo can take back (the history fills it in).
  std::function<void()> onUndoSnapshot;

  // View.
  CanvasGeometry Canvas() const;
  float EffectiveZoom() const { return Canvas().zoom; }

  // Geometry of the document.
  ShotPoint RotationHandlePoint(const Annotation& a) const;
  ShotPoint ToLocal(const Annotation& a, ShotPoint p) const;
  std::vector<ShapeVertex> OutlineVertices(const Annotation& a) const;
  int HitTest(ShotPoint p) const;
  int HandleAt(ShotPoint p) const;

  // Vertex editing of a shape.
  void BeginVertexEdit(int index);
  void EndVertexEdit();
  // A press at p (double: a double click); whether the press was taken.
  bool VertexPress(ShotPoint p, bool doublePress);
  // Deletes the selected vertex (at least four needed).
  void DeleteSelectedVertex();
  // Drags of the pressed anchor or control point.
  void VertexDrag(ShotPoint p, bool altHeld);
  void EndVertexDrag();
  bool vertexDragging = false;
  bool vertexDragControl = false;  // a control point (selectedControl) rather than the anchor
  bool vertexDragChanged = false;
  ShapeVertex vertexDragOrigin;
  // Turns the stroke of a freehand shape into its outline.
  void FinishFreehand(Annotation& a) const;

  // Drawing.
  void Paint(ID2D1DeviceContext* dc) override;
  // One annotation onto any target with the caller's brush (recoloured).
  void DrawAnnotation(ID2D1RenderTarget* target, ID2D1SolidColorBrush* brush, const Annotation& a);
  void ReleaseDeviceResources() override;
  // The device objects (screenshot tiles, sticker caches); made on demand.
  EditorDevice& Device();

 protected:
  // The layers of a frame drawn by the overlays and the chrome; each draws
  // nothing until its part of the editor is there.
  void PaintCaret(ID2D1DeviceContext* dc, const Annotation& a);
  void PaintDragPreview(ID2D1DeviceContext* dc);
  void PaintSizeLabel(ID2D1DeviceContext* dc, const CanvasGeometry& g);
  void PaintSelection(ID2D1DeviceContext* dc, const CanvasGeometry& g);
  void PaintToolbar(ID2D1DeviceContext* dc);
  void PaintStickerPanel(ID2D1DeviceContext* dc);
  void PaintZoomPill(ID2D1DeviceContext* dc, const CanvasGeometry& g);
  void PaintToast(ID2D1DeviceContext* dc);
  void PaintStickerGhost(ID2D1DeviceContext* dc);
  void PaintTooltip(ID2D1DeviceContext* dc);

 private:
  AnnotationTextMeasurer& Measurer() const;
  void Snapshot() {
    if (onUndoSnapshot) onUndoSnapshot();
  }
  std::unique_ptr<EditorDevice> device_;
  std::unique_ptr<AnnotationTextMeasurer> ownMeasurer_;
};
