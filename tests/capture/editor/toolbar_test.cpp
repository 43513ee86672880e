// The editor's chrome: the layout against a fixed measurer (hit items and
// what it draws, per row kind, selection and width), the tooltip texts and
// their placement, and the painters under Wine into an offscreen target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "capture/editor/chrome/toolbar_layout.h"
#include "capture/editor/chrome_fixture.h"
#include "capture/editor/editor_fixture.h"
#include "support/gfx_fixture.h"
#include "support/popup_ui_env.h"

// Client pixels compared to a thousandth.
#define EXPECT_PX(a, b) EXPECT_NEAR(a, b, 1e-3f)

namespace {

using editortest::FixedMeasurer;
constexpr float kPi = 3.14159265358979323846f;
// The tool row's items come first in hits: 0 to 14 the tools, 15 "Guardar", 16 to 20 the action
// buttons. A disabled button keeps its place with an empty rectangle, so the options row starts at
// index 21 in every state and the tests below can find items by index.
constexpr size_t kToolRowItems = 21;  // 15 tools, "Guardar", 5 action buttons

// The defaults that the expected numbers rely on: a window 800 high, one font, nothing selected
// and empty histories. The width and scale vary per test.
ChromeState State(int tool, float W = 1200, float s = 1) {
  ChromeState st;
  st.width = W;
  st.height = 800;
  st.s = s;
  st.tool = tool;
  st.fonts = {L"Segoe UI"};
  return st;
}

// The kinds of the items after the tool row, in layout order. Presets are left out unless asked
// for, since they depend on the window's width and not only on the row.
std::vector<uint32_t> OptionKinds(const ChromeLayout& l, bool withPresets = false) {
  std::vector<uint32_t> out;
  for (size_t i = kToolRowItems; i < l.hits.size(); ++i)
    if (withPresets || l.hits[i].kind != kHitPreset) out.push_back(l.hits[i].kind);
  return out;
}

std::vector<uint32_t> Repeat(uint32_t kind, int n) { return std::vector<uint32_t>(static_cast<size_t>(n), kind); }
// Joins lists of kinds, so an expected row can be written as its runs of controls.
std::vector<uint32_t> Cat(std::initializer_list<std::vector<uint32_t>> parts) {
  std::vector<uint32_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// An item that is shown but not clickable stays in the list with all four sides 0.
bool Empty(const HitItem& h) { return h.left == 0 && h.top == 0 && h.right == 0 && h.bottom == 0; }

// Counts items by kind, the empty ones included, so a dimmed control still counts.
int CountKind(const ChromeLayout& l, uint32_t kind) {
  return static_cast<int>(std::count_if(l.hits.begin(), l.hits.end(), [&](const HitItem& h) { return h.kind == kind; }));
}

// Tool row: five groups on their pills, "Guardar" at the right, the action
// buttons right to left; undo and redo disabled with empty histories.
TEST(ChromeLayoutTest, ToolRowAtBothScales) {
  FixedMeasurer m;
  for (float s : {1.f, 1.5f}) {
    ChromeState st = State(3, 1200, s);
    ChromeLayout l = LayoutToolbar(st, m);
    ASSERT_GE(l.hits.size(), kToolRowItems);
    for (int i = 0; i < 15; ++i) {
      EXPECT_EQ(l.hits[i].kind, kHitTool);
      EXPECT_EQ(l.hits[i].value, i);
    }
    // The first pill starts at 12 s and its buttons 3 s inside, which gives 15 s; each button is
    // 36 s wide.
    EXPECT_PX(l.hits[0].left, 15 * s);
    EXPECT_PX(l.hits[0].right, 51 * s);
    EXPECT_PX(l.hits[0].top, 10 * s);
    EXPECT_PX(l.hits[0].bottom, 46 * s);
    EXPECT_PX(l.hits[1].left, 67 * s);  // group two's pill at 64 s
    // Past group two: its pill holds two buttons and 6 s of padding, then comes a gap of 10 s and
    // the next pill's inset of 3 s. At s = 1 that is 64 + 72 + 6 + 10 + 3 = 155.
    EXPECT_PX(l.hits[3].left, 64 * s + 2 * 36 * s + 6 * s + 10 * s + 3 * s);
    // The pills, right after the backgrounds.
    EXPECT_PX(l.steps[4].rect.left, 12 * s);
    // Steps 0 to 3 are the backgrounds, so step 4 is the first pill.
    EXPECT_PX(l.steps[4].rect.top, 7 * s);
    const HitItem& save = l.hits[15];
    EXPECT_EQ(save.kind, kHitSave);
    EXPECT_PX(save.right, 1200 - 12 * s);
    // The measurer gives each character 0.3 of the font size. The seven letters of "Guardar" at 13
    // s take 27.3 s, and the button adds 58 s around them.
    EXPECT_NEAR(save.right - save.left, 58 * s + 0.3f * 13 * s * 7, 1e-3f);
    const uint32_t kinds[5] = {kHitCopy, kHitRedo, kHitUndo, kHitRotateRight, kHitRotateLeft};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(l.hits[16 + i].kind, kinds[i]);
    EXPECT_PX(l.hits[16].right, save.left - 8 * s);
    // Nothing can be undone or redone yet, so both rectangles are empty, and the buttons left of
    // them are measured below, once these have a place.
    EXPECT_TRUE(Empty(l.hits[17]));
    EXPECT_TRUE(Empty(l.hits[18]));
    st.canUndo = st.canRedo = true;
    l = LayoutToolbar(st, m);
    // Buttons of one group stand 2 s apart; between groups a separator adds 14 s.
    EXPECT_PX(l.hits[17].right, l.hits[16].left - 2 * s - 14 * s);
    EXPECT_PX(l.hits[18].right, l.hits[17].left - 2 * s);
    EXPECT_PX(l.hits[19].right, l.hits[18].left - 2 * s - 14 * s);
    EXPECT_PX(l.hits[20].right, l.hits[19].left - 2 * s);
  }
  // With history both are clickable; their icons 22, 23 go from 0.28 to 0.82.
  ChromeState st = State(3);
  // The opacity of the first step drawing an icon, or -1 when none does, which no expected value
  // equals. A tool's icon has the tool's number.
  auto alphaOf = [&](const ChromeLayout& l, int icon) {
    for (const auto& step : l.steps)
      if (step.op == ChromeStep::Op::Icon && step.icon == icon) return step.colour.a;
    return -1.f;
  };
  ChromeLayout off = LayoutToolbar(st, m);
  EXPECT_PX(alphaOf(off, 22), 0.28f);
  EXPECT_PX(alphaOf(off, 23), 0.28f);
  EXPECT_PX(alphaOf(off, 3), 1.f);  // the current tool
  EXPECT_PX(alphaOf(off, 4), 0.82f);
  st.canUndo = st.canRedo = true;
  st.hovered = 4;  // the line tool's button
  ChromeLayout on = LayoutToolbar(st, m);
  EXPECT_FALSE(Empty(on.hits[17]));
  EXPECT_FALSE(Empty(on.hits[18]));
  EXPECT_PX(alphaOf(on, 22), 0.82f);
  EXPECT_PX(alphaOf(on, 4), 0.98f);
}

// The options row's controls by row kind, tool and selection.
TEST(ChromeLayoutTest, OptionsRowControlsPerRowKind) {
  FixedMeasurer m;
  const auto main = Cat({Repeat(kHitSwatch, 8), {kHitOtherColor}});
  const auto corners = Repeat(kHitCorners, 3), fill = Repeat(kHitFill, 3);
  // The kinds are compared as a whole list, so a control that is missing, extra or out of place
  // fails its row.
  struct Case {
    const char* name;
    int tool;
    int32_t selected;  // the selected annotation's kind
    int32_t shapeKind;
    float rotation;
    std::vector<uint32_t> kinds;
  } cases[] = {
      {"pen", 1, 0, 0, 0, Cat({main, {kHitSlider}})},
      {"highlighter", 2, 0, 0, 0, Cat({Repeat(kHitHighlightSwatch, 5), {kHitHighlightOther, kHitSlider, kHitSlider}})},
      {"arrow", 3, 0, 0, 0, Cat({main, {kHitSlider, kHitLineType, kHitEndHead, kHitStartHead, kHitSlider}})},
      {"line", 4, 0, 0, 0, Cat({main, {kHitSlider, kHitLineType}})},
      {"rect", 5, 0, 0, 0, Cat({main, {kHitSlider, kHitLineType}, corners, fill})},
      {"ellipse", 6, 0, 0, 0, Cat({main, {kHitSlider, kHitLineType}, fill})},
      {"star", 7, 0, 0, 0, Cat({{kHitShape, kHitSidesMinus, kHitSidesPlus}, main, {kHitSlider}, corners, fill})},
      {"polygon", 7, 0, 1, 0, Cat({{kHitShape, kHitSidesMinus, kHitSidesPlus}, main, {kHitSlider}, corners, fill})},
      {"flower", 7, 0, 5, 0, Cat({{kHitShape, kHitSidesMinus, kHitSidesPlus}, main, {kHitSlider}, corners, fill})},
      {"rhombus", 7, 0, 2, 0, Cat({{kHitShape}, main, {kHitSlider}, corners, fill})},
      {"text", 8, 0, 0, 0, Cat({main, {kHitFont, kHitSlider, kHitBold}})},
      {"number", 9, 0, 0, 0,
       Cat({main, Repeat(kHitNumbering, 5),
            {kHitNumberMinus, kHitNumberPlus, kHitSlider, kHitNumberColor, kHitBorderColor, kHitSlider}})},
      {"pixelate", 11, 0, 0, 0, {kHitSlider}},
      {"sticker", 10, 0, 0, 0, {}},
      {"crop", 12, 0, 0, 0, {}},
      {"strips", 13, 0, 0, 0, {}},
      {"select, nothing", 0, 0, 0, 0, {}},
      {"select, arrow", 0, kAnnotArrow, 0, 0, Cat({main, {kHitSlider, kHitLineType, kHitEndHead, kHitStartHead, kHitSlider}})},
      {"select, rect", 0, kAnnotRect, 0, 0, Cat({main, {kHitSlider, kHitLineType}, corners, fill, {kHitRotation}})},
      {"select, shape", 0, kAnnotShape, 2, 0.5f,
       Cat({{kHitShape, kHitEditVertices}, main, {kHitSlider}, corners, fill, {kHitRotation}})},
      {"select, star", 0, kAnnotShape, 0, 0,
       Cat({{kHitShape, kHitSidesMinus, kHitSidesPlus, kHitEditVertices}, main, {kHitSlider}, corners, fill,
            {kHitRotation}})},
      {"select, text", 0, kAnnotText, 0, 0, Cat({main, {kHitFont, kHitSlider, kHitBold, kHitRotation}})},
      {"select, pen", 0, kAnnotPen, 0, 0, Cat({main, {kHitSlider}})},
      {"sticker, a sticker", 10, kAnnotSticker, 0, 0.3f, {kHitRotation}},
      {"select, a sticker", 0, kAnnotSticker, 0, 0.3f, {kHitRotation}},
  };
  for (const Case& c : cases) {
    // Wide enough for the presets to fit after the longest row here; in a narrow window their
    // count would also depend on the row's length.
    ChromeState st = State(c.tool, 1600);
    st.selectedType = c.selected;
    st.selectedRotation = c.rotation;
    // The shape row reads the kind from the style. Star, polygon and flower get the two sides
    // buttons, the rhombus does not.
    st.style.shapeKind = c.shapeKind;
    ChromeLayout l = LayoutToolbar(st, m);
    EXPECT_EQ(OptionKinds(l), c.kinds) << c.name;
    // Presets come with the rows that have controls.
    const int row = OptionsRowKind(c.tool, c.selected);
    const bool controls = (row >= 1 && row <= 9) || row == 11;
    EXPECT_EQ(CountKind(l, kHitPreset), controls ? 5 : 0) << c.name;
    // Every control lies in the options row.
    for (size_t i = kToolRowItems; i < l.hits.size(); ++i) {
      // The rotation chip at 0 has an empty rectangle, whose top of 0 would fail the check below.
      if (Empty(l.hits[i])) continue;
      // The controls stand between 66 and 96. The slack of 15 on both sides leaves room for hit
      // areas larger than what is drawn.
      EXPECT_GE(l.hits[i].top, 66 - 15.f) << c.name;
      EXPECT_LE(l.hits[i].bottom, 96 + 15.f) << c.name;
    }
  }
}

// The preset slots need W - 10 s > x + 186 s after the row's controls.
TEST(ChromeLayoutTest, PresetsOnlyWhenTheyFit) {
  FixedMeasurer m;
  for (float s : {1.f, 1.5f}) {
    ChromeState st = State(9, 2400, s);
    ChromeLayout wide = LayoutToolbar(st, m);
    // The border width slider is the row's last control: its value text
    // ("2", narrower than 30 s) ends the row 40 s right of its hit.
    const HitItem& last = wide.hits[wide.hits.size() - 6];
    // The five presets come last, so the sixth item from the end is the row's last control. Both
    // checks stop the test if the row's order changes, since x is worked out from this item.
    ASSERT_EQ(last.kind, kHitSlider);
    ASSERT_EQ(last.value, 6);
    const float x = last.right - 84 * s + 90 * s + 34 * s;
    // Exactly at the limit: W - 10 s equals x + 186 s, and the comparison is strict, so no slot
    // appears. One s more brings all five.
    st.width = x + 196 * s;
    EXPECT_EQ(CountKind(LayoutToolbar(st, m), kHitPreset), 0);
    st.width = x + 197 * s;
    ChromeLayout fits = LayoutToolbar(st, m);
    ASSERT_EQ(CountKind(fits, kHitPreset), 5);
    const HitItem& p0 = fits.hits[fits.hits.size() - 5];
    // The slots hang from the window's right edge, not from the controls: 30 s wide, one every 34
    // s. The first starts at W - 182 s and the last ends at W - 16 s.
    EXPECT_PX(p0.left, st.width - 182 * s);
    EXPECT_PX(p0.right - p0.left, 30 * s);
    EXPECT_PX(fits.hits.back().left, p0.left + 4 * 34 * s);
  }
  // A saved slot shows a sample arrow capped at width 4 and head 9; an empty
  // one its number.
  ChromeState st = State(3, 1600);
  st.presetSaved[1] = true;
  st.presets[1].width = 12;
  st.presets[1].headSize = 40;
  st.presets[1].color = 0x34C759;
  ChromeLayout l = LayoutToolbar(st, m);
  int samples = 0;
  std::vector<std::wstring> numbers;
  for (const auto& step : l.steps) {
    // The preset's colour tells its sample from the other samples that the arrow's row draws.
    if (step.op == ChromeStep::Op::Sample && step.sample.color == 0x34C759) {
      ++samples;
      EXPECT_PX(step.sample.width, 4);
      EXPECT_PX(step.sample.headSize, 9);
      EXPECT_GT(step.sample.x2, step.sample.x1);
      // The sample points up and to the right, as y grows downwards.
      EXPECT_LT(step.sample.y2, step.sample.y1);
    }
    // One character at opacity 0.3 marks an empty slot's number. Slot 2 is saved and shows its
    // arrow, so "2" is missing from the list expected below.
    if (step.op == ChromeStep::Op::Text && step.text.size() == 1 && step.colour.a == 0.3f) numbers.push_back(step.text);
  }
  EXPECT_EQ(samples, 1);
  EXPECT_EQ(numbers, (std::vector<std::wstring>{L"1", L"3", L"4", L"5"}));
}

// The last text step showing t.
const ChromeStep* TextStep(const ChromeLayout& l, const std::wstring& t) {
  // The last match wins because later steps are drawn over earlier ones, so an open menu's row is
  // found before a button with the same text. The pointer leads into l.steps and lives as long as
  // the layout: a call given a temporary layout may test the result against null within the same
  // statement but must not keep it.
  const ChromeStep* found = nullptr;
  for (const auto& step : l.steps)
    if (step.op == ChromeStep::Op::Text && step.text == t) found = &step;
  return found;
}

// "%d°" of the rotation rounded; dimmed and not clickable at 0.
TEST(ChromeLayoutTest, RotationChip) {
  FixedMeasurer m;
  struct Case {
    float radians;
    // 1.2345 radians are 70.7 degrees, shown as 71. At 0.004 the angle is 0.23 degrees and rounds
    // to 0, and the chip is then off: it goes by the number shown and not by the exact rotation.
    const wchar_t* text;
    bool clickable;
  } cases[] = {{0, L"0°", false}, {0.004f, L"0°", false}, {-kPi / 6, L"-30°", true}, {kPi / 4, L"45°", true},
               {1.2345f, L"71°", true}};
  for (const Case& c : cases) {
    ChromeState st = State(0);
    st.selectedType = kAnnotEllipse;
    st.selectedRotation = c.radians;
    ChromeLayout l = LayoutToolbar(st, m);
    auto chip = std::find_if(l.hits.begin(), l.hits.end(), [](const HitItem& h) { return h.kind == kHitRotation; });
    ASSERT_NE(chip, l.hits.end());
    // The chip is in the list either way; at 0 it has an empty rectangle and dimmed text.
    EXPECT_EQ(!Empty(*chip), c.clickable) << c.radians;
    const ChromeStep* t = TextStep(l, c.text);
    ASSERT_NE(t, nullptr) << c.radians;
    EXPECT_PX(t->colour.a, c.clickable ? 0.95f : 0.5f);
  }
  // Not for kinds that do not rotate, nor with tools other than select and sticker.
  ChromeState st = State(0);
  st.selectedType = kAnnotArrow;
  EXPECT_EQ(CountKind(LayoutToolbar(st, m), kHitRotation), 0);
  // A rect can rotate, but with the rect tool the row sets up the next rect, so there is no chip.
  st = State(5);
  st.selectedType = kAnnotRect;
  EXPECT_EQ(CountKind(LayoutToolbar(st, m), kHitRotation), 0);
}

// The other-colour button: the current colour with the bright ring when no
// swatch matches, else the six-dot wheel and the ring on the swatch.
TEST(ChromeLayoutTest, OtherColourShowsTheCurrentOrTheWheel) {
  FixedMeasurer m;
  // The results come back through references because ASSERT_NE returns from the function it stands
  // in, which must then return void.
  auto inspect = [&](uint32_t rgb, int& wheelDots, int& brightRings, bool& currentDot) {
    ChromeState st = State(1);
    st.style.color = rgb;
    ChromeLayout l = LayoutToolbar(st, m);
    const HitItem* other = nullptr;
    for (const auto& h : l.hits)
      if (h.kind == kHitOtherColor) other = &h;
    ASSERT_NE(other, nullptr);
    // A disc step keeps its centre in rect.left, so the button's centre is what to compare with.
    const float cx = (other->left + other->right) / 2;
    wheelDots = brightRings = 0;
    currentDot = false;
    for (const auto& step : l.steps) {
      // The three kinds of step are told apart by their size and colour: wheel dots have radius
      // 3.6, the ring of the current colour has opacity 0.95, and the current colour's own disc
      // has radius 8 and the red part 0x12 of the colour asked for.
      if (step.op == ChromeStep::Op::Disc && std::fabs(step.radius - 3.6f) < 1e-4f) ++wheelDots;
      if (step.op == ChromeStep::Op::Ring && step.colour.a == 0.95f) ++brightRings;
      if (step.op == ChromeStep::Op::Disc && std::fabs(step.rect.left - cx) < 1e-3f && step.radius == 8 &&
          step.colour.r == 0x12 / 255.f)
        currentDot = true;
    }
  };
  int dots, rings;
  bool current;
  inspect(0x123456, dots, rings, current);
  EXPECT_EQ(dots, 0);
  EXPECT_EQ(rings, 1);
  EXPECT_TRUE(current);
  // This colour is one of the swatches, so the button goes back to the wheel and the ring moves to
  // the swatch; there is still exactly one bright ring.
  inspect(0x0A84FF, dots, rings, current);
  EXPECT_EQ(dots, 6);
  EXPECT_EQ(rings, 1);  // the swatch's
  EXPECT_FALSE(current);
}

// The "1" on the number colour is dark when 3 r + 6 g + b > 1300.
TEST(ChromeLayoutTest, NumberColourDigitContrast) {
  FixedMeasurer m;
  // The middle rows stand on both sides of the limit. 0x64A604 gives 3 x 100 + 6 x 166 + 4 = 1300,
  // not above it, so the digit is light; one more blue gives 1301 and a dark digit.
  struct Case {
    uint32_t rgb;
    bool dark;
  } cases[] = {{0xFFFFFF, true}, {0x0A84FF, false}, {0x64A604, false}, {0x64A605, true}, {0x000000, false}};
  for (const Case& c : cases) {
    ChromeState st = State(9);
    st.style.numberColor = c.rgb;
    ChromeLayout l = LayoutToolbar(st, m);
    const ChromeStep* one = nullptr;
    for (const auto& step : l.steps)
      if (step.op == ChromeStep::Op::Text && step.text == L"1" && step.font.weight == 700) one = &step;
    // The bold weight picks the digit on the colour disc out of the steps whose text is "1".
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->colour.r < 0.5f, c.dark) << std::hex << c.rgb;
  }
}

// Slider knobs at the entry nearest the value; value texts "%g", "%d %%", "–".
TEST(ChromeLayoutTest, SliderKnobsAndValueTexts) {
  FixedMeasurer m;
  ChromeState st = State(1);
  st.style.width = 5;  // between 4 and 6: the first of equals, entry 3 of 9
  ChromeLayout l = LayoutToolbar(st, m);
  const HitItem* slider = nullptr;
  for (const auto& h : l.hits)
    if (h.kind == kHitSlider) slider = &h;
  ASSERT_NE(slider, nullptr);
  // The hit area starts 4 left of the track, and the track is 80 long. Entry 3 of 0 to 8 puts the
  // knob at 3 / 8 x 80 = 30 along it.
  const float track = slider->left + 4;
  bool knob = false;
  for (const auto& step : l.steps)
    if (step.op == ChromeStep::Op::Disc && step.colour.a == 1 && step.colour.r == 1 && step.radius == 7)
      knob = knob || std::fabs(step.rect.left - (track + 3.f / 8 * 80)) < 1e-3f;
  EXPECT_TRUE(knob);
  // The text shows the real value, 5, although the knob stands at the entry for 4.
  EXPECT_NE(TextStep(l, L"5"), nullptr);
  st = State(2);
  st.style.highlightOpacity = 0.45f;
  EXPECT_NE(TextStep(LayoutToolbar(st, m), L"45 %"), nullptr);
  st = State(9);
  // A border of width 0 is shown as a dash and not as "0".
  st.style.borderWidth = 0;
  EXPECT_NE(TextStep(LayoutToolbar(st, m), L"\u2013"), nullptr);
  st.style.borderWidth = 1.5f;
  EXPECT_NE(TextStep(LayoutToolbar(st, m), L"1.5"), nullptr);
  // The dragged slider's knob is the large one.
  st = State(11);
  // Slider 7 is the block size, the one slider in the pixelate tool's row. Its knob has radius 8
  // while dragged and 7 otherwise.
  st.draggedSlider = 7;
  bool large = false;
  for (const auto& step : LayoutToolbar(st, m).steps)
    large = large || (step.op == ChromeStep::Op::Disc && step.colour.r == 1 && step.radius == 8);
  EXPECT_TRUE(large);
}

// The drop-downs: under their anchor, rows of their size, the current entry
// marked, the hovered one in the accent colour.
TEST(ChromeLayoutTest, DropDownPanels) {
  FixedMeasurer m;
  struct Case {
    int popup;
    int rows;
    float rowHeight, width;
  } cases[] = {{1, 3, 28, 232}, {2, 6, 32, 200}, {3, 7, 32, 200}, {4, 7, 32, 200}};
  for (const Case& c : cases) {
    // The font menu belongs to the text tool's row; the line type and head menus belong to the
    // arrow's.
    ChromeState st = State(c.popup == 1 ? 8 : 3);
    st.fonts = {L"Segoe UI", L"Arial", L"Consolas"};
    st.openPopup = c.popup;
    // The anchor keeps the same kind for all four menus: which rows appear follows openPopup, and
    // the anchor's rectangle gives the place.
    st.popupAnchor = {300, 66, 384, 96, kHitLineType, 0};
    ChromeLayout l = LayoutToolbar(st, m);
    std::vector<HitItem> rows;
    for (const auto& h : l.hits)
      if (h.kind == kHitPopupRow) rows.push_back(h);
    ASSERT_EQ(static_cast<int>(rows.size()), c.rows) << c.popup;
    EXPECT_EQ(l.hits.back().kind, kHitPopupRow);  // drawn last, over everything
    for (int i = 0; i < c.rows; ++i) {
      EXPECT_EQ(rows[i].value, i);
      // Rows stand 4 inside the panel, whose left is the anchor's. For the fonts that is 304 to
      // 300 + 232 - 4 = 528.
      EXPECT_PX(rows[i].left, 304);
      EXPECT_PX(rows[i].right, 300 + c.width - 4);
      // The panel opens 6 below the anchor's bottom and its first row 4 lower, at 96 + 10 = 106.
      EXPECT_PX(rows[i].top, 96 + 6 + 4 + i * c.rowHeight);
      EXPECT_PX(rows[i].bottom - rows[i].top, c.rowHeight);
    }
  }
  ChromeState st = State(8);
  st.openPopup = 1;
  st.popupAnchor = {200, 66, 350, 96, kHitFont, 0};
  ChromeLayout fontMenu = LayoutToolbar(st, m);
  // The button that opens the menu can show the same name; TextStep returns the later step, which
  // is the menu's row. Each font's name is drawn in that font.
  const ChromeStep* row = TextStep(fontMenu, L"Segoe UI");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->font.family, L"Segoe UI");
  EXPECT_PX(row->font.size, 14);
  // Shape kinds: 4 x 3 cells of 44 s, inset 2 s.
  st = State(7, 1200, 1.5f);
  st.openPopup = 5;
  // The anchor is in client pixels that already carry the scale, so it is not multiplied again
  // below.
  st.popupAnchor = {21, 99, 102, 144, kHitShape, 0};
  st.hovered = 0;
  ChromeLayout l = LayoutToolbar(st, m);
  std::vector<HitItem> cells;
  for (const auto& h : l.hits)
    if (h.kind == kHitPopupRow) cells.push_back(h);
  ASSERT_EQ(cells.size(), 12u);
  const float s = 1.5f;
  // Cell 5 is column 1 of row 1, as there are four columns. At s = 1.5 its left is 21 + 9 + 66 + 3
  // = 99 and its top 144 + 9 + 9 + 66 + 3 = 231.
  EXPECT_PX(cells[5].left, 21 + 6 * s + 1 * 44 * s + 2 * s);
  EXPECT_PX(cells[5].top, 144 + 6 * s + 6 * s + 1 * 44 * s + 2 * s);
  EXPECT_PX(cells[5].right - cells[5].left, 40 * s);
}

