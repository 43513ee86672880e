#include "ui/menu_layout.h"

#include <algorithm>
#include <cmath>

namespace MenuLayout {

float RowHeight(int32_t kind, float s) {
  if (kind == MenuKind::Separator) return 11.f * s;
  if (kind == MenuKind::Slider) return 30.f * s;
  return 22.f * s;
}

int LevelWidth(const std::vector<MenuItem>& items, float s, const MeasureFn& measure) {
  float width = 180.f * s;
  for (const MenuItem& it : items) {
    if (it.kind != MenuKind::Item && it.kind != MenuKind::Header) continue;
    float w = (measure ? measure(it.text, it.bold) : 0.f) + 44.f * s;
    if (!it.shortcut.empty()) w += 24.f * s + (measure ? measure(it.shortcut, false) : 0.f);
    if (it.HasSubmenu()) w += 16.f * s;
    width = std::max(width, w);
  }
  return static_cast<int>(std::ceil(std::min(520.f * s, width)));
}

int LevelHeight(const std::vector<MenuItem>& items, float s) {
  float h = 5.f * s;
  for (const MenuItem& it : items) h += RowHeight(it.kind, s);
  h += 5.f * s;
  return static_cast<int>(std::ceil(h));
}

POINT Place(POINT point, int w, int h, int flags, uint64_t depth, int parentLeft, float s,
            const RECT& monitor) {
  int x = point.x;
  if (flags & kCentred) x -= w / 2;
  if (depth > 0 && x + w > monitor.right) x = parentLeft + static_cast<int>(4.f * s) - w;
  int y = (flags & kOpenAbove) ? point.y - h : point.y;
  int loX = monitor.left + 4;
  int hiX = std::max(loX, static_cast<int>(monitor.right) - w - 4);
  x = std::max(loX, std::min(x, hiX));
  int loY = monitor.top;
  int hiY = std::max(loY, static_cast<int>(monitor.bottom) - h);
  y = std::max(loY, std::min(y, hiY));
  return POINT{x, y};
}

std::vector<RectF> Rows(const std::vector<MenuItem>& items, int width, float s) {
  std::vector<RectF> rows;
  rows.reserve(items.size());
  float y = 5.f * s;
  for (const MenuItem& it : items) {
    float h = RowHeight(it.kind, s);
    rows.push_back(RectF{0.f, y, static_cast<float>(width), y + h});
    y += h;
  }
  return rows;
}

int SelectableRowAt(const std::vector<MenuItem>& items, const std::vector<RectF>& rows, float x,
                    float y) {
  size_t n = std::min(items.size(), rows.size());
  for (size_t i = 0; i < n; ++i)
    if (PointInRectF(rows[i], x, y)) return items[i].Selectable() ? static_cast<int>(i) : -1;
  return -1;
}

int StepHover(const std::vector<MenuItem>& items, int hover, int dir) {
  int n = static_cast<int>(items.size());
  if (n == 0 || dir == 0) return hover;
  dir = dir > 0 ? 1 : -1;
  int i = hover;
  if (hover < 0 || hover >= n) i = dir > 0 ? -1 : n;
  for (int k = 0; k < n; ++k) {
    i = ((i + dir) % n + n) % n;
    if (items[i].Selectable()) return i;
  }
  return hover;
}

float SliderFromX(float x, int width, float s) {
  float v = (x - 16.f * s) / std::max(static_cast<float>(width) - 32.f * s, 1.f);
  if (!(v >= 0.f)) v = 0.f;  // NaN too
  return std::min(v, 1.f);
}

POINT SubmenuPoint(const RECT& parentWindow, float rowTop, float s) {
  return POINT{parentWindow.right - static_cast<int>(4.f * s),
               parentWindow.top + static_cast<int>(rowTop) - static_cast<int>(5.f * s)};
}

HWND ChooseFocusOwner(bool wasOpen, HWND known, HWND foreground, bool fgIsMenu,
                      bool fgIsOwnNoActivate) {
  if (wasOpen && known) return known;
  if (!foreground || fgIsMenu) return nullptr;
  if (!wasOpen && fgIsOwnNoActivate) return nullptr;
  return foreground;
}

}  // namespace MenuLayout
