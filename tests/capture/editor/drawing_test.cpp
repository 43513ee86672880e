// Annotations drawn into a WIC target and read back, with the stroke layer
// the self-test chooses and with our own layer forced; the editor's frame
// through a test window.
#include <gtest/gtest.h>
#include <windows.h>
#include <wincodec.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/editor/annotation_draw.h"
#include "capture/editor/text_layout.h"
#include "capture/shot_editor.h"
#include "capture/editor/editor_fixture.h"
#include "gfx/gfx.h"
#include "gfx/stroke_layer.h"
#include "gfx/toast_image.h"
#include "support/gfx_fixture.h"
#include "support/popup_ui_env.h"

namespace {

using Microsoft::WRL::ComPtr;
using namespace editortest;
// Each pixel is 32 bits of premultiplied BGRA, so alpha is the top byte, then red, green and blue.
// Rows are packed with no padding, which is why At can index with y * w + x. There is no bounds
// check: callers keep x below w and y below h.
struct Pixels {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
  int Alpha(int x, int y) const { return static_cast<int>(At(x, y) >> 24); }
  int Red(int x, int y) const { return static_cast<int>((At(x, y) >> 16) & 0xFF); }
  int Green(int x, int y) const { return static_cast<int>((At(x, y) >> 8) & 0xFF); }
};

// Draws into a w x h software WIC target (transparent) and reads it back.
bool DrawInto(int w, int h, const std::function<void(ID2D1RenderTarget*, ID2D1SolidColorBrush*)>& fn, Pixels& out) {
  // Every failed step returns false, and out is left untouched until EndDraw has succeeded. The
  // target is a software one over a WIC bitmap, so no window or swap chain is involved and the
  // result can be copied straight out of the bitmap.
  Gfx& g = Gfx::Get();
  ComPtr<IWICBitmap> bmp;
  if (FAILED(g.wicFactory->CreateBitmap(w, h, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &bmp))) return false;
  ComPtr<ID2D1RenderTarget> rt;
  auto props = D2D1::RenderTargetProperties(D2D1_RENDER_TARGET_TYPE_SOFTWARE,
                                            D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
  if (FAILED(g.d2dFactory->CreateWicBitmapRenderTarget(bmp.Get(), props, &rt))) return false;
  ComPtr<ID2D1SolidColorBrush> brush;
  if (FAILED(rt->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 1), &brush))) return false;
  rt->BeginDraw();
  rt->Clear(D2D1::ColorF(0, 0, 0, 0));
  // fn runs between BeginDraw and EndDraw and must not call either itself. A fatal assertion
  // inside it leaves just the lambda: the frame is still ended and read back, and the calling test
  // goes on.
  fn(rt.Get(), brush.Get());
  // Direct2D keeps errors from drawing calls until EndDraw, so this is where a bad draw shows up.
  // It also has to come before CopyPixels, since drawing may be batched until then.
  if (FAILED(rt->EndDraw())) return false;
  out.w = w;
  out.h = h;
  out.px.assign(static_cast<size_t>(w) * h, 0);
  return SUCCEEDED(bmp->CopyPixels(nullptr, w * 4, w * h * 4, reinterpret_cast<BYTE*>(out.px.data())));
}

// Colours are 0xRRGGBB without alpha; opacity is a separate field. Kinds defined by a list of
// points, such as pen and marker, pass zeros for the box and fill in points afterwards.
Annotation Make(int32_t type, float x1, float y1, float x2, float y2, float width, uint32_t color = 0xFFFFFF) {
  Annotation a = Shape(type, x1, y1, x2, y2, width);
  a.color = color;
  return a;
}

