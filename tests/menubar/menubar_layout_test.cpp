// The menu bar's plain computations: slot layout, clock, slide-in, samplers,
// glyphs, the temperature tip and the pointer's state machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menubar/menubar_layout.h"
#include "menubar/sensors/temps.h"
#include "plugins/plugins.h"

namespace {

using Kind = MenuBarSlot::Kind;

// 7 px a character in every format.
float Seven(const std::wstring& text, BarFont) { return 7.f * static_cast<float>(text.size()); }

// The expected slot, reduced to what the layout decides along the bar: kind, horizontal extent,
// text and index. Vertical extent is the same for all slots and is checked apart.
struct Span {
  Kind kind;
  float left, right;
  std::wstring text;
  int32_t index;
};

// Compares slot by slot in the order the layout returns them, which for the right part runs from
// the clock leftwards and not in reading order.
void ExpectSpans(const std::vector<MenuBarSlot>& slots, const std::vector<Span>& want) {
  // Asserted, not just expected: a mismatch leaves the helper before the loop can index past the
  // shorter list.
  ASSERT_EQ(slots.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    // Adds the slot's number to a failure, since the same checks run for each one.
    SCOPED_TRACE(i);
    EXPECT_EQ(slots[i].kind, want[i].kind);
    EXPECT_FLOAT_EQ(slots[i].left, want[i].left);
    EXPECT_FLOAT_EQ(slots[i].right, want[i].right);
    EXPECT_EQ(slots[i].text, want[i].text);
    EXPECT_EQ(slots[i].index, want[i].index);
    EXPECT_FLOAT_EQ(slots[i].top, 0);
    // Slots fill the bar's height, so this helper fits only inputs that keep the 24 of Base.
    EXPECT_FLOAT_EQ(slots[i].bottom, 24);
  }
}

// The smallest input: it yields just logo, name and clock. Each test switches on what it needs, so
// that a position can be worked out from few widths.
MenuBarLayoutInput Base(float width = 1920) {
  MenuBarLayoutInput in;
  in.s = 1;
  in.width = width;
  in.height = 24;
  in.clockText = L"9:05";
  in.appName = L"Notepad";
  return in;
}

// Turns every part on at once and checks exact edges. A text slot is 7 px a character plus 18 of
// padding: "File" is 28 + 18 = 46, so [109, 155]. Fixed slots have their own widths, such as 34
// for the logo, 30 for an icon and 40 for the battery. Each slot starts where its neighbour ends,
// so one changed width shifts all later edges on that side.
TEST(MenuBarLayout, EverySlotKindAtItsWidthAndInScreenOrder) {
  std::vector<PluginItem> plugins(2);
  plugins[0].plugin = L"p";
  plugins[0].id = L"a";
  plugins[0].text = L"Hi";
  plugins[0].icon = L"*";
  plugins[1].plugin = L"p";
  plugins[1].id = L"b";  // no text: an icon-sized slot
  MenuBarLayoutInput in = Base();
  in.controlCenter = in.search = in.temps = in.volume = in.network = in.battery = true;
  // Sixteen characters, so the slot is 16 * 7 + 18 = 130 wide.
  in.tempText = L"CPU 45\u00B0  GPU 50\u00B0";
  in.plugins = &plugins;
  in.tray = true;
  in.trayOverflow = true;
  // The first number of each icon comes back as the slot's index and the last as its `trayId`.
  // They differ here so that a mix-up of the two would show.
  in.trayIcons = {{2, nullptr, 7}, {5, nullptr, 9}};
  in.hasTarget = true;
  in.win32Titles = {{L"File", nullptr, 0}, {L"Edit", nullptr, 1}};
  std::vector<MenuBarSlot> slots = LayOutMenuBar(in, Seven);
  ExpectSpans(slots, {
      {Kind::Logo, 8, 42, L"", 0},
      {Kind::AppName, 42, 109, L"Notepad", 0},
      {Kind::Win32Title, 109, 155, L"File", 0},
      {Kind::Win32Title, 155, 201, L"Edit", 1},
      {Kind::WindowMenuTitle, 201, 268, L"Ventana", 0},
      // The right part, right to left from W - 8.
      {Kind::ClockSlot, 1866, 1912, L"9:05", 0},
      {Kind::ControlCenterSlot, 1836, 1866, L"", 0},
      {Kind::SearchSlot, 1806, 1836, L"", 0},
      {Kind::TemperatureSlot, 1676, 1806, L"CPU 45\u00B0  GPU 50\u00B0", 0},
      {Kind::VolumeSlot, 1646, 1676, L"", 0},
      {Kind::NetworkSlot, 1616, 1646, L"", 0},
      {Kind::BatterySlot, 1576, 1616, L"", 0},
      {Kind::PluginSlot, 1546, 1576, L"", 1},
      {Kind::PluginSlot, 1494, 1546, L"Hi", 0},  // 18 + 14 + 20 for its symbol
      {Kind::TrayOverflow, 1472, 1494, L"", 0},
      {Kind::TrayIconSlot, 1446, 1472, L"", 5},
      {Kind::TrayIconSlot, 1420, 1446, L"", 2},
  });
  // Slot 12 is the second plugin item: the right part is filled from the right, so the last item
  // of the list comes first in the result.
  EXPECT_EQ(slots[12].pluginId, L"p");
  EXPECT_EQ(slots[12].itemId, L"b");
  EXPECT_EQ(slots[15].trayId, 9u) << "a tray slot keeps its icon's id";

  // Read left to right on screen, the right part is: icons, chevron, plugins,
  // battery, network, volume, temperatures, search, control centre, clock.
  std::vector<Kind> screen;
  // Slots 0 to 4 are the left part. Walking from the end down to 5 reverses the right part into
  // reading order; the test on `i--` compares before it decrements, so slot 5 is still included.
  for (size_t i = slots.size(); i-- > 5;) screen.push_back(slots[i].kind);
  EXPECT_EQ(screen, (std::vector<Kind>{Kind::TrayIconSlot, Kind::TrayIconSlot, Kind::TrayOverflow,
                                       Kind::PluginSlot, Kind::PluginSlot, Kind::BatterySlot,
                                       Kind::NetworkSlot, Kind::VolumeSlot, Kind::TemperatureSlot,
                                       Kind::SearchSlot, Kind::ControlCenterSlot, Kind::ClockSlot}));
}

// Separates what scales from what does not: paddings, margins and fixed widths double, while the
// text keeps the width the measuring function returns. The clock is therefore 28 of text plus 36
// of padding, 64 and not 92.
TEST(MenuBarLayout, ScaleTwoDoublesTheFixedWidths) {
  MenuBarLayoutInput in = Base();
  in.s = 2;
  in.battery = true;
  std::vector<MenuBarSlot> slots = LayOutMenuBar(in, Seven);
  // Logo, name, clock, battery: without a target no window title is added.
  ASSERT_EQ(slots.size(), 4u);
  EXPECT_FLOAT_EQ(slots[0].left, 16);
  EXPECT_FLOAT_EQ(slots[0].right, 16 + 68);
  EXPECT_FLOAT_EQ(slots[2].right, 1920 - 16);
  EXPECT_FLOAT_EQ(slots[2].left, 1920 - 16 - (36 + 28));  // pad round(18)
  EXPECT_FLOAT_EQ(slots[3].right - slots[3].left, 80);
}

// The left part must end 12 px before the right part begins: 346 - 12 = 334. The first title that
// would pass this limit ends the list, so that no title is skipped in the middle; the window menu
// is then tried on its own.
TEST(MenuBarLayout, TheLeftPartStopsAtTheFirstTitleThatDoesNotFit) {
  // Only the clock on the right: [346, 392], so the limit is 334.
  MenuBarLayoutInput in = Base(400);
  in.appName = L"App";  // [42, 81]
  in.hasTarget = true;
  in.win32Titles = {{std::wstring(20, L'A'), nullptr, 0},   // 158: [81, 239]
                    {std::wstring(14, L'B'), nullptr, 1},   // 116: would end at 355
                    {L"C", nullptr, 2}};                   // would fit, but comes after
  std::vector<MenuBarSlot> slots = LayOutMenuBar(in, Seven);
  std::vector<std::wstring> texts;
  for (const MenuBarSlot& s : slots) texts.push_back(s.text);
  // The fallback "Ventana" (67) still fits at [239, 306]: its refusal is not
  // the titles' stop.
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"", L"App", std::wstring(20, L'A'), L"Ventana", L"9:05"}));

  // A slot that ends exactly at the limit is taken.
  in.win32Titles = {{std::wstring(33, L'A'), nullptr, 0}};  // 18 + 231 = 249: [81, 330]
  in.appName = L"App";
  in.width = 400 - 4;  // clock [342, 388], limit 330
  slots = LayOutMenuBar(in, Seven);
  // At least three, because only the long title matters here; "Ventana" has no room left after it.
  ASSERT_GE(slots.size(), 3u);
  EXPECT_EQ(slots[2].kind, Kind::Win32Title);
  EXPECT_FLOAT_EQ(slots[2].right, 330);
}

