// The hidden-icons panel's grid: six columns of 30-pixel cells (at scale s)
// inside a 6-pixel margin, placed under the chevron and kept on its monitor.
#pragma once
#include <windows.h>

#include <algorithm>
#include <cmath>

namespace TrayPanelLayout {

constexpr int kColumns = 6;

inline SIZE Size(int icons, double s) {
  const int columns = std::min(std::max(icons, 1), kColumns);
  const int rows = icons <= 0 ? 1 : (icons + kColumns - 1) / kColumns;
  return SIZE{static_cast<LONG>(std::ceil(columns * 30 * s + 12 * s)),
              static_cast<LONG>(std::ceil(rows * 30 * s + 12 * s))};
}

// Top-left corner of the panel for the chevron's anchor and the full
// rectangle of the monitor nearest to it.
inline POINT Place(const RECT& anchor, const RECT& monitor, SIZE size) {
  const int centre = (anchor.left + anchor.right) / 2;
  int x = centre - size.cx / 2;
  if (x < monitor.left + 4)
    x = monitor.left + 4;
  else
    x = std::min<int>(x, std::max<int>(monitor.right - size.cx - 4, monitor.left + 4));
  return POINT{x, anchor.bottom + 4};
}

// Cell of icon position i, in client pixels.
inline RECT Cell(int i, double s) {
  const double left = (i % kColumns) * 30 * s + 6 * s;
  const double top = (i / kColumns) * 30 * s + 6 * s;
  return RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + 30 * s),
              static_cast<LONG>(top + 30 * s)};
}

// The first icon position whose cell holds the point, or -1.
inline int HitTest(int icons, double s, int x, int y) {
  for (int i = 0; i < icons; ++i) {
    const double left = (i % kColumns) * 30 * s + 6 * s;
    const double top = (i / kColumns) * 30 * s + 6 * s;
    if (x >= left && x < left + 30 * s && y >= top && y < top + 30 * s) return i;
  }
  return -1;
}

}  // namespace TrayPanelLayout
