// The dock's geometry on plain values: metrics from the options, the item
// layout with magnification, the bar, label and region rectangles, hit
// testing and icon rectangles.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "dock/dock_model.h"

// The dock options the metrics read.
struct DockMetricsInput {
  int32_t IconSize = 48;
  int32_t MagnifiedSize = 80;
  bool Magnification = true;
  int32_t DockMargin = 4;
  int32_t IconSpacing = 8;
};

struct DockMetrics {
  float baseSize = 0;
  float maxSize = 0;
  float padTop = 0;
  float padBottom = 0;
  float margin = 0;
  float barHeight = 0;
  float sidePad = 0;
  float spacing = 0;
};

// Nearest whole number, halves away from zero.
float RoundHalfAway(float v);

DockMetrics ComputeDockMetrics(const DockMetricsInput& in, float s);
// Metrics for another base size: the derived sizes follow it, the magnified
// size keeps its ratio to the base (never below it).
DockMetrics MetricsForBase(const DockMetrics& m, float baseSize);
// The window height: bar, magnified icons and the hover label above them.
int32_t DockWindowHeight(const DockMetrics& m, float s);
// Width of the bar for the items that stay (target opacity > 0).
float DockBarWidth(const DockMetrics& m, const std::vector<DockItem>& items);
// When the bar would not fit the width, the metrics with the largest whole
// base size that fits (at least 8 px); otherwise m unchanged.
DockMetrics FitMetricsToWidth(const DockMetrics& m, const std::vector<DockItem>& items, float width);

// State of the layout besides the items.
struct DockLayoutInput {
  DockMetrics m;
  float W = 0;
  float H = 0;
  bool useTarget = false;
  float amount = 0;    // magnification 0..1
  float pointerX = 0;  // client pixels
  float slide = 0;     // autohide offset
  bool dragging = false;
  bool inRemoveZone = false;
  int32_t dragIndex = -1;
};

// Writes slotX, slotWidth, iconSize, iconX and iconY of every item. Linear in
// the number of items.
void LayoutDockItems(const DockLayoutInput& in, std::vector<DockItem>& items);

struct DockRectF {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const DockRectF&) const = default;
};

// The bar around the laid-out items; collapsed around the middle when empty.
DockRectF ComputeBarRect(const DockMetrics& m, const std::vector<DockItem>& items, float W, float H,
                         float slide);

// The hover label above an icon for a text width tw, kept inside the window.
DockRectF ComputeLabelRect(float iconX, float iconSize, float iconY, float textWidth, float s, float W);

struct DockRegionInput {
  bool dragging = false;
  bool autohide = false;
  float hidden = 0;
  float s = 1;
  float W = 0;
  float H = 0;
  DockRectF bar;
  bool hasLabel = false;
  float labelTop = 0;
};
// The part of the window that takes the mouse.
RECT ComputeRegionRect(const DockRegionInput& in, const std::vector<DockItem>& items);

// Index of the item under a client point, or -1.
int32_t HitTestItems(const std::vector<DockItem>& items, float x, float y, float H, float barTop);

// The icon of an item in screen pixels for a window at (ox, oy).
RECT IconRectOnScreen(const DockItem& item, int32_t ox, int32_t oy);

// The live thumbnail of a minimized window inside the icon square for a
// source of cx × cy (a square when the size is unknown).
RECT ThumbRectInIcon(const DockItem& item, int32_t cx, int32_t cy);

// The backdrop rectangle for a bar in screen pixels; shrunk on Windows 11 so
// that the system's smaller corners stay inside the bar's.
RECT ComputeBackdropRect(const DockRectF& bar, float H, int32_t ox, int32_t oy, float baseSize, float s,
                         bool windows11);

// The item a window minimizes into: with minimizeToAppIcon the first app item
// holding the window, else its minimized-window item; -1 when none.
int32_t FindWindowItem(const std::vector<DockItem>& items, HWND window, bool minimizeToAppIcon);
