// The screenshot editor's sticker side: the panel's layout on plain values,
// the fitted loading of sticker pictures and the size of a placed sticker.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/editor/chrome/toolbar_layout.h"
#include "capture/editor/document.h"
#include "capture/stickers/library.h"

struct ToastImage;


// The panel's width and the toolbar's height in device-independent pixels.
constexpr float kStickerPanelWidth = 264;
constexpr float kEditorToolbarHeight = 106;

struct StickerChip {
  ShotRect rect;
  uint32_t kind = kHitStickerCategory;
  int value = 0;
  std::wstring label;
  bool selected = false;
};

struct StickerCellBox {
  ShotRect cell;  // the whole cell (may reach outside the grid)
  ShotRect hit;   // the cell limited to the grid's top and bottom
  int index = 0;  // into the selected group's stickers
};

struct StickerPanelLayout {
  float x0 = 0;  // the panel's left edge
  std::vector<StickerChip> chips;  // categories, then groups
  ShotRect grid;
  int columns = 4;
  float cellWidth = 0, cellHeight = 0;
  float scroll = 0;  // clamped
  std::vector<StickerCellBox> cells;  // only those at least partly visible
  ShotRect importButton;
};

// The category index within the categories (0 when none) and the group
// index within that category's groups (0 when none).
void ClampStickerSelection(const StickerLibrary& lib, int& category, int& group);
// The panel of a W x H client at DPI scale s; chipTextWidth measures a
// chip's label in the chip font. The indexes are clamped first.
StickerPanelLayout LayoutStickerPanel(const StickerLibrary& lib, int category, int group, float scroll, float W,
                                      float H, float s,
                                      const std::function<float(const std::wstring&)>& chipTextWidth);

// The size a picture of w x h is loaded at to fit maxW x maxH (0: no
// limit): scaled down by min(maxH / h, maxW / w) to truncated sizes of at
// least 1 when larger than either. False when a side is 0 or above 4096.
bool FitImageSize(uint32_t w, uint32_t h, uint32_t maxW, uint32_t maxH, uint32_t& outW, uint32_t& outH);
// Decodes a picture file (frame 0, premultiplied BGRA) fitted as above;
// null on any failure. COM must be initialised.
std::shared_ptr<const ToastImage> LoadImageFit(const std::wstring& path, uint32_t maxW, uint32_t maxH);

// The box of a sticker picture of bw x bh placed centred on p on an image of
// iw x ih: d = 0.22 * min(iw, ih) clamped to 64..360, scaled by d / 460.
ShotRect PlacedStickerBox(int bw, int bh, int iw, int ih, ShotPoint p);
// A placed sticker's box (origin) scaled about its centre so that the
// pointer c lies on its edge: with hw, hh its half sizes (at least 0.5) the
// factor is max(4 / min(hw, hh), |dy| / hh, |dx| / hw).
ShotRect ScaledStickerBox(const ShotRect& origin, ShotPoint c);
