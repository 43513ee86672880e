// The notch window's paint: the drop, its cards and, for the resting drop,
// its contents and pages.
#include <algorithm>

#include "gfx/gfx.h"
#include "notch/notch_window.h"

void NotchWindow::Paint(ID2D1DeviceContext* dc) {
  paintedSettled = settled;
  const RectF r = Shape();
  // The panel of cards answers as the selected card's body until the cards
  // draw their own parts.
  hits.clear();
  if ((phase == kPhaseArriving || phase == kPhaseHolding) && host.CardCount() > 0) {
    const int selected = std::clamp(host.SelectedCard(), 0, host.CardCount() - 1);
    hits.push_back({r, 5, host.CardId(selected), selected});
  }
  if (r.right <= r.left || r.bottom <= r.top) return;
  const float radius = std::min(corner.value, 0.5f * std::min(r.right - r.left, r.bottom - r.top));
  FillRoundRect(dc, D2D1::RectF(r.left, r.top, r.right, r.bottom), std::max(0.f, radius),
                D2D1::ColorF(0, 0, 0, 1));
  if (resting && phase == kPhaseShown) {
    PaintRestingContents(dc);
    PaintPages(dc);
  }
}
