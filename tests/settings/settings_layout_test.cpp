// The settings window's platform-free rules: control placement, click
// routing, scrolling, the slider, the first window size, value texts, the
// per-display differences and the option pages' groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config.h"
#include "settings/settings_layout.h"
#include "settings/settings_window.h"

namespace {

// One row alone in a list and the control rectangle expected for it, in pixels at scale 1.
// optionType matters for option rows only; other kinds carry -1.
struct ControlCase {
  const char* name;
  RowKind kind;
  int optionType;
  bool wide;
  float buttonWidth;
  bool small;
  float left, right, top, bottom;
};

// Builds the least a row needs for layout. Option rows get index 0 and others -1, and an empty
// smallAction is enough to reserve room for the play button, because its presence is what counts.
SettingsRow MakeRow(RowKind kind, bool wide = false, float buttonWidth = 0, bool small = false) {
  SettingsRow r;
  r.kind = kind;
  r.option = kind == kRowOption ? 0 : -1;
  r.wide = wide;
  r.buttonWidth = buttonWidth;
  if (small) r.smallAction = [] {};
  return r;
}

}  // namespace

// At W 772 and s 1 the right edge of the controls is 730.
TEST(SettingsLayout, ControlsAtTheRightEdge) {
  // Control widths follow from right minus left: toggle 40, slider 230, colour 130, choice 190,
  // button 130, wide button 300. An explicit button width wins over the wide flag. With a play
  // button the main one keeps its 130 but ends 38 further left, at 692. An info row has a control
  // of zero width.
  const ControlCase cases[] = {
      {"toggle option", kRowOption, kOptToggle, false, 0, false, 690, 730, 81, 103},
      {"slider option", kRowOption, kOptSlider, false, 0, false, 500, 730, 79, 105},
      {"colour option", kRowOption, kOptColour, false, 0, false, 600, 730, 79, 105},
      {"choice option", kRowOption, kOptChoice, false, 0, false, 540, 730, 79, 105},
      {"button", kRowButton, -1, false, 0, false, 600, 730, 79, 105},
      {"wide button", kRowButton, -1, true, 0, false, 430, 730, 79, 105},
      {"button of width 190", kRowButton, -1, true, 190, false, 540, 730, 79, 105},
      {"button with play", kRowButton, -1, false, 0, true, 562, 692, 79, 105},
      {"toggle", kRowToggle, -1, false, 0, false, 690, 730, 81, 103},
      {"double toggle", kRowDoubleToggle, -1, false, 0, false, 690, 730, 81, 103},
      {"info", kRowInfo, -1, false, 0, false, 730, 730, 79, 105},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SettingsRow> rows{MakeRow(c.kind, c.wide, c.buttonWidth, c.small)};
    const int type = c.optionType;
    // The lookup ignores the index it is given, as the list has a single row. The row starts at 70
    // and not at 84 because it was not marked as the start of a group.
    LayoutSettingsRows(rows, 772, 1, 0, [type](int) { return type; });
    EXPECT_FLOAT_EQ(rows[0].rowRect.left, 238);
    EXPECT_FLOAT_EQ(rows[0].rowRect.right, 744);
    EXPECT_FLOAT_EQ(rows[0].rowRect.top, 70);
    EXPECT_FLOAT_EQ(rows[0].rowRect.bottom, 114);
    EXPECT_FLOAT_EQ(rows[0].controlRect.left, c.left);
    EXPECT_FLOAT_EQ(rows[0].controlRect.right, c.right);
    // Controls are centred in the 44 high row, whose middle is 92: a toggle 22 high gives 81 to
    // 103, a button 26 high gives 79 to 105.
    EXPECT_FLOAT_EQ(rows[0].controlRect.top, c.top);
    EXPECT_FLOAT_EQ(rows[0].controlRect.bottom, c.bottom);
  }
}