// -1: the self-test's choice; 1: our layer forced.
class StrokeDrawing : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // A fatal assertion in SetUp makes gtest skip the test body, so no test draws without the
    // graphics factories.
    ASSERT_TRUE(qvtest::EnsureGfx());
    ForceStrokeLayerForTest(GetParam());
  }
  // The forced mode is set through a free function and does not end with the fixture, so it is put
  // back to the self-test's choice for whatever test runs next.
  void TearDown() override { ForceStrokeLayerForTest(-1); }
  // image is needed just by kinds that read the screenshot back, such as pixelation; the stroke
  // tests leave it null.
  bool Draw(int w, int h, const Annotation& a, Pixels& out, const ToastImage* image = nullptr) {
    return DrawInto(w, h, [&](ID2D1RenderTarget* rt, ID2D1SolidColorBrush* b) { DrawAnnotationOn(rt, b, a, m, image, nullptr); }, out);
  }
  FixedMeasurer m;
};

// What draws the same with Direct2D's strokes forced (0) too.
class AnyStrokes : public StrokeDrawing {};

TEST_P(AnyStrokes, OnePointPenIsADotOfTheWidth) {
  Annotation pen = Make(kAnnotPen, 0, 0, 0, 0, 10);
  // With width 10 the dot has radius 5 around (20, 20). Pixels 3 to the right and 4 above still
  // lie inside it, while those 7 away are clear. A path with a single point has no length, so this
  // covers the case where stroking could draw nothing at all.
  pen.points = {{20, 20}};
  Pixels p;
  ASSERT_TRUE(Draw(40, 40, pen, p));
  EXPECT_GT(p.Alpha(20, 20), 200);
  EXPECT_GT(p.Alpha(23, 20), 200);
  EXPECT_GT(p.Alpha(20, 16), 200);
  EXPECT_EQ(p.Alpha(27, 20), 0);
  EXPECT_EQ(p.Alpha(20, 27), 0);
}

TEST_P(StrokeDrawing, DashesRepeatEveryFiveWidths) {
  Annotation line = Make(kAnnotLine, 10, 20, 190, 20, 4);
  line.lineType = 1;  // 8 on, 12 off, round dash caps of radius 2
  Pixels p;
  ASSERT_TRUE(Draw(200, 40, line, p));
  for (int period = 0; period < 8; ++period) {
    // Five widths of 4 make a period of 20. In the first one the dash runs from 10 to 18 and its
    // cap to 20, and the next cap starts at 28. Sampling at x0 + 4 = 14 hits the middle of the
    // dash and x0 + 15 = 25 falls in the gap. The eighth gap is read at 165, well before the
    // line's end at 190.
    int x0 = 10 + period * 20;
    EXPECT_GT(p.Alpha(x0 + 4, 20), 200) << "dash " << period;
    EXPECT_EQ(p.Alpha(x0 + 15, 20), 0) << "gap " << period;
  }
}

TEST_P(StrokeDrawing, DottedLineShowsSeparateDots) {
  Annotation line = Make(kAnnotLine, 10, 20, 190, 20, 6);
  line.lineType = 3;  // a dot every 2.41 widths
  Pixels p;
  ASSERT_TRUE(Draw(200, 40, line, p));
  // 2.41 x 6 = 14.46 pixels between dot centres. A dot has radius 3, so the point halfway, 7.23
  // from both centres, is clear by more than 4 pixels, which leaves room for rounding to whole
  // pixels.
  const float period = 2.41f * 6;
  for (int k = 0; k < 8; ++k) {
    float c = 10 + k * period;
    EXPECT_GT(p.Alpha(static_cast<int>(std::lround(c)), 20), 150) << "dot " << k;
    EXPECT_EQ(p.Alpha(static_cast<int>(std::lround(c + period / 2)), 20), 0) << "between " << k;
  }
}

TEST_P(StrokeDrawing, CrossingHighlighterKeepsOneCoat) {
  Annotation marker = Make(kAnnotMarker, 0, 0, 0, 0, 8);
  marker.opacity = 0.5f;
  // The two long diagonals cross at (30, 30), within one stroke.
  marker.points = {{10, 10}, {50, 50}, {50, 10}, {10, 50}};
  Pixels p;
  ASSERT_TRUE(Draw(60, 60, marker, p));
  // One coat at opacity 0.5 gives 0.5 x 255, about 128. If the stroke blended with itself at the
  // crossing, alpha there would be 0.5 + 0.5 x 0.5 = 0.75, about 191, far outside the tolerance of
  // 12.
  EXPECT_NEAR(p.Alpha(20, 20), 128, 12);
  EXPECT_NEAR(p.Alpha(30, 30), 128, 12);  // the crossing
  EXPECT_EQ(p.Alpha(30, 12), 0);
}

