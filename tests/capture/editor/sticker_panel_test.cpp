// The sticker panel's layout, fitted loading sizes and placed sticker sizes.
#include <gtest/gtest.h>

#include <string>

#include "capture/editor/stickers/sticker_panel.h"

namespace {

// Each group gets n stickers whose paths start again at p0.png, so a path is not unique across the
// groups of one library. The wide flag goes to every group alike.
StickerLibrary MakeLibrary(std::initializer_list<std::pair<std::wstring, std::vector<std::pair<std::wstring, int>>>>
                               cats,
                           bool wide = false) {
  StickerLibrary lib;
  for (const auto& [cat, groups] : cats) {
    StickerCategory c{cat, {}};
    for (const auto& [g, n] : groups) {
      StickerGroup grp{g, wide, {}};
      for (int i = 0; i < n; ++i) grp.stickers.push_back({L"p" + std::to_wstring(i) + L".png", L"n"});
      c.groups.push_back(grp);
    }
    lib.categories.push_back(c);
  }
  return lib;
}

// Each character 8 pixels wide.
float Width8(const std::wstring& t) { return 8.f * t.size(); }

TEST(StickerPanelLayout, ChipsWrapAndGroupChipsOnlyForSeveralGroups) {
  // Panel from 736 to 1000 at s = 1: chips from 748 to 988.
  StickerLibrary lib = MakeLibrary({{L"AAAAAAAAAA", {{L"", 1}}},   // 98 wide
                                    {L"BBBBBBBBBB", {{L"", 1}}},   // 98: 748+98+4 = 850, 850+98 = 948 fits
                                    {L"CCCCCCCCCC", {{L"", 1}}}});  // 952 + 98 > 988: wraps
  // The arguments after the library are category, group, scroll, window width and height, scale
  // and text measurer. A chip is its text plus 18: 10 characters x 8 + 18 = 98, so the first ends
  // at 748 + 98 = 846. A wrapped line starts 30 lower, at 118 + 30 = 148.
  StickerPanelLayout L = LayoutStickerPanel(lib, 0, 0, 0, 1000, 800, 1, Width8);
  ASSERT_EQ(L.chips.size(), 3u);
  EXPECT_FLOAT_EQ(L.x0, 736);
  EXPECT_FLOAT_EQ(L.chips[0].rect.left, 748);
  EXPECT_FLOAT_EQ(L.chips[0].rect.top, 118);
  EXPECT_FLOAT_EQ(L.chips[0].rect.right, 846);
  EXPECT_FLOAT_EQ(L.chips[1].rect.left, 850);
  EXPECT_FLOAT_EQ(L.chips[2].rect.left, 748);
  EXPECT_FLOAT_EQ(L.chips[2].rect.top, 148);
  EXPECT_TRUE(L.chips[0].selected);
  EXPECT_EQ(L.chips[2].kind, kHitStickerCategory);
  EXPECT_EQ(L.chips[2].value, 2);
  // One group: no group chips; the grid starts 36 below the last line.
  EXPECT_FLOAT_EQ(L.grid.top, 184);

  StickerLibrary two = MakeLibrary({{L"Caras", {{L"", 1}, {L"Gatos", 2}}}});
  L = LayoutStickerPanel(two, 0, 1, 0, 1000, 800, 1, Width8);
  ASSERT_EQ(L.chips.size(), 3u);
  EXPECT_EQ(L.chips[1].kind, kHitStickerGroup);
  EXPECT_EQ(L.chips[1].label, L"Todos");
  EXPECT_FALSE(L.chips[1].selected);
  EXPECT_EQ(L.chips[2].label, L"Gatos");
  EXPECT_TRUE(L.chips[2].selected);
  EXPECT_FLOAT_EQ(L.chips[1].rect.top, 154);
  EXPECT_FLOAT_EQ(L.grid.top, 190);
  EXPECT_EQ(L.cells.size(), 2u);
}

TEST(StickerPanelLayout, GridColumnsAndCellSizes) {
  StickerLibrary square = MakeLibrary({{L"C", {{L"", 9}}}});
  StickerPanelLayout L = LayoutStickerPanel(square, 0, 0, 0, 1000, 800, 1, Width8);
  // The 240 pixels between the margins make four columns of 60. Sticker 5 is then in row 1, column
  // 1, with its left at 748 + 60 = 808. The grid ends 52 above the window's bottom, and the import
  // button takes 758 to 788 of that strip.
  EXPECT_EQ(L.columns, 4);
  EXPECT_FLOAT_EQ(L.grid.left, 748);
  EXPECT_FLOAT_EQ(L.grid.right, 988);
  EXPECT_FLOAT_EQ(L.cellWidth, 60);
  EXPECT_FLOAT_EQ(L.cellHeight, 60);
  EXPECT_FLOAT_EQ(L.grid.bottom, 748);
  ASSERT_EQ(L.cells.size(), 9u);
  EXPECT_FLOAT_EQ(L.cells[5].cell.left, 808);
  EXPECT_FLOAT_EQ(L.cells[5].cell.top, L.grid.top + 60);
  EXPECT_FLOAT_EQ(L.importButton.top, 758);
  EXPECT_FLOAT_EQ(L.importButton.bottom, 788);

  StickerLibrary wide = MakeLibrary({{L"C", {{L"", 3}}}}, true);
  L = LayoutStickerPanel(wide, 0, 0, 0, 1000, 800, 1, Width8);
  // Wide groups get two columns of 240 / 2 = 120, with cells 72 high, so sticker 2 already opens
  // the second row.
  EXPECT_EQ(L.columns, 2);
  EXPECT_FLOAT_EQ(L.cellWidth, 120);
  EXPECT_FLOAT_EQ(L.cellHeight, 72);
  EXPECT_FLOAT_EQ(L.cells[2].cell.top, L.grid.top + 72);
}

TEST(StickerPanelLayout, ScrollClampAndPartlyVisibleCells) {
  // 40 square stickers: 10 rows of 60 = 600; grid 148..400 = 252 high.
  StickerLibrary lib = MakeLibrary({{L"C", {{L"", 40}}}});
  StickerPanelLayout L = LayoutStickerPanel(lib, 0, 0, 10000, 1000, 452, 1, Width8);
  // ASSERT, as the numbers below rest on these bounds: 400 - 154 = 246 of the 600 are visible, so
  // the largest scroll is 354 and the request for 10000 ends there.
  ASSERT_FLOAT_EQ(L.grid.top, 154);
  ASSERT_FLOAT_EQ(L.grid.bottom, 400);
  EXPECT_FLOAT_EQ(L.scroll, 600 - 246);
  // The last row ends at the grid's bottom.
  ASSERT_FALSE(L.cells.empty());
  EXPECT_FLOAT_EQ(L.cells.back().cell.bottom, 400);
  EXPECT_EQ(L.cells.back().index, 39);
  EXPECT_FLOAT_EQ(LayoutStickerPanel(lib, 0, 0, -50, 1000, 452, 1, Width8).scroll, 0);

  // Scrolled by 30: the first row is half hidden; it is hit only below the grid top.
  L = LayoutStickerPanel(lib, 0, 0, 30, 1000, 452, 1, Width8);
  ASSERT_EQ(L.cells[0].index, 0);
  EXPECT_FLOAT_EQ(L.cells[0].cell.top, 124);
  EXPECT_FLOAT_EQ(L.cells[0].hit.top, 154);
  EXPECT_FLOAT_EQ(L.cells[0].hit.bottom, 184);
  // Only rows touching the grid: 154-30 .. rows 0..4 (row 4 from 364 to 424, cut at 400).
  EXPECT_EQ(L.cells.back().index, 19);
  // Row 5 would start at 154 + 300 - 30 = 424, below the grid, so the last cell made is 19, the
  // end of row 4.
  EXPECT_FLOAT_EQ(L.cells.back().hit.bottom, 400);

  // A grid shorter than its area does not scroll.
  StickerLibrary few = MakeLibrary({{L"C", {{L"", 4}}}});
  EXPECT_FLOAT_EQ(LayoutStickerPanel(few, 0, 0, 100, 1000, 800, 1, Width8).scroll, 0);
}

TEST(StickerPanelLayout, ClampsIndexesAndEmptyLibrary) {
  StickerLibrary lib = MakeLibrary({{L"A", {{L"", 1}}}, {L"B", {{L"x", 1}, {L"y", 1}}}});
  int c = 7, g = 9;
  // The group is clamped against the category already clamped: 7 becomes 1, category B, whose two
  // groups turn 9 into 1. Against category A, which has one group, it would become 0.
  ClampStickerSelection(lib, c, g);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(g, 1);
  c = -2;
  g = -1;
  ClampStickerSelection(lib, c, g);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(g, 0);
  StickerLibrary empty;
  c = 3;
  g = 3;
  ClampStickerSelection(empty, c, g);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(g, 0);
  // With no categories the panel's frame is still laid out, here at scale 2: 264 x 2 = 528 wide,
  // with the import button 42 x 2 = 84 above the bottom.
  StickerPanelLayout L = LayoutStickerPanel(empty, 5, 5, 40, 1000, 800, 2, Width8);
  EXPECT_TRUE(L.chips.empty());
  EXPECT_TRUE(L.cells.empty());
  EXPECT_FLOAT_EQ(L.scroll, 0);
  EXPECT_FLOAT_EQ(L.x0, 1000 - 528);
  EXPECT_FLOAT_EQ(L.importButton.top, 800 - 84);
}

TEST(StickerFit, Sizes) {
  uint32_t w = 0, h = 0;
  // A side of 4096 is the largest accepted. One more is refused even when, as in the next call,
  // the limits would shrink the image, and a zero side is refused too.
  EXPECT_FALSE(FitImageSize(4097, 10, 0, 0, w, h));
  EXPECT_FALSE(FitImageSize(10, 4097, 200, 200, w, h));
  EXPECT_FALSE(FitImageSize(0, 10, 0, 0, w, h));
  ASSERT_TRUE(FitImageSize(4096, 4096, 0, 0, w, h));
  EXPECT_EQ(w, 4096u);
  // Both sides shrink by the smaller of the two ratios, 200 / 1000 = 0.2, which gives 200 x 100.
  ASSERT_TRUE(FitImageSize(1000, 500, 200, 200, w, h));
  EXPECT_EQ(w, 200u);
  EXPECT_EQ(h, 100u);
  ASSERT_TRUE(FitImageSize(100, 50, 200, 200, w, h));  // smaller: as it is
  EXPECT_EQ(w, 100u);
  EXPECT_EQ(h, 50u);
  ASSERT_TRUE(FitImageSize(3000, 1, 8, 8, w, h));  // at least one pixel
  EXPECT_EQ(w, 8u);
  EXPECT_EQ(h, 1u);
  ASSERT_TRUE(FitImageSize(300, 300, 100, 0, w, h));  // one limit missing: full size
  EXPECT_EQ(w, 300u);
}

TEST(StickerPlace, DisplaySize) {
  // 176 is 0.22 of the 800 side. The same share would give 22 and 880 for the other two rows,
  // which end at the bounds 64 and 360.
  struct Case {
    int iw, ih;
    float want;
  } cases[] = {{1000, 800, 176}, {200, 100, 64}, {5000, 4000, 360}};
  for (const Case& c : cases) {
    ShotRect r = PlacedStickerBox(460, 460, c.iw, c.ih, {50, 60});
    EXPECT_NEAR(r.Width(), c.want, 1e-3) << c.iw;
    EXPECT_NEAR(r.Height(), c.want, 1e-3);
    EXPECT_NEAR((r.left + r.right) / 2, 50, 1e-3);
    EXPECT_NEAR((r.top + r.bottom) / 2, 60, 1e-3);
  }
  // A 230 x 460 sticker keeps its proportions: the longer side takes 176 and the width half of
  // that, 88.
  ShotRect r = PlacedStickerBox(230, 460, 1000, 800, {0, 0});
  EXPECT_NEAR(r.Width(), 88, 1e-3);
}

}  // namespace
