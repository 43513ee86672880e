// The editor's frame: background, the screenshot at the current zoom, the
// annotations, then the overlays and the chrome on top.
#include <algorithm>

#include "capture/editor/annotation_draw.h"
#include "capture/editor/shot_editor.h"
#include "gfx/gfx.h"
#include "gfx/toast_image.h"

using Microsoft::WRL::ComPtr;

EditorDevice& ShotEditor::Device() {
  if (!device_) device_ = std::make_unique<EditorDevice>();
  return *device_;
}

void ShotEditor::ReleaseDeviceResources() {
  if (device_) device_->DropAll();
}

void ShotEditor::DrawAnnotation(ID2D1RenderTarget* target, ID2D1SolidColorBrush* brush, const Annotation& a) {
  StickerCache* cache = nullptr;
  if (device_ && target && target == device_->onScreen) cache = &device_->placedStickers;
  DrawAnnotationOn(target, brush, a, Measurer(), image.get(), cache);
}

void ShotEditor::Paint(ID2D1DeviceContext* dc) {
  if (!dc) return;
  // 1. Background.
  dc->Clear(D2D1::ColorF(0.11f, 0.11f, 0.12f, 1));
  if (!image || imageWidth <= 0 || imageHeight <= 0) return;
  // 2. Device objects of this generation.
  EditorDevice& dev = Device();
  const int gen = Gfx::Get().generation;
  if (dev.screenshot.empty() || dev.screenshotGeneration != gen) {
    dev.DropScreenshot();
    const int maxSide = static_cast<int>(std::min<UINT32>(dc->GetMaximumBitmapSize(), 1u << 30));
    bool ok = true;
    for (const TileRect& t : ScreenshotTiles(imageWidth, imageHeight, maxSide)) {
      ComPtr<ID2D1Bitmap> bmp = BitmapFromImage(dc, *image, t.x, t.y, t.w, t.h);
      if (!bmp) {
        ok = false;
        break;
      }
      dev.screenshot.push_back({t, bmp});
    }
    if (ok)
      dev.screenshotGeneration = gen;
    else
      dev.DropScreenshot();
  }
  if (dev.cacheGeneration != gen) {
    dev.placedStickers.entries.clear();
    dev.thumbnails.clear();
    dev.cacheGeneration = gen;
  }
  dev.onScreen = dc;
  const CanvasGeometry g = Canvas();
  const ShotRect ir = g.ImageRect(imageWidth, imageHeight);
  ComPtr<ID2D1SolidColorBrush> brush;
  dc->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 0.12f), &brush);
  // 3. A light frame around the screenshot, not clipped.
  if (brush) dc->FillRectangle(D2D1::RectF(ir.left - s, ir.top - s, ir.right + s, ir.bottom + s), brush.Get());
  // 4. The screenshot inside the canvas, then clip to the image.
  dc->PushAxisAlignedClip(D2D1::RectF(g.canvas.left, g.canvas.top, g.canvas.right, g.canvas.bottom),
                          D2D1_ANTIALIAS_MODE_ALIASED);
  for (const auto& t : dev.screenshot) {
    D2D1_RECT_F dest = D2D1::RectF(g.origin.x + t.rect.x * g.zoom, g.origin.y + t.rect.y * g.zoom,
                                   g.origin.x + (t.rect.x + t.rect.w) * g.zoom,
                                   g.origin.y + (t.rect.y + t.rect.h) * g.zoom);
    dc->DrawBitmap(t.bitmap.Get(), dest, 1.f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
  }
  dc->PushAxisAlignedClip(D2D1::RectF(ir.left, ir.top, ir.right, ir.bottom), D2D1_ANTIALIAS_MODE_ALIASED);
  // 5. Image coordinates.
  D2D1_MATRIX_3X2_F saved{};
  dc->GetTransform(&saved);
  dc->SetTransform(D2D1::Matrix3x2F::Scale(g.zoom, g.zoom) * D2D1::Matrix3x2F::Translation(g.origin.x, g.origin.y) *
                   saved);
  // 6. The annotations in z-order, the caret right after the text being edited.
  if (brush) {
    for (size_t i = 0; i < annotations.size(); ++i) {
      DrawAnnotation(dc, brush.Get(), annotations[i]);
      if (static_cast<int>(i) == textEditIndex) PaintCaret(dc, annotations[i]);
    }
  }
  // 7. A crop or strip drag in progress.
  PaintDragPreview(dc);
  // 8.
  dc->SetTransform(saved);
  dc->PopAxisAlignedClip();
  // 9. Still inside the canvas.
  PaintSizeLabel(dc, g);
  PaintSelection(dc, g);
  dc->PopAxisAlignedClip();
  // 10-12. Chrome, toast and ghost, tooltip.
  PaintToolbar(dc);
  if (tool == ShotTool::Sticker) PaintStickerPanel(dc);
  PaintZoomPill(dc, g);
  PaintToast(dc);
  PaintStickerDrag(dc);
  PaintTooltip(dc);
  dev.onScreen = nullptr;
}

