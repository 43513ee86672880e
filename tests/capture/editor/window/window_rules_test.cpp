// The editor window's rules on plain values and on a never-opened editor:
// where it opens, the restored tool, zoom and wheel, the keyboard, the text
// caret and the chrome's commands.
#include <gtest/gtest.h>

#include "../editor_fixture.h"
#include "capture/editor/editor_ini.h"
#include "capture/editor/text_layout.h"
#include "capture/editor/window/editor_logic.h"
#include "capture/editor/window/text_hit.h"
#include "gfx/toast_image.h"
#include "support/desktop_support.h"
#include "support/gfx_fixture.h"
#include "ui/dialogs.h"

using namespace editortest;

namespace {

// Builds an opaque image of one flat colour, since these tests care about its size alone. The cast
// comes before the multiplication so that the pixel count is worked out in size_t and not in int.
std::shared_ptr<ToastImage> Blank(int w, int h) {
  auto img = std::make_shared<ToastImage>();
  img->width = w;
  img->height = h;
  img->pixels.assign(static_cast<size_t>(w) * h, 0xFF3366CC);
  return img;
}

// A never-opened editor with a client area and an image.
struct WindowRules : EditorTest {
  // The base fixture is set up first, then a client area of 1052 x 653 and a 300 x 200 image are
  // put on top. The positions and pans expected below rest on these numbers, so changing them
  // moves many results; tests that need scrolling or a tiny fit replace the image.
  void SetUp() override {
    EditorTest::SetUp();
    ed.width = 1052;
    ed.height = 653;
    ed.SetImage(Blank(300, 200));
  }
  Annotation Text(const std::wstring& t) {
    Annotation a = Shape(kAnnotText, 10, 10, 10, 10);
    a.text = t;
    a.size = 20;
    return a;
  }
  // Appends a text annotation and starts editing it, so the edited index is the last one. The
  // caret is set after BeginTextEdit so that the test's position holds whatever the edit start
  // chose.
  void EditText(const std::wstring& t, int caret) {
    ed.annotations.push_back(Text(t));
    ed.BeginTextEdit(static_cast<int>(ed.annotations.size()) - 1);
    ed.caret = caret;
  }
  // Valid only while a text is being edited: textEditIndex is -1 otherwise, and the cast would
  // turn that into a huge index. The reference points into the annotations vector, so read it
  // afresh after each change.
  const std::wstring& Edited() { return ed.annotations[static_cast<size_t>(ed.textEditIndex)].text; }
};

// The first two flags are ctrl and shift, in that order.
const EditorModifiers kNone{};
const EditorModifiers kCtrl{true, false, false};
const EditorModifiers kShift{false, true, false};
const EditorModifiers kCtrlShift{true, true, false};

}  // namespace

// The window is the image plus room for the chrome, scaled, bounded and centred. A 1000 x 500
// image gives 1120 x 704, while 300 x 200 gets the smallest size, 1060 x 680, at left (1920 -
// 1060) / 2 = 430. A 4000 x 3000 image is cut to 1766 x 956, which is 92 percent of the 1920 x
// 1040 work area rounded down. At scale 1.5 the width 1590 still fits, but 1020 is cut to 956, so
// each side is bounded on its own.
TEST(EditorWindowRect, FitsTheImageWithinTheWorkArea) {
  struct Case {
    int iw, ih;
    float s;
    RECT expect;
  } cases[] = {
      {300, 200, 1, {430, 180, 1490, 860}},
      {4000, 3000, 1, {77, 42, 77 + 1766, 42 + 956}},
      {300, 200, 1.5f, {165, 42, 165 + 1590, 42 + 956}},
      {1000, 500, 1, {400, 168, 1520, 872}},
  };
  const RECT work{0, 0, 1920, 1040};
  for (const Case& c : cases) {
    const RECT r = EditorWindowRect(c.iw, c.ih, work, c.s);
    EXPECT_EQ(r.left, c.expect.left) << c.iw << "x" << c.ih << " s " << c.s;
    EXPECT_EQ(r.top, c.expect.top) << c.iw << "x" << c.ih;
    EXPECT_EQ(r.right, c.expect.right) << c.iw << "x" << c.ih;
    EXPECT_EQ(r.bottom, c.expect.bottom) << c.iw << "x" << c.ih;
  }
  // A work area that does not start at the origin centres within itself.
  const RECT r = EditorWindowRect(300, 200, RECT{0, 40, 1920, 1080}, 1);
  EXPECT_EQ(r.left, 430);
  EXPECT_EQ(r.top, 220);
}

// A stored rectangle is used from 200 x 150 upwards, both limits included, so 199 or 149 on one
// side is enough to refuse it. The flag tells whether a monitor is there for it, and without one
// even a good size is refused.
TEST(EditorWindowRect, SavedPlacementNeedsSizeAndAMonitor) {
  EXPECT_TRUE(PlacementUsable(RECT{430, 200, 1490, 880}, true));
  EXPECT_TRUE(PlacementUsable(RECT{0, 0, 200, 150}, true));
  EXPECT_FALSE(PlacementUsable(RECT{0, 0, 150, 100}, true));
  EXPECT_FALSE(PlacementUsable(RECT{0, 0, 199, 400}, true));
  EXPECT_FALSE(PlacementUsable(RECT{0, 0, 400, 149}, true));
  EXPECT_FALSE(PlacementUsable(RECT{430, 200, 1490, 880}, false));
  EXPECT_FALSE(PlacementUsable(RECT{0, 0, 0, 0}, true));
}