TEST_P(AnyStrokes, NothingBeyondAFilledHeadsTip) {
  Annotation arrow = Make(kAnnotArrow, 10, 30, 100, 30, 6);
  arrow.headSize = 30;
  arrow.endHead = 1;
  Pixels p;
  ASSERT_TRUE(Draw(120, 60, arrow, p));
  EXPECT_GT(p.Alpha(95, 30), 200);
  EXPECT_GT(p.Alpha(30, 30), 200);
  // The tip is at x = 100. A shaft 6 wide carried up to the tip with a round cap would reach x =
  // 103, so scanning from 102 catches it. The rows cover 10 pixels either side of the axis, and
  // the assertion is fatal so that one stray area does not report hundreds of pixels.
  for (int y = 20; y <= 40; ++y)
    for (int x = 102; x < 120; ++x) ASSERT_EQ(p.Alpha(x, y), 0) << x << "," << y;
}

TEST_P(AnyStrokes, RotatedRectangleCornersWhereComputed) {
  Annotation r = Make(kAnnotRect, 30, 40, 90, 70, 2);
  r.fill = 2;
  r.rotation = kPi / 6;
  Pixels p;
  ASSERT_TRUE(Draw(120, 110, r, p));
  ShotPoint c[4];
  RotatedCorners(r, m, c);
  // The centre of the box 30..90 x 40..70, which rotation leaves in place.
  const float cx = 60, cy = 55;
  for (int i = 0; i < 4; ++i) {
    // The unit vector from a corner to the centre gives two samples on the same diagonal: 4 pixels
    // inwards must be painted and 5 pixels outwards must be empty. The outward distance clears the
    // stroke, which is 2 wide. This ties the drawing to RotatedCorners, so the two cannot drift
    // apart unnoticed.
    float dx = cx - c[i].x, dy = cy - c[i].y, len = std::hypot(dx, dy);
    int ix = static_cast<int>(std::lround(c[i].x + dx / len * 4)), iy = static_cast<int>(std::lround(c[i].y + dy / len * 4));
    int ox = static_cast<int>(std::lround(c[i].x - dx / len * 5)), oy = static_cast<int>(std::lround(c[i].y - dy / len * 5));
    EXPECT_GT(p.Alpha(ix, iy), 200) << "inside corner " << i;
    EXPECT_EQ(p.Alpha(ox, oy), 0) << "outside corner " << i;
  }
  EXPECT_EQ(p.Alpha(31, 41), 0);  // the unrotated corner
}

// gtest accepts only letters, digits and underscores in these names and needs them unique within a
// suite, so the raw value -1 could not serve.
std::string StrokeModeName(const ::testing::TestParamInfo<int>& i) {
  return i.param < 0 ? "Chosen" : i.param == 0 ? "Direct2D" : "OwnLayer";
}
// Direct2D's own strokes (0) are left out here, since dashes, dots and the single coat are not
// expected to match in that mode. A new test belongs in AnyStrokes only if it holds for all three
// modes.
INSTANTIATE_TEST_SUITE_P(Strokes, StrokeDrawing, ::testing::Values(-1, 1), StrokeModeName);
INSTANTIATE_TEST_SUITE_P(Strokes, AnyStrokes, ::testing::Values(-1, 0, 1), StrokeModeName);

