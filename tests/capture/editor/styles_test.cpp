// The editor's style on plain values: the record's text form, the setters
// and who follows them, the sliders and the presets, on a never-opened
// editor.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "capture/editor/styles.h"
#include "capture/shot_editor.h"
#include "capture/editor/editor_fixture.h"
#include "support/test_support.h"

namespace {

using namespace editortest;

// The colour differs from the default style's, so a test can tell whether a colour came from the
// annotation or from the style.
Annotation Make(int32_t type) {
  Annotation a = Shape(type, 10, 10, 60, 50);
  a.color = 0x112233;
  return a;
}

// Select writes the annotation list directly and so makes no undo step and does not touch the
// style; a test that counts steps starts from what the stack holds at that moment. Sel reads
// annotation 0 whatever ed.selected says, so it still works after a test drops the selection.
struct StyleEditor : EditorTest {
  void Select(const Annotation& a) {
    ed.annotations = {a};
    ed.selected = 0;
  }
  const Annotation& Sel() const { return ed.annotations[0]; }
};

// The 22 pieces in order: colour, width, line type, end head, start head, head size, text size,
// bold, font; then numbering, number colour, border colour, border width, badge size; then
// corners, fill, shape kind, sides, highlight colour, width and opacity, and block size. Colours
// are written in decimal: 16777215 is 0xFFFFFF.
const wchar_t kDefaultRecord[] =
    L"16726832,4,0,1,0,18,28,0,Segoe UI,0,16777215,16777215,2,24,0,0,0,5,16770560,20,0.45,12";

TEST(ToolStyleRecord, DefaultWrittenAndReadBack) {
  ToolStyle def;
  EXPECT_EQ(FormatToolStyle(def), kDefaultRecord);
  // The target starts with other values in the first, ninth and last pieces, so the comparison
  // fails if reading leaves one of them as it was.
  ToolStyle st;
  st.color = 1;
  st.font = L"x";
  st.pixelSize = 30;
  ASSERT_TRUE(ParseToolStyle(kDefaultRecord, st));
  EXPECT_EQ(FormatToolStyle(st), kDefaultRecord);
}

// Each value differs from its default and lies inside the range that reading accepts, since a
// value outside it would come back changed. The fractions in width and text size show that they
// are not cut to integers.
TEST(ToolStyleRecord, EveryFieldRoundTrips) {
  ToolStyle st;
  st.color = 0xABCDEF;
  st.width = 6.5f;
  st.lineType = 3;
  st.endHead = 4;
  st.startHead = 2;
  st.headSize = 32;
  st.font = L"\u00d1and\u00fa Sans";
  st.textSize = 40.5f;
  st.bold = true;
  st.numbering = 4;
  st.numberColor = 0x010203;
  st.borderColor = 0x040506;
  st.borderWidth = 3;
  st.badgeSize = 64;
  st.corners = 2;
  st.fill = 1;
  st.shapeKind = 11;
  st.sides = 9;
  st.highlightColor = 0x7CFF4F;
  st.highlightWidth = 56;
  st.highlightOpacity = 0.8f;
  st.pixelSize = 24;
  ToolStyle back;
  ASSERT_TRUE(ParseToolStyle(FormatToolStyle(st), back));
  EXPECT_EQ(FormatToolStyle(back), FormatToolStyle(st));
  // The text comparison above would miss a field that both directions lose or misplace, so three
  // fields are also checked directly.
  EXPECT_EQ(back.font, st.font);
  EXPECT_TRUE(back.bold);
  EXPECT_EQ(back.shapeKind, 11);
}

TEST(ToolStyleRecord, NinePiecesClampedAndRestDefault) {
  ToolStyle st;
  // Two rules meet here. Choices go to the nearest bound: line type 9 becomes 5, end head -3
  // becomes 0, start head 7 becomes 6. Width 0.5, head size 2 and text size 3 lie below their
  // minimum and take the default instead: 4, 18 and 28.
  ASSERT_TRUE(ParseToolStyle(L"255,0.5,9,-3,7,2,3,1,Arial", st));
  EXPECT_EQ(st.color, 0x0000FFu);
  EXPECT_EQ(st.width, 4);
  EXPECT_EQ(st.lineType, 5);
  EXPECT_EQ(st.endHead, 0);
  EXPECT_EQ(st.startHead, 6);
  EXPECT_EQ(st.headSize, 18);
  EXPECT_EQ(st.textSize, 28);
  EXPECT_TRUE(st.bold);
  EXPECT_EQ(st.font, L"Arial");
  // The expected style is a default one plus the fields read, so comparing whole records also
  // proves that the 13 pieces not given kept their defaults.
  ToolStyle def;
  def.color = st.color;
  def.lineType = 5;
  def.endHead = 0;
  def.startHead = 6;
  def.bold = true;
  def.font = L"Arial";
  EXPECT_EQ(FormatToolStyle(st), FormatToolStyle(def));
}

// Record pieces: which groups a record of n pieces fills.
TEST(ToolStyleRecord, GroupsByPieceCount) {
  const std::vector<std::wstring> full = {L"1",  L"5",  L"2",  L"3",  L"4",  L"20", L"30", L"1",
                                          L"F",  L"3",  L"7",  L"8",  L"5",  L"40", L"1",  L"2",
                                          L"6",  L"7",  L"9",  L"30", L"0.6", L"8", L"99", L"x"};
  // Nine pieces are the least that parses, 14 add the badge group and 22 the shape, highlighter
  // and block group. The rows with 8, 13 and 21 stand one short of each step, and the row with 24
  // shows that extra pieces are ignored.
  struct Case {
    size_t pieces;
    bool parses, badges, shapes;
  } cases[] = {{8, false, false, false},  {9, true, false, false},  {13, true, false, false},
               {14, true, true, false},   {21, true, true, false},  {22, true, true, true},
               {24, true, true, true}};
  for (const Case& c : cases) {
    std::wstring rec;
    for (size_t i = 0; i < c.pieces; ++i) rec += (i ? L"," : L"") + full[i];
    ToolStyle st;
    st.sides = 4;  // the target's own values stay for missing groups
    SCOPED_TRACE(c.pieces);
    ASSERT_EQ(ParseToolStyle(rec, st), c.parses);
    if (!c.parses) {
      // A record that does not parse leaves the target's colour alone, although its first piece
      // could be read.
      EXPECT_EQ(st.color, ToolStyle{}.color);
      continue;
    }
    EXPECT_EQ(st.color, 1u);
    EXPECT_EQ(st.width, 5);
    EXPECT_EQ(st.font, L"F");
    EXPECT_EQ(st.numbering, c.badges ? 3 : 0);
    // With 13 pieces the border width "5" is present, yet the field stays 2: a group is taken
    // whole or not at all.
    EXPECT_EQ(st.borderWidth, c.badges ? 5 : 2);
    EXPECT_EQ(st.badgeSize, c.badges ? 40 : 24);
    // With 21 pieces the sides piece "7" is there too, and the 4 set above still stays.
    EXPECT_EQ(st.sides, c.shapes ? 7 : 4);
    EXPECT_EQ(st.highlightWidth, c.shapes ? 30 : 20);
    EXPECT_EQ(st.pixelSize, c.shapes ? 8 : 12);
  }
}

TEST(ToolStyleRecord, ATextSizeBelowSixIsWrittenButReadsBackAsDefault) {
  ToolStyle st;
  st.textSize = 4.5f;  // a text resized by its handle below 6
  const std::wstring rec = FormatToolStyle(st);
  // The commas in the search make it match a whole piece and not digits inside another number.
  EXPECT_NE(rec.find(L",4.5,"), std::wstring::npos);
  ToolStyle back;
  ASSERT_TRUE(ParseToolStyle(rec, back));
  EXPECT_EQ(back.textSize, 28);
}

TEST(ToolStyleRecord, EmptyPiecesAndEmptyFont) {
  ToolStyle st;
  // Eight commas make nine empty pieces, enough to parse. An empty piece reads as 0, which is a
  // valid colour and head, so both become 0 and not their defaults; the font is taken as the empty
  // string.
  ASSERT_TRUE(ParseToolStyle(L",,,,,,,,", st));
  EXPECT_EQ(st.color, 0u);
  EXPECT_EQ(st.width, 4);  // 0 < 1
  EXPECT_EQ(st.endHead, 0);
  EXPECT_EQ(st.font, L"");
}

TEST(ToolStyleRecord, ClampsOfTheLaterGroups) {
  ToolStyle st;
  // Colours keep their low 24 bits: -1 becomes 0xFFFFFF, -2 becomes 0xFFFFFE and 16777216, which
  // is 0x1000000, becomes 0. The sizes here go to their bounds both ways, so badge size 1 becomes
  // 8 and block size 0.5 becomes 2; the default is not used as it is for a small text size.
  ASSERT_TRUE(ParseToolStyle(
      L"-1,4,0,1,0,18,28,0,A,9,33554431,-2,99,1,7,-1,40,1,16777216,1000,5,0.5", st));
  EXPECT_EQ(st.color, 0xFFFFFFu);
  EXPECT_EQ(st.numbering, 4);
  EXPECT_EQ(st.numberColor, 0xFFFFFFu);
  EXPECT_EQ(st.borderColor, 0xFFFFFEu);
  EXPECT_EQ(st.borderWidth, 24);
  EXPECT_EQ(st.badgeSize, 8);
  EXPECT_EQ(st.corners, 2);
  EXPECT_EQ(st.fill, 0);
  EXPECT_EQ(st.shapeKind, 11);
  EXPECT_EQ(st.sides, 3);
  EXPECT_EQ(st.highlightColor, 0u);
  EXPECT_EQ(st.highlightWidth, 80);
  EXPECT_FLOAT_EQ(st.highlightOpacity, 0.9f);
  EXPECT_EQ(st.pixelSize, 2);
}

TEST(StyleNumbers, LeadingNumberRule) {
  // Both readers skip leading spaces, take one sign and stop at the first character that does not
  // fit. They differ on fractions and exponents: "2e1" is 2 as an integer and 20 as a real.
  // Hexadecimal is not read, so "0x1F" stops after its 0. An integer too large stays at the 32-bit
  // limit, and a real too small becomes 0.
  struct Case {
    const wchar_t* piece;
    int32_t integer;
    float real;
  } cases[] = {
      {L"12", 12, 12},           {L"  7x", 7, 7},         {L"-3", -3, -3},
      {L"+5", 5, 5},             {L"1.75", 1, 1.75f},     {L".5", 0, 0.5f},
      {L"2e1", 2, 20},           {L"abc", 0, 0},          {L"", 0, 0},
      {L"0x1F", 0, 0},           {L"+-5", 0, 0},          {L"99999999999", 2147483647, 99999999999.f},
      {L"-99999999999", -2147483647 - 1, -99999999999.f}, {L"1e-999", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qvtest::Narrow(c.piece));
    EXPECT_EQ(StyleInt(c.piece), c.integer);
    // No row expects -7, so a wrong use of the fallback shows. Text without a number, such as
    // "abc" or an empty piece, gives 0 and not the fallback.
    EXPECT_FLOAT_EQ(StyleFloat(c.piece, -7), c.real);
  }
}

TEST(StyleNumbers, NonNumbersTakeTheFallback) {
  // The last three are numbers in form but lie beyond a float's range, which ends near 3.4e38, so
  // they count as no number.
  for (const wchar_t* piece : {L"nan", L"NaN", L"-nan", L"inf", L"-infinity", L"1e999", L"-1e39", L"4e38"}) {
    SCOPED_TRACE(qvtest::Narrow(piece));
    EXPECT_EQ(StyleFloat(piece, -7), -7);
  }
  for (const wchar_t* width : {L"nan", L"1e999", L"inf"}) {
    ToolStyle st;
    // The bad piece stands in five places: width, head size, border width, highlight width and
    // highlight opacity. Each takes its own default; an infinite border width becomes 2 and not
    // the upper bound 24.
    ASSERT_TRUE(ParseToolStyle(std::wstring(L"1,") + width + L",0,1,0," + width + L",28,0,A,0,0,0," + width +
                                   L",24,0,0,0,5,0," + width + L"," + width + L",12",
                               st));
    EXPECT_EQ(st.width, 4);
    EXPECT_EQ(st.headSize, 18);
    EXPECT_EQ(st.borderWidth, 2);
    EXPECT_EQ(st.highlightWidth, 20);
    EXPECT_FLOAT_EQ(st.highlightOpacity, 0.45f);
  }
}

// One row per setter on a selected kind: whether the annotation changes and
// whether that takes an undo step.
TEST_F(StyleEditor, SettersFollowTheTable) {
  // A null changed means that the setter does not apply to that kind: the annotation must stay as
  // it was and no undo step may appear.
  struct Case {
    const char* name;
    int32_t kind;
    std::function<void(ShotEditor&)> set;
    std::function<bool(const Annotation&)> changed;
  } cases[] = {
      {"colour on a marker", kAnnotMarker, [](ShotEditor& e) { e.SetColor(0xABCDEF); },
       [](const Annotation& a) { return a.color == 0xABCDEF; }},
      {"colour on a sticker", kAnnotSticker, [](ShotEditor& e) { e.SetColor(0xABCDEF); },
       [](const Annotation& a) { return a.color == 0xABCDEF; }},
      {"width on a pen", kAnnotPen, [](ShotEditor& e) { e.SetWidth(9); },
       [](const Annotation& a) { return a.width == 9; }},
      {"width on a marker", kAnnotMarker, [](ShotEditor& e) { e.SetWidth(9); }, nullptr},
      {"width on a text", kAnnotText, [](ShotEditor& e) { e.SetWidth(9); }, nullptr},
      {"line type on an ellipse", kAnnotEllipse, [](ShotEditor& e) { e.SetLineType(2); },
       [](const Annotation& a) { return a.lineType == 2; }},
      {"line type on a number", kAnnotNumber, [](ShotEditor& e) { e.SetLineType(2); }, nullptr},
      {"end head on an arrow", kAnnotArrow, [](ShotEditor& e) { e.SetHead(true, 4); },
       [](const Annotation& a) { return a.endHead == 4; }},
      {"start head on an arrow", kAnnotArrow, [](ShotEditor& e) { e.SetHead(false, 3); },
       [](const Annotation& a) { return a.startHead == 3; }},
      {"head on a line", kAnnotLine, [](ShotEditor& e) { e.SetHead(true, 4); }, nullptr},
      {"head size on an arrow", kAnnotArrow, [](ShotEditor& e) { e.SetHeadSize(40); },
       [](const Annotation& a) { return a.headSize == 40; }},
      {"font on a text", kAnnotText, [](ShotEditor& e) { e.SetFont(L"Arial"); },
       [](const Annotation& a) { return a.font == L"Arial"; }},
      {"font on a rect", kAnnotRect, [](ShotEditor& e) { e.SetFont(L"Arial"); }, nullptr},
      {"text size on a text", kAnnotText, [](ShotEditor& e) { e.SetTextSize(48); },
       [](const Annotation& a) { return a.size == 48; }},
      {"text size on a number", kAnnotNumber, [](ShotEditor& e) { e.SetTextSize(48); }, nullptr},
      {"bold on a text", kAnnotText, [](ShotEditor& e) { e.ToggleBold(); },
       [](const Annotation& a) { return a.bold; }},
      {"numbering on a number", kAnnotNumber,
       [](ShotEditor& e) { e.SetNumberStyle(NumberStyleField::Numbering, 3); },
       [](const Annotation& a) { return a.numbering == 3; }},
      {"border width on a number", kAnnotNumber,
       [](ShotEditor& e) { e.SetNumberStyle(NumberStyleField::BorderWidth, 6); },
       [](const Annotation& a) { return a.width == 6; }},
      {"badge size on a number", kAnnotNumber,
       [](ShotEditor& e) { e.SetNumberStyle(NumberStyleField::BadgeSize, 40); },
       [](const Annotation& a) { return a.size == 40; }},
      {"number colour on a number", kAnnotNumber,
       [](ShotEditor& e) { e.SetNumberStyle(NumberStyleField::NumberColor, 0x123456); },
       [](const Annotation& a) { return a.numberColor == 0x123456; }},
      {"border colour on a text", kAnnotText,
       [](ShotEditor& e) { e.SetNumberStyle(NumberStyleField::BorderColor, 0x123456); }, nullptr},
      {"corners on a rect", kAnnotRect, [](ShotEditor& e) { e.SetShapeStyle(ShapeStyleField::Corners, 1); },
       [](const Annotation& a) { return a.corners == 1; }},
      {"fill on an ellipse", kAnnotEllipse, [](ShotEditor& e) { e.SetShapeStyle(ShapeStyleField::Fill, 2); },
       [](const Annotation& a) { return a.fill == 2; }},
      {"fill on an arrow", kAnnotArrow, [](ShotEditor& e) { e.SetShapeStyle(ShapeStyleField::Fill, 2); },
       nullptr},
      {"shape kind on a shape", kAnnotShape, [](ShotEditor& e) { e.SetShapeStyle(ShapeStyleField::ShapeKind, 3); },
       [](const Annotation& a) { return a.shapeKind == 3; }},
      {"freehand kind on a shape", kAnnotShape,
       [](ShotEditor& e) { e.SetShapeStyle(ShapeStyleField::ShapeKind, 11); }, nullptr},
      {"shape kind on a rect", kAnnotRect, [](ShotEditor& e) { e.SetShapeStyle(ShapeStyleField::ShapeKind, 3); },
       nullptr},
      {"sides on a shape", kAnnotShape, [](ShotEditor& e) { e.SetShapeStyle(ShapeStyleField::Sides, 8); },
       [](const Annotation& a) { return a.sides == 8; }},
      {"highlight colour on a marker", kAnnotMarker,
       [](ShotEditor& e) { e.SetHighlight(HighlightField::Color, 0x7CFF4F); },
       [](const Annotation& a) { return a.color == 0x7CFF4F; }},
      {"highlight opacity on a marker", kAnnotMarker,
       [](ShotEditor& e) { e.SetHighlight(HighlightField::Opacity, 0.8f); },
       [](const Annotation& a) { return a.opacity == 0.8f; }},
      {"highlight width on a pen", kAnnotPen, [](ShotEditor& e) { e.SetHighlight(HighlightField::Width, 40); },
       nullptr},
      {"block size on a pixelation", kAnnotPixelate, [](ShotEditor& e) { e.SetPixelSize(24); },
       [](const Annotation& a) { return a.size == 24; }},
      {"block size on a rect", kAnnotRect, [](ShotEditor& e) { e.SetPixelSize(24); }, nullptr},
      {"straighten a rotated rect", kAnnotRect, [](ShotEditor& e) { e.Straighten(); },
       [](const Annotation& a) { return a.rotation == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Annotation a = Make(c.kind);
    // Gives Straighten something to remove; at rotation 0 it would make no step and its row would
    // fail.
    a.rotation = 0.5f;
    if (c.kind == kAnnotMarker) a.opacity = 0.45f;
    Select(a);
    // The steps counted below must come from the setter alone.
    ed.undoStack.clear();
    c.set(ed);
    // A std::function made from nullptr tests as false, which sorts the rows into the two
    // outcomes.
    if (c.changed) {
      EXPECT_TRUE(c.changed(Sel()));
      EXPECT_EQ(ed.undoStack.size(), 1u);
      // Stops here when there is no step, since the next line reads element 0.
      ASSERT_EQ(ed.undoStack.size(), 1u);
      // The step holds the annotation as it was before the setter ran, which is what undo has to
      // bring back.
      EXPECT_TRUE(SameStyleFields(ed.undoStack[0].annotations[0], a));
    } else {
      EXPECT_TRUE(SameStyleFields(Sel(), a));
      EXPECT_TRUE(ed.undoStack.empty());
    }
  }
}

TEST_F(StyleEditor, StyleChangesWithoutSelectionAndSameValueTakesNoStep) {
  // With nothing selected the setter changes the style alone, and a style change by itself is not
  // undoable.
  ed.SetWidth(12);
  EXPECT_EQ(ed.style.width, 12);
  EXPECT_TRUE(ed.undoStack.empty());
  Annotation a = Make(kAnnotRect);
  // The annotation already has the width about to be set. A step here would make the next undo
  // seem to do nothing.
  a.width = 12;
  Select(a);
  ed.SetWidth(12);
  EXPECT_TRUE(ed.undoStack.empty());
  Annotation r = Make(kAnnotRect);
  Select(r);
  ed.Straighten();  // rotation already 0
  EXPECT_TRUE(ed.undoStack.empty());
}

TEST_F(StyleEditor, ShapeKindDropsTheEditedOutlineAndEndsVertexEditing) {
  Annotation a = Make(kAnnotShape);
  Select(a);
  // Starting a vertex edit turns the shape into a custom outline with its own vertices. The stack
  // is cleared after it, so that the one step expected below is the change of kind.
  ed.BeginVertexEdit(0);
  ASSERT_TRUE(Sel().customShape);
  ASSERT_FALSE(Sel().vertices.empty());
  ed.undoStack.clear();
  ed.SetShapeStyle(ShapeStyleField::ShapeKind, 3);
  EXPECT_EQ(Sel().shapeKind, 3);
  EXPECT_FALSE(Sel().customShape);
  EXPECT_TRUE(Sel().vertices.empty());
  EXPECT_EQ(ed.undoStack.size(), 1u);
  EXPECT_EQ(ed.vertexEditIndex, -1);
  // With no selection too.
  ed.selected = -1;
  // Kind 11 goes into the style and ends vertex editing, although SettersFollowTheTable shows that
  // a selected shape does not take this kind.
  ed.vertexEditIndex = 0;
  ed.SetShapeStyle(ShapeStyleField::ShapeKind, 11);
  EXPECT_EQ(ed.vertexEditIndex, -1);
  EXPECT_EQ(ed.style.shapeKind, 11);
}

TEST_F(StyleEditor, SidesLeaveAnEditedOutlineAlone) {
  Annotation a = Make(kAnnotShape);
  Select(a);
  ed.BeginVertexEdit(0);
  // The outline stays custom after editing ends, so the sides still leave it alone. The new count
  // goes to the style, for later shapes, and no step is taken.
  ed.EndVertexEdit();
  ed.undoStack.clear();
  ed.SetShapeStyle(ShapeStyleField::Sides, 9);
  EXPECT_EQ(Sel().sides, a.sides);
  EXPECT_TRUE(ed.undoStack.empty());
  EXPECT_EQ(ed.style.sides, 9);
}

TEST_F(StyleEditor, TextBeingEditedFollowsWithoutUndo) {
  Annotation t = Make(kAnnotText);
  t.text = L"hola";
  Select(t);
  // Marks the selected annotation as the text being typed. The three setters below then change it
  // as usual but leave the undo stack empty.
  ed.textEditIndex = 0;
  ed.SetColor(0x00FF00);
  ed.SetTextSize(64);
  ed.ToggleBold();
  EXPECT_EQ(Sel().color, 0x00FF00u);
  EXPECT_EQ(Sel().size, 64);
  EXPECT_TRUE(Sel().bold);
  EXPECT_TRUE(ed.undoStack.empty());
}

TEST_F(StyleEditor, SliderKnobAndValues) {
  ed.style.width = 5;
  // Width 5 lies as near to 4 as to 6, and the first of equals wins: entry 3 of 0 to 8, so 3 / 8 =
  // 0.375.
  EXPECT_FLOAT_EQ(ed.SliderPosition(0), 0.375f);
  // Going back, 0.0625 x 8 = 0.5 rounds up to entry 1, which holds 2.
  ed.SetSliderValue(0, 0.0625f);
  EXPECT_EQ(ed.style.width, 2);
  struct Case {
    int slider;
    float fraction;
    std::function<float(const ToolStyle&)> field;
    float value;
  } cases[] = {
      {1, 1, [](const ToolStyle& s) { return s.highlightWidth; }, 56},
      {2, 0, [](const ToolStyle& s) { return s.highlightOpacity; }, 0.15f},
      {3, 0.5f, [](const ToolStyle& s) { return s.headSize; }, 24},  // 4.5 rounds away from 0
      {4, 1, [](const ToolStyle& s) { return s.textSize; }, 96},
      {5, 0, [](const ToolStyle& s) { return s.badgeSize; }, 12},
      {6, 0, [](const ToolStyle& s) { return s.borderWidth; }, 0},
      {7, 2.0f, [](const ToolStyle& s) { return s.pixelSize; }, 32},  // clamped
      {0, -1, [](const ToolStyle& s) { return s.width; }, 1},
  };
  // Each fraction is clamped to 0..1, multiplied by the last index and rounded. The slider numbers
  // pick the style field, in the same order as the toolbar's sliders.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slider);
    ed.SetSliderValue(c.slider, c.fraction);
    EXPECT_FLOAT_EQ(c.field(ed.style), c.value);
  }
}

TEST_F(StyleEditor, SliderDragIsOneUndoStepAndAClickOnTheKnobNone) {
  Annotation a = Make(kAnnotPen);
  Select(a);
  ed.style.width = 4;
  // Sets up what a running drag has: the slider held and no undo step taken so far.
  ed.sliderIndex = 0;
  ed.sliderUndoTaken = false;
  ed.SetSliderValue(0, 0.375f);  // the entry shown: nothing
  EXPECT_TRUE(ed.undoStack.empty());
  EXPECT_EQ(Sel().width, 4);
  // The fractions give entries 4, 5 and 6, so the width changes three times and ends at 12. The
  // first change takes the step and sets sliderUndoTaken, which keeps the other two from adding
  // more.
  for (float f : {0.5f, 0.625f, 0.75f}) ed.SetSliderValue(0, f);
  EXPECT_EQ(Sel().width, 12);
  EXPECT_EQ(ed.undoStack.size(), 1u);
  EXPECT_TRUE(ed.sliderUndoTaken);
  // The next drag takes its own step.
  ed.sliderUndoTaken = false;
  ed.SetSliderValue(0, 1);
  EXPECT_EQ(ed.undoStack.size(), 2u);
}

TEST_F(StyleEditor, PickUpStyleByKind) {
  Annotation m = Make(kAnnotMarker);
  m.color = 0x3FE0FF;
  m.width = 32;
  m.opacity = 0.65f;
  // A marker's colour, width and opacity go to the highlight fields.
  ed.PickUpStyle(m);
  EXPECT_EQ(ed.style.highlightColor, 0x3FE0FFu);
  EXPECT_EQ(ed.style.highlightWidth, 32);
  EXPECT_FLOAT_EQ(ed.style.highlightOpacity, 0.65f);
  EXPECT_EQ(ed.style.color, ToolStyle{}.color);  // not the pen colour

  Annotation s = Make(kAnnotShape);
  s.shapeKind = 6;
  s.sides = 8;
  s.corners = 1;
  s.fill = 2;
  s.lineType = 3;
  s.headSize = 70;
  // One editor serves all the kinds, so the style keeps what earlier pick-ups gave it unless the
  // new kind sets it.
  ed.PickUpStyle(s);
  EXPECT_EQ(ed.style.color, 0x112233u);
  EXPECT_EQ(ed.style.shapeKind, 6);
  EXPECT_EQ(ed.style.sides, 8);
  EXPECT_EQ(ed.style.fill, 2);
  EXPECT_EQ(ed.style.lineType, 3);
  EXPECT_EQ(ed.style.headSize, 18);  // only arrows give their heads

  Annotation n = Make(kAnnotNumber);
  n.width = 6;
  n.size = 40;
  n.numbering = 2;
  // A number's width is its border and its size the badge, so they go to those two fields. The
  // line width stays 4; it would be 6 if the number's width had gone there as well.
  ed.PickUpStyle(n);
  EXPECT_EQ(ed.style.borderWidth, 6);
  EXPECT_EQ(ed.style.badgeSize, 40);
  EXPECT_EQ(ed.style.numbering, 2);
  EXPECT_EQ(ed.style.width, 4);

  // A sticker gives nothing to the style. Comparing whole records covers every field at once, its
  // colour 0 included.
  ToolStyle before = ed.style;
  Annotation st = Make(kAnnotSticker);
  st.color = 0x0;
  ed.PickUpStyle(st);
  EXPECT_EQ(FormatToolStyle(ed.style), FormatToolStyle(before));
}

TEST_F(StyleEditor, FreehandPresetOnAStarKeepsItsKindAndSides) {
  Annotation star = Make(kAnnotShape);
  star.shapeKind = 0;
  star.sides = 6;
  Select(star);
  ToolStyle p;
  p.shapeKind = 11;
  p.sides = 3;
  p.color = 0x34C759;
  p.width = 8;
  p.lineType = 1;
  p.corners = 2;
  p.fill = 1;
  ed.presets[2] = p;
  ed.presetSaved[2] = true;
  // Applying a preset changes many fields of the selection but takes one undo step. Kind 11 is not
  // given to an existing star, and the sides stay with the old kind, so the preset's 3 does not
  // reach it.
  ed.ApplyPreset(2);
  EXPECT_EQ(Sel().shapeKind, 0);
  EXPECT_EQ(Sel().sides, 6);
  EXPECT_EQ(Sel().color, 0x34C759u);
  EXPECT_EQ(Sel().width, 8);
  EXPECT_EQ(Sel().lineType, 1);
  EXPECT_EQ(Sel().corners, 2);
  EXPECT_EQ(Sel().fill, 1);
  EXPECT_EQ(ed.undoStack.size(), 1u);
  // The style takes the preset whole, kind 11 included, although the selection did not.
  EXPECT_EQ(FormatToolStyle(ed.style), FormatToolStyle(p));

  p.shapeKind = 4;
  ed.presets[2] = p;
  // With an ordinary kind the selection takes both the kind and its sides.
  ed.ApplyPreset(2);
  EXPECT_EQ(Sel().shapeKind, 4);
  EXPECT_EQ(Sel().sides, 3);
}

TEST_F(StyleEditor, PresetOnAMarkerAndANumber) {
  ToolStyle p;
  p.highlightColor = 0xFF5CC8;
  p.highlightWidth = 40;
  p.highlightOpacity = 0.25f;
  p.borderWidth = 8;
  p.badgeSize = 64;
  p.color = 0x0A84FF;
  ed.presets[0] = p;
  Select(Make(kAnnotMarker));
  // The marker reads the highlight fields; the preset's own colour 0x0A84FF must not reach it.
  ed.ApplyPreset(0);
  EXPECT_EQ(Sel().color, 0xFF5CC8u);
  EXPECT_EQ(Sel().width, 40);
  EXPECT_FLOAT_EQ(Sel().opacity, 0.25f);
  Select(Make(kAnnotNumber));
  // The number reads the plain colour, and its width and size come from the border width and badge
  // size.
  ed.ApplyPreset(0);
  EXPECT_EQ(Sel().color, 0x0A84FFu);
  EXPECT_EQ(Sel().width, 8);
  EXPECT_EQ(Sel().size, 64);
}

TEST(PresetTexts, SlotNumbersFromOne) {
  // Slots count from 0 in the code and from 1 in the text, so slot 4 reads "Preset 5".
  EXPECT_EQ(PresetAppliedText(0), L"Preset 1 aplicado");
  EXPECT_EQ(PresetSavedText(4), L"Preset 5 guardado");
  EXPECT_EQ(PresetReplacedText(1), L"Preset 2 reemplazado con la configuraci\u00f3n actual");
}

TEST(SliderLists, NearestEntryFirstOfEquals) {
  EXPECT_EQ(SliderValues(0).size(), 9u);
  // A slider number past the last gives an empty list.
  EXPECT_TRUE(SliderValues(8).empty());
  EXPECT_EQ(NearestSliderEntry(SliderValues(0), 5), 3);
  // A value beyond the list's end takes the last entry, 8 of the nine.
  EXPECT_EQ(NearestSliderEntry(SliderValues(0), 100), 8);
  EXPECT_EQ(NearestSliderEntry(SliderValues(3), 11), 1);  // 10 and 12: the first
}

}  // namespace