// The name decides whenever it is not empty, and the number counts only for an empty name. So
// "bogus" with number 2 gives Arrow and not Line. Names are case sensitive, and crop and the cut
// tool are not restored but fall back to Arrow, as do numbers outside 0 to 5.
TEST(EditorRestoredTool, NamesAndOldNumbers) {
  struct Case {
    const wchar_t* name;
    int number;
    ShotTool expect;
  } cases[] = {
      {L"pen", 1, ShotTool::Pen},       {L"crop", 1, ShotTool::Arrow},    {L"PEN", 1, ShotTool::Arrow},
      {L"", 2, ShotTool::Line},         {L"", 0, ShotTool::Select},       {L"", 1, ShotTool::Arrow},
      {L"", 3, ShotTool::Rect},         {L"", 4, ShotTool::Text},         {L"", 5, ShotTool::Number},
      {L"", 6, ShotTool::Arrow},        {L"", -1, ShotTool::Arrow},       {L"pixelate", 0, ShotTool::Pixelate},
      {L"cuth", 0, ShotTool::Arrow},    {L"select", 3, ShotTool::Select}, {L"bogus", 2, ShotTool::Arrow},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RestoredTool(c.name, c.number), c.expect) << "name '" << testing::PrintToString(std::wstring(c.name))
                                                        << "' number " << c.number;
}

