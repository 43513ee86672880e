#include "dock/dock_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

float RoundHalfAway(float v) { return std::round(v); }

DockMetrics ComputeDockMetrics(const DockMetricsInput& in, float s) {
  DockMetrics m;
  m.baseSize = RoundHalfAway(static_cast<float>(in.IconSize) * s);
  m.maxSize = in.Magnification
                  ? std::max(m.baseSize, RoundHalfAway(static_cast<float>(in.MagnifiedSize) * s))
                  : m.baseSize;
  m.padTop = RoundHalfAway(0.11f * m.baseSize);
  m.padBottom = RoundHalfAway(0.15f * m.baseSize);
  m.margin = RoundHalfAway(static_cast<float>(in.DockMargin) * s);
  m.spacing = RoundHalfAway(static_cast<float>(in.IconSpacing) * s);
  m.barHeight = m.padTop + m.baseSize + m.padBottom;
  m.sidePad = RoundHalfAway(0.12f * m.baseSize);
  return m;
}

DockMetrics MetricsForBase(const DockMetrics& m, float baseSize) {
  DockMetrics r = m;
  r.baseSize = baseSize;
  r.maxSize = baseSize;
  if (m.maxSize > m.baseSize && m.baseSize > 0)
    r.maxSize = std::max(baseSize, RoundHalfAway(m.maxSize * baseSize / m.baseSize));
  r.padTop = RoundHalfAway(0.11f * baseSize);
  r.padBottom = RoundHalfAway(0.15f * baseSize);
  r.barHeight = r.padTop + baseSize + r.padBottom;
  r.sidePad = RoundHalfAway(0.12f * baseSize);
  return r;
}

int32_t DockWindowHeight(const DockMetrics& m, float s) {
  float h = m.margin + m.barHeight + (m.maxSize - m.baseSize) + std::max(44.f * s, 0.75f * m.baseSize);
  return static_cast<int32_t>(std::ceil(h));
}

namespace {
float SeparatorWidth(float baseSize) { return RoundHalfAway(0.36f * baseSize); }
}  // namespace

float DockBarWidth(const DockMetrics& m, const std::vector<DockItem>& items) {
  float w = 0;
  for (const DockItem& item : items) {
    if (item.targetOpacity <= 0) continue;
    w += m.spacing + (item.kind == DockItemKind::Separator ? SeparatorWidth(m.baseSize) : m.baseSize);
  }
  return w + 2 * m.sidePad;
}

DockMetrics FitMetricsToWidth(const DockMetrics& m, const std::vector<DockItem>& items, float width) {
  if (DockBarWidth(m, items) <= width) return m;
  const float floor = std::min(8.f, m.baseSize);
  for (float b = m.baseSize - 1; b > floor; b -= 1) {
    DockMetrics r = MetricsForBase(m, b);
    if (DockBarWidth(r, items) <= width) return r;
  }
  return MetricsForBase(m, floor);
}

