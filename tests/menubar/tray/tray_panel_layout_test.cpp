#include "menubar/tray/tray_panel_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(TrayPanelLayout, SizeGrowsBySixColumnsThenRows) {
  struct Case {
    int icons;
    double s;
    LONG w, h;
  } cases[] = {
      {0, 1.0, 42, 42}, {1, 1.0, 42, 42},  {6, 1.0, 192, 42},
      {7, 1.0, 192, 72}, {13, 1.0, 192, 102}, {1, 1.25, 53, 53},  // 52.5 rounds up
  };
  for (const Case& c : cases) {
    SIZE size = TrayPanelLayout::Size(c.icons, c.s);
    EXPECT_EQ(size.cx, c.w) << c.icons << " @" << c.s;
    EXPECT_EQ(size.cy, c.h) << c.icons << " @" << c.s;
  }
}

TEST(TrayPanelLayout, PlacedUnderTheChevronAndKeptOnItsMonitor) {
  const RECT monitor{0, 0, 1920, 1080};
  const SIZE size{192, 42};
  // Centred under the anchor.
  POINT p = TrayPanelLayout::Place(RECT{1000, 0, 1030, 24}, monitor, size);
  EXPECT_EQ(p.x, 1015 - 96);
  EXPECT_EQ(p.y, 28);
  // At the right edge: monitor right - width - 4.
  p = TrayPanelLayout::Place(RECT{1890, 0, 1920, 24}, monitor, size);
  EXPECT_EQ(p.x, 1920 - 192 - 4);
  // At the left edge, and on a monitor left of the primary.
  p = TrayPanelLayout::Place(RECT{0, 0, 30, 24}, monitor, size);
  EXPECT_EQ(p.x, 4);
  p = TrayPanelLayout::Place(RECT{-1280, 0, -1250, 24}, RECT{-1280, 0, 0, 1024}, size);
  EXPECT_EQ(p.x, -1276);
  // A monitor narrower than the panel keeps its left margin.
  p = TrayPanelLayout::Place(RECT{100, 0, 130, 24}, RECT{0, 0, 150, 100}, size);
  EXPECT_EQ(p.x, 4);
}

TEST(TrayPanelLayout, HitTestUsesHalfOpenCells) {
  EXPECT_EQ(TrayPanelLayout::HitTest(7, 1.0, 6, 6), 0);
  EXPECT_EQ(TrayPanelLayout::HitTest(7, 1.0, 35, 35), 0);
  EXPECT_EQ(TrayPanelLayout::HitTest(7, 1.0, 36, 6), 1);   // right edge is the next cell
  EXPECT_EQ(TrayPanelLayout::HitTest(7, 1.0, 6, 36), 6);   // second row
  EXPECT_EQ(TrayPanelLayout::HitTest(7, 1.0, 36, 36), -1); // past the last icon
  EXPECT_EQ(TrayPanelLayout::HitTest(7, 1.0, 5, 6), -1);   // in the margin
  RECT cell = TrayPanelLayout::Cell(7, 1.0);
  EXPECT_EQ(cell.left, 36);
  EXPECT_EQ(cell.top, 36);
  EXPECT_EQ(cell.right, 66);
  EXPECT_EQ(cell.bottom, 66);
}

}  // namespace