TEST(SettingsLayout, SmallButtonAndDoubleToggleRects) {
  std::vector<SettingsRow> rows{MakeRow(kRowButton, false, 0, true), MakeRow(kRowDoubleToggle)};
  // Neither row is an option, so no type lookup is needed and null may be passed.
  LayoutSettingsRows(rows, 772, 1, 0, nullptr);
  // The play button takes the last 30 units, 700 to 730; the 8 units up to 692, where the main
  // button ends, stay free.
  EXPECT_FLOAT_EQ(rows[0].smallRect.left, 700);
  EXPECT_FLOAT_EQ(rows[0].smallRect.right, 730);
  // The left switch is 40 wide like the right one and starts 118 before it: 690 - 118 = 572.
  EXPECT_FLOAT_EQ(rows[1].leftRect.left, 572);
  EXPECT_FLOAT_EQ(rows[1].leftRect.right, 612);
  EXPECT_FLOAT_EQ(rows[1].leftRect.top, rows[1].controlRect.top);
}

TEST(SettingsLayout, RowsFrom70With14BeforeEachGroupAtEveryScale) {
  for (float s : {1.f, 1.5f, 2.f}) {
    SCOPED_TRACE(s);
    std::vector<SettingsRow> rows(5, MakeRow(kRowInfo));
    CloseSettingsGroup(rows, 0);  // whole list one group...
    rows[1].groupEnd = true;      // ...split in two: rows 0-1 and 2-4
    rows[2].groupStart = true;
    float content = LayoutSettingsRows(rows, 800 * s, s, 0, nullptr);
    // 70 plus the 14 before a group. Rows are 44 high, so row 1 starts at 128; row 2 would start
    // at 172 but opens a group and moves to 186; row 4 ends at 186 + 3 * 44 = 318. Content adds 30
    // below it, giving 348.
    EXPECT_FLOAT_EQ(rows[0].rowRect.top, 84 * s);
    EXPECT_FLOAT_EQ(rows[1].rowRect.top, 128 * s);
    EXPECT_FLOAT_EQ(rows[2].rowRect.top, 186 * s);
    EXPECT_FLOAT_EQ(rows[4].rowRect.bottom, 318 * s);
    EXPECT_FLOAT_EQ(content, 348 * s);
    // Scrolling moves the rows, not the content height.
    float scrolled = LayoutSettingsRows(rows, 800 * s, s, 40 * s, nullptr);
    EXPECT_FLOAT_EQ(rows[0].rowRect.top, 44 * s);
    // The content height must not depend on the scroll position, or the scroll limit computed from
    // it would shift while the user scrolls.
    EXPECT_FLOAT_EQ(scrolled, content);
  }
}

TEST(SettingsLayout, Tabs) {
  // At scale 1 tabs start at 52 and follow each other every 34, 30 high and from 10 to 200 across.
  // Tab 2 at 1.5 therefore starts at (52 + 2 * 34) * 1.5 = 180.
  RectF t = SettingsTabRect(2, 1.5f);
  EXPECT_FLOAT_EQ(t.left, 15);
  EXPECT_FLOAT_EQ(t.top, 78 + 102);
  EXPECT_FLOAT_EQ(t.right, 300);
  EXPECT_FLOAT_EQ(t.bottom, 78 + 102 + 45);
}