TEST(TextLayoutFamilies, MissingFamiliesLayOutInTheUiFont) {
  ASSERT_TRUE(qvtest::EnsureGfx());
  Gfx& g = Gfx::Get();
  int asked = 0;
  // The hook stands in for the installed fonts, so the result does not depend on the machine:
  // Tahoma exists and every other name is missing.
  g.fontExistsForTest = [&](const std::wstring& f) {
    ++asked;
    return f == L"Tahoma";
  };
  // Answers remembered from earlier tests would keep the hook from being asked.
  ForgetLayoutFontFamilies();
  EXPECT_EQ(LayoutFontFamily(L"Tahoma"), L"Tahoma");
  EXPECT_EQ(LayoutFontFamily(L"Segoe UI"), g.uiFont);
  EXPECT_EQ(LayoutFontFamily(L""), g.uiFont);
  // Taken after Segoe UI has been looked up once, so that the repeated lookup below must be
  // answered from memory, even though the font was missing.
  const int once = asked;
  EXPECT_EQ(LayoutFontFamily(L"Segoe UI"), g.uiFont);
  EXPECT_EQ(asked, once);  // asked once per name
  // The hook captures the local asked by reference and Gfx outlives this test, so it must be
  // cleared before returning. The remembered answers are dropped as well, or later tests would lay
  // out with the made-up font list.
  g.fontExistsForTest = nullptr;
  ForgetLayoutFontFamilies();
}

TEST(StrokeSelfTest, WineNeedsOurLayer) {
  ASSERT_TRUE(qvtest::EnsureGfx());
  // Clears any forced mode first, so that the answer comes from the self-test.
  ForceStrokeLayerForTest(-1);
  // Under Wine some part of Direct2D's stroking draws wrong, so our layer is chosen.
  EXPECT_FALSE(ChosenStrokeSupport().All());
  // Forcing 0 reports every stroke feature as supported, whatever the self-test found.
  ForceStrokeLayerForTest(0);
  EXPECT_TRUE(ChosenStrokeSupport().All());
  ForceStrokeLayerForTest(-1);
}

TEST(AnnotationDrawing, PixelationHidesWhatIsUnderAndStaysInTheImage) {
  ASSERT_TRUE(qvtest::EnsureGfx());
  // The image is solid green and smaller than the target, 40 x 40 in 60 x 60, so the pixelation
  // box 20..60 hangs over its right and bottom edges.
  auto img = Solid(40, 40, 0xFF00FF00);
  FixedMeasurer m;
  Annotation arrow = Make(kAnnotArrow, 5, 30, 35, 30, 6, 0xFF0000);
  Annotation pix = Make(kAnnotPixelate, 20, 20, 60, 60, 0);
  pix.size = 4;
  Pixels p;
  ASSERT_TRUE(DrawInto(60, 60, [&](ID2D1RenderTarget* rt, ID2D1SolidColorBrush* b) {
    ComPtr<ID2D1Bitmap> bmp = BitmapFromImage(rt, *img);
    ASSERT_TRUE(bmp);
    // The order matters: screenshot, then arrow, then pixelation on top. The blocks take their
    // colours from img and not from the target, so the red arrow leaves no trace under them.
    rt->DrawBitmap(bmp.Get(), D2D1::RectF(0, 0, 40, 40));
    DrawAnnotationOn(rt, b, arrow, m, img.get(), nullptr);
    DrawAnnotationOn(rt, b, pix, m, img.get(), nullptr);
  }, p));
  EXPECT_GT(p.Red(10, 30), 200);       // the arrow where no pixelation covers it
  EXPECT_EQ(p.Red(30, 30), 0);         // hidden under the blocks
  EXPECT_GT(p.Green(30, 30), 200);
  EXPECT_EQ(p.Alpha(50, 50), 0);       // outside the image: nothing
  EXPECT_EQ(p.Alpha(45, 25), 0);
}

