// The editing overlays: their geometry on a never-opened editor (client
// 1052 x 653), and frames with a selection and a crop preview rendered and
// kept as PNGs.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "capture/editor/editor_fixture.h"
#include "capture/editor/gestures/drag.h"
#include "capture/editor/gestures/overlays.h"
#include "capture/editor/text_layout.h"
#include "capture/editor/window/text_hit.h"
#include "capture/shot_editor.h"
#include "gfx/gfx.h"
#include "gfx/toast_image.h"
#include "support/gfx_fixture.h"
#include "support/popup_ui_env.h"

namespace {

using namespace editortest;

// Sets editor state directly (annotations, the selected index, drag mode and corners) and checks
// what the editing overlays make of it, with no mouse input involved. The first fixture fixes
// client size, scale and image without creating a window, so expected positions follow from plain
// arithmetic. Its tests mostly take the geometry from Canvas(), pass it to the overlay method
// under test and compare the result with points mapped through the same ImageToClient. The second
// fixture creates a real window, renders a frame, keeps it as a PNG and samples pixels at
// positions obtained from that same geometry.
struct Overlays : EditorTest {
  void SetUp() override {
    EditorTest::SetUp();
    ed.width = 1052;
    ed.height = 653;
    ed.s = 1;
    ed.SetImage(Solid(600, 401, 0xFF808080u));
  }
  // Appends a copy and selects it by its index, which is the last one. Loops clear the list first,
  // so their annotation is the only one, at index 0.
  void Select(const Annotation& a) {
    ed.annotations.push_back(a);
    ed.selected = static_cast<int>(ed.annotations.size()) - 1;
  }
};

// Each axis is compared on its own, and a mismatch does not stop the test, so one run reports all
// the points that are off.
void ExpectNear(ShotPoint a, ShotPoint b, float tol, const char* what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
}

TEST_F(Overlays, RotatedRectangleHandlesOnItsRotatedCorners) {
  for (float scale : {1.f, 1.5f}) {
    for (float zoom : {1.f, 0.5f}) {
      ed.annotations.clear();
      ed.s = scale;
      ed.zoom = zoom;
      // Spans 200..320 by 100..180, so the centre is (260, 140) and the unrotated top centre (260,
      // 100), the two points the stem check uses below.
      Annotation r = Shape(kAnnotRect, 200, 100, 320, 180);
      r.rotation = 0.5f;
      Select(r);
      const CanvasGeometry g = ed.Canvas();
      const SelectionOverlay o = ed.SelectionGeometry(g);
      ShotPoint corners[4];
      RotatedCorners(r, fixed, corners);
      ASSERT_TRUE(o.box);
      EXPECT_TRUE(o.rotatedBox);
      // Fatal on purpose: the loop below indexes four handles.
      ASSERT_EQ(o.handles.size(), 4u);
      for (int i = 0; i < 4; ++i) {
        ExpectNear(o.handles[i], g.ImageToClient(corners[i]), 1e-3f, "handle");
        ExpectNear(o.boxCorners[i], g.ImageToClient(corners[i]), 1e-3f, "box corner");
      }
      // The stem starts at the rotated top centre; the handle is 28 s above it,
      // turned with the rectangle.
      ASSERT_TRUE(o.rotationHandle);
      const ShotPoint top = g.ImageToClient(RotatePoint({260, 100}, {260, 140}, 0.5f));
      ExpectNear(o.topCentre, top, 1e-3f, "top centre");
      // The stem's length depends on the scale and not on the zoom. Client y grows downwards,
      // hence the minus on the cosine. At scale 1.5 the stem is 42 long, which puts the handle
      // about 20.1 right of and 36.9 above the top centre.
      ExpectNear(o.rotationPoint,
                 {top.x + 28 * scale * std::sin(0.5f), top.y - 28 * scale * std::cos(0.5f)}, 1e-2f, "rotation handle");
    }
  }
}

TEST_F(Overlays, BoxesAndHandlesByKind) {
  // Expected overlay for each kind. Arrows and lines have a handle at each end and no box; pen,
  // marker and number have a box but nothing to resize; pixelate can be resized but not rotated.
  struct Case {
    int32_t type;
    bool box;
    bool rotation;
    size_t handles;
  } cases[] = {
      {kAnnotRect, true, true, 4},   {kAnnotEllipse, true, true, 4}, {kAnnotShape, true, true, 4},
      {kAnnotText, true, true, 4},   {kAnnotSticker, true, true, 4}, {kAnnotPixelate, true, false, 4},
      {kAnnotArrow, false, false, 2}, {kAnnotLine, false, false, 2},  {kAnnotPen, true, false, 0},
      {kAnnotMarker, true, false, 0}, {kAnnotNumber, true, false, 0},
  };
  for (const Case& c : cases) {
    ed.annotations.clear();
    Annotation a = Shape(c.type, 100, 100, 200, 160);
    a.text = L"Hola";
    a.size = 20;
    // Text, size and points are filled in for every kind, so one setup serves the whole table.
    a.points = {{100, 100}, {200, 160}};
    Select(a);
    const CanvasGeometry g = ed.Canvas();
    const SelectionOverlay o = ed.SelectionGeometry(g);
    EXPECT_EQ(o.box, c.box) << c.type;
    // The angle is left at its default here, so even the kinds with a rotation handle must report
    // an upright box.
    EXPECT_FALSE(o.rotatedBox) << c.type;
    EXPECT_EQ(o.rotationHandle, c.rotation) << c.type;
    EXPECT_EQ(o.handles.size(), c.handles) << c.type;
    if (c.box) {
      // The bounds' client rectangle grown by 4 s.
      const ShotRect b = AnnotationBounds(a, fixed);
      // The margin is added after mapping to the client, so zoom does not change it; at scale 1 it
      // is 4 pixels. Corner 0 is the top left and corner 2 the bottom right.
      ExpectNear(o.boxCorners[0], {g.ImageToClient({b.left, b.top}).x - 4, g.ImageToClient({b.left, b.top}).y - 4},
                 1e-3f, "grown box");
      ExpectNear(o.boxCorners[2],
                 {g.ImageToClient({b.right, b.bottom}).x + 4, g.ImageToClient({b.right, b.bottom}).y + 4}, 1e-3f,
                 "grown box");
    }
    if (c.type == kAnnotArrow) {
      ExpectNear(o.handles[0], g.ImageToClient({100, 100}), 1e-3f, "start");
      ExpectNear(o.handles[1], g.ImageToClient({200, 160}), 1e-3f, "end");
    }
  }
}

TEST_F(Overlays, NoHandlesWhileATextIsEdited) {
  Annotation t = Shape(kAnnotText, 100, 100, 100, 100);
  t.text = L"Hola";
  t.size = 20;
  t.rotation = 0.3f;
  Select(t);
  // Index 0 is also the selected annotation. The angle still shows in the box, while everything
  // that could be grabbed disappears.
  ed.textEditIndex = 0;
  const SelectionOverlay o = ed.SelectionGeometry(ed.Canvas());
  EXPECT_TRUE(o.box);
  EXPECT_TRUE(o.rotatedBox);
  EXPECT_FALSE(o.rotationHandle);
  EXPECT_TRUE(o.handles.empty());
}

TEST_F(Overlays, NothingForAnIndexOutOfRange) {
  ed.annotations.push_back(Shape(kAnnotRect, 1, 1, 50, 50));
  // With one annotation only index 0 is valid: these are one below, one just past the end and one
  // far beyond.
  for (int i : {-1, 1, 7}) {
    ed.selected = i;
    const SelectionOverlay o = ed.SelectionGeometry(ed.Canvas());
    EXPECT_FALSE(o.box);
    EXPECT_FALSE(o.rotationHandle);
    EXPECT_TRUE(o.handles.empty());
  }
}

TEST_F(Overlays, CaretStandsAtThePrefixWidthOnItsLine) {
  // The fallback on its own: 10 per character, lines 30 high.
  const std::wstring text = L"Hola\nmundo";
  const std::vector<TextLineSpan> lines = SplitTextLines(text, 30);
  // Caret 7 counts the line break: "Hola\n" takes 5 characters, so the second line starts at 5 and
  // the prefix is "mu". That gives x = 2 * 10 and y = one line of 30.
  const CaretSpot spot = CaretSpotFromLines(text, lines, 7, [](const std::wstring& p) {
    return 10.f * static_cast<float>(p.size());
  });
  EXPECT_FLOAT_EQ(spot.x, 20);
  EXPECT_FLOAT_EQ(spot.y, 30);
  EXPECT_FLOAT_EQ(spot.height, 30);
}

TEST_F(Overlays, CaretInALaidOutTextTurnsWithIt) {
  ASSERT_TRUE(qvtest::EnsureGfx());
  Annotation t = Shape(kAnnotText, 100, 80, 100, 80);
  t.text = L"Hola\nmundo";
  t.font = L"Segoe UI";
  t.size = 28;
  ed.annotations.push_back(t);
  ed.textEditIndex = 0;
  ed.caret = 7;
  // Measures with the annotation's own font and size, counting trailing spaces. If the layout
  // fails, the expectation is recorded and the zeroed metrics yield a width of 0.
  auto width = [&](const std::wstring& s) {
    auto l = MakeAnnotationLayout(s, t.font, t.size, false);
    DWRITE_TEXT_METRICS m{};
    EXPECT_TRUE(l && SUCCEEDED(l->GetMetrics(&m)));
    return m.widthIncludingTrailingWhitespace;
  };
  auto whole = MakeAnnotationLayout(t.text, t.font, t.size, false);
  ASSERT_TRUE(whole);
  // Room for four lines; GetLineMetrics fails if the text has more than the buffer holds.
  DWRITE_LINE_METRICS lm[4] = {};
  UINT32 count = 0;
  ASSERT_TRUE(SUCCEEDED(whole->GetLineMetrics(lm, 4, &count)));
  ASSERT_EQ(count, 2u);
  ShotPoint top, bottom;
  ASSERT_TRUE(ed.CaretSegment(ed.annotations[0], top, bottom));
  // Kept because the empty-text call below overwrites top and bottom, and the rotated check starts
  // from these upright ends.
  const ShotPoint lineTop = top, lineBottom = bottom;
  EXPECT_NEAR(top.x, 100 + width(L"mu"), 0.5f);
  EXPECT_NEAR(top.y, 80 + lm[0].height, 0.5f);
  EXPECT_NEAR(bottom.y - top.y, lm[1].height, 0.5f);
  EXPECT_NEAR(bottom.x, top.x, 1e-3f);
  // An empty text: at its start, one line high.
  ed.annotations[0].text.clear();
  ASSERT_TRUE(ed.CaretSegment(ed.annotations[0], top, bottom));
  EXPECT_NEAR(top.x, 100, 1e-3f);
  EXPECT_NEAR(top.y, 80, 1e-3f);
  // The exact height depends on the font, so only a lower bound is checked for size 28.
  EXPECT_GT(bottom.y - top.y, 20);
  // Rotated: both ends turn about the centre of the bounds.
  ed.annotations[0].text = t.text;
  ed.annotations[0].rotation = kPi / 2;
  ShotPoint rTop, rBottom;
  ASSERT_TRUE(ed.CaretSegment(ed.annotations[0], rTop, rBottom));
  const ShotRect b = AnnotationBounds(ed.annotations[0], fixed);
  const ShotPoint c{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
  ExpectNear(rTop, RotatePoint(lineTop, c, kPi / 2), 1e-2f, "rotated top");
  ExpectNear(rBottom, RotatePoint(lineBottom, c, kPi / 2), 1e-2f, "rotated bottom");
}

TEST_F(Overlays, CropLabelUnderItsBottomRight) {
  ed.dragMode = DragMode::Crop;
  // Dragged from the bottom right up to the top left, so the start is the larger corner. The label
  // must still sort the edges: 250 - 50 by 160 - 40, anchored at (250, 160).
  ed.dragX0 = 250;
  ed.dragY0 = 160;
  ed.dragX1 = 50;
  ed.dragY1 = 40;
  const CanvasGeometry g = ed.Canvas();
  std::wstring text;
  ShotRect pill;
  // 60 and 16 stand for the measured text. The pill adds 8 on each side and 3 above and below,
  // giving 76 x 22, right-aligned with the crop and 8 under it.
  ASSERT_TRUE(ed.SizeLabelGeometry(g, 60, 16, text, pill));
  EXPECT_EQ(text, L"200 \u00D7 120");
  const ShotPoint anchor = g.ImageToClient({250, 160});
  EXPECT_FLOAT_EQ(pill.right, anchor.x);
  EXPECT_FLOAT_EQ(pill.left, anchor.x - 60 - 16);
  EXPECT_FLOAT_EQ(pill.top, anchor.y + 8);
  EXPECT_FLOAT_EQ(pill.bottom, anchor.y + 8 + 16 + 6);
}

TEST_F(Overlays, StripLabelsBesideAndBelowTheirBands) {
  ed.s = 2;
  ed.dragMode = DragMode::Strip;
  // Fractional ends exercise the rounding: the x span of 40.4 reads 40 px and the y span of 30.6
  // reads 31 px. CutV uses only the x pair and CutH only the y pair.
  ed.dragX0 = 300.4f;
  ed.dragX1 = 260;
  ed.dragY0 = 100;
  ed.dragY1 = 130.6f;
  const CanvasGeometry g = ed.Canvas();
  std::wstring text;
  ShotRect pill;
  ed.tool = ShotTool::CutV;
  ASSERT_TRUE(ed.SizeLabelGeometry(g, 40, 20, text, pill));
  EXPECT_EQ(text, L"40 px");
  // The label is centred on the image's other axis: 200.5 is half of the height 401, as 300 is
  // half of the width 600 for CutH below. At scale 2 the side gap of 8 becomes 16.
  ShotPoint a = g.ImageToClient({300.4f, 200.5f});
  EXPECT_FLOAT_EQ(pill.left, a.x + 16);
  EXPECT_FLOAT_EQ(pill.right, a.x + 16 + 40 + 32);
  EXPECT_FLOAT_EQ(pill.top, a.y - 10 - 6);
  EXPECT_FLOAT_EQ(pill.bottom, a.y + 10 + 6);
  ed.tool = ShotTool::CutH;
  ASSERT_TRUE(ed.SizeLabelGeometry(g, 40, 20, text, pill));
  EXPECT_EQ(text, L"31 px");
  a = g.ImageToClient({300, 130.6f});
  EXPECT_FLOAT_EQ(pill.left, a.x - 20 - 16);
  EXPECT_FLOAT_EQ(pill.right, a.x + 20 + 16);
  EXPECT_FLOAT_EQ(pill.top, a.y + 12);
  EXPECT_FLOAT_EQ(pill.bottom, a.y + 12 + 20 + 12);
  // A drag that is neither a crop nor a strip has no size to show.
  ed.dragMode = DragMode::Move;
  EXPECT_FALSE(ed.SizeLabelGeometry(g, 40, 20, text, pill));
}

TEST_F(Overlays, ToastShowsForItsTimeAtTheBottomCentre) {
  EXPECT_TRUE(ToastShows(L"Recortada", 0));
  EXPECT_TRUE(ToastShows(L"Recortada", 2.79));
  // The end is exclusive: at exactly 2.8 the toast is already gone.
  EXPECT_FALSE(ToastShows(L"Recortada", 2.8));
  EXPECT_FALSE(ToastShows(L"", 0.1));
  // A 200 x 18 text at scale 1.5: the top is 54 * 1.5 = 81 above the client's bottom, with padding
  // of 16 * 1.5 = 24 at each side and 7 * 1.5 = 10.5 above and below. Centred on 526, the text
  // runs from 426 to 626.
  const ShotRect p = ToastPill(1052, 653, 200, 18, 1.5f);
  EXPECT_FLOAT_EQ(p.top, 653 - 81);
  EXPECT_FLOAT_EQ(p.bottom, 653 - 81 + 18 + 21);
  EXPECT_FLOAT_EQ(p.left, 426 - 24);
  EXPECT_FLOAT_EQ(p.right, 626 + 24);
}

// Real frames: a rotated selection over a black screenshot, and a crop
// preview darkening everything but the crop.
struct OverlayFrames : ::testing::Test {
  ShotEditor ed;
  void SetUp() override {
    ASSERT_TRUE(qvtest::EnsureGfx());
    ed.SetImage(Solid(600, 401, 0xFF202020u));
    ed.zoom = 1;
    ASSERT_TRUE(ed.Create(L"Quorvane.ShotEditorTest", L"", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, 0, 0, 1052,
                          653));
    ShowWindow(ed.hwnd, SW_SHOWNOACTIVATE);
  }
  // Runs even after a fatal failure in SetUp or in the test body, so no window is left for the
  // next test.
  void TearDown() override { ed.Destroy(); }
  // Pixels are 0xAARRGGBB. The channels come back signed, so a difference such as blue minus red
  // can go negative instead of wrapping.
  static int Red(uint32_t v) { return static_cast<int>((v >> 16) & 0xFF); }
  static int Green(uint32_t v) { return static_cast<int>((v >> 8) & 0xFF); }
  static int Blue(uint32_t v) { return static_cast<int>(v & 0xFF); }
};

TEST_F(OverlayFrames, SelectionOfARotatedRectangle) {
  Annotation r = Shape(kAnnotRect, 200, 120, 380, 240, 4);
  // A red outline, whose blue minus red is 0x30 - 0xFF = -207, so it cannot pass for the blue
  // accent measured below.
  r.color = 0xFF3B30;
  r.rotation = 0.4f;
  ed.annotations.push_back(r);
  ed.selected = 0;
  PresentedImage out;
  ASSERT_TRUE(qvtest::RenderAndRead(ed, out));
  WritePng(out, popuptest::PngDir() + L"\\editor_selection.png");
  const CanvasGeometry g = ed.Canvas();
  const SelectionOverlay o = ed.SelectionGeometry(g);
  ASSERT_EQ(o.handles.size(), 4u);
  // Each handle's white centre, the accent on its outline.
  for (const ShotPoint& h : o.handles) {
    const uint32_t v = out.At(static_cast<int>(h.x), static_cast<int>(h.y));
    EXPECT_GT(Red(v), 230);
    EXPECT_GT(Blue(v), 230);
    int accent = -255;  // the outline's most blue pixel just right of the centre
    // The outline's exact column varies with rounding and antialiasing, so the strongest pixel in
    // a short run counts. White and grey score 0.
    for (int dx = 3; dx <= 7; ++dx) {
      const uint32_t e = out.At(static_cast<int>(h.x) + dx, static_cast<int>(h.y));
      accent = std::max(accent, Blue(e) - Red(e));
    }
    EXPECT_GT(accent, 100);
  }
  const uint32_t knob = out.At(static_cast<int>(o.rotationPoint.x), static_cast<int>(o.rotationPoint.y));
  EXPECT_GT(Red(knob), 230);
  EXPECT_GT(Green(knob), 230);
  // The stem, half-way up, in the accent colour.
  const ShotPoint mid{(o.topCentre.x + o.rotationPoint.x) / 2, (o.topCentre.y + o.rotationPoint.y) / 2};
  // The lowest possible difference, so the first sample always replaces it. The 3 x 3 search
  // allows for a thin slanted line and for truncated coordinates.
  int stem = -255;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const uint32_t v = out.At(static_cast<int>(mid.x) + dx, static_cast<int>(mid.y) + dy);
      stem = std::max(stem, Blue(v) - Red(v));
    }
  EXPECT_GT(stem, 60) << mid.x << "," << mid.y;
}

TEST_F(OverlayFrames, CropPreviewDarkensTheOutside) {
  ed.tool = ShotTool::Crop;
  ed.dragMode = DragMode::Crop;
  // Replaces the dark image from SetUp with a light grey one, so the darkening is large enough to
  // measure: 192 * 45 / 100 = 86.
  ed.SetImage(Solid(600, 401, 0xFFC0C0C0u));
  ed.dragX0 = 100;
  ed.dragY0 = 80;
  ed.dragX1 = 400;
  ed.dragY1 = 320;
  PresentedImage out;
  ASSERT_TRUE(qvtest::RenderAndRead(ed, out));
  WritePng(out, popuptest::PngDir() + L"\\editor_crop_preview.png");
  const CanvasGeometry g = ed.Canvas();
  auto at = [&](float x, float y) {
    const ShotPoint q = g.ImageToClient({x, y});
    return out.At(static_cast<int>(q.x), static_cast<int>(q.y));
  };
  // Inside untouched (away from the thirds lines), outside at 45 %.
  EXPECT_NEAR(Green(at(150, 120)), 0xC0, 4);
  // One sample on each side of the crop, which spans 100..400 by 80..320: left, right, above and
  // below.
  EXPECT_NEAR(Green(at(50, 200)), 0xC0 * 45 / 100, 8);
  EXPECT_NEAR(Green(at(500, 200)), 0xC0 * 45 / 100, 8);
  EXPECT_NEAR(Green(at(250, 30)), 0xC0 * 45 / 100, 8);
  EXPECT_NEAR(Green(at(250, 360)), 0xC0 * 45 / 100, 8);
  // The frame near white, a thirds line lighter than the inside.
  auto lightest = [&](float x, float y) {
    const ShotPoint q = g.ImageToClient({x, y});
    int best = 0;
    // Truncating the mapped point can miss a thin line by a pixel, so the neighbours count too. It
    // searches sideways only, which suits vertical lines.
    for (int dx = -1; dx <= 1; ++dx) best = std::max(best, Green(out.At(static_cast<int>(q.x) + dx, static_cast<int>(q.y))));
    return best;
  };
  EXPECT_GT(lightest(100, 200), 0xD8);
  // The crop is 300 wide, so its first vertical thirds line is at x = 200. The sample at x = 150
  // below lies between lines and must keep the plain grey.
  EXPECT_GT(lightest(200, 120), 0xC6);
  EXPECT_NEAR(lightest(150, 120), 0xC0, 4);
  // The size label's pill under the bottom-right corner: dark with white text.
  const ShotPoint br = g.ImageToClient({400, 320});
  // At scale 1 the pill starts 8 under the corner and its text ends 8 before the right edge, so
  // this point is on the background, clear of the glyphs.
  const uint32_t pill = out.At(static_cast<int>(br.x - 3), static_cast<int>(br.y + 10));
  EXPECT_LT(Green(pill), 0x50);
}

TEST_F(OverlayFrames, StripPreviewAndToast) {
  ed.tool = ShotTool::CutH;
  ed.dragMode = DragMode::Strip;
  // On black, any red in the band can only come from the preview's tint.
  ed.SetImage(Solid(600, 401, 0xFF000000u));
  // The x pair covers only 100..300, yet a horizontal strip spans the full width; the samples at x
  // = 10 and 590 lie outside the dragged range to prove it.
  ed.dragX0 = 100;
  ed.dragY0 = 150;
  ed.dragX1 = 300;
  ed.dragY1 = 200;
  ed.ShowToast(L"Franja horizontal eliminada \u00B7 Ctrl+Z la devuelve");
  PresentedImage out;
  ASSERT_TRUE(qvtest::RenderAndRead(ed, out));
  WritePng(out, popuptest::PngDir() + L"\\editor_strip_preview.png");
  const CanvasGeometry g = ed.Canvas();
  auto at = [&](float x, float y) {
    const ShotPoint q = g.ImageToClient({x, y});
    return out.At(static_cast<int>(q.x), static_cast<int>(q.y));
  };
  // The band across the whole width, reddish over black; above it black.
  EXPECT_GT(Red(at(10, 175)), 60);
  EXPECT_GT(Red(at(590, 175)), 60);
  // Less green than red tells a red tint from a merely lighter band.
  EXPECT_LT(Green(at(590, 175)), Red(at(590, 175)));
  EXPECT_LT(Red(at(10, 100)), 10);
  // The toast's dark pill at the bottom centre of the client.
  const uint32_t pill = out.At(ed.width / 2, ed.height - static_cast<int>(50 * ed.s));
  EXPECT_LT(Green(pill), 0x40);
  // The top byte is alpha: the pixel must be almost opaque as well as dark.
  EXPECT_GT(out.At(ed.width / 2, ed.height - static_cast<int>(50 * ed.s)) >> 24, 0xF0u);
}

}  // namespace
