// Colours and shapes of the dock's frame, computed from the theme and the
// options so they are tested without a device.
#pragma once
#include <d2d1.h>

#include <cstdint>

#include "dock/dock_layout.h"

struct DockBarStyle {
  D2D1_COLOR_F fill{};
  bool edges = false;  // the 1 px inner and outer edges are drawn
  D2D1_COLOR_F inner{};
  D2D1_COLOR_F outer{};
  D2D1_COLOR_F separator{};
};

// backdropInUse: a backdrop material really lies under the bar (so the bar
// is more transparent); false when none was asked for or it failed.
DockBarStyle ComputeBarStyle(bool dark, int32_t dockOpacity, bool backdropInUse);

// The neutral tile of an item without an icon.
D2D1_COLOR_F PlaceholderTileColour(bool dark, float alpha);
// The tile of a plugin item without an image and without its own colour.
D2D1_COLOR_F PluginTileColour(bool dark, float alpha);
// The running dot under an item.
D2D1_COLOR_F IndicatorColour(bool dark, float alpha);
float IndicatorRadius(float baseSize, float s);

struct DockBadgeRect {
  DockRectF pill;
  float radius = 0;
};
// The pill of a plugin badge whose text measures tw × th.
DockBadgeRect ComputeBadgeRect(float iconX, float iconY, float iconSize, float tw, float th, float s);

// The drag ghost's top-left corner, kept inside the window.
D2D1_POINT_2F GhostOrigin(int32_t x, int32_t y, float baseSize, float W, float H);