TEST(EditorZoom, Steps) {
  struct Case {
    float from;
    bool in;
    float expect;
  } cases[] = {
      {0.9f, true, 1},    {1, true, 1.25f},  {8, true, 8},      {6, true, 8},     {0.05f, true, 0.1f},
      {1, false, 0.75f},  {0.1f, false, 0.1f}, {0.25f, false, 0.1f}, {2, false, 1.5f}, {8, false, 6},
      {1.005f, true, 1.25f}, {0.995f, false, 0.75f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(ZoomStepFrom(c.from, c.in), c.expect) << c.from << (c.in ? " in" : " out");
}

// Steps are the whole notches of 120 in the delta, sign ignored, and at least one: 239 gives 1 and
// 119 still gives 1. The distance is delta / 120 * 90 * scale / zoom, so 120 at zoom 2 gives 45
// image pixels and -120 at scale 1.5 gives -135.
TEST(EditorZoom, WheelStepCounts) {
  EXPECT_EQ(WheelZoomSteps(360), 3);
  EXPECT_EQ(WheelZoomSteps(-360), 3);
  EXPECT_EQ(WheelZoomSteps(119), 1);
  EXPECT_EQ(WheelZoomSteps(120), 1);
  EXPECT_EQ(WheelZoomSteps(239), 1);
  EXPECT_EQ(WheelZoomSteps(240), 2);
  EXPECT_EQ(WheelZoomSteps(-480), 4);
  EXPECT_FLOAT_EQ(WheelScrollDistance(120, 1, 2), 45);
  EXPECT_FLOAT_EQ(WheelScrollDistance(60, 1, 1), 45);  // wheel distances are not rounded to notches
  EXPECT_FLOAT_EQ(WheelScrollDistance(-120, 1.5f, 1), -135);
}

TEST_F(WindowRules, StepZoomFromTheEffectiveZoom) {
  ed.zoom = 0.9f;
  ed.StepZoom(true, false, 0, 0);
  EXPECT_FLOAT_EQ(ed.zoom, 1);
  ed.StepZoom(true, false, 0, 0);
  EXPECT_FLOAT_EQ(ed.zoom, 1.25f);
  ed.zoom = 1;
  ed.StepZoom(false, false, 0, 0);
  EXPECT_FLOAT_EQ(ed.zoom, 0.75f);
  ed.zoom = 0.1f;
  ed.StepZoom(false, false, 0, 0);
  EXPECT_FLOAT_EQ(ed.zoom, 0.1f);
}

// Zoom 0 means fit to the window, and EffectiveZoom gives the factor really in use. An image 20000
// high in a 653 high client fits below 0.04, under the lowest step of 0.1. Moving to that step on
// a zoom out would enlarge the image, so the fit is kept; zooming in does go to 0.1.
TEST_F(WindowRules, ZoomingOutNeverEnlargesALongImageFittedSmall) {
  ed.SetImage(Blank(200, 20000));
  ed.zoom = 0;
  const float fit = ed.EffectiveZoom();
  ASSERT_LT(fit, 0.1f);
  ed.StepZoom(false, false, 0, 0);
  EXPECT_EQ(ed.zoom, 0);
  EXPECT_FLOAT_EQ(ed.EffectiveZoom(), fit);
  ed.StepZoom(true, false, 0, 0);
  EXPECT_FLOAT_EQ(ed.zoom, 0.1f);
}

// The pan is the image point at the middle of the view, so an anchored zoom has to move it as
// well. The point under (300, 400) is read before and after, and must agree but for float
// rounding.
TEST_F(WindowRules, AnchoredZoomKeepsThePointUnderThePointer) {
  ed.SetImage(Blank(3000, 2000));
  ed.zoom = 1;
  ed.panX = 1500;
  ed.panY = 1000;
  const float x = 300, y = 400;
  const ShotPoint before = ed.Canvas().ClientToImage({x, y});
  ed.SetZoom(2, true, x, y);
  EXPECT_FLOAT_EQ(ed.zoom, 2);
  const ShotPoint after = ed.Canvas().ClientToImage({x, y});
  EXPECT_NEAR(after.x, before.x, 1e-3);
  EXPECT_NEAR(after.y, before.y, 1e-3);
  // Without an anchor only the limits matter here: a direct zoom is held within 0.1 to 8.
  ed.SetZoom(20, false, 0, 0);
  EXPECT_FLOAT_EQ(ed.zoom, 8);
  ed.SetZoom(0.01f, false, 0, 0);
  EXPECT_FLOAT_EQ(ed.zoom, 0.1f);
}

// The zoom goes back to 1 before each case. A delta of 360 is three steps, 1.25, 1.5 and 2, while
// 119 is less than a notch and still moves one step.
TEST_F(WindowRules, CtrlWheelZoomsOneStepPerNotch) {
  struct Case {
    float delta;
    float expect;
  } cases[] = {{360, 2}, {119, 1.25f}, {240, 1.5f}, {-120, 0.75f}, {-360, 0.5f}};
  for (const Case& c : cases) {
    ed.zoom = 1;
    ed.OnWheel(c.delta, false, 500, 400, kCtrl);
    EXPECT_FLOAT_EQ(ed.zoom, c.expect) << c.delta;
  }
  // Over the toolbar too.
  ed.zoom = 1;
  ed.OnWheel(120, false, 500, 20, kCtrl);
  EXPECT_FLOAT_EQ(ed.zoom, 1.25f);
}

// At zoom 2 a notch is 90 / 2 = 45 image pixels, so panY goes from 1000 to 955. Shift turns the
// same movement sideways, 1500 to 1455. A horizontal wheel has the opposite sign: a positive delta
// adds 45 and brings panX back to 1500.
TEST_F(WindowRules, WheelScrolls) {
  ed.SetImage(Blank(3000, 2000));
  ed.zoom = 2;
  ed.panX = 1500;
  ed.panY = 1000;
  ed.OnWheel(120, false, 500, 400, kNone);
  EXPECT_FLOAT_EQ(ed.panY, 955);
  EXPECT_FLOAT_EQ(ed.panX, 1500);
  ed.OnWheel(120, false, 500, 400, kShift);
  EXPECT_FLOAT_EQ(ed.panX, 1455);
  ed.OnWheel(120, true, 500, 400, kNone);
  EXPECT_FLOAT_EQ(ed.panX, 1500);
  // Over the toolbar, or with a popup open, nothing scrolls.
  ed.OnWheel(120, false, 500, 50, kNone);
  ed.openPopup = 2;
  ed.OnWheel(120, false, 500, 400, kNone);
  EXPECT_FLOAT_EQ(ed.panY, 955);
  EXPECT_FLOAT_EQ(ed.panX, 1500);
}

TEST_F(WindowRules, WheelScrollMakesTheClampedViewThePan) {
  // The whole image fits at zoom 1: the view stays centred whatever the pan,
  // so the pan first becomes that centre.
  ed.zoom = 1;
  ed.panX = -5000;
  ed.panY = 9000;
  // The pan (-5000, 9000) first becomes the image's centre (150, 100), then the notch takes 90 off
  // the vertical part. Without that first step the wheel would seem dead until the pan had come
  // back from 9000.
  ed.OnWheel(120, false, 500, 400, kNone);
  EXPECT_FLOAT_EQ(ed.panX, 150);
  EXPECT_FLOAT_EQ(ed.panY, 100 - 90);
}

// The panel takes the wheel before the zoom does, so even Ctrl leaves the zoom alone here. A notch
// is 70: 100 + 2 * 70 = 240, then 240 - 70 = 170, and ten notches up stop at 0 instead of going
// negative.
TEST_F(WindowRules, WheelOverTheStickerPanelScrollsIt) {
  ed.tool = ShotTool::Sticker;
  ed.stickerScroll = 100;
  ed.OnWheel(-240, false, 1000, 400, kCtrl);
  EXPECT_FLOAT_EQ(ed.stickerScroll, 240);
  EXPECT_EQ(ed.zoom, 1);
  ed.OnWheel(120, false, 1000, 400, kNone);
  EXPECT_FLOAT_EQ(ed.stickerScroll, 170);
  ed.OnWheel(1200, false, 1000, 400, kNone);
  EXPECT_FLOAT_EQ(ed.stickerScroll, 0);
}

TEST_F(WindowRules, CaretKeys) {
  // Caret positions count the units before the caret: 2 is the end of "ab", before the line break,
  // and 3 is the start of "cd". Home and End stay within the caret's line, while Left and Right
  // cross the break.
  EditText(L"ab\ncd", 5);
  ed.OnKey(VK_HOME, kNone);
  EXPECT_EQ(ed.caret, 3);
  ed.OnKey(VK_HOME, kNone);
  EXPECT_EQ(ed.caret, 3);
  ed.OnKey(VK_LEFT, kNone);
  EXPECT_EQ(ed.caret, 2);
  ed.OnKey(VK_HOME, kNone);
  EXPECT_EQ(ed.caret, 0);
  ed.OnKey(VK_LEFT, kNone);
  EXPECT_EQ(ed.caret, 0);
  ed.OnKey(VK_END, kNone);
  EXPECT_EQ(ed.caret, 2);
  ed.OnKey(VK_END, kNone);
  EXPECT_EQ(ed.caret, 2);
  ed.OnKey(VK_RIGHT, kNone);
  ed.OnKey(VK_END, kNone);
  EXPECT_EQ(ed.caret, 5);
  ed.OnKey(VK_RIGHT, kNone);
  EXPECT_EQ(ed.caret, 5);
  ed.caret = 1;
  ed.OnKey(VK_DELETE, kNone);
  EXPECT_EQ(Edited(), L"a\ncd");
  EXPECT_EQ(ed.caret, 1);
  // The text is now four units long, so 4 is its end, where Delete has nothing to remove.
  ed.caret = 4;
  ed.OnKey(VK_DELETE, kNone);
  EXPECT_EQ(Edited(), L"a\ncd");
}

TEST_F(WindowRules, TypedCharacters) {
  EditText(L"ab\ncd", 0);
  // The caret is hidden first to show that a key without effect, here Backspace at the start,
  // still makes it visible.
  ed.caretVisible = false;
  ed.OnChar(L'\b');
  EXPECT_EQ(Edited(), L"ab\ncd");
  EXPECT_EQ(ed.caret, 0);
  EXPECT_TRUE(ed.caretVisible);
  ed.caret = 2;
  // Enter arrives as a carriage return but is stored as a line feed, the one line break the line
  // splitting looks for.
  ed.OnChar(L'\r');
  EXPECT_EQ(Edited(), L"ab\n\ncd");
  EXPECT_EQ(ed.caret, 3);
  ed.OnChar(0x7F);  // Ctrl+Backspace
  ed.OnChar(0x01);
  ed.OnChar(L'\t');
  EXPECT_EQ(Edited(), L"ab\n\ncd");
  ed.OnChar(L'x');
  EXPECT_EQ(Edited(), L"ab\nx\ncd");
  // The first Backspace takes the x and the second the line feed before it, which joins the two
  // lines again and leaves the caret at 2.
  ed.OnChar(L'\b');
  ed.OnChar(L'\b');
  EXPECT_EQ(Edited(), L"ab\ncd");
  EXPECT_EQ(ed.caret, 2);
}

// The caret must never stop between the two halves of a pair, or an edit there would leave half a
// character. In this text the valid positions are 0, 1, 3 and 4, so Right goes from 1 to 3 and
// Delete at 1 removes two units.
TEST_F(WindowRules, SurrogatePairsMoveAndGoWhole) {
  const std::wstring face = L"\xD83D\xDE00";  // one character, two units
  EditText(L"a" + face + L"b", 0);
  ed.OnKey(VK_RIGHT, kNone);
  ed.OnKey(VK_RIGHT, kNone);
  EXPECT_EQ(ed.caret, 3);
  ed.OnKey(VK_LEFT, kNone);
  EXPECT_EQ(ed.caret, 1);
  ed.OnKey(VK_DELETE, kNone);
  EXPECT_EQ(Edited(), L"ab");
  ed.caret = 1;
  // Typed characters outside the basic plane come as two separate units, so each half must be
  // accepted alone and in order.
  ed.OnChar(face[0]);
  ed.OnChar(face[1]);
  EXPECT_EQ(Edited(), L"a" + face + L"b");
  EXPECT_EQ(ed.caret, 3);
  ed.OnChar(L'\b');
  EXPECT_EQ(Edited(), L"ab");
  EXPECT_EQ(ed.caret, 1);
}

// A caret past the end is brought back to the text's length before inserting: 40 becomes 2, and
// the three new units leave it at 5.
TEST_F(WindowRules, InsertTextClampsTheCaret) {
  EditText(L"ab", 0);
  ed.caret = 40;
  ed.InsertText(L"xyz");
  EXPECT_EQ(Edited(), L"abxyz");
  EXPECT_EQ(ed.caret, 5);
  ed.caret = 1;
  ed.InsertText(L"--");
  EXPECT_EQ(Edited(), L"a--bxyz");
  EXPECT_EQ(ed.caret, 3);
}

// A text of nothing but spaces, tabs and line breaks counts as empty and goes when editing ends,
// along with the selection. One visible character is enough to keep it, spaces included.
TEST_F(WindowRules, EscapeRemovesABlankText) {
  EditText(L" \t\r\n ", 2);
  ed.OnKey(VK_ESCAPE, kNone);
  EXPECT_EQ(ed.textEditIndex, -1);
  EXPECT_TRUE(ed.annotations.empty());
  EXPECT_EQ(ed.selected, -1);
  EditText(L" x ", 2);
  ed.OnKey(VK_ESCAPE, kNone);
  EXPECT_EQ(ed.annotations.size(), 1u);
}

// Placing a text pushes an undo snapshot before anything is typed. If the new text ends empty,
// that snapshot has to go too, or the next undo would appear to do nothing. textEditNew marks this
// case; an existing text keeps its snapshot, because emptying it is a real change.
TEST_F(WindowRules, AnEmptyNewTextTakesItsSnapshotAlong) {
  ed.annotations.push_back(Shape(kAnnotRect, 10, 10, 50, 50));
  ed.PushUndo();  // the rectangle's step
  ASSERT_EQ(ed.undoStack.size(), 1u);
  // The text tool's press: a snapshot, then the new text.
  ed.PushUndo();
  ed.annotations.push_back(Text(L""));
  ed.BeginTextEdit(1);
  ed.textEditNew = true;
  ed.OnKey(VK_ESCAPE, kNone);
  EXPECT_EQ(ed.annotations.size(), 1u);
  EXPECT_EQ(ed.undoStack.size(), 1u);
  // An existing text emptied and ended keeps the history as it was.
  ed.annotations.push_back(Text(L"x"));
  ed.PushUndo();
  ed.BeginTextEdit(1);
  ed.annotations[1].text.clear();
  ed.EndTextEdit();
  EXPECT_EQ(ed.undoStack.size(), 2u);
}

// Plain letters are text while editing, so OnKey must not take them as tool shortcuts; they reach
// the text through OnChar. Ctrl with the zoom keys still works and leaves the edit open, with
// Ctrl+0 going to fit, which is zoom 0.
TEST_F(WindowRules, KeysGoToTheTextWhileEditing) {
  EditText(L"ab", 2);
  ed.tool = ShotTool::Text;
  for (UINT vk : {UINT('R'), UINT('V'), UINT('C'), UINT('S')}) ed.OnKey(vk, kNone);
  EXPECT_EQ(ed.tool, ShotTool::Text);
  ed.caretVisible = false;
  ed.OnKey('C', kCtrl);
  EXPECT_TRUE(ed.caretVisible);
  EXPECT_EQ(ed.textEditIndex, 0);
  // Zoom shortcuts still work.
  ed.OnKey(VK_OEM_PLUS, kCtrl);
  EXPECT_FLOAT_EQ(ed.zoom, 1.25f);
  ed.OnKey('0', kCtrl);
  EXPECT_EQ(ed.zoom, 0);
  ed.OnKey(VK_NUMPAD1, kCtrl);
  EXPECT_FLOAT_EQ(ed.zoom, 1);
  ed.OnKey(VK_SUBTRACT, kCtrl);
  EXPECT_FLOAT_EQ(ed.zoom, 0.75f);
  EXPECT_EQ(ed.textEditIndex, 0);
}

TEST_F(WindowRules, ToolLetters) {
  struct Case {
    UINT vk;
    EditorModifiers mods;
    ShotTool expect;
  } cases[] = {
      {'V', kNone, ShotTool::Select}, {'P', kNone, ShotTool::Pen},      {'H', kNone, ShotTool::Marker},
      {'A', kNone, ShotTool::Arrow},  {'L', kNone, ShotTool::Line},     {'R', kNone, ShotTool::Rect},
      {'O', kNone, ShotTool::Ellipse}, {'G', kNone, ShotTool::Shape},   {'S', kNone, ShotTool::Shape},
      {'T', kNone, ShotTool::Text},   {'N', kNone, ShotTool::Number},   {'E', kNone, ShotTool::Sticker},
      {'B', kNone, ShotTool::Pixelate}, {'C', kNone, ShotTool::Crop},   {'K', kNone, ShotTool::Crop},
      {'X', kNone, ShotTool::CutH},   {'X', kShift, ShotTool::CutV},    {'Q', kNone, ShotTool::Line},
      {'P', kCtrl, ShotTool::Line},   {'E', kCtrl, ShotTool::Line},
  };
  for (const Case& c : cases) {
    // Starting from Line shows which keys are ignored: Q, and letters held with Ctrl, leave the
    // tool as it was.
    ed.tool = ShotTool::Line;
    ed.OnKey(c.vk, c.mods);
    EXPECT_EQ(ed.tool, c.expect) << static_cast<char>(c.vk) << " ctrl " << c.mods.ctrl << " shift " << c.mods.shift;
  }
}

// Only the Select tool keeps the selection. Choosing a tool also closes the popup and ends a text
// edit by the usual rules, so the blank text is dropped and the rectangle alone remains.
TEST_F(WindowRules, SelectingAToolEndsEditingAndClearsTheSelection) {
  ed.annotations.push_back(Shape(kAnnotRect, 10, 10, 50, 50));
  ed.selected = 0;
  ed.openPopup = 3;
  ed.SelectTool(ShotTool::Select);
  EXPECT_EQ(ed.selected, 0);
  EXPECT_EQ(ed.openPopup, 0);
  ed.SelectTool(ShotTool::Pen);
  EXPECT_EQ(ed.selected, -1);
  EditText(L"  ", 0);
  ed.SelectTool(ShotTool::Rect);
  EXPECT_EQ(ed.textEditIndex, -1);
  EXPECT_EQ(ed.annotations.size(), 1u);
}

TEST_F(WindowRules, DeleteEnterAndEscape) {
  ed.annotations.push_back(Shape(kAnnotRect, 10, 10, 50, 50));
  ed.annotations.push_back(Text(L"hola"));
  ed.selected = 0;
  ed.OnKey(VK_DELETE, kNone);
  EXPECT_EQ(ed.annotations.size(), 1u);
  EXPECT_EQ(ed.selected, -1);
  EXPECT_EQ(ed.undoStack.size(), 1u);
  // The history must not grow either, or an undo would have a step with no visible change.
  ed.OnKey(VK_BACK, kNone);  // nothing selected: nothing goes
  EXPECT_EQ(ed.annotations.size(), 1u);
  EXPECT_EQ(ed.undoStack.size(), 1u);
  ed.selected = 0;
  // Enter on a selected text starts editing with the caret at its end, 4 for "hola". Escape then
  // works in stages: the first ends the edit and keeps the selection, the next closes the popup
  // and clears the selection.
  ed.OnKey(VK_RETURN, kNone);
  EXPECT_EQ(ed.textEditIndex, 0);
  EXPECT_EQ(ed.caret, 4);
  ed.OnKey(VK_ESCAPE, kNone);
  EXPECT_EQ(ed.textEditIndex, -1);
  EXPECT_EQ(ed.selected, 0);
  ed.openPopup = 1;
  ed.OnKey(VK_ESCAPE, kNone);
  EXPECT_EQ(ed.selected, -1);
  EXPECT_EQ(ed.openPopup, 0);
  // Undo and redo shortcuts.
  ed.OnKey('Z', kCtrl);
  EXPECT_EQ(ed.annotations.size(), 2u);
  ed.OnKey('Z', kCtrlShift);
  EXPECT_EQ(ed.annotations.size(), 1u);
  ed.OnKey('Z', kCtrl);
  ed.OnKey('Y', kCtrl);
  EXPECT_EQ(ed.annotations.size(), 1u);
}

// Enter depends on the kind of the selected annotation: a text is edited, a shape switches its
// vertex editing on and off. Escape leaves vertex editing first and keeps the shape selected.
TEST_F(WindowRules, EnterTogglesVertexEditingOfAShape) {
  Annotation s = Shape(kAnnotShape, 10, 10, 110, 110);
  s.shapeKind = 1;
  s.sides = 5;
  ed.annotations.push_back(s);
  ed.selected = 0;
  ed.OnKey(VK_RETURN, kNone);
  EXPECT_EQ(ed.vertexEditIndex, 0);
  ed.OnKey(VK_RETURN, kNone);
  EXPECT_EQ(ed.vertexEditIndex, -1);
  // A hit item is its rectangle, left, top, right and bottom, then a command number and an
  // argument. OnHitItem acts on the last two, so most tests use dummy rectangles.
  ed.OnHitItem(HitItem{0, 0, 10, 10, 34, 0});
  EXPECT_EQ(ed.vertexEditIndex, 0);
  ed.OnKey(VK_ESCAPE, kNone);
  EXPECT_EQ(ed.vertexEditIndex, -1);
  EXPECT_EQ(ed.selected, 0);
}

// With Ctrl the R rotates instead of choosing the rectangle tool, and it does so even during a
// text edit. Each quarter turn swaps the sides: 300 x 200, then 200 x 300, then back.
TEST_F(WindowRules, CtrlRRotatesWithAToast) {
  ed.OnKey('R', kCtrl);
  EXPECT_EQ(ed.imageWidth, 200);
  EXPECT_EQ(ed.imageHeight, 300);
  EXPECT_EQ(ed.toastText, L"Girada a la derecha");
  EditText(L"ab", 1);  // also while a text is edited
  ed.OnKey('R', kCtrlShift);
  EXPECT_EQ(ed.imageWidth, 300);
  EXPECT_EQ(ed.toastText, L"Girada a la izquierda");
}

TEST_F(WindowRules, HitItemCommandsClamp) {
  ed.OnHitItem(HitItem{0, 0, 1, 1, 1, 9});
  EXPECT_EQ(ed.style.color, 0x000000u);
  ed.OnHitItem(HitItem{0, 0, 1, 1, 1, 0});
  EXPECT_EQ(ed.style.color, 0xFF3B30u);
  // A negative palette index is brought to 0 and gives the first colour, instead of reading before
  // the table.
  ed.OnHitItem(HitItem{0, 0, 1, 1, 1, -3});
  EXPECT_EQ(ed.style.color, 0xFF3B30u);
  ed.OnHitItem(HitItem{0, 0, 1, 1, 31, 12});
  EXPECT_EQ(ed.style.highlightColor, 0xFF9F1Cu);
  // A popup row: the shape kind is kept within the kinds there are.
  ed.OnHitItem(HitItem{10, 10, 60, 40, 28, 0});
  EXPECT_EQ(ed.openPopup, 5);
  EXPECT_EQ(ed.popupAnchor.left, 10);
  // Command 14 picks a row of whichever popup is open, so its meaning rests on openPopup, and a
  // popup command has to come first. Row 20 is held to 11, the last shape kind, and the pick
  // closes the popup.
  ed.OnHitItem(HitItem{0, 0, 1, 1, 14, 20});
  EXPECT_EQ(ed.style.shapeKind, 11);
  EXPECT_EQ(ed.openPopup, 0);
  ed.fonts = {L"Segoe UI", L"Arial"};
  ed.OnHitItem(HitItem{0, 0, 1, 1, 3, 0});
  EXPECT_EQ(ed.openPopup, 1);
  // The limit follows the list shown: with two fonts, row 7 becomes index 1, Arial.
  ed.OnHitItem(HitItem{0, 0, 1, 1, 14, 7});
  EXPECT_EQ(ed.style.font, L"Arial");
  // Popup buttons toggle.
  ed.OnHitItem(HitItem{0, 0, 1, 1, 11, 0});
  ed.OnHitItem(HitItem{0, 0, 1, 1, 11, 0});
  EXPECT_EQ(ed.openPopup, 0);
  ed.OnHitItem(HitItem{0, 0, 1, 1, 12, 0});
  ed.OnHitItem(HitItem{0, 0, 1, 1, 14, 3});
  EXPECT_EQ(ed.style.endHead, 3);
  ed.OnHitItem(HitItem{0, 0, 1, 1, 13, 0});
  ed.OnHitItem(HitItem{0, 0, 1, 1, 14, 2});
  EXPECT_EQ(ed.style.startHead, 2);
  // Next number never below 1; sides within 3..12.
  ed.nextNumber = 1;
  ed.OnHitItem(HitItem{0, 0, 1, 1, 22, 0});
  EXPECT_EQ(ed.nextNumber, 1);
  ed.OnHitItem(HitItem{0, 0, 1, 1, 23, 0});
  EXPECT_EQ(ed.nextNumber, 2);
  ed.style.sides = 12;
  ed.OnHitItem(HitItem{0, 0, 1, 1, 30, 0});
  EXPECT_EQ(ed.style.sides, 12);
  ed.style.sides = 3;
  ed.OnHitItem(HitItem{0, 0, 1, 1, 29, 0});
  EXPECT_EQ(ed.style.sides, 3);
  // Tools, zoom and the bold toggle.
  ed.OnHitItem(HitItem{0, 0, 1, 1, 0, 6});
  EXPECT_EQ(ed.tool, ShotTool::Ellipse);
  ed.zoom = 1;
  ed.OnHitItem(HitItem{0, 0, 1, 1, 17, 0});
  EXPECT_FLOAT_EQ(ed.zoom, 1.25f);
  ed.OnHitItem(HitItem{0, 0, 1, 1, 16, 0});
  EXPECT_FLOAT_EQ(ed.zoom, 1);
  // Commands 18 and 19 are not steps: one returns to fit, stored as 0, and the other sets exactly
  // 1.
  ed.OnHitItem(HitItem{0, 0, 1, 1, 18, 0});
  EXPECT_EQ(ed.zoom, 0);
  ed.OnHitItem(HitItem{0, 0, 1, 1, 19, 0});
  EXPECT_FLOAT_EQ(ed.zoom, 1);
  const bool bold = ed.style.bold;
  ed.OnHitItem(HitItem{0, 0, 1, 1, 4, 0});
  EXPECT_NE(ed.style.bold, bold);
  ed.OnHitItem(HitItem{0, 0, 1, 1, 21, 2});
  EXPECT_EQ(ed.style.numbering, 2);
  ed.OnHitItem(HitItem{0, 0, 1, 1, 26, 1});
  EXPECT_EQ(ed.style.corners, 1);
  ed.OnHitItem(HitItem{0, 0, 1, 1, 27, 2});
  EXPECT_EQ(ed.style.fill, 2);
  // Rotations and a preset slot (written to editor.ini, set aside here).
  desk::FileSetAside aside(EditorIniPath());
  ed.OnHitItem(HitItem{0, 0, 1, 1, 10, 0});
  EXPECT_EQ(ed.imageWidth, 200);
  ed.OnHitItem(HitItem{0, 0, 1, 1, 9, 0});
  EXPECT_EQ(ed.imageWidth, 300);
  // Slots count from 0 but the message counts from 1, so slot 2 is reported as preset 3.
  ed.OnHitItem(HitItem{0, 0, 1, 1, 15, 2});
  EXPECT_TRUE(ed.presetSaved[2]);
  EXPECT_EQ(ed.toastText, L"Preset 3 guardado");
}

TEST_F(WindowRules, ColoursComeFromTheDialogSeam) {
  // The override below captures this test's locals by reference, so it must not outlive the test.
  // A destructor removes it however the test is left.
  struct Restore {
    ~Restore() { Dialogs::SetOverridesForTest({}); }
  } restore;
  int asked = -1;
  bool answer = true;
  Dialogs::Overrides o;
  // Stands in for the colour dialog: it notes the colour offered at the start, and writes a result
  // only when the answer is yes. This lets the test check both what each command passes in and
  // which style field takes the result.
  o.colour = [&](HWND, int rgb, int* out) {
    asked = rgb;
    if (answer) *out = 0x123456;
    return answer;
  };
  Dialogs::SetOverridesForTest(o);
  ed.style.color = 0xFF3B30;
  ed.openPopup = 2;
  ed.OnHitItem(HitItem{0, 0, 1, 1, 2, 0});
  EXPECT_EQ(asked, 0xFF3B30);
  EXPECT_EQ(ed.style.color, 0x123456u);
  EXPECT_EQ(ed.openPopup, 0);
  ed.style.numberColor = 0xABCDEF;
  ed.OnHitItem(HitItem{0, 0, 1, 1, 24, 0});
  EXPECT_EQ(asked, 0xABCDEF);
  EXPECT_EQ(ed.style.numberColor, 0x123456u);
  ed.OnHitItem(HitItem{0, 0, 1, 1, 25, 0});
  EXPECT_EQ(ed.style.borderColor, 0x123456u);
  ed.OnHitItem(HitItem{0, 0, 1, 1, 32, 0});
  EXPECT_EQ(ed.style.highlightColor, 0x123456u);
  // Cancelled: nothing changes.
  answer = false;
  ed.style.color = 0x00FF00;
  ed.OnHitItem(HitItem{0, 0, 1, 1, 2, 0});
  EXPECT_EQ(ed.style.color, 0x00FF00u);
}

// COLORREF keeps red in the lowest byte while the styles keep it in the highest of the three, so
// both directions swap the outer bytes.
TEST(EditorWindowColour, DialogConversions) {
  EXPECT_EQ(Dialogs::RgbToColorRef(0x112233), 0x332211u);
  EXPECT_EQ(Dialogs::ColorRefToRgb(0x332211), 0x112233);
}

// Later items are drawn over earlier ones, so the last match wins. Left and top edges belong to an
// item and right and bottom do not, so neighbours never share a pixel and an empty rectangle
// matches nothing, not even (0, 0).
TEST(EditorHitItems, LastContainingItemHalfOpen) {
  std::vector<HitItem> items = {
      {0, 0, 100, 50, 0, 1},
      {40, 10, 60, 30, 5, 0},
      {0, 0, 0, 0, 8, 0},  // drawn, never hit
  };
  EXPECT_EQ(HitItemAt(items, 50, 20), 1);
  EXPECT_EQ(HitItemAt(items, 10, 20), 0);
  EXPECT_EQ(HitItemAt(items, 60, 20), 0);  // right edge is outside item 1
  EXPECT_EQ(HitItemAt(items, 40, 10), 1);
  EXPECT_EQ(HitItemAt(items, 100, 20), -1);
  EXPECT_EQ(HitItemAt(items, 0, 0), 0);
  EXPECT_EQ(HitItemAt(items, 50, 50), -1);
  EXPECT_EQ(HitItemAt({}, 0, 0), -1);
}

TEST_F(WindowRules, CursorRules) {
  ed.zoom = 1;
  // The client points come from the editor's own mapping, so the test does not depend on where the
  // canvas lies. The second point is 20 pixels left of the image.
  const ShotPoint inside = ed.Canvas().ImageToClient({150, 100});
  const ShotPoint outside = ed.Canvas().ImageToClient({-20, 100});
  ed.tool = ShotTool::Pen;
  // The IDC names are resource numbers in pointer form, not strings, so they are compared as
  // pointers and must never be read as text.
  EXPECT_EQ(ed.CursorAt(500, 50), IDC_ARROW);
  ed.hoveredHit = 2;
  EXPECT_EQ(ed.CursorAt(500, 50), IDC_HAND);
  ed.hoveredHit = -1;
  EXPECT_EQ(ed.CursorAt(outside.x, outside.y), IDC_ARROW);
  EXPECT_EQ(ed.CursorAt(inside.x, inside.y), IDC_CROSS);
  // An open popup wins over the tool, even with the pointer over the image.
  ed.openPopup = 1;
  EXPECT_EQ(ed.CursorAt(inside.x, inside.y), IDC_ARROW);
  ed.openPopup = 0;
  struct Case {
    ShotTool tool;
    const wchar_t* expect;
  } cases[] = {{ShotTool::Text, IDC_IBEAM},   {ShotTool::CutH, IDC_SIZENS}, {ShotTool::CutV, IDC_SIZEWE},
               {ShotTool::Select, IDC_ARROW}, {ShotTool::Crop, IDC_CROSS},  {ShotTool::Number, IDC_CROSS}};
  for (const Case& c : cases) {
    ed.tool = c.tool;
    EXPECT_EQ(ed.CursorAt(inside.x, inside.y), c.expect) << static_cast<int>(c.tool);
  }
  ed.annotations.push_back(Shape(kAnnotRect, 150, 50, 250, 150));  // its left edge under the point
  ed.tool = ShotTool::Select;
  EXPECT_EQ(ed.CursorAt(inside.x, inside.y), IDC_SIZEALL);
}

TEST(EditorTextHit, FallbackFromLinesAndPrefixWidths) {
  const std::wstring text = L"Hola\nmundo";
  // Ten per unit makes each expected x easy to check: caret 7 is two units into the second line,
  // which starts at 5, so x is 20.
  auto width = [](const std::wstring& s) { return 10.f * static_cast<float>(s.size()); };
  const auto lines = SplitTextLines(text, 24);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].start, 5u);
  EXPECT_EQ(lines[1].length, 5u);
  CaretSpot c = CaretSpotFromLines(text, lines, 7, width);
  EXPECT_FLOAT_EQ(c.x, width(L"mu"));
  EXPECT_FLOAT_EQ(c.y, 24);
  EXPECT_FLOAT_EQ(c.height, 24);
  // Position 4 is before the line break and belongs to the end of the first line, x 40, not to the
  // start of the second. Position 99 is held to the text's end, x 50 on the second line.
  c = CaretSpotFromLines(text, lines, 4, width);
  EXPECT_FLOAT_EQ(c.x, 40);
  EXPECT_FLOAT_EQ(c.y, 0);
  c = CaretSpotFromLines(text, lines, 99, width);
  EXPECT_FLOAT_EQ(c.x, 50);
  EXPECT_FLOAT_EQ(c.y, 24);
  c = CaretSpotFromLines(L"", SplitTextLines(L"", 24), 0, width);
  EXPECT_FLOAT_EQ(c.x, 0);
  EXPECT_FLOAT_EQ(c.height, 24);
  EXPECT_EQ(TextPositionFromLines(text, lines, 26, 30, width), 8u);   // right of "mun"'s middle of n: after "mu" + half
  // The n spans 20 to 30 with its middle at 25, so 24 falls before it, at 7, and 26 after it, at
  // 8.
  EXPECT_EQ(TextPositionFromLines(text, lines, 24, 30, width), 7u);
  EXPECT_EQ(TextPositionFromLines(text, lines, -5, 5, width), 0u);
  // Far right of the first line gives 4, before its break, and not 5, which would put the caret on
  // the next line. Below the last line the last line is used, giving 10.
  EXPECT_EQ(TextPositionFromLines(text, lines, 500, 5, width), 4u);
  EXPECT_EQ(TextPositionFromLines(text, lines, 500, 500, width), 10u);
}

// The same caret questions go to a real DirectWrite layout. Glyph widths depend on the font, so
// the expected x is the measured width of "mu" and not a fixed number.
TEST(EditorTextHit, LayoutAnswersAgreeWithTheFallback) {
  ASSERT_TRUE(qvtest::EnsureGfx());
  const std::wstring text = L"Hola\nmundo";
  auto layout = MakeAnnotationLayout(text, L"Arial", 20, false);
  ASSERT_TRUE(layout);
  const CaretSpot c = CaretSpotInLayout(layout.Get(), text, 7);
  auto prefix = MakeAnnotationLayout(L"mu", L"Arial", 20, false);
  DWRITE_TEXT_METRICS m{};
  ASSERT_HRESULT_SUCCEEDED(prefix->GetMetrics(&m));
  EXPECT_NEAR(c.x, m.widthIncludingTrailingWhitespace, 1.0);
  EXPECT_GT(c.y, 0);
  EXPECT_GT(c.height, 0);
  // Half a pixel right of the caret is still in the left half of the n, so the way back must give
  // the same position, 7.
  const uint32_t back = TextPositionInLayout(layout.Get(), text, c.x + 0.5f, c.y + c.height / 2);
  EXPECT_EQ(back, 7u);
}