TEST(SettingsLayout, ClickRouting) {
  struct Case {
    const char* name;
    RowKind kind;
    int optionType;
    bool small;
    float x;
    RowHit hit;
  };
  // r = 730 at W 772.
  const Case cases[] = {
      {"button label does nothing", kRowButton, -1, false, 300, RowHit::None},
      {"button control", kRowButton, -1, false, 610, RowHit::Action},
      {"play button", kRowButton, -1, true, 715, RowHit::SmallAction},
      {"main button beside play", kRowButton, -1, true, 600, RowHit::Action},
      {"gap between the buttons", kRowButton, -1, true, 696, RowHit::None},
      {"toggle at its label", kRowToggle, -1, false, 250, RowHit::Action},
      {"double toggle right switch", kRowDoubleToggle, -1, false, 620, RowHit::Action},
      {"double toggle right reach", kRowDoubleToggle, -1, false, 690 - 70, RowHit::Action},
      {"double toggle between", kRowDoubleToggle, -1, false, 615, RowHit::None},
      {"double toggle left switch", kRowDoubleToggle, -1, false, 600, RowHit::ActionLeft},
      {"double toggle left reach", kRowDoubleToggle, -1, false, 730 - 228, RowHit::ActionLeft},
      {"double toggle left right edge", kRowDoubleToggle, -1, false, 730 - 118, RowHit::ActionLeft},
      {"double toggle beyond left reach", kRowDoubleToggle, -1, false, 501, RowHit::None},
      {"info", kRowInfo, -1, false, 700, RowHit::None},
      {"toggle option anywhere", kRowOption, kOptToggle, false, 250, RowHit::FlipOption},
      {"choice label", kRowOption, kOptChoice, false, 300, RowHit::None},
      {"choice control", kRowOption, kOptChoice, false, 545, RowHit::OpenOption},
      {"colour control", kRowOption, kOptColour, false, 700, RowHit::OpenOption},
      {"slider reach left", kRowOption, kOptSlider, false, 490, RowHit::SlideOption},
      {"slider too far left", kRowOption, kOptSlider, false, 489, RowHit::None},
      {"slider reach right", kRowOption, kOptSlider, false, 670, RowHit::SlideOption},
      {"slider value text", kRowOption, kOptSlider, false, 680, RowHit::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SettingsRow> rows{MakeRow(c.kind, false, 0, c.small)};
    const int type = c.optionType;
    LayoutSettingsRows(rows, 772, 1, 0, [type](int) { return type; });
    // The height 92 is the middle of the row, so the outcome is decided by x alone.
    EXPECT_EQ(RouteSettingsClick(rows[0], c.optionType, c.x, 92, 1), c.hit);
  }
}

TEST(SettingsScroll, ScrollbarOnlyWhenContentOverflowsByMoreThanOne) {
  RectF track{}, thumb{};
  // Content of 574 in a height of 573 overflows by exactly 1 and gets no bar; 574.5 overflows by
  // 1.5 and does. The slack keeps rounding at odd scales from bringing up a useless scrollbar.
  EXPECT_FALSE(SettingsScrollbar(772, 573, 1, 0, 574, track, thumb));
  EXPECT_FALSE(SettingsScrollbar(772, 573, 1, 0, 300, track, thumb));
  ASSERT_TRUE(SettingsScrollbar(772, 573, 1, 0, 574.5f, track, thumb));
  // The track lies between 13 and 5 units from the right edge, 772 - 13 = 759 and 772 - 5 = 767,
  // and stops 8 short of the top and the bottom.
  EXPECT_FLOAT_EQ(track.left, 759);
  EXPECT_FLOAT_EQ(track.right, 767);
  EXPECT_FLOAT_EQ(track.top, 8);
  EXPECT_FLOAT_EQ(track.bottom, 565);
  EXPECT_FLOAT_EQ(thumb.left, track.left);
  EXPECT_FLOAT_EQ(thumb.right, track.right);
  // A fitting window gives no scrollbar and clicks at the edge reach the rows.
  EXPECT_EQ(ScrollbarPress(772, 573, 1, 0, 300, 765, 100), 0);
}

TEST(SettingsScroll, ThumbSizeAndPosition) {
  RectF track{}, thumb{};
  // Long content: the thumb keeps 36 units.
  ASSERT_TRUE(SettingsScrollbar(772, 400, 2, 0, 100000, track, thumb));
  EXPECT_FLOAT_EQ(thumb.bottom - thumb.top, 72);
  EXPECT_FLOAT_EQ(thumb.top, 16);
  // At the end the thumb touches the track's bottom.
  ASSERT_TRUE(SettingsScrollbar(772, 400, 2, 100000 - 400, 100000, track, thumb));
  EXPECT_FLOAT_EQ(thumb.bottom, 400 - 16);
  // Half the content: H (H - 16) / content.
  ASSERT_TRUE(SettingsScrollbar(772, 500, 1, 250, 1000, track, thumb));
  // 500 * 484 / 1000 = 242. The free length is then 484 - 242 = 242 as well, and a scroll of 250
  // out of 500 puts the thumb halfway along it, at 8 + 121 = 129.
  EXPECT_FLOAT_EQ(thumb.bottom - thumb.top, 242);
  EXPECT_FLOAT_EQ(thumb.top, 8 + (500 - 16 - 242) * 0.5f);
}

TEST(SettingsScroll, PressesOnTheBar) {
  // H 500, content 1000, scroll 250: thumb 129..371, track from 759 (reach 754).
  struct Case {
    float x, y;
    // 0 is outside the bar, 1 on the thumb, 2 above it and 3 below it. The thumb's top edge
    // belongs to it, its bottom edge does not: y 129 gives 1, but 371 gives 3. To the left the bar
    // can be hit 5 units before the track.
    int press;
  } cases[] = {{753, 200, 0}, {754, 200, 1}, {766, 129, 1}, {766, 128, 2}, {766, 371, 3},
               {766, 20, 2},  {766, 490, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(ScrollbarPress(772, 500, 1, 250, 1000, c.x, c.y), c.press);
  }
}

TEST(SettingsScroll, WheelClampAndDrag) {
  // One notch of 120 moves 48 units times the scale, and a negative delta scrolls down. The result
  // is kept between 0 and content minus height: from 1490 two notches would reach 1586, but 2000 -
  // 500 = 1500 is the end.
  EXPECT_FLOAT_EQ(WheelSettingsScroll(0, -120, 1, 2000, 500), 48);
  EXPECT_FLOAT_EQ(WheelSettingsScroll(0, -120, 1.5f, 2000, 500), 72);
  EXPECT_FLOAT_EQ(WheelSettingsScroll(100, 240, 1, 2000, 500), 4);
  EXPECT_FLOAT_EQ(WheelSettingsScroll(10, 120, 1, 2000, 500), 0);
  EXPECT_FLOAT_EQ(WheelSettingsScroll(1490, -240, 1, 2000, 500), 1500);
  // Content shorter than the window has a range of zero, so the wheel leaves the scroll at 0
  // instead of going negative.
  EXPECT_FLOAT_EQ(WheelSettingsScroll(0, -120, 1, 300, 500), 0);
  EXPECT_FLOAT_EQ(ClampSettingsScroll(-5, 2000, 500), 0);
  // Dragging the thumb: grabbed at its top, moved to the track's middle of
  // the free length.
  RectF track{}, thumb{};
  ASSERT_TRUE(SettingsScrollbar(772, 500, 1, 0, 1000, track, thumb));
  // The thumb can travel the track minus its own length, here 484 - 242 = 242. Its top at 8 + 121
  // = 129 is half of that, hence 250 of the possible 500.
  float free = (track.bottom - track.top) - (thumb.bottom - thumb.top);
  EXPECT_FLOAT_EQ(ScrollbarDragScroll(772, 500, 1, 0, 1000, track.top + free / 2, 0), 250);
  // A pointer far outside the window still gives a scroll within range, so a drag may leave the
  // window on either side.
  EXPECT_FLOAT_EQ(ScrollbarDragScroll(772, 500, 1, 0, 1000, 5000, 0), 500);
  EXPECT_FLOAT_EQ(ScrollbarDragScroll(772, 500, 1, 0, 1000, -5000, 0), 0);
}

TEST(SettingsSlider, ValueUnderThePointer) {
  // Control 500..730 at s 1: the track runs 500..666.
  const RectF control{500, 79, 730, 105};
  struct Case {
    const char* name;
    int32_t min, max, step;
    float x;
    int32_t value;
  } cases[] = {
      {"left end", 16, 128, 2, 500, 16},
      {"right end of the track", 16, 128, 2, 666, 128},
      {"past the track", 16, 128, 2, 720, 128},
      {"left of the control", 16, 128, 2, 400, 16},
      {"whole steps from the minimum", 16, 128, 10, 583, 76},
      {"step 0 counts as 1", 0, 166, 0, 583, 83},
      {"negative step counts as 1", 0, 166, -3, 584, 84},
      {"halves round up (away from zero)", 0, 3, 1, 583, 2},
      {"below a half rounds down", 0, 3, 1, 582, 1},
      {"last step past the maximum is clamped", 0, 10, 4, 666, 10},
      {"zero-width range", 5, 5, 1, 600, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SliderValueAt(control, 1, c.min, c.max, c.step, c.x), c.value);
  }
  // At s 2 the value text takes 128 pixels.
  const RectF big{1000, 0, 1460, 52};
  // The track ends at 1460 - 128 = 1332, and 1166 is its middle.
  EXPECT_EQ(SliderValueAt(big, 2, 0, 100, 1, 1332), 100);
  EXPECT_EQ(SliderValueAt(big, 2, 0, 100, 1, 1166), 50);
}

TEST(SettingsInitialSize, StoredSizeDefaultsAndCaps) {
  const RECT fullHd{0, 0, 1920, 1080};
  struct Case {
    const char* name;
    int w, h;
    float s;
    RECT work;
    RECT expected;
  } cases[] = {
      {"no file", 0, 0, 1, fullHd, {570, 240, 1350, 840}},
      {"width 639", 639, 700, 1, fullHd, {570, 240, 1350, 840}},
      {"height 419", 900, 419, 1, fullHd, {570, 240, 1350, 840}},
      {"smallest stored size", 640, 420, 1, fullHd, {640, 330, 1280, 750}},
      {"stored size", 1000, 700, 1, fullHd, {460, 190, 1460, 890}},
      {"too large: capped", 3000, 2000, 1, fullHd, {0, 0, 1920, 1080}},
      {"work area below a menu bar", 0, 0, 1, {0, 24, 1920, 1080}, {570, 252, 1350, 852}},
      {"150 % on 1366 x 768: caption on screen", 0, 0, 1.5f, {0, 0, 1366, 728},
       {98, 0, 1268, 728}},
      {"work area below the minimum keeps the minimum", 0, 0, 1.5f, {100, 50, 900, 650},
       {100, 50, 1060, 680}},
      {"second display's work area", 0, 0, 1, {-1280, 0, 0, 1024}, {-1030, 212, -250, 812}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RECT r = InitialSettingsRect(c.w, c.h, c.s, c.work);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
  }
}

TEST(SettingsValues, OptionValueText) {
  int32_t v = 0;
  OptionDesc choice;
  choice.type = kOptChoice;
  // The descriptors point at the same variable, so one assignment in the loop sets the value that
  // whichever descriptor is being tested will read.
  choice.field = &v;
  choice.min = 0;
  choice.max = 9;
  // The middle name is empty on purpose: value 1 must give an empty text without shifting "Tres"
  // to its place. The maximum of 9 goes beyond the three names, so value 3 is in range and still
  // has no text.
  choice.choices = L"Uno||Tres";
  OptionDesc slider;
  slider.type = kOptSlider;
  slider.field = &v;
  slider.min = -100;
  slider.max = 100000000;
  slider.suffix = L" px";
  OptionDesc bare = slider;
  bare.suffix = nullptr;
  OptionDesc colour;
  colour.type = kOptColour;
  colour.field = &v;
  colour.min = INT32_MIN;
  colour.max = INT32_MAX;
  struct Case {
    const OptionDesc* d;
    int32_t value;
    const wchar_t* text;
  } cases[] = {
      {&choice, 0, L"Uno"},      {&choice, 1, L""},       {&choice, 2, L"Tres"},
      {&choice, 3, L""},         {&choice, -1, L""},      {&slider, 48, L"48 px"},
      {&slider, -5, L"-5 px"},   {&bare, 7, L"7"},        {&colour, 0x0078D4, L"#0078D4"},
      {&colour, 0x7F123456, L"#123456"}, {&colour, 0, L"#000000"},
  };
  for (const auto& c : cases) {
    v = c.value;
    EXPECT_EQ(OptionValueText(*c.d), c.text) << c.value;
  }
  // A toggle's field is a single byte, unlike the 32-bit fields above. The switch already shows
  // its state, so there is no text.
  uint8_t on = 1;
  OptionDesc toggle;
  toggle.type = kOptToggle;
  toggle.field = &on;
  EXPECT_EQ(OptionValueText(toggle), L"");
}

TEST(SettingsPerDisplay, DiffKeepsOnlyPerDisplayDifferences) {
  Config global;
  ScreenOverrides overrides;
  // Belongs to another display and must come through each of the calls below untouched.
  overrides[L"MON:other"][L"IconSize"] = 30;

  Config edited = global;
  edited.IconSize = 64;
  edited.ShowLabels = 0;  // not a per-display key: never stored per display
  edited.Magnification = 0;
  DiffIntoOverrides(overrides, L"MON:a", edited, global);
  // count comes first because indexing with [] would create the entry and hide that it was
  // missing.
  ASSERT_EQ(overrides.count(L"MON:a"), 1u);
  EXPECT_EQ(overrides[L"MON:a"].size(), 2u);
  EXPECT_EQ(overrides[L"MON:a"][L"IconSize"], 64);
  EXPECT_EQ(overrides[L"MON:a"][L"Magnification"], 0);

  // Back to the global value: the key goes.
  edited.IconSize = global.IconSize;
  DiffIntoOverrides(overrides, L"MON:a", edited, global);
  // The call also removes keys that no longer differ, so the entry mirrors the current differences
  // instead of growing with each edit.
  EXPECT_EQ(overrides[L"MON:a"].size(), 1u);
  EXPECT_EQ(overrides[L"MON:a"].count(L"IconSize"), 0u);

  // The last key: the entry goes; another display's entry stays.
  edited.Magnification = global.Magnification;
  DiffIntoOverrides(overrides, L"MON:a", edited, global);
  // ShowLabels still differs from the global value here, so an empty result also shows that such a
  // key cannot keep the entry alive.
  EXPECT_EQ(overrides.count(L"MON:a"), 0u);
  EXPECT_EQ(overrides[L"MON:other"][L"IconSize"], 30);

  // A global change that meets the display's value removes the difference.
  edited.DockMargin = 12;
  DiffIntoOverrides(overrides, L"MON:a", edited, global);
  // This time the global side moves and the edited one stays. The difference is gone all the same,
  // and with it the entry.
  global.DockMargin = 12;
  DiffIntoOverrides(overrides, L"MON:a", edited, global);
  EXPECT_EQ(overrides.count(L"MON:a"), 0u);
}

TEST(SettingsPerDisplay, MagnifiedSizeFollowsIconSize) {
  Config global;
  Config edited = global;
  edited.IconSize = 128;  // above MagnifiedSize (80)
  // Has to run before the comparison, so that the raised size is stored for the display along with
  // the icon size that caused it; otherwise the display would take the smaller global one.
  RaiseMagnifiedSize(edited);
  EXPECT_EQ(edited.MagnifiedSize, 128);
  ScreenOverrides overrides;
  DiffIntoOverrides(overrides, L"MON:a", edited, global);
  EXPECT_EQ(overrides[L"MON:a"][L"IconSize"], 128);
  EXPECT_EQ(overrides[L"MON:a"][L"MagnifiedSize"], 128);
  // Lowering IconSize keeps MagnifiedSize.
  edited.IconSize = 32;
  RaiseMagnifiedSize(edited);
  // The size is only ever raised: 128 is already above 32, so nothing changes.
  EXPECT_EQ(edited.MagnifiedSize, 128);
}

TEST(SettingsPages, OptionGroups) {
  struct Case {
    const wchar_t* page;
    bool perDisplay;
    // The sizes of the groups in order of appearance. The per-display pages add up to 10, 6 and 5
    // options, the same 21 that the next test counts by key.
    std::vector<size_t> groups;
  } cases[] = {
      {L"General", false, {6, 6, 2}},        {L"Dock", false, {6, 6, 6, 5}},
      {L"Barra de menús", false, {6, 6, 6, 5}}, {L"Notch", false, {6, 4, 15}},
      {L"Dock", true, {6, 4}},               {L"Barra de menús", true, {6}},
      {L"Notch", true, {3, 2}},              {L"Plugins", false, {}},
  };
  Config c;
  std::vector<OptionDesc> table = BuildOptionTable(c);
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << (k.perDisplay ? "per display " : "") << k.page);
    // Start from index 2 in the checks below: these two rows are there to show that appending
    // closes groups among its own rows and leaves earlier ones alone.
    std::vector<SettingsRow> rows(2, MakeRow(kRowButton));  // rows before the options
    AppendOptionRows(rows, table, k.page, k.perDisplay);
    // Rebuilt from the marks: a start sets the position and an end records the length, so a
    // missing or misplaced mark changes the list of sizes.
    std::vector<size_t> groups;
    size_t start = 0;
    for (size_t i = 2; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].kind, kRowOption);
      ASSERT_GE(rows[i].option, 0);
      // A row refers to its option by its index in the table, so rows are meaningful only together
      // with the table they were made from.
      const OptionDesc& d = table[static_cast<size_t>(rows[i].option)];
      EXPECT_EQ(std::wstring(d.section), k.page);
      EXPECT_EQ(rows[i].label, d.label);
      if (k.perDisplay) {
        EXPECT_TRUE(Config::IsPerScreenKey(d.key)) << d.key;
      }
      if (rows[i].groupStart) start = i;
      if (rows[i].groupEnd) groups.push_back(i - start + 1);
      if (i > 2) {
        // Options keep the order of the table, also when the per-display view leaves some out.
        EXPECT_GT(rows[i].option, rows[i - 1].option);
      }
    }
    EXPECT_FALSE(rows[0].groupStart);
    EXPECT_FALSE(rows[1].groupEnd);
    EXPECT_EQ(groups, k.groups);
  }
}

