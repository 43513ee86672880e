/*
 * Draws the dock with Direct2D from geometry that is already stored in the dock and its items.
 * Paint lays down the bar, then the items, the label and the dragged icon, so each layer covers
 * the ones before it. It hands each visible item that is neither a separator nor being dragged to
 * PaintItem, which picks an icon, a tile or a small corner icon and adds the badge and running
 * dot. Frame colours and shapes come from the helpers in dock_paint.h, and inPaint stays true from
 * the start of Paint to its end.
 */
#include <algorithm>
#include <cmath>

#include "gfx/gfx.h"
#include "dock/dock.h"
#include "dock/dock_paint.h"
#include "desktop/icon_cache.h"

namespace {

D2D1_RECT_F RectF(float l, float t, float r, float b) { return D2D1_RECT_F{l, t, r, b}; }

D2D1_COLOR_F White(float a) { return D2D1_COLOR_F{1, 1, 1, a}; }

// The null source rectangle means the whole bitmap is stretched into r, so a bitmap cached at
// another size still fills the square.
void DrawIcon(ID2D1DeviceContext* dc, ID2D1Bitmap* bmp, const D2D1_RECT_F& r, float alpha) {
  dc->DrawBitmap(bmp, &r, alpha, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC, nullptr, nullptr);
}

}  // namespace

void Dock::PaintItem(ID2D1DeviceContext* dc, const DockItem& item, size_t index, bool dark) {
  Gfx& g = Gfx::Get();
  const float x = item.iconX, y = item.iconY, side = item.iconSize;
  const D2D1_RECT_F square = RectF(x, y, x + side, y + side);
  float a = std::clamp(item.opacity, 0.f, 1.f);
  // Everything below is drawn with a, so a press also dims the badge and the running dot. An item
  // at opacity 0.5 is drawn at 0.3 while pressed.
  if (static_cast<int32_t>(index) == pressedIndex) a *= 0.6f;
  HWND first = item.windows.empty() ? nullptr : item.windows.front();

  if (item.kind == DockItemKind::MinimizedWindow && item.thumbnail) {
    // DWM draws the window itself; only the app's small icon goes over it.
    if (ID2D1Bitmap* bmp = IconCache::Get(item.iconSource, static_cast<int>(baseSize), first)) {
      // The small icon fills the bottom right corner. With side 50 it is 20 wide and starts at x +
      // 30.
      float small = 0.4f * side;
      DrawIcon(dc, bmp, RectF(x + side - small, y + side - small, x + side, y + side), a);
    }
  } else if (item.kind == DockItemKind::PluginItem && item.iconSource.empty()) {
    D2D1_COLOR_F tile = item.hasColour ? D2D1_COLOR_F{item.colour[0], item.colour[1], item.colour[2], a}
                                       : PluginTileColour(dark, a);
    FillRoundRect(dc, square, 0.22f * side, tile);
    if (!item.glyph.empty()) {
      IDWriteTextFormat* f = g.TextFormat(0.5f * side, 400, g.iconFont);
      D2D1_SIZE_F ts = g.MeasureText(item.glyph, f);
      // Centres the glyph by its measured size: with side 60, a glyph 24 wide starts at x + 18.
      DrawTextColored(dc, item.glyph, f, x + (side - ts.width) / 2, y + (side - ts.height) / 2, White(a));
    }
  } else {
    bool loading = false;
    // The request uses maxSize and not the current side, so it stays the same while the icon
    // changes size.
    ID2D1Bitmap* bmp = item.iconSource.empty()
                           ? nullptr
                           : IconCache::Get(item.iconSource, static_cast<int>(std::ceil(maxSize)), first, &loading);
    // While the icon is still loading nothing is drawn, which avoids a flash of the placeholder.
    // An empty iconSource leaves loading false and so gets the tile.
    if (bmp)
      DrawIcon(dc, bmp, square, a);
    else if (!loading)
      FillRoundRect(dc, square, 0.22f * side, PlaceholderTileColour(dark, a));
  }

  if (item.kind == DockItemKind::PluginItem && !item.badge.empty()) {
    // The text follows the icon but stops shrinking at 9 * s. At s = 1, side 60 gives 16.2 and
    // side 30 gives 9 instead of 8.1.
    IDWriteTextFormat* f = g.TextFormat(std::max(0.27f * side, 9 * s), 700);
    D2D1_SIZE_F ts = g.MeasureText(item.badge, f);
    DockBadgeRect b = ComputeBadgeRect(x, y, side, ts.width, ts.height, s);
    FillRoundRect(dc, RectF(b.pill.left, b.pill.top, b.pill.right, b.pill.bottom), b.radius,
                  D2D1_COLOR_F{1, 59 / 255.f, 48 / 255.f, a});
    float pw = b.pill.right - b.pill.left;
    DrawTextInBand(dc, item.badge, f, b.pill.left + (pw - ts.width) / 2, b.pill.top, b.pill.bottom, White(a));
  }

  if (config.ShowIndicators && item.kind == DockItemKind::App && (item.running || item.launching)) {
    // The dot is centred on the slot, not on the icon, and sits halfway down the bottom padding:
    // barBottom 100 and padBottom 10 put it at 95.
    float cx = item.slotX + item.slotWidth / 2, cy = barBottom - 0.5f * padBottom;
    float r = IndicatorRadius(baseSize, s);
    if (ID2D1SolidColorBrush* brush = g.Brush(IndicatorColour(dark, a)))
      dc->FillEllipse(D2D1::Ellipse(D2D1::Point2F(cx, cy), r, r), brush);
  }
}