TEST(ChromeLayoutTest, ZoomPill) {
  FixedMeasurer m;
  for (float s : {1.f, 1.5f}) {
    for (int tool : {3, 10}) {
      ChromeState st = State(tool, 1200, s);
      st.zoom = 1.254f;
      // The second argument is the index that the pill's first item will have once it is appended
      // after the toolbar's items.
      ChromeLayout l = LayoutZoomPill(st, 30, m);
      ASSERT_EQ(l.hits.size(), 4u);
      const uint32_t kinds[4] = {kHitZoomOut, kHitZoomActual, kHitZoomIn, kHitFit};
      for (int i = 0; i < 4; ++i) EXPECT_EQ(l.hits[i].kind, kinds[i]);
      // With the sticker tool the pill moves left by 264 s, the width of the sticker panel, so
      // that the panel does not cover it.
      const float right = 1200 - (tool == 10 ? 282 : 18) * s;
      EXPECT_PX(l.steps[0].rect.right, right);
      EXPECT_PX(l.steps[0].rect.left, right - 202 * s);
      EXPECT_PX(l.steps[0].rect.bottom, 800 - 18 * s);
      // The pill is 202 s wide with its buttons 6 s inside both ends, hence 196 s and 6 s from the
      // right.
      EXPECT_PX(l.hits[0].left, right - 196 * s);
      EXPECT_PX(l.hits[3].right, right - 6 * s);
      EXPECT_NE(TextStep(l, L"125 %"), nullptr);
      // Hover counts from the first index given.
      st.hovered = 32;
      ChromeLayout h = LayoutZoomPill(st, 30, m);
      int washes = 0;
      for (const auto& step : h.steps)
        if (step.op == ChromeStep::Op::Fill && step.colour.a == 0.16f) {
          ++washes;
          EXPECT_PX(step.rect.left, h.hits[2].left);
        }
      // Exactly one: a hover index taken without the offset would light another button or none.
      EXPECT_EQ(washes, 1);
    }
  }
}