TEST(SettingsPages, PerDisplayKeysCoverTheThreePages) {
  Config c;
  size_t n = 0;
  for (const OptionDesc& d : BuildOptionTable(c))
    if (Config::IsPerScreenKey(d.key)) {
      ++n;
      // A per-display key on a page without a per-display view could not be edited there, so such
      // a key has to sit on one of the three pages.
      EXPECT_TRUE(IsPerDisplayPage(d.section)) << d.key;
    }
  // Adding or removing a per-display key changes this number, and also a group size in the
  // per-display cases of the test above.
  EXPECT_EQ(n, 21u);
}

TEST(SettingsPages, NamesAndPerDisplayPages) {
  // The order matters as well as the names, since a page is identified by its index. The list must
  // be as long as kSettingsPageCount, which bounds the loop over both arrays.
  const wchar_t* names[] = {L"General", L"Dock", L"Barra de menús", L"Notch", L"Plugins",
                            L"Acerca de"};
  for (int i = 0; i < kSettingsPageCount; ++i) EXPECT_STREQ(kSettingsPages[i], names[i]);
  EXPECT_TRUE(IsPerDisplayPage(L"Dock"));
  EXPECT_TRUE(IsPerDisplayPage(L"Barra de menús"));
  EXPECT_TRUE(IsPerDisplayPage(L"Notch"));
  EXPECT_FALSE(IsPerDisplayPage(L"General"));
  EXPECT_FALSE(IsPerDisplayPage(L"Plugins"));
  EXPECT_FALSE(IsPerDisplayPage(L"Acerca de"));
}