TEST(AnnotationDrawing, PixelationMakesBlocks) {
  ASSERT_TRUE(qvtest::EnsureGfx());
  auto img = std::make_shared<ToastImage>();
  // Red grows by 8 per column and blue by 8 per row, so each of the 32 x 32 pixels has its own
  // colour and equal neighbours can come only from pixelation.
  img->width = img->height = 32;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) img->pixels.push_back(0xFF000000u | (static_cast<uint32_t>(x * 8) << 16) | static_cast<uint32_t>(y * 8));
  FixedMeasurer m;
  Annotation pix = Make(kAnnotPixelate, 0, 0, 32, 32, 0);
  pix.size = 8;
  Pixels p;
  ASSERT_TRUE(DrawInto(32, 32, [&](ID2D1RenderTarget* rt, ID2D1SolidColorBrush* b) { DrawAnnotationOn(rt, b, pix, m, img.get(), nullptr); }, p));
  // One colour per 8 x 8 block, different between blocks.
  EXPECT_EQ(p.At(1, 1), p.At(6, 6));
  EXPECT_EQ(p.At(9, 1), p.At(14, 6));
  EXPECT_NE(p.At(1, 1), p.At(9, 1));
}

TEST(AnnotationDrawing, TextInSegoeUiDraws) {
  ASSERT_TRUE(qvtest::EnsureGfx());
  ForgetLayoutFontFamilies();
  FixedMeasurer m;
  Annotation t = Make(kAnnotText, 4, 4, 4, 4, 4);
  t.text = L"Hola";
  t.font = L"Segoe UI";
  t.size = 24;
  Pixels p;
  ASSERT_TRUE(DrawInto(120, 50, [&](ID2D1RenderTarget* rt, ID2D1SolidColorBrush* b) { DrawAnnotationOn(rt, b, t, m, nullptr, nullptr); }, p));
  int painted = 0;
  // Counts pixels more than half opaque. The bound of 40 is loose, because the glyph shapes depend
  // on which font is really used.
  for (uint32_t v : p.px) painted += (v >> 24) > 128;
  EXPECT_GT(painted, 40);
  // Falling back to another family is a matter of layout; the annotation keeps the name it was
  // given.
  EXPECT_EQ(t.font, L"Segoe UI");
}

TEST(AnnotationDrawing, BadgeShowsItsDiscAndNumber) {
  ASSERT_TRUE(qvtest::EnsureGfx());
  FixedMeasurer m;
  Annotation n = Make(kAnnotNumber, 30, 30, 30, 30, 2, 0xFF0000);
  n.size = 24;
  n.numberColor = 0xFFFFFF;
  n.borderColor = 0x0000FF;
  Pixels p;
  ASSERT_TRUE(DrawInto(60, 60, [&](ID2D1RenderTarget* rt, ID2D1SolidColorBrush* b) { DrawAnnotationOn(rt, b, n, m, nullptr, nullptr); }, p));
  float r = BadgeRadius(n, m);
  // The edge pixel is only partly covered and so blended. The border is therefore read one pixel
  // further in, and the clear background two pixels out. The disc is read at edge + 6, past the
  // border and left of the number in the middle.
  const int edge = static_cast<int>(std::floor(30 - r));  // the pixel the badge's edge crosses
  EXPECT_GT(p.Red(edge + 6, 30), 200);         // the disc
  EXPECT_GT(p.At(edge + 1, 30) & 0xFF, 150u);  // the blue border
  EXPECT_EQ(p.Red(edge + 1, 30), 0);
  EXPECT_EQ(p.Alpha(edge - 2, 30), 0);
}

TEST(AnnotationDrawing, StickerFillsItsBox) {
  ASSERT_TRUE(qvtest::EnsureGfx());
  FixedMeasurer m;
  Annotation s = Make(kAnnotSticker, 10, 10, 30, 20, 4);
  // A 4 x 4 image has to be scaled up to the 20 x 10 box; (20, 15) is the box's middle and (20,
  // 25) lies just below it.
  s.sticker = Solid(4, 4, 0xFF00FF00);
  Pixels p;
  ASSERT_TRUE(DrawInto(40, 40, [&](ID2D1RenderTarget* rt, ID2D1SolidColorBrush* b) { DrawAnnotationOn(rt, b, s, m, nullptr, nullptr); }, p));
  EXPECT_GT(p.Green(20, 15), 200);
  EXPECT_EQ(p.Alpha(20, 25), 0);
}