void Dock::Paint(ID2D1DeviceContext* dc) {
  inPaint = true;
  Gfx& g = Gfx::Get();
  const bool dark = g.dark;
  const float r = RoundHalfAway(0.36f * baseSize);
  // The lighter alphas only where a backdrop material really lies under the bar.
  DockBarStyle st = ComputeBarStyle(dark, config.DockOpacity, BackdropMode() != 0 && backdropApplied);

  // A bar this narrow gets no frame, but the items, label and ghost below are still drawn.
  if (barRight - barLeft > 2) {
    FillRoundRect(dc, RectF(barLeft, barTop, barRight, barBottom), r, st.fill);
    if (st.edges) {
      // A 1 px stroke is centred on its path, so the half pixel offsets make it fill whole pixels.
      // With barLeft 10 the inner edge covers 10 to 11 and the outer one 9 to 10.
      StrokeRoundRect(dc, RectF(barLeft + 0.5f, barTop + 0.5f, barRight - 0.5f, barBottom - 0.5f), r, st.inner, 1);
      StrokeRoundRect(dc, RectF(barLeft - 0.5f, barTop - 0.5f, barRight + 0.5f, barBottom + 0.5f), r + 1, st.outer,
                      1);
    }
  }

  for (size_t i = 0; i < items.size(); ++i) {
    const DockItem& item = items[i];
    if (item.slotWidth <= 0.5f || item.iconSize <= 1) continue;
    // The dragged item leaves its slot empty here and is drawn last, above everything else.
    if (dragging && static_cast<int32_t>(i) == dragIndex) continue;
    if (item.kind == DockItemKind::Separator) {
      // Rounding before adding a half keeps the line on one pixel column: a slot middle of 104.5
      // becomes 105.5, which covers 105 to 106.
      float lx = RoundHalfAway(item.slotX + item.slotWidth / 2) + 0.5f;
      if (ID2D1SolidColorBrush* brush = g.Brush(st.separator))
        dc->DrawLine(D2D1::Point2F(lx, barTop + 0.9f * padTop), D2D1::Point2F(lx, barBottom - 0.7f * padBottom), brush,
                     1);
      continue;
    }
    PaintItem(dc, item, i, dark);
  }

  if (!label.empty()) {
    D2D1_RECT_F lr = RectF(labelRect[0], labelRect[1], labelRect[2], labelRect[3]);
    FillRoundRect(dc, lr, 6 * s,
                  dark ? D2D1_COLOR_F{38 / 255.f, 38 / 255.f, 40 / 255.f, 0.92f}
                       : D2D1_COLOR_F{242 / 255.f, 242 / 255.f, 242 / 255.f, 0.95f});
    StrokeRoundRect(dc, lr, 6 * s, dark ? White(0.14f) : D2D1_COLOR_F{0, 0, 0, 0.12f}, 1);
    // Cuts off a label that is too long before it reaches the border. Each push needs its pop
    // before drawing ends.
    dc->PushAxisAlignedClip(RectF(lr.left + 8 * s, lr.top, lr.right - 8 * s, lr.bottom), D2D1_ANTIALIAS_MODE_ALIASED);
    DrawTextInBand(dc, label, g.TextFormat(13 * s, 400), lr.left + 10 * s, lr.top, lr.bottom, g.text);
    dc->PopAxisAlignedClip();
  }

  // The loop above merely compares dragIndex, but here it indexes items, so its range is checked
  // first.
  if (dragging && dragIndex >= 0 && dragIndex < static_cast<int32_t>(items.size())) {
    const DockItem& item = items[dragIndex];
    D2D1_POINT_2F o = GhostOrigin(dragPoint.x, dragPoint.y, baseSize, static_cast<float>(width),
                                  static_cast<float>(height));
    if (ID2D1Bitmap* bmp = IconCache::Get(item.iconSource, static_cast<int>(std::ceil(maxSize)),
                                          item.windows.empty() ? nullptr : item.windows.front()))
      DrawIcon(dc, bmp, RectF(o.x, o.y, o.x + baseSize, o.y + baseSize), inRemoveZone ? 0.45f : 0.9f);
    if (inRemoveZone) {
      float tx = o.x + baseSize / 2 - 22 * s, top = o.y + baseSize;
      DrawTextInBand(dc, L"Eliminar", g.TextFormat(11 * s, 600), tx, top, top + 16 * s, g.text);
    }
  }
  inPaint = false;
}