void LayoutDockItems(const DockLayoutInput& in, std::vector<DockItem>& items) {
  const DockMetrics& m = in.m;
  const size_t n = items.size();
  // Slot widths and the growth of each item; a (slot start) and the prefix of
  // the growth turn the coverage integral into a lookup.
  std::vector<float> w(n), a(n), g(n), mag(n), grownBefore(n);
  float S = 0;
  for (size_t i = 0; i < n; ++i) {
    const DockItem& item = items[i];
    float f = in.useTarget ? item.targetOpacity : item.opacity;
    if (in.dragging && in.inRemoveZone && static_cast<int32_t>(i) == in.dragIndex) f = 0;
    bool sep = item.kind == DockItemKind::Separator;
    w[i] = f * (m.spacing + (sep ? SeparatorWidth(m.baseSize) : m.baseSize));
    S += w[i];
  }
  const float x0 = RoundHalfAway((in.W - S) * 0.5f);
  const float reach = 3 * m.baseSize;
  const bool magnify = in.amount > 0 && m.maxSize > m.baseSize && m.baseSize > 0;
  float x = x0, grown = 0;
  for (size_t i = 0; i < n; ++i) {
    const DockItem& item = items[i];
    float f = in.useTarget ? item.targetOpacity : item.opacity;
    if (in.dragging && in.inRemoveZone && static_cast<int32_t>(i) == in.dragIndex) f = 0;
    bool sep = item.kind == DockItemKind::Separator;
    a[i] = x;
    mag[i] = m.baseSize;
    if (!sep && magnify) {
      float d = in.pointerX - (a[i] + w[i] / 2);
      float t = std::fabs(d) < reach ? (std::cos(std::numbers::pi_v<float> * d / reach) + 1) / 2 : 0.f;
      mag[i] = m.baseSize + (m.maxSize - m.baseSize) * t * in.amount;
    }
    g[i] = sep || m.baseSize <= 0 ? 0.f : (1 + m.spacing / m.baseSize) * (mag[i] - m.baseSize) * f;
    grownBefore[i] = grown;
    if (w[i] > 0) grown += g[i];
    x += w[i];
  }
  // G(c) for the pointer clamped to the bar.
  const float c = std::clamp(in.pointerX, x0, x0 + S);
  float Gc = grown;
  for (size_t i = 0; i < n; ++i) {
    if (w[i] <= 0) continue;
    if (c < a[i] + w[i]) {
      Gc = grownBefore[i] + g[i] * std::clamp((c - a[i]) / w[i], 0.f, 1.f);
      break;
    }
  }
  for (size_t i = 0; i < n; ++i) {
    DockItem& item = items[i];
    item.slotX = a[i] + grownBefore[i] - Gc;
    item.slotWidth = w[i] + g[i];
    float k = in.useTarget ? 1.f : std::clamp(item.opacity, 0.f, 1.f);
    item.iconSize = k * mag[i];
    item.iconX = item.slotX + (item.slotWidth - item.iconSize) / 2;
    item.iconY = in.H - m.margin + in.slide - m.padBottom - item.iconSize -
                 (in.useTarget ? 0.f : item.bounceOffset);
  }
}

DockRectF ComputeBarRect(const DockMetrics& m, const std::vector<DockItem>& items, float W, float H,
                         float slide) {
  bool any = false;
  float minX = W / 2, maxX = W / 2;
  for (const DockItem& item : items) {
    if (item.slotWidth <= 0.01f) continue;
    if (!any) {
      minX = item.slotX;
      maxX = item.slotX + item.slotWidth;
      any = true;
    } else {
      minX = std::min(minX, item.slotX);
      maxX = std::max(maxX, item.slotX + item.slotWidth);
    }
  }
  DockRectF r;
  r.bottom = H - m.margin + slide;
  r.top = r.bottom - m.barHeight;
  r.left = minX - m.sidePad;
  r.right = maxX + m.sidePad;
  return r;
}

DockRectF ComputeLabelRect(float iconX, float iconSize, float iconY, float textWidth, float s, float W) {
  float half = std::min(360 * s, textWidth) * 0.5f;
  float centre = iconX + iconSize / 2;
  DockRectF r;
  r.left = RoundHalfAway(centre - half - 10 * s);
  r.top = RoundHalfAway(iconY - 10 * s - 23 * s);
  r.right = RoundHalfAway(centre + half + 10 * s);
  r.bottom = RoundHalfAway(iconY - 10 * s);
  if (r.left < 0) {
    r.right -= r.left;
    r.left = 0;
  }
  if (r.right > W) {
    r.left -= r.right - W;
    r.right = W;
  }
  if (r.top < 0) {
    r.bottom -= r.top;
    r.top = 0;
  }
  return r;
}