TEST(EditorPaint, LongScreenshotScrolledToTheBottomShowsItsLastRows) {
  ASSERT_TRUE(qvtest::EnsureGfx());
  auto img = Solid(1000, 20000, 0xFF0000FF);  // blue
  for (int y = 19990; y < 20000; ++y)
    for (int x = 0; x < 1000; ++x) img->pixels[static_cast<size_t>(y) * 1000 + x] = 0xFFFF0000;  // red
  ShotEditor ed;
  ed.SetImage(img);
  ed.zoom = 1;
  ed.panX = 500;
  // Far past the end, so the view has to be clamped to the image's bottom.
  ed.panY = 1e9f;
  ASSERT_TRUE(ed.Create(L"Quorvane.ShotEditorTest", L"", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, 0, 0, 1100, 700));
  ShowWindow(ed.hwnd, SW_SHOWNOACTIVATE);
  PresentedImage out;
  ASSERT_TRUE(qvtest::RenderAndRead(ed, out));
  WritePng(out, popuptest::PngDir() + L"\\editor_long_bottom.png");
  const CanvasGeometry g = ed.Canvas();
  // The canvas's bottom is exclusive, so this is its last row and shows image row 19999. At zoom
  // 1, bottom - 8 is row 19991, still in the red band that starts at 19990, and bottom - 12 is row
  // 19987, in the blue. An error of a few rows in clamping or tiling would show.
  const int bottom = static_cast<int>(g.canvas.bottom) - 1;
  const int x = static_cast<int>((g.canvas.left + g.canvas.right) / 2);
  auto red = [&](int y) { return (out.At(x, y) >> 16) & 0xFF; };
  auto blue = [&](int y) { return out.At(x, y) & 0xFF; };
  EXPECT_GT(red(bottom), 200u);
  EXPECT_GT(red(bottom - 8), 200u);
  EXPECT_GT(blue(bottom - 12), 200u);
  EXPECT_LT(red(bottom - 12), 50u);
  // Below the canvas the margin, not the image.
  EXPECT_LT(red(bottom + 10), 100u);
  ed.Destroy();
}