TEST(ChromeTooltip, TextOfEveryKind) {
  ChromeState st = State(3);
  st.presetSaved[2] = true;
  // The kinds are written as plain numbers, so renumbering the constants fails here even where the
  // rest of the code still agrees with itself. A tab parts the label from its shortcut, and an
  // empty text means that the item has no tooltip.
  struct Case {
    uint32_t kind;
    int32_t value;
    const wchar_t* text;
  } cases[] = {
      {0, 0, L"Seleccionar\tV"},
      {0, 1, L"Lápiz\tP"},
      {0, 2, L"Resaltador\tH"},
      {0, 3, L"Flecha\tA"},
      {0, 4, L"Línea\tL"},
      {0, 5, L"Rectángulo\tR"},
      {0, 6, L"Elipse\tO"},
      {0, 7, L"Estrella o polígono\tS"},
      {0, 8, L"Texto\tT"},
      {0, 9, L"Números\tN"},
      {0, 10, L"Stickers\tE"},
      {0, 11, L"Pixelar\tB"},
      {0, 12, L"Recortar\tC"},
      {0, 13, L"Quitar franja horizontal\tX"},
      {0, 14, L"Quitar franja vertical\tMayús+X"},
      {0, 15, L""},
      {1, 3, L"Color"},
      {2, 0, L"Otro color"},
      {3, 0, L"Fuente"},
      {4, 0, L"Negrita"},
      {5, 0, L"Deshacer\tCtrl+Z"},
      {6, 0, L"Rehacer\tCtrl+Y"},
      {7, 0, L"Copiar imagen\tCtrl+C"},
      {8, 0, L"Guardar una copia\tCtrl+S"},
      {9, 0, L"Girar a la izquierda\tCtrl+Mayús+R"},
      {10, 0, L"Girar a la derecha\tCtrl+R"},
      {11, 0, L"Tipo de línea"},
      {12, 0, L"Punta"},
      {13, 0, L"Inicio"},
      {14, 2, L""},
      {15, 2, L"Preset 3 · clic derecho lo reemplaza"},
      {15, 0, L"Guardar preset 1"},
      {16, 0, L"Alejar\tCtrl+\u2212"},
      {17, 0, L"Acercar\tCtrl++"},
      {18, 0, L"Ajustar a la ventana\tCtrl+0"},
      {19, 0, L"Tamaño real\tCtrl+1"},
      {20, 0, L"Grosor"},
      {20, 1, L"Grosor"},
      {20, 2, L"Opacidad"},
      {20, 3, L"Tamaño de la punta"},
      {20, 4, L"Tamaño"},
      {20, 5, L"Tamaño"},
      {20, 6, L"Grosor del borde"},
      {20, 7, L"Tamaño de los bloques"},
      {21, 0, L"1, 2, 3"},
      {21, 1, L"a, b, c"},
      {21, 2, L"A, B, C"},
      {21, 3, L"i, ii, iii"},
      {21, 4, L"I, II, III"},
      {22, 0, L"Siguiente número"},
      {23, 0, L"Siguiente número"},
      {24, 0, L"Color del número"},
      {25, 0, L"Color del borde"},
      {26, 0, L"Esquinas rectas"},
      {26, 1, L"Esquinas redondeadas"},
      {26, 2, L"Esquinas cortadas"},
      {27, 0, L"Sin relleno"},
      {27, 1, L"Relleno suave"},
      {27, 2, L"Relleno sólido"},
      {28, 0, L"Forma"},
      {29, 0, L"Puntas"},
      {31, 1, L"Color del resaltador"},
      {32, 0, L"Otro color"},
      {33, 0, L"Enderezar"},
      {34, 0, L"Editar vértices\tDoble clic"},
      {35, 1, L""},
      {36, 1, L""},
      {37, 1, L""},
      {38, 0, L"Agregar paquetes de stickers"},
      {39, 0, L""},
      {120, 0, L""},
  };
  // The rectangle has no part in the text. Slot 3 is the one saved above, so value 2 offers to
  // replace it and value 0 to save. Tool 15 and kind 120 do not exist and give an empty text.
  for (const Case& c : cases) EXPECT_EQ(TooltipText({0, 0, 1, 1, c.kind, c.value}, st), c.text) << c.kind << "/" << c.value;
  // The number row's swatches colour the disc.
  EXPECT_EQ(TooltipText({0, 0, 1, 1, kHitSwatch, 0}, State(9)), L"Color del círculo");
  // The select tool has no colour of its own; the selected number decides the wording, as it
  // decides the row.
  ChromeState sel = State(0);
  sel.selectedType = kAnnotNumber;
  EXPECT_EQ(TooltipText({0, 0, 1, 1, kHitSwatch, 0}, sel), L"Color del círculo");
  // Sides: points of a star, petals of a flower, sides otherwise.
  const wchar_t* sides[] = {L"Puntas", L"Lados", L"Lados", L"Lados", L"Lados", L"Pétalos"};
  // The wording follows the style's shape kind: 0 is the star and 5 the flower, the two with their
  // own word.
  for (int kind = 0; kind < 6; ++kind) {
    ChromeState sh = State(7);
    sh.style.shapeKind = kind;
    EXPECT_EQ(TooltipText({0, 0, 1, 1, kHitSidesPlus, 0}, sh), sides[kind]);
    EXPECT_EQ(TooltipText({0, 0, 1, 1, kHitSidesMinus, 0}, sh), sides[kind]);
  }
  // Shape names only while the shape menu is open.
  const wchar_t* names[12] = {L"Estrella", L"Polígono", L"Rombo", L"Flecha", L"Corazón", L"Flor",
                              L"Luna", L"Nube", L"Globo de diálogo", L"Cruz", L"Rayo", L"Mano alzada"};
  ChromeState menu = State(7);
  menu.openPopup = 5;
  for (int i = 0; i < 12; ++i) EXPECT_EQ(TooltipText({0, 0, 1, 1, kHitPopupRow, i}, menu), names[i]);
  // Rows of the other menus already show their text, so the same kind of item gives nothing there.
  menu.openPopup = 2;
  EXPECT_EQ(TooltipText({0, 0, 1, 1, kHitPopupRow, 1}, menu), L"");
}

