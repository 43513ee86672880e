// Where the sticker panel's chips, cells and button go.
#include <algorithm>
#include <cmath>

#include "capture/editor/stickers/sticker_panel.h"

// The category is clamped first because the group count is read from it. std::clamp needs a low
// bound no higher than the high one, so an empty list takes 0 directly; that 0 is no valid
// subscript, and callers must still test for empty lists.
void ClampStickerSelection(const StickerLibrary& lib, int& category, int& group) {
  const int cats = static_cast<int>(lib.categories.size());
  category = cats == 0 ? 0 : std::clamp(category, 0, cats - 1);
  const int groups = cats == 0 ? 0 : static_cast<int>(lib.categories[category].groups.size());
  group = groups == 0 ? 0 : std::clamp(group, 0, groups - 1);
}

// Works downwards with a running y: category chips, group chips, then the grid in what is left
// above the import button, which is tied to the window's bottom.
StickerPanelLayout LayoutStickerPanel(const StickerLibrary& lib, int category, int group, float scroll, float W,
                                      float H, float s,
                                      const std::function<float(const std::wstring&)>& chipTextWidth) {
  ClampStickerSelection(lib, category, group);
  StickerPanelLayout L;
  L.x0 = W - kStickerPanelWidth * s;
  const float lineStart = L.x0 + 12 * s;
  const float right = W - 12 * s;
  float x = lineStart;
  float y = kEditorToolbarHeight * s + 12 * s;
  auto chip = [&](uint32_t kind, int value, const std::wstring& label, bool selected) {
    // Without a measuring function a chip is only its 18 * s of padding wide.
    const float w = 18 * s + (chipTextWidth ? chipTextWidth(label) : 0);
    // A chip that would pass the right margin starts a new line (unless it
    // is the first of its line, which stays however wide it is).
    if (x > lineStart && x + w > right) {
      x = lineStart;
      y += 26 * s + 4 * s;
    }
    L.chips.push_back({{x, y, x + w, y + 26 * s}, kind, value, label, selected});
    x += w + 4 * s;
  };
  const StickerCategory* cat = lib.categories.empty() ? nullptr : &lib.categories[category];
  for (size_t i = 0; i < lib.categories.size(); ++i)
    chip(kHitStickerCategory, static_cast<int>(i), lib.categories[i].name, static_cast<int>(i) == category);
  x = lineStart;
  // A chip is 26 high, so 36 from the last line's top leaves a gap of 10.
  y += 36 * s;
  // A single group needs no choice, so it gets no chips and the grid starts higher.
  if (cat && cat->groups.size() > 1) {
    for (size_t i = 0; i < cat->groups.size(); ++i)
      chip(kHitStickerGroup, static_cast<int>(i), cat->groups[i].name.empty() ? L"Todos" : cat->groups[i].name,
           static_cast<int>(i) == group);
    x = lineStart;
    y += 36 * s;
  }
  // The grid.
  const StickerGroup* g = (cat && !cat->groups.empty()) ? &cat->groups[group] : nullptr;
  const bool wide = g && g->wide;
  // In a very low window the bottom would lie above the top; max makes the grid's height 0
  // instead.
  L.grid = {L.x0 + 12 * s, y, right, std::max(H - 52 * s, y)};
  L.columns = wide ? 2 : 4;
  // At s = 1 the grid is 264 - 24 = 240 wide: four cells of 60 x 60, or two wide ones of 120 x 72.
  L.cellWidth = L.grid.Width() / L.columns;
  L.cellHeight = wide ? L.cellWidth * 0.6f : L.cellWidth;
  const int count = g ? static_cast<int>(g->stickers.size()) : 0;
  // Rounds up: 9 stickers in 4 columns give 12 / 4 = 3 rows.
  const int rows = (count + L.columns - 1) / L.columns;
  const float maxScroll = std::max(0.f, rows * L.cellHeight - L.grid.Height());
  L.scroll = std::clamp(scroll, 0.f, maxScroll);
  for (int i = 0; i < count; ++i) {
    const int row = i / L.columns, col = i % L.columns;
    const float top = L.grid.top + row * L.cellHeight - L.scroll;
    const float left = L.grid.left + col * L.cellWidth;
    // Rows that only touch an edge of the grid are skipped too.
    if (top + L.cellHeight <= L.grid.top || top >= L.grid.bottom) continue;
    StickerCellBox c;
    c.cell = {left, top, left + L.cellWidth, top + L.cellHeight};
    c.hit = {left, std::max(top, L.grid.top), left + L.cellWidth, std::min(top + L.cellHeight, L.grid.bottom)};
    c.index = i;
    L.cells.push_back(c);
  }
  L.importButton = {L.x0 + 12 * s, H - 42 * s, right, H - 12 * s};
  return L;
}

bool FitImageSize(uint32_t w, uint32_t h, uint32_t maxW, uint32_t maxH, uint32_t& outW, uint32_t& outH) {
  // The outputs stay untouched on failure.
  if (w == 0 || h == 0 || w > 4096 || h > 4096) return false;
  outW = w;
  outH = h;
  // A 0 in either limit turns off both.
  if (maxW != 0 && maxH != 0 && (w > maxW || h > maxH)) {
    // One factor for both sides keeps the proportions: 400 x 200 into 100 x 100 gives min(0.5,
    // 0.25) and so 100 x 50.
    const double f = std::min(double(maxH) / h, double(maxW) / w);
    outW = std::max<uint32_t>(1, static_cast<uint32_t>(w * f));
    outH = std::max<uint32_t>(1, static_cast<uint32_t>(h * f));
  }
  return true;
}

ShotRect PlacedStickerBox(int bw, int bh, int iw, int ih, ShotPoint p) {
  // On a 1920 x 1080 image d is 0.22 * 1080 = 237.6, so a picture 460 wide is placed 237.6 wide.
  const float d = std::clamp(0.22f * static_cast<float>(std::min(iw, ih)), 64.f, 360.f);
  const float w = bw * d / 460.f, h = bh * d / 460.f;
  return {p.x - w / 2, p.y - h / 2, p.x + w / 2, p.y + h / 2};
}

ShotRect ScaledStickerBox(const ShotRect& o, ShotPoint c) {
  const float cx = (o.left + o.right) / 2, cy = (o.top + o.bottom) / 2;
  const float hw = std::max(0.5f, std::fabs(o.right - o.left) / 2);
  const float hh = std::max(0.5f, std::fabs(o.bottom - o.top) / 2);
  // For a 100 x 50 box and a pointer 100 right of and 10 below the centre, the factors are 0.16,
  // 0.4 and 2; the box becomes 200 x 100. The first term keeps the shorter half side at 4 or more.
  const float f = std::max({4 / std::min(hw, hh), std::fabs(c.y - cy) / hh, std::fabs(c.x - cx) / hw});
  return {cx - f * hw, cy - f * hh, cx + f * hw, cy + f * hh};
}