RECT ComputeRegionRect(const DockRegionInput& in, const std::vector<DockItem>& items) {
  RECT r{};
  const LONG H = static_cast<LONG>(in.H);
  if (in.dragging) {
    r = {0, 0, static_cast<LONG>(in.W), H};
  } else if (in.autohide && in.hidden >= 0.999f) {
    float strip = std::max(2.f, 2 * in.s);
    r.left = static_cast<LONG>(std::max(in.bar.left, 0.f));
    r.right = static_cast<LONG>(std::ceil(std::min(in.bar.right, in.W)));
    r.top = static_cast<LONG>(in.H - strip);
    r.bottom = H;
  } else {
    float top = in.bar.top;
    for (const DockItem& item : items)
      if (item.slotWidth > 0.01f) top = std::min(top, item.iconY - 4 * in.s);
    if (in.hasLabel) top = std::min(top, in.labelTop);
    r.left = static_cast<LONG>(std::max(in.bar.left, 0.f));
    r.top = static_cast<LONG>(std::max(top, 0.f));
    r.right = static_cast<LONG>(std::ceil(std::min(in.bar.right, in.W)));
    r.bottom = H;
  }
  if (r.right <= r.left) r.right = r.left + 1;
  return r;
}

int32_t HitTestItems(const std::vector<DockItem>& items, float x, float y, float H, float barTop) {
  if (y < 0 || y > H) return -1;
  for (size_t i = 0; i < items.size(); ++i) {
    const DockItem& item = items[i];
    if (item.targetOpacity <= 0 || item.slotWidth <= 0.5f) continue;
    if (x < item.slotX || x >= item.slotX + item.slotWidth) continue;
    if (y >= std::min(item.iconY, barTop)) return static_cast<int32_t>(i);
  }
  return -1;
}

RECT IconRectOnScreen(const DockItem& item, int32_t ox, int32_t oy) {
  RECT r;
  r.left = ox + static_cast<LONG>(item.iconX);
  r.top = oy + static_cast<LONG>(item.iconY);
  r.right = ox + static_cast<LONG>(item.iconX + item.iconSize);
  r.bottom = oy + static_cast<LONG>(item.iconY + item.iconSize);
  return r;
}

RECT ThumbRectInIcon(const DockItem& item, int32_t cx, int32_t cy) {
  float b = 0.92f * item.iconSize;
  float w = b, h = b;
  if (cx > 0 && cy > 0) {
    float r = static_cast<float>(cx) / static_cast<float>(cy);
    if (r >= 1) {
      w = b;
      h = b / r;
    } else {
      h = b;
      w = r * b;
    }
  }
  float left = item.iconX + (item.iconSize - w) / 2;
  float top = item.iconY + (item.iconSize - h) / 2;
  RECT out;
  out.left = static_cast<LONG>(left);
  out.top = static_cast<LONG>(top);
  out.right = static_cast<LONG>(left + w);
  out.bottom = static_cast<LONG>(top + h);
  return out;
}

RECT ComputeBackdropRect(const DockRectF& bar, float H, int32_t ox, int32_t oy, float baseSize, float s,
                         bool windows11) {
  RECT r;
  r.left = ox + static_cast<LONG>(RoundHalfAway(bar.left));
  r.top = oy + static_cast<LONG>(RoundHalfAway(bar.top));
  r.right = ox + static_cast<LONG>(RoundHalfAway(bar.right));
  r.bottom = oy + static_cast<LONG>(RoundHalfAway(std::min(H, bar.bottom)));
  if (windows11) {
    float radius = RoundHalfAway(0.36f * baseSize);
    if (radius > 8 * s) {
      LONG inset = static_cast<LONG>(std::ceil((radius - 8 * s) * 0.2929f));
      r.left += inset;
      r.top += inset;
      r.right -= inset;
      r.bottom -= inset;
    }
  }
  return r;
}

int32_t FindWindowItem(const std::vector<DockItem>& items, HWND window, bool minimizeToAppIcon) {
  for (size_t i = 0; i < items.size(); ++i) {
    const DockItem& item = items[i];
    if (item.targetOpacity <= 0) continue;
    if (minimizeToAppIcon) {
      if (item.kind == DockItemKind::App &&
          std::find(item.windows.begin(), item.windows.end(), window) != item.windows.end())
        return static_cast<int32_t>(i);
    } else if (item.kind == DockItemKind::MinimizedWindow && item.window == window) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}
