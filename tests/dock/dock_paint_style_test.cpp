// The dock frame's colours from the theme, the opacity option and whether a
// backdrop really lies under the bar.
#include <gtest/gtest.h>

#include "dock/dock_paint.h"

namespace {

TEST(DockPaintStyle, OpacityOptionAndBackdrop) {
  DockBarStyle none = ComputeBarStyle(true, 0, false);
  // Opacity 0 clears the fill and also switches off the edges.
  EXPECT_EQ(none.fill.a, 0);
  EXPECT_FALSE(none.edges);

  DockBarStyle light = ComputeBarStyle(false, 200, false);
  EXPECT_FLOAT_EQ(light.fill.a, 1);  // 0.82 × 2 capped
  DockBarStyle light100 = ComputeBarStyle(false, 100, false);
  EXPECT_FLOAT_EQ(light100.fill.a, 0.82f);
  EXPECT_TRUE(light.edges);
  EXPECT_FLOAT_EQ(light.inner.a, light100.inner.a);  // edges as at 100
  EXPECT_FLOAT_EQ(light.outer.a, 0.06f);

  // With a backdrop the fill is thinner, 0.42 against 0.86 on dark, so the material shows through.
  EXPECT_FLOAT_EQ(ComputeBarStyle(true, 100, true).fill.a, 0.42f);
  EXPECT_FLOAT_EQ(ComputeBarStyle(true, 100, false).fill.a, 0.86f);
  EXPECT_FLOAT_EQ(ComputeBarStyle(false, 100, true).fill.a, 0.30f);
  DockBarStyle dark = ComputeBarStyle(true, 100, false);
  EXPECT_NEAR(dark.fill.r, 42 / 255.f, 1e-6);
  EXPECT_FLOAT_EQ(dark.inner.a, 0.1f);
  EXPECT_FLOAT_EQ(dark.outer.a, 0.25f);
  EXPECT_FLOAT_EQ(dark.separator.a, 0.28f);
  EXPECT_EQ(dark.separator.r, 1);
  EXPECT_EQ(ComputeBarStyle(false, 100, false).separator.r, 0);
}

TEST(DockPaintStyle, TilesDotsBadgesAndGhost) {
  EXPECT_NEAR(PlaceholderTileColour(false, 0.5f).r, 200 / 255.f, 1e-6);
  EXPECT_EQ(PlaceholderTileColour(false, 0.5f).a, 0.5f);
  EXPECT_NEAR(PluginTileColour(false, 1).r, 120 / 255.f, 1e-6);
  EXPECT_FLOAT_EQ(IndicatorColour(true, 0.5f).a, 0.4f);
  EXPECT_FLOAT_EQ(IndicatorRadius(48, 1), 2.016f);
  // 48 × 0.042 gives 2.016, while 24 × 0.042 would be 1.008 and is raised to the floor of 1.6.
  EXPECT_FLOAT_EQ(IndicatorRadius(24, 1), 1.6f);

  DockBadgeRect b = ComputeBadgeRect(100, 50, 48, 6, 12, 1);
  EXPECT_FLOAT_EQ(b.pill.bottom - b.pill.top, 14);
  EXPECT_FLOAT_EQ(b.pill.right - b.pill.left, 14);  // at least as wide as high
  // The icon's right edge is 100 + 48 = 148, and the pill hangs over it by a quarter of its width
  // of 14.
  EXPECT_FLOAT_EQ(b.pill.right, 148 + 3.5f);
  EXPECT_FLOAT_EQ(b.radius, 7);

  // Centring on the pointer gives x = 5 − 24 = −19, raised to 0, and y = 150 − 24 = 126, lowered
  // to 158 − 48 = 110.
  D2D1_POINT_2F g = GhostOrigin(5, 150, 48, 1920, 158);
  EXPECT_EQ(g.x, 0);
  EXPECT_EQ(g.y, 110);
}

}  // namespace