// Which titles follow the name depends on their source. A Win32 title that reads "window" or
// "ventana" in any case, as the whole word, stands for the window menu; otherwise "Ventana" is
// added. The standard set appears only when the application has no titles of its own, and without
// a target there is nothing.
TEST(MenuBarLayout, WindowAndStandardTitles) {
  struct Case {
    const char* name;
    std::vector<BarTitle> win32;
    std::vector<std::wstring> uia;
    bool hasTarget, standard;
    std::vector<std::wstring> titles;  // after the logo and the name
  } cases[] = {
      {"a WINDOW title is the window menu", {{L"File"}, {L"WINDOW"}}, {}, true, true, {L"File", L"WINDOW"}},
      {"so is Ventana in any case", {{L"vEnTaNa"}}, {}, true, true, {L"vEnTaNa"}},
      {"other titles get Ventana", {{L"Windows"}}, {}, true, true, {L"Windows", L"Ventana"}},
      {"UIA titles do not count as a window menu", {}, {L"Window"}, true, true, {L"Window", L"Ventana"}},
      {"no titles, standard menus", {}, {}, true, true,
       {L"Archivo", L"Edición", L"Visualización", L"Ventana", L"Ayuda"}},
      {"no titles, no standard menus", {}, {}, true, false, {L"Ventana"}},
      {"no target, nothing", {}, {}, false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuBarLayoutInput in = Base();
    in.win32Titles = c.win32;
    in.uiaTitles = c.uia;
    in.hasTarget = c.hasTarget;
    in.standardMenus = c.standard;
    std::vector<MenuBarSlot> slots = LayOutMenuBar(in, Seven);
    std::vector<std::wstring> titles;
    // Starts after logo and name and stops at the clock, the first slot of the right part; Base
    // has nothing else on that side.
    for (size_t i = 2; i < slots.size() && slots[i].kind != Kind::ClockSlot; ++i) titles.push_back(slots[i].text);
    EXPECT_EQ(titles, c.titles);
  }
  // The standard titles carry their menu numbers.
  MenuBarLayoutInput in = Base();
  in.hasTarget = in.standardMenus = true;
  std::vector<MenuBarSlot> slots = LayOutMenuBar(in, Seven);
  // Logo, name, five titles and the clock.
  ASSERT_EQ(slots.size(), 8u);
  EXPECT_EQ(slots[2].index, 0);
  EXPECT_EQ(slots[4].index, 2);
  EXPECT_EQ(slots[5].kind, Kind::WindowMenuTitle);
  EXPECT_EQ(slots[6].kind, Kind::StandardTitle);
  // "Ventana" sits between the third and fourth standard titles but takes no menu number, so
  // "Ayuda" is 3 although it is the fifth title. This is the number that StandardRows takes, where
  // 3 is the help menu.
  EXPECT_EQ(slots[6].index, 3);
}

// Titles are laid out even though no target is set; the target matters for "Ventana" and the
// standard set. A Win32 title keeps the handle and position it came with, whatever its place in
// the list.
TEST(MenuBarLayout, TitlesKeepTheirMenuAndPosition) {
  MenuBarLayoutInput in = Base();
  // Belongs to no menu: the layout is to carry the handle through, and the test only compares it.
  HMENU fake = reinterpret_cast<HMENU>(0x1234);
  in.win32Titles = {{L"Datei", fake, 3}};
  in.uiaTitles = {L"x", L"y"};
  std::vector<MenuBarSlot> slots = LayOutMenuBar(in, Seven);
  ASSERT_GE(slots.size(), 5u);
  EXPECT_EQ(slots[2].menu, fake);
  EXPECT_EQ(slots[2].index, 3);
  EXPECT_EQ(slots[4].kind, Kind::UiaTitle);
  // A UIA title's index is its place in its own list: "y" is 1, not 2, although a Win32 title
  // comes before it.
  EXPECT_EQ(slots[4].index, 1);
}

// A slot includes its left edge and excludes its right one, so x = 42 belongs to the name and not
// to the logo, and 1912 to nothing. Downwards the bar reaches 2 px past its height of 24: y = 26
// still hits, 26.5 does not. Above zero there is no such margin.
TEST(MenuBarLayout, HitTest) {
  MenuBarLayoutInput in = Base();
  std::vector<MenuBarSlot> slots = LayOutMenuBar(in, Seven);  // logo [8,42], name [42,109], clock [1866,1912]
  struct Case {
    float x, y;
    int32_t hit;
  } cases[] = {{8, 10, 0}, {41.9f, 10, 0}, {42, 10, 1}, {7.9f, 10, -1}, {500, 10, -1}, {1911, 10, 2},
               {1912, 10, -1}, {20, -0.5f, -1}, {20, 26, 0}, {20, 26.5f, -1}};
  for (const Case& c : cases) EXPECT_EQ(HitTestSlots(slots, c.x, c.y, 24), c.hit) << c.x << "," << c.y;
}

// An open menu cannot be remembered by slot number, since titles that arrive later push the right
// part's slots along in the list. FindSlotAgain looks for the same content in the new layout
// instead.
TEST(MenuBarLayout, TheOpenSlotIsFoundAgainByWhatItShows) {
  MenuBarLayoutInput in = Base();
  in.volume = true;
  in.hasTarget = true;
  std::vector<MenuBarSlot> before = LayOutMenuBar(in, Seven);
  int32_t volume = -1;
  for (size_t i = 0; i < before.size(); ++i)
    if (before[i].kind == Kind::VolumeSlot) volume = static_cast<int32_t>(i);
  ASSERT_GE(volume, 0);
  in.uiaTitles = {L"Uno", L"Dos", L"Tres"};  // arrive while the sound menu is open
  std::vector<MenuBarSlot> after = LayOutMenuBar(in, Seven);
  int32_t again = FindSlotAgain(before[volume], after);
  ASSERT_GE(again, 0);
  EXPECT_NE(again, volume) << "the index moved";
  EXPECT_EQ(after[again].kind, Kind::VolumeSlot);
  // A title is found by its kind and index, a plugin slot by plugin and item.
  MenuBarSlot title = after[3];
  EXPECT_EQ(FindSlotAgain(title, after), 3);
  MenuBarSlot plugin;
  plugin.kind = Kind::PluginSlot;
  plugin.pluginId = L"p";
  plugin.itemId = L"gone";
  // -1 tells the caller that the slot no longer exists; matching the kind alone is not enough.
  EXPECT_EQ(FindSlotAgain(plugin, after), -1);
}

// ---------------------------------------------------------------- clock

SYSTEMTIME At(int h, int m, int s, int ms = 0) {
  SYSTEMTIME t{};
  t.wYear = 2026;
  t.wMonth = 2;
  t.wDay = 4;
  t.wDayOfWeek = 3;
  t.wHour = static_cast<WORD>(h);
  t.wMinute = static_cast<WORD>(m);
  t.wSecond = static_cast<WORD>(s);
  t.wMilliseconds = static_cast<WORD>(ms);
  return t;
}

// The wait runs to the next change of the shown text plus a small margin, so that the wake-up
// falls after the change and not just before it. Without seconds that is the minute's rest plus 20
// ms: at 30.5 s, 29500 + 20. With seconds it is the second's rest plus 5 ms: at 999 ms, 1 + 5.
TEST(MenuBarClock, Timeout) {
  EXPECT_EQ(ClockTimeoutAt(0, 0, false), 60020);
  EXPECT_EQ(ClockTimeoutAt(59, 999, false), 21);
  EXPECT_EQ(ClockTimeoutAt(30, 500, false), 29520);
  EXPECT_EQ(ClockTimeoutAt(17, 0, true), 1005);
  EXPECT_EQ(ClockTimeoutAt(17, 999, true), 6);
}

// The 24-hour form leaves the hour unpadded ("9:05"), the 12-hour form pads it ("09:05 PM").
// Midnight and noon both read 12, told apart by AM and PM.
TEST(MenuBarClock, Text) {
  ClockOptions bare;
  // Without weekday and date the text holds just the time, which needs no formatter for the user's
  // language.
  bare.weekday = bare.date = false;
  struct Case {
    SYSTEMTIME time;
    bool h24, seconds;
    const wchar_t* text;
  } cases[] = {
      {At(9, 5, 7), true, false, L"9:05"},       {At(9, 5, 7), true, true, L"9:05:07"},
      {At(0, 5, 0), false, false, L"12:05 AM"},  {At(21, 5, 0), false, false, L"09:05 PM"},
      {At(12, 0, 0), false, false, L"12:00 PM"}, {At(11, 59, 59), false, true, L"11:59:59 AM"},
      {At(0, 0, 3), true, true, L"0:00:03"},
  };
  for (const Case& c : cases) {
    ClockOptions o = bare;
    o.h24 = c.h24;
    o.seconds = c.seconds;
    EXPECT_EQ(ClockTextAt(c.time, o), c.text);
  }
  // Date parts come from the formatter without their points.
  DateFormatFn spanish = [](const SYSTEMTIME&, const wchar_t* picture) -> std::wstring {
    // Stands in for the system's formatter, so the result does not depend on the machine's
    // language: the "ddd" picture gives the weekday, any other the day and month.
    return std::wstring(picture) == L"ddd" ? L"mié." : L"4 feb.";
  };
  // The defaults show weekday and date, 12 hours and no seconds. One space joins the date parts
  // and two precede the time; with the weekday off no stray space is left in front.
  ClockOptions full;
  EXPECT_EQ(ClockTextAt(At(21, 5, 0), full, spanish), L"mié 4 feb  09:05 PM");
  full.weekday = false;
  EXPECT_EQ(ClockTextAt(At(21, 5, 0), full, spanish), L"4 feb  09:05 PM");
  // Every point goes, not just the last one.
  EXPECT_EQ(FormatDatePart(At(0, 0, 0), L"ddd", [](const SYSTEMTIME&, const wchar_t*) { return std::wstring(L"a.b.c."); }),
            L"abc");
}

// The second argument chooses the CPU or GPU label. Degrees are rounded (45.6 becomes 46), a
// missing reading shows a dash so that the label stays, and switched off the text is empty even
// with a valid reading.
TEST(MenuBarClock, TemperatureText) {
  EXPECT_EQ(TempTextOf(true, true, true, 45.4f), L"CPU 45\u00B0");
  EXPECT_EQ(TempTextOf(true, false, true, 45.6f), L"GPU 46\u00B0");
  EXPECT_EQ(TempTextOf(true, true, false, 0), L"CPU \u2014");
  EXPECT_EQ(TempTextOf(false, true, true, 45), L"");
}

// ---------------------------------------------------------------- slide-in and samplers

TEST(MenuBarSlide, Steps) {
  // The results fit an ease-out, 1 - (1 - t)^3, of the height: at 0.25, 24 * 0.578 is 13.9,
  // rounded to 14 visible rows. The offset is the visible part minus the height, 14 - 24 = -10.
  IntroSlideStep q = IntroSlideAt(0.25, 24);
  EXPECT_FALSE(q.done);
  EXPECT_EQ(q.visible, 14);
  EXPECT_FLOAT_EQ(q.offset, -10);
  IntroSlideStep h = IntroSlideAt(0.5, 24);
  EXPECT_EQ(h.visible, 21);
  EXPECT_FLOAT_EQ(h.offset, -3);
  // A negative time means that the slide has not begun: nothing shows, yet it is not done, so the
  // caller keeps going.
  IntroSlideStep before = IntroSlideAt(-0.1, 24);
  EXPECT_FALSE(before.done);
  EXPECT_EQ(before.visible, 0) << "hidden until the slide starts";
  IntroSlideStep end = IntroSlideAt(1, 24);
  EXPECT_TRUE(end.done);
  EXPECT_FLOAT_EQ(end.offset, 0);
  EXPECT_EQ(IntroSlideAt(0, 24).visible, 0);
}

// Two thresholds keep the bar from flickering on a middling backdrop: light turns dark at 112 or
// less, dark turns light at 149 or more, and from 113 to 148 the state stays. A median of -1,
// which is what BackdropMedian returns for no pixels, changes nothing.
TEST(MenuBarSamplers, BackdropHysteresis) {
  struct Case {
    bool light;
    int median;
    bool next;
  } cases[] = {{true, 113, true}, {true, 112, false}, {true, 0, false}, {false, 148, false},
               {false, 149, true}, {false, 255, true}, {true, -1, true}, {false, -1, false}};
  for (const Case& c : cases) EXPECT_EQ(NextBackdropLight(c.light, c.median), c.next) << c.light << " " << c.median;
}

// The image is small enough to count the samples by hand: 10 columns in each of 2 rows.
TEST(MenuBarSamplers, BackdropMedianOfEveryThirdPixelOfEverySecondRow) {
  const int w = 30, h = 4;
  std::vector<uint32_t> px(w * h, 0x707070);  // luma 112
  EXPECT_EQ(BackdropMedian(px.data(), w, h), 112);
  // Rows 1 and 3 are never looked at.
  for (int x = 0; x < w; ++x) px[w + x] = px[3 * w + x] = 0xFFFFFF;
  EXPECT_EQ(BackdropMedian(px.data(), w, h), 112);
  // Columns 0, 3, ... of rows 0 and 2: 20 samples; 10 white make the median
  // reach its half at 112 still, 11 move it to white.
  for (int i = 0; i < 10; ++i) px[(i < 5 ? 0 : 2 * w) + (i % 5) * 3] = 0xFFFFFF;
  EXPECT_EQ(BackdropMedian(px.data(), w, h), 112);
  // Column 27 is a sampled one the loop left alone, so this is the eleventh white sample. Nine
  // dark ones are left, fewer than half of 20, and the median passes to white.
  px[2 * w + 27] = 0xFFFFFF;
  EXPECT_EQ(BackdropMedian(px.data(), w, h), 255);
  // Luma weights: pure green is bright, pure blue dark.
  std::vector<uint32_t> green(3, 0x00FF00), blue(3, 0x0000FF);
  // Three pixels in one row give a single sample, so the median is that pixel's own luma: 46665 >>
  // 8 = 182 for green and 18 for blue.
  EXPECT_EQ(BackdropMedian(green.data(), 3, 1), (183 * 255) >> 8);
  EXPECT_EQ(BackdropMedian(blue.data(), 3, 1), (19 * 255) >> 8);
  EXPECT_EQ(BackdropMedian(nullptr, 0, 0), -1);
}

// Ten pixels at either end are left out, then each third pixel counts. Low bits are dropped before
// counting, so that nearly equal shades add up to one colour.
TEST(MenuBarSamplers, DominantColorOfTheRowBelow) {
  const int w = 200;  // samples at 10, 13, ..., 187 (60 of them)
  std::vector<uint32_t> row(w, 0xC82020);
  for (int x = 0; x < 10; ++x) row[x] = 0x00FF00;  // the edge is not looked at
  row[13] = 0xC82123;                              // masked to 0xC82020
  row[16] = 0x0000FF;
  EXPECT_EQ(DominantRowColor(row.data(), w), 0xC82020u);
  // Equal counts: the smaller value.
  std::vector<uint32_t> half(w);
  // Samples alternate between the two greys, 0x808080 at x = 10, 0x202020 at 13 and so on: 30
  // each. A tie needs a fixed winner, or the result would hang on the order of counting.
  for (int x = 0; x < w; ++x) half[x] = ((x - 10) / 3) % 2 ? 0x202020 : 0x808080;
  EXPECT_EQ(DominantRowColor(half.data(), w), 0x202020u);
}

// ---------------------------------------------------------------- glyphs and tips

TEST(MenuBarGlyphs, VolumeAndNetwork) {
  // Mute wins over any level, and a level up to and including 0.001 counts as silent too. The
  // other steps begin at 0.34 and 0.67, with the bound belonging to the higher glyph.
  struct V {
    bool muted;
    float volume;
    wchar_t glyph;
  } volumes[] = {{true, 0.9f, L'\uE74F'}, {false, 0.001f, L'\uE74F'}, {false, 0.0011f, L'\uE993'},
                 {false, 0.339f, L'\uE993'}, {false, 0.34f, L'\uE994'}, {false, 0.669f, L'\uE994'},
                 {false, 0.67f, L'\uE995'}, {false, 1.f, L'\uE995'}};
  for (const V& v : volumes) EXPECT_EQ(VolumeGlyph(v.muted, v.volume).glyph, v.glyph) << v.volume;
  // The connection type alone picks the glyph; the state only sets its opacity: full with
  // internet, 0.6 when connected without it, 0.35 when not connected.
  struct N {
    bool wifi, connected, internet;
    wchar_t glyph;
    float opacity;
  } nets[] = {{true, true, true, L'\uE701', 1.f}, {false, true, true, L'\uE839', 1.f},
              {true, true, false, L'\uE701', 0.6f}, {false, false, false, L'\uE839', 0.35f}};
  for (const N& n : nets) {
    BarGlyph g = NetworkGlyph(n.wifi, n.connected, n.internet);
    EXPECT_EQ(g.glyph, n.glyph);
    EXPECT_FLOAT_EQ(g.opacity, n.opacity);
  }
}

// The tip has a processor part and a graphics part, each opened by a bold heading. Each sensor
// takes one line, and a part without sensors says that there is no reading. The source line closes
// the processor part.
TEST(MenuBarTips, TemperatureLines) {
  TempSnapshot snap;
  snap.cpuValid = true;
  snap.cpu = 85;
  snap.cpuSensors = {{L"Core 0", 45.4f}, {L"Core 1", 85}};
  snap.source = L"LibreHardwareMonitor";
  std::vector<TipLine> lines = TempTipLines(snap);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].text, L"Procesador");
  EXPECT_TRUE(lines[0].bold);
  EXPECT_EQ(lines[1].text, L"Core 0");
  EXPECT_EQ(lines[1].value, L"45 \u00B0C");
  // Alpha 0 marks "no colour of its own".
  EXPECT_EQ(lines[1].valueColor.a, 0) << "the tip's own colour below 80";
  EXPECT_EQ(lines[2].value, L"85 \u00B0C");
  EXPECT_FLOAT_EQ(lines[2].valueColor.g, 149.f / 255) << "orange";
  EXPECT_EQ(lines[3].text, L"Fuente: LibreHardwareMonitor");
  EXPECT_TRUE(lines[3].dim);
  EXPECT_EQ(lines[4].text, L"Gráficos");
  EXPECT_TRUE(lines[4].bold);
  EXPECT_EQ(lines[5].text, L"Sin lectura disponible");
  EXPECT_TRUE(lines[5].dim);

  // Neither valid flag is set here, yet the sensors are listed: the lines come from the sensor
  // lists.
  TempSnapshot zones;
  zones.cpuSensors = {{L"Zona térmica CPUZ", 95}};
  zones.gpuSensors = {{L"GPU", 40}};
  zones.source = L"Zonas térmicas de Windows";
  lines = TempTipLines(zones);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_FLOAT_EQ(lines[1].valueColor.g, 59.f / 255) << "red above 90";
  // With Windows' thermal zones as the source, the line that would name it tells where to turn on
  // per-core readings instead.
  EXPECT_EQ(lines[2].text, L"Por núcleo: Ajustes \u2192 Barra de menús \u2192 Servicio de sensores");
  EXPECT_EQ(lines[4].text, L"GPU");

  // An empty snapshot still gives both headings, each followed by the no-reading line.
  lines = TempTipLines(TempSnapshot{});
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1].text, L"Sin lectura disponible");
  EXPECT_EQ(lines[4].text, L"Sin lectura disponible");
}