TEST(ChromeTooltip, ShownOnlyWithoutGesturesAndOnShapeCellsWhileADropDownIsOpen) {
  ChromeState st = State(3);
  const HitItem tool{0, 0, 1, 1, kHitTool, 3}, cell{0, 0, 1, 1, kHitPopupRow, 1};
  EXPECT_TRUE(TooltipShown(tool, st));
  // A drag hides the tooltip even over an item that would show one.
  st.dragging = true;
  EXPECT_FALSE(TooltipShown(tool, st));
  st.dragging = false;
  // While a menu is open the toolbar's buttons show none. Menu 5 has cells without text, and its
  // cells are the one exception.
  for (int popup = 1; popup <= 5; ++popup) {
    st.openPopup = popup;
    EXPECT_FALSE(TooltipShown(tool, st)) << popup;
    EXPECT_EQ(TooltipShown(cell, st), popup == 5) << popup;
  }
}

// Above items below the toolbar, below the others; 6 s inside the window;
// the shortcut in a key cap at the right.
TEST(ChromeTooltip, Placement) {
  FixedMeasurer m;
  for (float s : {1.f, 1.5f}) {
    ChromeState st = State(3, 1200, s);
    // Eight characters at 12 s and six at 11 s, each 0.3 of the font size: 28.8 and 19.8 at s = 1.
    // With the paddings and the gap the body is 86.6 wide and 22 high.
    const float lw = 0.3f * 12 * s * 8, kw = 0.3f * 11 * s * 6;  // "Deshacer", "Ctrl+Z"
    const float w = lw + 10 * s + kw + 8 * s + 10 * s + 10 * s, h = 12 * s + 10 * s;
    HitItem undo{500 * s, 10 * s, 536 * s, 46 * s, kHitUndo, 0};
    TooltipBox b = LayoutTooltip(L"Deshacer\tCtrl+Z", undo, st, m);
    EXPECT_EQ(b.label, L"Deshacer");
    EXPECT_EQ(b.shortcut, L"Ctrl+Z");
    EXPECT_NEAR(b.body.right - b.body.left, w, 1e-3f);
    // The body is centred on the button, (500 + 536) / 2 = 518, and starts 8 s below its bottom of
    // 46 s.
    EXPECT_NEAR(b.body.left, 518 * s - w / 2, 1e-3f);
    EXPECT_PX(b.body.top, 54 * s);
    EXPECT_NEAR(b.body.bottom - b.body.top, h, 1e-3f);
    // The cap ends 8 s inside the body and is the shortcut's width plus 12 s.
    EXPECT_NEAR(b.keycap.left, b.body.right - 20 * s - kw, 1e-3f);
    EXPECT_PX(b.keycap.right, b.body.right - 8 * s);
    // A pill button: above it.
    HitItem pill{1100 * s, 750, 1164 * s, 776, kHitFit, 0};
    b = LayoutTooltip(L"Ajustar a la ventana\tCtrl+0", pill, st, m);
    EXPECT_NEAR(b.body.bottom, 750 - 8 * s, 1e-3f);
    // Near the right edge: 6 s inside; near the left: at 6 s.
    HitItem right{1190, 10 * s, 1200, 46 * s, kHitSave, 0};
    b = LayoutTooltip(L"Guardar una copia\tCtrl+S", right, st, m);
    EXPECT_NEAR(b.body.right, 1200 - 6 * s, 1e-3f);
    // The item's centre is at 5, so a centred body would start outside the window; its left is
    // moved to 6 s.
    HitItem left{0, 70 * s, 10, 90 * s, kHitSwatch, 0};
    b = LayoutTooltip(L"Color", left, st, m);
    EXPECT_PX(b.body.left, 6 * s);
    EXPECT_PX(b.body.top, 98 * s);
    // Without a tab in the text there is no shortcut, and the key cap stays an empty rectangle.
    EXPECT_EQ(b.keycap.right, 0);
  }
  // An empty text makes no steps at all, so not even an empty box is drawn.
  EXPECT_TRUE(LayoutTooltip(L"", {0, 0, 1, 1, 35, 0}, State(3), m).layout.steps.empty());
}

