/*
 * Works out the dock's colours and shapes from plain numbers, with no device and no state kept
 * between calls.
 */
#include <algorithm>

#include "dock/dock_paint.h"

namespace {
D2D1_COLOR_F Rgb(int r, int g, int b, float a) {
  return D2D1_COLOR_F{r / 255.f, g / 255.f, b / 255.f, a};
}
}  // namespace

DockBarStyle ComputeBarStyle(bool dark, int32_t dockOpacity, bool backdropInUse) {
  float d = std::clamp(dockOpacity / 100.f, 0.f, 2.f);
  // The fill uses d, which goes up to 2, while the edges and separator use h, which stops at 1.
  float h = std::min(d, 1.f);
  DockBarStyle st;
  float k = dark ? (backdropInUse ? 0.42f : 0.86f) : (backdropInUse ? 0.30f : 0.82f);
  // Opacity 200 in the dark theme gives 0.84 over a backdrop, and 1.72 cut to 1 without one.
  float a = std::min(1.f, k * d);
  st.fill = dark ? Rgb(42, 42, 44, a) : Rgb(250, 250, 250, a);
  st.edges = h > 0.01f;
  st.inner = Rgb(255, 255, 255, (dark ? 0.1f : 0.3f) * h);
  st.outer = Rgb(0, 0, 0, (dark ? 0.25f : 0.06f) * h);
  st.separator = dark ? Rgb(255, 255, 255, 0.28f * h) : Rgb(0, 0, 0, 0.18f * h);
  return st;
}

D2D1_COLOR_F PlaceholderTileColour(bool dark, float alpha) {
  return dark ? Rgb(90, 90, 96, alpha) : Rgb(200, 200, 205, alpha);
}

D2D1_COLOR_F PluginTileColour(bool dark, float alpha) {
  return dark ? Rgb(90, 90, 96, alpha) : Rgb(120, 120, 128, alpha);
}

D2D1_COLOR_F IndicatorColour(bool dark, float alpha) {
  return dark ? Rgb(255, 255, 255, 0.8f * alpha) : Rgb(0, 0, 0, 0.7f * alpha);
}

float IndicatorRadius(float baseSize, float s) { return std::max(0.042f * baseSize, 1.6f * s); }

DockBadgeRect ComputeBadgeRect(float iconX, float iconY, float iconSize, float tw, float th, float s) {
  float U = 2 * s + th;
  // The pill is at least as wide as it is high, so short text gives a circle. With s = 1 and text
  // 6 by 14, both are 16, the radius is 8 and the pill reaches 4 past the icon's right edge.
  float P = std::max(8 * s + tw, U);
  float right = iconX + iconSize;
  DockBadgeRect b;
  b.pill.left = right - 0.75f * P;
  b.pill.right = right + 0.25f * P;
  b.pill.top = iconY - 0.3f * U;
  b.pill.bottom = b.pill.top + U;
  b.radius = U / 2;
  return b;
}

D2D1_POINT_2F GhostOrigin(int32_t x, int32_t y, float baseSize, float W, float H) {
  // The inner max keeps the upper bound from falling below 0 when the window is smaller than the
  // icon, because std::clamp needs ordered bounds.
  float left = std::clamp(x - baseSize / 2, 0.f, std::max(0.f, W - baseSize));
  float top = std::clamp(y - baseSize / 2, 0.f, std::max(0.f, H - baseSize));
  return D2D1_POINT_2F{left, top};
}
