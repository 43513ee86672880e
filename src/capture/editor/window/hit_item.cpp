/*
 * Searches the clickable rectangles from last to first, so that where they overlap the later one
 * wins.
 */
#include "capture/editor/window/hit_item.h"

int HitItemAt(const std::vector<HitItem>& items, float x, float y) {
  for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i) {
    const HitItem& h = items[static_cast<size_t>(i)];
    if (x >= h.left && x < h.right && y >= h.top && y < h.bottom) return i;
  }
  return -1;
}