// Under Wine: PaintToolbar into an offscreen target at W 1200, for each row
// kind and each open drop-down, PNGs beside the other renders.
class ChromePaint : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(qvtest::EnsureGfx()); }
  // The order is the one on screen: the pill's items follow the toolbar's, and the tooltip comes
  // last, over both, since it needs the hovered item. The image is written to disk only after a
  // successful paint and with a name; the result does not tell whether that writing worked.
  bool Paint(chrometest::ChromeEditor& ed, PresentedImage& out, const std::wstring& png) {
    bool ok = chrometest::RenderOffscreen(ed.width, ed.height, [&](ID2D1DeviceContext* dc) {
      ed.PaintToolbar(dc);
      ed.PaintZoomPill(dc, ed.Canvas());
      ed.PaintTooltip(dc);
    }, out);
    if (ok && !png.empty()) WritePng(out, popuptest::PngDir() + L"\\" + png + L".png");
    return ok;
  }
  static void Setup(chrometest::ChromeEditor& ed, float s) {
    ed.width = 1200;
    ed.height = 700;
    ed.s = s;
    ed.fonts = {L"Segoe UI"};
  }
};

TEST_F(ChromePaint, ToolbarAtBothScales) {
  for (float s : {1.f, 1.5f}) {
    chrometest::ChromeEditor ed;
    Setup(ed, s);
    PresentedImage img;
    ASSERT_TRUE(Paint(ed, img, s == 1 ? L"editor_toolbar_s1" : L"editor_toolbar_s15"));
    // The four are the zoom pill's buttons, appended after the toolbar's items.
    ASSERT_GE(ed.hitItems.size(), kToolRowItems + 4);
    EXPECT_PX(ed.hitItems[0].left, 15 * s);
    EXPECT_PX(ed.hitItems[0].bottom, 46 * s);
    EXPECT_PX(ed.hitItems[1].left, 67 * s);
    EXPECT_PX(ed.hitItems[15].right, 1200 - 12 * s);
    // Here the text is measured with a real font, so only a lower bound is certain: the fixed 58 s
    // and at least 20 s of text.
    EXPECT_GT(ed.hitItems[15].right - ed.hitItems[15].left, 58 * s + 20 * s);  // the measured "Guardar"
    // The pill's four buttons come last; its right edge W - 18 s.
    const HitItem& fit = ed.hitItems.back();
    EXPECT_EQ(fit.kind, kHitFit);
    // The pill ends at 18 s from the window's edge and its last button 6 s inside that.
    EXPECT_PX(fit.right, 1200 - 24 * s);
    // The arrow tool is selected: its button is accent blue; "Guardar" too.
    const HitItem& arrow = ed.hitItems[3];
    // A point 4 s in from the corner shows the button's own colour, as the icon stays nearer the
    // middle.
    uint32_t px = img.At(static_cast<int>(arrow.left + 4 * s), static_cast<int>(arrow.top + 4 * s));
    EXPECT_GT(chrometest::Blue(px), 200);
    EXPECT_LT(chrometest::Red(px), 60);
    px = img.At(static_cast<int>(ed.hitItems[15].right - 4 * s), static_cast<int>(ed.hitItems[15].top + 18 * s));
    EXPECT_GT(chrometest::Blue(px), 200);
    // The two rows' backgrounds.
    px = img.At(600, static_cast<int>(50 * s));
    EXPECT_NEAR(chrometest::Red(px), 38, 3);
    // At 60 s the point is in the options row, above the controls that start at 66 s.
    px = img.At(static_cast<int>(1200 - 250 * s), static_cast<int>(60 * s));
    EXPECT_NEAR(chrometest::Red(px), 30, 3);
    // Something of each icon lights in its button.
    for (int i = 0; i < 15; ++i) {
      const HitItem& b = ed.hitItems[static_cast<size_t>(i)];
      // Counts bright pixels in the middle 20 s of the 36 s button, leaving out the edges. More
      // than three is enough to show that an icon was drawn, whatever its shape.
      int lit = 0;
      for (int y = static_cast<int>(b.top + 8 * s); y < static_cast<int>(b.bottom - 8 * s); ++y)
        for (int x = static_cast<int>(b.left + 8 * s); x < static_cast<int>(b.right - 8 * s); ++x)
          lit += chrometest::Brightness(img.At(x, y)) > 450 ? 1 : 0;
      EXPECT_GT(lit, 3) << "tool " << i;
    }
  }
}

