#include "core/tooltip.h"

#include <algorithm>
#include <cmath>

namespace TipLayout {

SIZE Size(const std::vector<TipLine>& lines, float s, const MeasureFn& measure) {
  float widest = 0.f;
  for (const TipLine& line : lines) {
    float w = measure ? measure(line.text, line.bold) : 0.f;
    if (!line.value.empty()) w += 24.f * s + (measure ? measure(line.value, true) : 0.f);
    widest = std::max(widest, w);
  }
  float width = std::min(std::max(160.f * s, 24.f * s + widest), 520.f * s);
  float height = 8.f * s + 19.f * s * static_cast<float>(lines.size()) + 8.f * s;
  return SIZE{static_cast<LONG>(std::ceil(width)), static_cast<LONG>(std::ceil(height))};
}

POINT Place(POINT point, int width, const RECT& monitor) {
  int x = point.x - width / 2;
  x = std::min(x, static_cast<int>(monitor.right) - width - 4);
  x = std::max(x, static_cast<int>(monitor.left) + 4);  // the left edge wins
  return POINT{x, point.y + 4};
}

}  // namespace TipLayout

void ShowTip(const std::vector<TipLine>&, POINT) {}
void HideTip() {}
bool IsTipVisible() { return false; }
void DestroyTip() {}
HWND TipWindowHandle() { return nullptr; }