// ---------------------------------------------------------------- pointer

TEST(MenuBarPointer, HoverArmsAndDropsTips) {
  BarPointer p;
  BarMoveResult r = BarPointerMove(p, 4, true, false, false);
  EXPECT_TRUE(r.armTip);
  EXPECT_EQ(p.tipSlot, 4);
  EXPECT_EQ(p.hoverSlot, 4);
  r = BarPointerMove(p, 4, true, false, false);
  EXPECT_FALSE(r.armTip) << "the same slot does not restart the timer";
  r = BarPointerMove(p, 5, true, false, false);
  EXPECT_TRUE(r.armTip);
  r = BarPointerMove(p, 1, false, true, false);
  EXPECT_TRUE(r.hideTip);
  EXPECT_EQ(p.tipSlot, -1);
  r = BarPointerMove(p, -1, false, false, false);
  // Nothing was armed any more, so there is nothing to hide a second time.
  EXPECT_FALSE(r.hideTip);
  // Set by hand, so that leaving the bar has a tip to drop.
  p.tipSlot = 3;
  BarPointerLeave(p);
  EXPECT_EQ(p.hoverSlot, -1);
  EXPECT_EQ(p.tipSlot, -1);
}

// With a drop-down open, moving onto another title switches to it without a click. The move only
// reports which slot to open, -1 for none, and leaves `openSlot` as it was; that is why slot 1
// still counts as open in the second call.
TEST(MenuBarPointer, MovingOverTitlesSwitchesOpenDropDowns) {
  BarPointer p;
  p.openSlot = 1;
  EXPECT_EQ(BarPointerMove(p, 2, false, true, true).openSlot, 2);
  EXPECT_EQ(BarPointerMove(p, 1, false, true, true).openSlot, -1) << "already open";
  EXPECT_EQ(BarPointerMove(p, 7, false, false, true).openSlot, -1) << "not a menu slot";
  EXPECT_EQ(BarPointerMove(p, 2, false, true, false).openSlot, -1) << "no drop-down open";
  EXPECT_EQ(BarPointerMove(p, 2, false, true, true, false).openSlot, -1)
      << "a move that did not move: the keyboard's drop-down stays";
  // With no open slot there is nothing to switch from, so moving alone opens nothing.
  p.openSlot = -1;
  EXPECT_EQ(BarPointerMove(p, 2, false, true, true).openSlot, -1);
}