TEST_F(ChromePaint, EveryRowKindAndDropDown) {
  struct Case {
    const wchar_t* name;
    ShotTool tool;
    int popup;
  } cases[] = {
      {L"pen", ShotTool::Pen, 0},       {L"marker", ShotTool::Marker, 0},   {L"arrow", ShotTool::Arrow, 0},
      {L"line", ShotTool::Line, 0},     {L"rect", ShotTool::Rect, 0},       {L"ellipse", ShotTool::Ellipse, 0},
      {L"shape", ShotTool::Shape, 0},   {L"text", ShotTool::Text, 0},       {L"number", ShotTool::Number, 0},
      {L"pixelate", ShotTool::Pixelate, 0}, {L"crop", ShotTool::Crop, 0},
      {L"fonts", ShotTool::Text, 1},    {L"linetypes", ShotTool::Arrow, 2}, {L"endheads", ShotTool::Arrow, 3},
      {L"startheads", ShotTool::Arrow, 4}, {L"shapes", ShotTool::Shape, 5},
  };
  // Indexed by the menu's number: the kind of the button that opens it. Entry 0 stands for no menu
  // and is not used.
  const uint32_t opener[6] = {0, kHitFont, kHitLineType, kHitEndHead, kHitStartHead, kHitShape};
  for (const Case& c : cases) {
    chrometest::ChromeEditor ed;
    Setup(ed, 1);
    ed.tool = c.tool;
    ed.presetSaved[0] = true;
    PresentedImage img;
    // The first paint, without a menu, fills the hit items, so that the button to hang the menu
    // from can be found.
    ASSERT_TRUE(Paint(ed, img, L""));
    if (c.popup) {
      for (const HitItem& h : ed.hitItems)
        if (h.kind == opener[c.popup]) ed.popupAnchor = h;
      // The anchor is a copy, as the next paint makes the hit items anew. The test stops here if
      // the row has no such button.
      ASSERT_EQ(ed.popupAnchor.kind, opener[c.popup]) << c.name;
      ed.openPopup = c.popup;
    }
    // The second paint has the menu open and is the one saved as an image.
    ASSERT_TRUE(Paint(ed, img, std::wstring(L"editor_toolbar_") + c.name));
    if (c.popup == 1) {
      // The font menu's one row, "Segoe UI", shows its name.
      const HitItem* row = nullptr;
      for (const HitItem& h : ed.hitItems)
        if (h.kind == kHitPopupRow) row = &h;
      ASSERT_NE(row, nullptr);
      // Counts bright pixels where the name stands, from 6 to 90 right of the row's left. A row
      // that is laid out but drawn without its text fails.
      int lit = 0;
      for (int y = static_cast<int>(row->top); y < static_cast<int>(row->bottom); ++y)
        for (int x = static_cast<int>(row->left + 6); x < static_cast<int>(row->left + 90); ++x)
          lit += chrometest::Brightness(img.At(x, y)) > 400 ? 1 : 0;
      EXPECT_GT(lit, 20);
    }
    if (c.popup == 5) {
      EXPECT_EQ(std::count_if(ed.hitItems.begin(), ed.hitItems.end(),
                              [](const HitItem& h) { return h.kind == kHitPopupRow; }),
                12);
    }
  }
}

