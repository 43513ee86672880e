// The sticker panel at the editor's right edge while the sticker tool is on,
// and the ghost of a sticker dragged from it.
#include <algorithm>
#include <cmath>

#include "capture/editor/annotation_draw.h"
#include "capture/editor/shot_editor.h"
#include "capture/editor/stickers/sticker_panel.h"
#include "gfx/gfx.h"
#include "gfx/toast_image.h"

using Microsoft::WRL::ComPtr;

namespace {

// Draws the sticker panel and the ghost that follows the pointer during a drag from it. Each frame
// lays the panel out afresh from the library, the selection and the scroll offset, and adds a
// rectangle to hitItems for every chip, cell and button as it is drawn, which is how clicks and
// hovering find them. Thumbnails are cached by file path among the device objects, and the ghost
// reuses them, so it can show only a sticker the panel has already drawn.
constexpr D2D1_COLOR_F kAccent{10 / 255.f, 132 / 255.f, 1, 1};

D2D1_RECT_F ToD2D(const ShotRect& r) { return D2D1::RectF(r.left, r.top, r.right, r.bottom); }

D2D1_COLOR_F WithAlpha(D2D1_COLOR_F c, float a) {
  c.a = a;
  return c;
}

}  // namespace

void ShotEditor::PaintStickerPanel(ID2D1DeviceContext* dc) {
  if (!dc || tool != ShotTool::Sticker) return;
  // 1. The library, loaded on the first display and after an import.
  if (!stickerLibraryLoaded) {
    stickerLibrary = LoadStickerLibrary();
    stickerLibraryLoaded = true;
  }
  // Must precede the layout and the lookups below, which index categories and groups directly; a
  // reloaded library may have fewer of them than the stored selection expects.
  ClampStickerSelection(stickerLibrary, stickerCategory, stickerGroup);
  Gfx& gx = Gfx::Get();
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  IDWriteTextFormat* chipFont = gx.TextFormat(12 * s, 600);
  // Without a font the labels measure 0 wide and the layout still goes ahead.
  auto measure = [&](const std::wstring& t) { return chipFont ? gx.MeasureText(t, chipFont).width : 0.f; };
  const StickerPanelLayout L =
      LayoutStickerPanel(stickerLibrary, stickerCategory, stickerGroup, stickerScroll, W, H, s, measure);
  // The clamped offset is kept, so a wheel turn past the end starts from it.
  stickerScroll = L.scroll;
  stickerGrid = L.grid;
  // 2. Background and left edge.
  const float top = kEditorToolbarHeight * s;
  if (ID2D1SolidColorBrush* b = gx.Brush(D2D1::ColorF(34 / 255.f, 34 / 255.f, 37 / 255.f, 1)))
    dc->FillRectangle(D2D1::RectF(L.x0, top, W, H), b);
  if (ID2D1SolidColorBrush* b = gx.Brush(D2D1::ColorF(0, 0, 0, 0.45f)))
    dc->FillRectangle(D2D1::RectF(L.x0, top, L.x0 + s, H), b);
  // 3. Chips.
  for (const StickerChip& c : L.chips) {
    // The current size of hitItems is the index this chip is about to get: with 7 items present it
    // becomes item 7. The comparison must therefore come before the push, and the drawing order
    // must stay steady between frames for hoveredHit to name the same item.
    const bool hovered = static_cast<int>(hitItems.size()) == hoveredHit;
    const D2D1_COLOR_F fill = c.selected ? kAccent : D2D1::ColorF(1, 1, 1, hovered ? 0.14f : 0.06f);
    FillRoundRect(dc, ToD2D(c.rect), 13 * s, fill);
    DrawTextInBand(dc, c.label, chipFont, c.rect.left + 9 * s, c.rect.top, c.rect.bottom,
                   D2D1::ColorF(1, 1, 1, c.selected ? 1.f : 0.82f));
    hitItems.push_back({c.rect.left, c.rect.top, c.rect.right, c.rect.bottom, c.kind, c.value});
  }
  // 5. The visible cells, clipped to the grid.
  const StickerGroup* group = nullptr;
  if (!stickerLibrary.categories.empty() && !stickerLibrary.categories[stickerCategory].groups.empty())
    group = &stickerLibrary.categories[stickerCategory].groups[stickerGroup];
  if (group && !L.cells.empty()) {
    EditorDevice& dev = Device();
    // Direct2D requires each pushed clip to be popped, so nothing between here and the pop may
    // return early.
    dc->PushAxisAlignedClip(ToD2D(L.grid), D2D1_ANTIALIAS_MODE_ALIASED);
    for (const StickerCellBox& c : L.cells) {
      const Sticker& st = group->stickers[static_cast<size_t>(c.index)];
      const bool hovered = static_cast<int>(hitItems.size()) == hoveredHit;
      D2D1_COLOR_F fill = st.path == dragStickerPath
                              ? WithAlpha(kAccent, 0.75f)
                              : D2D1::ColorF(132 / 255.f, 134 / 255.f, 142 / 255.f, hovered ? 0.75f : 0.45f);
      FillRoundRect(dc,
                    D2D1::RectF(c.cell.left + 2 * s, c.cell.top + 2 * s, c.cell.right - 2 * s, c.cell.bottom - 2 * s),
                    8 * s, fill);
      // The thumbnail: decoded once, fitted to the cell; a failure is kept
      // too, so a broken file is not read again every frame.
      auto it = dev.thumbnails.find(st.path);
      if (it == dev.thumbnails.end()) {
        // The floor of 8 also keeps a tiny cell from turning into a negative number before the
        // unsigned cast. At s = 1 a cell 80 wide asks for a picture at most 68 wide.
        const uint32_t mw = static_cast<uint32_t>(std::max(8.f, L.cellWidth - 12 * s));
        const uint32_t mh = static_cast<uint32_t>(std::max(8.f, L.cellHeight - 12 * s));
        ComPtr<ID2D1Bitmap> bmp;
        if (auto img = LoadImageFit(st.path, mw, mh)) bmp = BitmapFromImage(dc, *img);
        it = dev.thumbnails.emplace(st.path, bmp).first;
      }
      if (ID2D1Bitmap* bmp = it->second.Get()) {
        const D2D1_SIZE_U px = bmp->GetPixelSize();
        // Whole-pixel corners keep the bitmap on the pixel grid, so it is not blurred. A 67 wide
        // picture in a cell from 100 to 180 would start at 106.5 and is drawn at 106.
        const float x = std::floor((c.cell.left + c.cell.right - px.width) / 2);
        const float y = std::floor((c.cell.top + c.cell.bottom - px.height) / 2);
        dc->DrawBitmap(bmp, D2D1::RectF(x, y, x + px.width, y + px.height), 1.f,
                       D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
      }
      // Added even when the thumbnail is missing, so a sticker whose picture failed to load still
      // answers the pointer.
      hitItems.push_back({c.hit.left, c.hit.top, c.hit.right, c.hit.bottom, kHitStickerCell, c.index});
    }
    dc->PopAxisAlignedClip();
  }
  // 6. The import button.
  const bool hovered = static_cast<int>(hitItems.size()) == hoveredHit;
  FillRoundRect(dc, ToD2D(L.importButton), 8 * s, D2D1::ColorF(1, 1, 1, hovered ? 0.16f : 0.08f));
  if (IDWriteTextFormat* f = gx.TextFormat(12.5f * s, 400)) {
    const std::wstring label = L"Importar paquete\u2026";
    const float tw = gx.MeasureText(label, f).width;
    // Half of the leftover width goes on each side: a label 120 wide in a button 200 wide starts
    // 40 in.
    DrawTextInBand(dc, label, f, (L.importButton.left + L.importButton.right - tw) / 2, L.importButton.top,
                   L.importButton.bottom, D2D1::ColorF(1, 1, 1, 0.92f));
  }
  hitItems.push_back({L.importButton.left, L.importButton.top, L.importButton.right, L.importButton.bottom,
                      kHitImport, 0});
}

void ShotEditor::PaintStickerDrag(ID2D1DeviceContext* dc) {
  // Looks at device_ directly instead of calling Device(), so drawing the ghost never creates the
  // device objects; without them there is no thumbnail to show.
  if (!dc || dragMode != DragMode::StickerDrop || dragStickerPath.empty() || !device_) return;
  auto it = device_->thumbnails.find(dragStickerPath);
  // An entry can hold a null bitmap, left by a picture that could not be loaded.
  if (it == device_->thumbnails.end() || !it->second) return;
  ID2D1Bitmap* bmp = it->second.Get();
  const D2D1_SIZE_U px = bmp->GetPixelSize();
  // The ghost is centred on the pointer at the thumbnail's own pixel size, and drawn at 0.8
  // opacity so that what lies under it shows through.
  const float x = stickerDragX - px.width / 2.f, y = stickerDragY - px.height / 2.f;
  dc->DrawBitmap(bmp, D2D1::RectF(x, y, x + px.width, y + px.height), 0.8f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
}