// A frame with annotations: drawn in image pixels at the zoom, clipped to the
// image, the highlighter one coat, the placed sticker cached for the screen
// until the device resources go.
TEST(EditorPaint, AnnotationsAtTheZoomClippedToTheImage) {
  ASSERT_TRUE(qvtest::EnsureGfx());
  ShotEditor ed;
  ed.SetImage(Solid(200, 100, 0xFF000000));  // opaque black
  ed.zoom = 2;
  Annotation marker = Make(kAnnotMarker, 0, 0, 0, 0, 8, 0xFFFFFF);
  marker.opacity = 0.5f;
  marker.points = {{10, 10}, {50, 50}, {50, 10}, {10, 50}};
  Annotation sticker = Make(kAnnotSticker, 120, 20, 160, 60, 4);
  sticker.sticker = Solid(8, 8, 0xFF00FF00);
  Annotation outside = Make(kAnnotRect, 150, 70, 260, 160, 2, 0xFF0000);
  outside.fill = 2;
  ed.annotations = {marker, sticker, outside};
  ASSERT_TRUE(ed.Create(L"Quorvane.ShotEditorTest", L"", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, 0, 0, 900, 600));
  ShowWindow(ed.hwnd, SW_SHOWNOACTIVATE);
  PresentedImage out;
  ASSERT_TRUE(qvtest::RenderAndRead(ed, out));
  WritePng(out, popuptest::PngDir() + L"\\editor_annotations.png");
  const CanvasGeometry g = ed.Canvas();
  ASSERT_FLOAT_EQ(g.zoom, 2);
  // Takes image coordinates and reads the screen pixel they land on, so the checks below do not
  // depend on where the canvas sits in the window.
  auto at = [&](float ix, float iy) {
    ShotPoint q = g.ImageToClient({ix, iy});
    return out.At(static_cast<int>(q.x), static_cast<int>(q.y));
  };
  auto green = [](uint32_t v) { return static_cast<int>((v >> 8) & 0xFF); };
  auto red = [](uint32_t v) { return static_cast<int>((v >> 16) & 0xFF); };
  // Half-white over black, the same along a stroke and at its crossing.
  EXPECT_NEAR(green(at(20.2f, 20.2f)), 128, 14);
  EXPECT_NEAR(green(at(30.2f, 30.2f)), 128, 14);
  EXPECT_LT(green(at(30.2f, 12.2f)), 10);
  EXPECT_GT(green(at(140, 40)), 200);
  EXPECT_GT(red(at(180, 90)), 200);  // the rectangle inside the image
  // Past the image's bottom edge the rectangle is cut off.
  ShotPoint below = g.ImageToClient({180, 104});
  // Image row 104 is 4 rows below the edge, 8 screen pixels at zoom 2, and still within the
  // rectangle, which reaches down to 160. Without the clip it would be red.
  EXPECT_LT(red(out.At(static_cast<int>(below.x), static_cast<int>(below.y))), 100);
  // One sticker was drawn, so one entry is cached. Releasing the device resources must empty both
  // the stickers and the screenshot's tiles, since bitmaps tied to a device cannot be used with
  // another one.
  EXPECT_EQ(ed.Device().placedStickers.entries.size(), 1u);
  ed.ReleaseDeviceResources();
  EXPECT_TRUE(ed.Device().placedStickers.entries.empty());
  EXPECT_TRUE(ed.Device().screenshot.empty());
  ed.Destroy();
}

// Across the seam between two of the screenshot's tiles every row lands where
// it belongs: each row's green tells its number.
TEST(EditorPaint, LongScreenshotTilesMeetEdgeToEdge) {
  ASSERT_TRUE(qvtest::EnsureGfx());
  auto img = std::make_shared<ToastImage>();
  img->width = 200;
  img->height = 20000;
  img->pixels.resize(static_cast<size_t>(200) * 20000);
  // Green holds the row's low byte and so repeats every 256 rows; blue tells the two sides of the
  // seam apart. Row 16383 has green 255 and blue 0, row 16384 green 0 and blue 0x80.
  for (int y = 0; y < 20000; ++y)
    for (int x = 0; x < 200; ++x)
      img->pixels[static_cast<size_t>(y) * 200 + x] = 0xFF000000u | (static_cast<uint32_t>(y & 0xFF) << 8) | (y >= 16384 ? 0x80u : 0u);
  ShotEditor ed;
  ed.SetImage(img);
  ed.zoom = 1;
  ed.panY = 16384;
  ASSERT_TRUE(ed.Create(L"Quorvane.ShotEditorTest", L"", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, 0, 0, 1100, 700));
  ShowWindow(ed.hwnd, SW_SHOWNOACTIVATE);
  PresentedImage out;
  ASSERT_TRUE(qvtest::RenderAndRead(ed, out));
  const CanvasGeometry g = ed.Canvas();
  // Makes sure the pan was not clamped, so that the seam is in the middle of the view and all 80
  // rows checked are visible.
  ASSERT_FLOAT_EQ(g.centre.y, 16384);
  for (int row = 16384 - 40; row < 16384 + 40; ++row) {
    // The halves aim at pixel centres, away from the boundary between two rows. Equality is exact
    // because at zoom 1 no row should be blended with its neighbour: a shift of one row changes
    // green by 1.
    ShotPoint q = g.ImageToClient({100.5f, row + 0.5f});
    uint32_t v = out.At(static_cast<int>(q.x), static_cast<int>(q.y));
    EXPECT_EQ((v >> 8) & 0xFF, static_cast<uint32_t>(row & 0xFF)) << "row " << row;
    EXPECT_EQ(v & 0xFF, row >= 16384 ? 0x80u : 0u) << "row " << row;
  }
  ed.Destroy();
}