TEST(MenuBarPointer, PressDragRelease) {
  // A press on a title opens it and captures; on the open title it closes.
  BarPointer p;
  // Pressing a title acts at once, on the way down, so that press, drag and release can pick an
  // entry in one gesture.
  BarDownResult d = BarPointerDown(p, 2, true, false);
  EXPECT_TRUE(d.openMenu);
  EXPECT_FALSE(d.closeMenu);
  // BarPointerDown only asks for the menu; recording the open slot is the caller's task, done here
  // by hand.
  p.openSlot = 2;
  d = BarPointerDown(p, 2, true, true);
  EXPECT_TRUE(d.closeMenu);
  EXPECT_TRUE(d.giveFocusBack);
  EXPECT_FALSE(d.openMenu);
  // Released over no slot after the drag: the item under the pointer is picked.
  BarUpResult u = BarPointerUp(p, true, -1, true);
  EXPECT_TRUE(u.activateAt);
  EXPECT_EQ(u.click, -1);
  // Released over a slot of the bar: nothing is picked.
  u = BarPointerUp(p, true, 3, true);
  EXPECT_FALSE(u.activateAt);
  EXPECT_EQ(u.click, -1);

  // A press on another slot closes any drop-down without giving the focus back
  // and presses the slot; the click comes on release over the same slot.
  BarPointer q;
  d = BarPointerDown(q, 9, false, true);
  // The press has two effects: the open drop-down closes, and slot 9 becomes the pressed one.
  EXPECT_TRUE(d.closeMenu);
  EXPECT_FALSE(d.giveFocusBack);
  EXPECT_EQ(q.pressedSlot, 9);
  EXPECT_TRUE(d.repaint);
  u = BarPointerUp(q, false, 9, false);
  EXPECT_EQ(u.click, 9);
  // Release clears the pressed slot whatever the outcome, so that a later release cannot click
  // again.
  EXPECT_EQ(q.pressedSlot, -1);
  BarPointerDown(q, 9, false, false);
  EXPECT_EQ(BarPointerUp(q, false, 8, false).click, -1) << "released elsewhere";
  // Pressed and released slot are both -1 here; being equal must not be enough for a click.
  BarPointerDown(q, -1, false, false);
  EXPECT_EQ(BarPointerUp(q, false, -1, false).click, -1) << "outside every slot";
}

}  // namespace