// The select tool with a selected, rotated star: the shape's row edits it,
// with the sides stepper, the edit-vertices toggle (on while its vertices are
// edited) and the rotation chip after a separator.
TEST_F(ChromePaint, SelectionRowWithTheRotationChip) {
  chrometest::ChromeEditor ed;
  Setup(ed, 1);
  ed.tool = ShotTool::Select;
  Annotation star = editortest::Shape(kAnnotShape, 300, 300, 400, 380);
  // -0.5 radians are -28.6 degrees, so the chip shows "-29°". With a rotation of 0 the chip would
  // have an empty rectangle and nothing could be counted in it.
  star.rotation = -0.5f;
  ed.annotations = {star};
  ed.selected = 0;
  // Says that the vertices of annotation 0, the selected one, are being edited, which turns the
  // toggle on.
  ed.vertexEditIndex = 0;
  PresentedImage img;
  ASSERT_TRUE(Paint(ed, img, L"editor_toolbar_selection"));
  std::vector<uint32_t> kinds;
  // Skips the fixed 21 items, so kinds[0] is the options row's first control.
  for (size_t i = kToolRowItems; i < ed.hitItems.size(); ++i) kinds.push_back(ed.hitItems[i].kind);
  ASSERT_GE(kinds.size(), 4u);
  EXPECT_EQ(kinds[0], kHitShape);
  EXPECT_EQ(kinds[1], kHitSidesMinus);
  EXPECT_EQ(kinds[2], kHitSidesPlus);
  EXPECT_EQ(kinds[3], kHitEditVertices);
  const HitItem* chip = nullptr;
  for (const HitItem& h : ed.hitItems)
    if (h.kind == kHitRotation) chip = &h;
  ASSERT_NE(chip, nullptr);
  // Its "-29°" lights right of its icon.
  int lit = 0;
  // Starts 32 right of the chip's left, past the icon, so that only the text counts.
  for (int y = static_cast<int>(chip->top); y < static_cast<int>(chip->bottom); ++y)
    for (int x = static_cast<int>(chip->left + 32); x < static_cast<int>(chip->right); ++x)
      lit += chrometest::Brightness(img.At(x, y)) > 500 ? 1 : 0;
  EXPECT_GT(lit, 15);
  // The toggle's segment is the current one.
  const HitItem& toggle = ed.hitItems[kToolRowItems + 3];
  // A red of about 75 stands well above the row's own background of about 30, which is how a
  // segment that is on can be told by its colour.
  EXPECT_NEAR(chrometest::Red(img.At(static_cast<int>(toggle.left + 3), static_cast<int>((toggle.top + toggle.bottom) / 2))), 75, 10);
}