// Filled outlines: what lies inside each kind's geometry and what its
// corners cut away (box 10..90 x 10..70, stroke width 2).
TEST(AnnotationDrawing, ShapeGeometriesPerKind) {
  ASSERT_TRUE(qvtest::EnsureGfx());
  FixedMeasurer m;
  // The outside points are picked inside the box where the kind allows it, so that a plain
  // rectangle would fail. For the ellipse, (16, 16) gives (34/40)² + (24/30)² = 1.36, above 1; for
  // the rhombus, (20, 20) gives 30/40 + 20/30 = 1.42. The heart's (50, 16) is the notch between
  // its lobes. The square rectangle is instead probed close to its corner, at (12, 12), which a
  // cut corner would lose.
  struct Case {
    const char* name;
    int32_t type, corners, shapeKind;
    ShotPoint inside, outside;
  } cases[] = {
      {"square rect", kAnnotRect, 0, 0, {12, 12}, {5, 5}},
      {"rounded rect", kAnnotRect, 1, 0, {50, 40}, {11, 11}},
      {"cut rect", kAnnotRect, 2, 0, {50, 40}, {13, 13}},
      {"ellipse", kAnnotEllipse, 0, 0, {50, 40}, {16, 16}},
      {"star", kAnnotShape, 0, 0, {50, 40}, {14, 66}},
      {"rhombus", kAnnotShape, 0, 2, {50, 40}, {20, 20}},
      {"heart", kAnnotShape, 0, 4, {30, 30}, {50, 16}},
  };
  for (const auto& c : cases) {
    Annotation a = Make(c.type, 10, 10, 90, 70, 2, 0xFFFFFF);
    a.fill = 2;
    a.corners = c.corners;
    a.shapeKind = c.shapeKind;
    Pixels p;
    ASSERT_TRUE(DrawInto(100, 80, [&](ID2D1RenderTarget* rt, ID2D1SolidColorBrush* b) { DrawAnnotationOn(rt, b, a, m, nullptr, nullptr); }, p));
    EXPECT_GT(p.Alpha(static_cast<int>(c.inside.x), static_cast<int>(c.inside.y)), 200) << c.name;
    EXPECT_EQ(p.Alpha(static_cast<int>(c.outside.x), static_cast<int>(c.outside.y)), 0) << c.name;
  }
  // A soft fill is a light wash.
  Annotation soft = Make(kAnnotRect, 10, 10, 90, 70, 2, 0xFFFFFF);
  soft.fill = 1;
  Pixels p;
  ASSERT_TRUE(DrawInto(100, 80, [&](ID2D1RenderTarget* rt, ID2D1SolidColorBrush* b) { DrawAnnotationOn(rt, b, soft, m, nullptr, nullptr); }, p));
  // 71 of 255 is about 28 % opacity. The stroke, centred on x = 10, stays opaque.
  EXPECT_NEAR(p.Alpha(50, 40), 71, 6);
  EXPECT_GT(p.Alpha(10, 40), 200);
}

TEST(AnnotationDrawing, ShapePreviewIsAnOutline) {
  ASSERT_TRUE(qvtest::EnsureGfx());
  Pixels p;
  ASSERT_TRUE(DrawInto(60, 60, [&](ID2D1RenderTarget* rt, ID2D1SolidColorBrush* b) { DrawShapePreview(rt, b, 2, {2, 2, 58, 58}, 0xFFFFFF); }, p));
  EXPECT_GT(p.Alpha(30, 3), 150);  // the rhombus's top corner
  EXPECT_EQ(p.Alpha(30, 30), 0);   // not filled
  EXPECT_EQ(p.Alpha(5, 5), 0);
  // A single vertex encloses nothing, so no path is built and the result tests as false; callers
  // have to check it before drawing.
  EXPECT_FALSE(BuildVertexPath({ShapeVertex{}}, {0, 0, 10, 10}));
}

}  // namespace
