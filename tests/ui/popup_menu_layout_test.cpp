// Sizes, placement and stepping of menu levels on plain values.
#include <gtest/gtest.h>

#include "ui/menu_layout.h"

namespace {

// Only the text is set, so the entry keeps the defaults that the MenuItem Defaults test pins: kind
// Item, enabled, no submenu.
MenuItem Item(const std::wstring& text) {
  MenuItem m;
  m.text = text;
  return m;
}
// The text stays empty, so such a row has no label to measure unless a test sets one. The enabled
// flag is a parameter because Selectable depends on both kind and state.
MenuItem Kind(int32_t kind, bool enabled = true) {
  MenuItem m;
  m.kind = kind;
  m.enabled = enabled;
  return m;
}
// Every character is 7 px wide, bold ones 8 px.
float Measure(const std::wstring& t, bool bold) {
  // Strictly linear widths let the expected sums be worked out by hand: 30 characters give 210
  // plain and 240 bold.
  return static_cast<float>(t.size()) * (bold ? 8.f : 7.f);
}

// With the origin at (0, 0) a clamped result reads directly as a distance from the edge. Cases
// with negative coordinates bring their own RECT.
const RECT kMonitor{0, 0, 1920, 1080};

TEST(MenuLayout, RowHeightsAndLevelHeight) {
  EXPECT_FLOAT_EQ(MenuLayout::RowHeight(MenuKind::Separator, 1.f), 11.f);
  EXPECT_FLOAT_EQ(MenuLayout::RowHeight(MenuKind::Slider, 1.f), 30.f);
  EXPECT_FLOAT_EQ(MenuLayout::RowHeight(MenuKind::Item, 1.f), 22.f);
  EXPECT_FLOAT_EQ(MenuLayout::RowHeight(MenuKind::Header, 1.5f), 33.f);
  std::vector<MenuItem> items = {Kind(MenuKind::Header), Item(L"a"), Kind(MenuKind::Separator),
                                 Kind(MenuKind::Slider)};
  // The scaled total is rounded once, not row by row. At 1.25, rounding each part up would give 7
  // + 28 + 28 + 14 + 38 + 7 = 122 instead of the 119 expected below.
  EXPECT_EQ(MenuLayout::LevelHeight(items, 1.f), 5 + 22 + 22 + 11 + 30 + 5);
  // 95 * 1.25 = 118.75 and 95 * 1.3 = 123.5 round up.
  EXPECT_EQ(MenuLayout::LevelHeight(items, 1.25f), 119);
  EXPECT_EQ(MenuLayout::LevelHeight(items, 1.3f), 124);
  EXPECT_EQ(MenuLayout::LevelHeight(items, 2.f), 190);
  // No rows at all still leaves the top and bottom padding, 5 + 5.
  EXPECT_EQ(MenuLayout::LevelHeight({}, 1.f), 10);
}

TEST(MenuLayout, Rows) {
  std::vector<MenuItem> items = {Item(L"a"), Kind(MenuKind::Separator), Kind(MenuKind::Slider)};
  // Rows stack without gaps below the 5 px padding: 5 + 22 = 27, then 11 more to 38, then 30 more
  // to 68.
  auto rows = MenuLayout::Rows(items, 200, 1.f);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_FLOAT_EQ(rows[0].top, 5.f);
  EXPECT_FLOAT_EQ(rows[0].bottom, 27.f);
  EXPECT_FLOAT_EQ(rows[1].bottom, 38.f);
  EXPECT_FLOAT_EQ(rows[2].bottom, 68.f);
  // Padding applies only vertically; a row spans the whole level width that was passed in, so hit
  // testing has no dead strip at the sides.
  EXPECT_FLOAT_EQ(rows[2].left, 0.f);
  EXPECT_FLOAT_EQ(rows[2].right, 200.f);
}

// Each width is the label plus 44, plus any extras, held between 180s and 520s. "ab" gives 14 + 44
// = 58 and so ends at the minimum.
TEST(MenuLayout, Width) {
  // Short labels keep the minimum of 180s.
  EXPECT_EQ(MenuLayout::LevelWidth({Item(L"ab")}, 1.f, Measure), 180);
  EXPECT_EQ(MenuLayout::LevelWidth({Item(L"ab")}, 2.f, Measure), 360);
  // 30 chars: 210 + 44; a shortcut adds 24 + its width; a submenu 16.
  MenuItem long30 = Item(std::wstring(30, L'x'));
  EXPECT_EQ(MenuLayout::LevelWidth({long30}, 1.f, Measure), 254);
  long30.shortcut = L"Ctrl+C";  // 42
  EXPECT_EQ(MenuLayout::LevelWidth({long30}, 1.f, Measure), 254 + 24 + 42);
  long30.children = {Item(L"c")};
  EXPECT_EQ(MenuLayout::LevelWidth({long30}, 1.f, Measure), 254 + 24 + 42 + 16);
  MenuItem lazy = Item(std::wstring(30, L'x'));
  // The builder returns nothing, yet the 16 for a submenu is still added: having a builder is what
  // counts, not what it yields. 210 + 44 + 16 = 270.
  lazy.buildSubmenu = [] { return std::vector<MenuItem>{}; };
  EXPECT_EQ(MenuLayout::LevelWidth({lazy}, 1.f, Measure), 270);
  // Bold labels use the bold width.
  MenuItem bold = Item(std::wstring(30, L'x'));
  bold.bold = true;
  EXPECT_EQ(MenuLayout::LevelWidth({bold}, 1.f, Measure), 284);
  // Headers count, sliders and separators do not.
  MenuItem header = Kind(MenuKind::Header);
  // 254 is 210 + 44, so a header is measured with the plain width, not the bold one.
  header.text = std::wstring(30, L'x');
  EXPECT_EQ(MenuLayout::LevelWidth({header}, 1.f, Measure), 254);
  MenuItem slider = Kind(MenuKind::Slider);
  // If this text were measured the level would be 420 + 44 = 464 wide; 180 shows that it is
  // ignored.
  slider.text = std::wstring(60, L'x');
  EXPECT_EQ(MenuLayout::LevelWidth({slider}, 1.f, Measure), 180);
  // Capped at 520s, rounded up.
  EXPECT_EQ(MenuLayout::LevelWidth({Item(std::wstring(200, L'x'))}, 1.f, Measure), 520);
  EXPECT_EQ(MenuLayout::LevelWidth({Item(std::wstring(200, L'x'))}, 1.25f, Measure), 650);
  // The stub returns a fraction whatever the text: 150.2 + 44 = 194.2, which must become 195 so
  // that the label is never cut by a pixel.
  EXPECT_EQ(MenuLayout::LevelWidth({Item(L"x")}, 1.0f, [](const std::wstring&, bool) {
              return 150.2f;
            }),
            195);
}

// One call to Place and its result. In flags, 1 puts the level above the point, 2 centres it on
// the point, and 3 does both. A depth of 0 is the root; with a larger depth the level may flip to
// the left of parentLeft instead of being clamped.
struct PlaceCase {
  const char* name;
  POINT point;
  int w, h, flags;
  uint64_t depth;
  int parentLeft;
  float s;
  RECT monitor;
  POINT expected;
};

TEST(MenuLayout, Placement) {
  // Centring halves the width as an integer: 500 - 181 / 2 = 410. Flipping keeps an overlap of 4s
  // with the parent, hence 1620 + 4 - 200 = 1424 at scale 1 and 1426 at 1.5. For oversized levels
  // the top and left limits have the last word: 1080 - 2000 would be -920, and the result is 0.
  const PlaceCase cases[] = {
      {"below the point", {100, 200}, 180, 100, 0, 0, 100, 1.f, kMonitor, {100, 200}},
      {"above the point", {100, 500}, 180, 100, 1, 0, 100, 1.f, kMonitor, {100, 400}},
      {"centred", {500, 500}, 181, 100, 2, 0, 500, 1.f, kMonitor, {410, 500}},
      {"dock: above and centred", {960, 1030}, 200, 120, 3, 0, 960, 1.f, kMonitor, {860, 910}},
      {"above near the top is pushed down", {100, 50}, 180, 100, 1, 0, 100, 1.f, kMonitor,
       {100, 0}},
      {"below near the bottom is pushed up", {100, 1050}, 180, 100, 0, 0, 100, 1.f, kMonitor,
       {100, 980}},
      {"root at the right edge is clamped", {1900, 100}, 180, 100, 0, 0, 1900, 1.f, kMonitor,
       {1920 - 180 - 4, 100}},
      {"left edge keeps 4 px", {-30, 100}, 180, 100, 2, 0, 0, 1.f, kMonitor, {4, 100}},
      {"submenu flips left of its parent", {1800, 300}, 200, 100, 0, 1, 1620, 1.f, kMonitor,
       {1620 + 4 - 200, 300}},
      {"submenu flip at 150%", {1800, 300}, 200, 100, 0, 2, 1620, 1.5f, kMonitor,
       {1620 + 6 - 200, 300}},
      {"submenu that fits opens right", {1000, 300}, 200, 100, 0, 1, 800, 1.f, kMonitor,
       {1000, 300}},
      {"taller than the monitor: the top wins", {100, 500}, 180, 2000, 0, 0, 100, 1.f, kMonitor,
       {100, 0}},
      {"wider than the monitor: the left wins", {100, 500}, 3000, 100, 0, 0, 100, 1.f, kMonitor,
       {4, 500}},
      {"second monitor on the left", {-1800, 10}, 180, 100, 1, 0, -1800, 1.f,
       RECT{-1920, 0, 0, 1080}, {-1800, 0}},
      {"second monitor, submenu flips", {-50, 10}, 180, 100, 0, 1, -230, 1.f,
       RECT{-1920, 0, 0, 1080}, {-230 + 4 - 180, 10}},
  };
  for (const PlaceCase& c : cases) {
    // Coordinates use EXPECT, so one wrong case does not hide the rest, and the name tells which
    // row of the table failed.
    POINT p = MenuLayout::Place(c.point, c.w, c.h, c.flags, c.depth, c.parentLeft, c.s, c.monitor);
    EXPECT_EQ(p.x, c.expected.x) << c.name;
    EXPECT_EQ(p.y, c.expected.y) << c.name;
  }
}

TEST(MenuLayout, SubmenuPoint) {
  RECT parent{100, 200, 300, 400};
  // The child overlaps its parent's right edge by 4s (300 - 4 = 296) and starts 5s above the row
  // that opens it. Its own top padding is also 5s, so its first row lines up with that parent row.
  POINT p = MenuLayout::SubmenuPoint(parent, 27.f, 1.f);
  EXPECT_EQ(p.x, 296);
  EXPECT_EQ(p.y, 200 + 27 - 5);
  p = MenuLayout::SubmenuPoint(parent, 40.5f, 1.5f);
  EXPECT_EQ(p.x, 294);
  EXPECT_EQ(p.y, 200 + 40 - 7);
}

TEST(MenuLayout, StepHoverWrapsAndSkips) {
  // 0 header, 1 item, 2 separator, 3 disabled item, 4 slider, 5 item
  std::vector<MenuItem> items = {Kind(MenuKind::Header), Item(L"a"), Kind(MenuKind::Separator),
                                 Kind(MenuKind::Item, false), Kind(MenuKind::Slider), Item(L"b")};
  // A start of -1 means no row is hovered: stepping down finds the first selectable row, stepping
  // up the last. An index past the end, such as 99, behaves the same way. From 4 upwards, rows 3
  // and 2 are skipped and 1 is found.
  struct {
    int from, dir, expected;
  } cases[] = {
      {-1, +1, 1}, {-1, -1, 5}, {1, +1, 4}, {4, +1, 5}, {5, +1, 1},
      {1, -1, 5},  {4, -1, 1},  {99, +1, 1}, {99, -1, 5},
  };
  for (auto& c : cases)
    EXPECT_EQ(MenuLayout::StepHover(items, c.from, c.dir), c.expected)
        << "from " << c.from << " dir " << c.dir;

  // With nothing selectable the search has to end after one round and report -1, not loop on.
  std::vector<MenuItem> none = {Kind(MenuKind::Header), Kind(MenuKind::Item, false)};
  EXPECT_EQ(MenuLayout::StepHover(none, -1, +1), -1);
  EXPECT_EQ(MenuLayout::StepHover({}, -1, -1), -1);
  std::vector<MenuItem> one = {Kind(MenuKind::Separator), Item(L"x")};
  EXPECT_EQ(MenuLayout::StepHover(one, 1, +1), 1);  // once round, back to itself
  EXPECT_EQ(MenuLayout::StepHover(one, 1, -1), 1);
}

TEST(MenuLayout, SelectableRowAt) {
  std::vector<MenuItem> items = {Kind(MenuKind::Header), Item(L"a"), Kind(MenuKind::Separator),
                                 Kind(MenuKind::Slider)};
  // The rows span 5 to 27, 27 to 49, 49 to 60 and 60 to 90, which the y values below probe at
  // their borders.
  auto rows = MenuLayout::Rows(items, 200, 1.f);
  EXPECT_EQ(MenuLayout::SelectableRowAt(items, rows, 10, 10), -1);  // header
  // A shared border belongs to the lower row: the top edge is included and the bottom edge is not,
  // so no y matches two rows.
  EXPECT_EQ(MenuLayout::SelectableRowAt(items, rows, 10, 27), 1);
  EXPECT_EQ(MenuLayout::SelectableRowAt(items, rows, 10, 49), -1);  // row 1 ends at 49
  EXPECT_EQ(MenuLayout::SelectableRowAt(items, rows, 10, 60), 3);
  EXPECT_EQ(MenuLayout::SelectableRowAt(items, rows, 10, 2), -1);   // top padding
  EXPECT_EQ(MenuLayout::SelectableRowAt(items, rows, 200, 30), -1); // right edge excluded
}

TEST(MenuLayout, SliderValueIsClamped) {
  EXPECT_FLOAT_EQ(MenuLayout::SliderFromX(16.f, 232, 1.f), 0.f);
  // The track lies between insets of 16s on both sides: 232 - 32 = 200 px long, so x = 116 gives
  // (116 - 16) / 200 = 0.5.
  EXPECT_FLOAT_EQ(MenuLayout::SliderFromX(116.f, 232, 1.f), 0.5f);
  EXPECT_FLOAT_EQ(MenuLayout::SliderFromX(216.f, 232, 1.f), 1.f);
  EXPECT_FLOAT_EQ(MenuLayout::SliderFromX(-500.f, 232, 1.f), 0.f);
  EXPECT_FLOAT_EQ(MenuLayout::SliderFromX(5000.f, 232, 1.f), 1.f);
  // At scale 2 the left inset is 32, so 24 is still before the track. With an unscaled inset the
  // result would be above 0.
  EXPECT_FLOAT_EQ(MenuLayout::SliderFromX(24.f, 264, 2.f), 0.f);  // 32s inset at 2x
  // A level narrower than its insets does not divide by zero.
  float v = MenuLayout::SliderFromX(20.f, 10, 1.f);
  // The insets take 32 px out of a 10 px level, leaving no track. Only the range is required here,
  // not a particular value.
  EXPECT_GE(v, 0.f);
  EXPECT_LE(v, 1.f);
}

TEST(MenuLayout, FocusOwner) {
  // Made-up handles are enough, since the test only compares the returned value with them.
  HWND app = reinterpret_cast<HWND>(0x1000);
  HWND old = reinterpret_cast<HWND>(0x2000);
  using MenuLayout::ChooseFocusOwner;
  EXPECT_EQ(ChooseFocusOwner(false, nullptr, app, false, false), app);
  EXPECT_EQ(ChooseFocusOwner(false, nullptr, nullptr, false, false), nullptr);
  EXPECT_EQ(ChooseFocusOwner(false, nullptr, app, true, false), nullptr);
  // The dock or the menu bar in front: nobody gets the focus back.
  EXPECT_EQ(ChooseFocusOwner(false, nullptr, app, false, true), nullptr);
  // A replacing menu keeps the old owner.
  EXPECT_EQ(ChooseFocusOwner(true, old, app, false, false), old);
  // Without an old owner to inherit, a replacing menu falls back to the rules of a fresh one, so
  // the fourth argument again rules the app out in the next check.
  EXPECT_EQ(ChooseFocusOwner(true, nullptr, app, false, false), app);
  EXPECT_EQ(ChooseFocusOwner(true, nullptr, app, true, false), nullptr);
}

TEST(MenuItem, Defaults) {
  MenuItem m;
  EXPECT_EQ(m.kind, MenuKind::Item);
  EXPECT_TRUE(m.enabled);
  EXPECT_TRUE(m.Selectable());
  EXPECT_FALSE(m.HasSubmenu());
  MenuItem parent(L"Más", {Item(L"a")});
  EXPECT_EQ(parent.text, L"Más");
  EXPECT_TRUE(parent.HasSubmenu());
  // Kind enables its items by default, so header and separator are refused for their kind alone;
  // the last check shows that a slider also needs to be enabled.
  EXPECT_FALSE(Kind(MenuKind::Header).Selectable());
  EXPECT_FALSE(Kind(MenuKind::Separator).Selectable());
  EXPECT_TRUE(Kind(MenuKind::Slider).Selectable());
  EXPECT_FALSE(Kind(MenuKind::Slider, false).Selectable());
}

}  // namespace