// The hovered undo button's tooltip: below the button, its key cap lit.
TEST_F(ChromePaint, TooltipBelowTheUndoButton) {
  chrometest::ChromeEditor ed;
  Setup(ed, 1);
  PresentedImage img;
  ASSERT_TRUE(Paint(ed, img, L""));
  // Finds the undo button by kind; it is listed even while nothing can be undone, so its index is
  // known before there is a history.
  int undo = -1;
  for (size_t i = 0; i < ed.hitItems.size(); ++i)
    if (ed.hitItems[i].kind == kHitUndo) undo = static_cast<int>(i);
  ASSERT_GE(undo, 0);
  // One entry enables the button. The paint after it gives the button a real rectangle, which the
  // tooltip needs as its place; before, the rectangle was empty.
  ed.undoStack.emplace_back();
  ASSERT_TRUE(Paint(ed, img, L""));
  // The hover is an index into the hit items, and it still fits because the tool row's order does
  // not change with the history.
  ed.hoveredHit = undo;
  ASSERT_TRUE(Paint(ed, img, L"editor_tooltip_undo"));
  const HitItem& b = ed.hitItems[static_cast<size_t>(undo)];
  const int cx = static_cast<int>((b.left + b.right) / 2);
  // The tooltip's body (20, 20, 22) below the button.
  uint32_t px = img.At(cx, static_cast<int>(b.bottom + 10));
  // The tooltip starts 8 below the button, so a point 10 below lies just inside its body and above
  // its text.
  EXPECT_NEAR(chrometest::Red(px), 20, 4);
  int lit = 0;
  for (int y = static_cast<int>(b.bottom + 8); y < static_cast<int>(b.bottom + 40); ++y)
    for (int x = cx - 60; x < cx + 60; ++x) lit += chrometest::Brightness(img.At(x, y)) > 400 ? 1 : 0;
  EXPECT_GT(lit, 20);
}

}  // namespace
