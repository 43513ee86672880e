// The stroke layer: our flattening and dash splitting on plain values, and
// strokes read back from a WIC target through Direct2D's own styles and
// through our layer.
#include <gtest/gtest.h>
#include <windows.h>
#include <wincodec.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "gfx/stroke_layer.h"
#include "support/gfx_fixture.h"

namespace {

using Microsoft::WRL::ComPtr;

// Sums the four Bernstein weights of a cubic. At t = 0.5 they are 1/8, 3/8, 3/8 and 1/8, so the y
// controls 0, 100, 100, 0 used below give 75, the top of the arch.
float CubicAt(float p0, float p1, float p2, float p3, float t) {
  float u = 1 - t;
  return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

TEST(StrokeFlattening, CurvesStayWithinTheTolerance) {
  FigurePath p;
  p.Begin({0, 0});
  p.CubicTo({0, 100}, {100, 100}, {100, 0});
  p.LineTo({50, -20});
  p.Close();
  // The same figure is flattened at three tolerances. One figure has to come back as one polyline,
  // and its closing edge is written out as a last point at the start.
  for (float tol : {2.f, 0.5f, 0.1f}) {
    auto lines = FlattenPath(p, tol);
    ASSERT_EQ(lines.size(), 1u);
    const auto& l = lines[0];
    EXPECT_FLOAT_EQ(l.front().x, 0);
    EXPECT_FLOAT_EQ(l.back().x, 0);  // closed back to the start
    EXPECT_FLOAT_EQ(l.back().y, 0);
    // Every curve point is near some chord.
    for (int j = 0; j <= 200; ++j) {
      float t = j / 200.f;
      float x = CubicAt(0, 0, 100, 100, t), y = CubicAt(0, 100, 100, 0, t);
      float best = 1e9f;
      // The nearest chord is found by projecting the curve point onto each segment. The clamp
      // keeps the foot of the projection between the two ends, and a chord of zero length uses its
      // start point instead of dividing by zero.
      for (size_t k = 1; k < l.size(); ++k) {
        float ax = l[k - 1].x, ay = l[k - 1].y, bx = l[k].x, by = l[k].y;
        float dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
        float u = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.f, 1.f) : 0.f;
        best = std::min(best, std::hypot(x - (ax + u * dx), y - (ay + u * dy)));
      }
      // The extra one per cent leaves room for float rounding in the distance.
      ASSERT_LE(best, tol * 1.01f) << "tolerance " << tol << " t " << t;
    }
  }
}

// The pattern alternates dash and gap lengths. With {4, 6} the period is 10, so a line of 20 has
// dashes at 0 and 10, and the one that would start at 20, right on the end, is not returned. In
// the third case the first dash runs over the vertex at 3 and the gap over the one at 5, without
// starting the pattern again.
TEST(StrokeDashes, PhaseRunsOnAndEndsOnTheLine) {
  struct Case {
    const char* name;
    std::vector<D2D1_POINT_2F> line;
    std::vector<float> pattern;
    std::vector<std::pair<float, float>> dashesX;  // along a horizontal line
  } cases[] = {
      {"even", {{0, 0}, {20, 0}}, {4, 6}, {{0, 4}, {10, 14}}},
      {"cut at the end", {{0, 0}, {12, 0}}, {4, 6}, {{0, 4}, {10, 12}}},
      {"phase across vertices", {{0, 0}, {3, 0}, {5, 0}, {20, 0}}, {4, 6}, {{0, 4}, {10, 14}}},
      {"tiny dots", {{0, 0}, {10, 0}}, {0.01f, 4.99f}, {{0, 0.01f}, {5, 5.01f}}},
  };
  for (const auto& c : cases) {
    auto d = SplitDashes(c.line, c.pattern);
    ASSERT_EQ(d.size(), c.dashesX.size()) << c.name;
    // Only the two ends of each dash are compared, so a dash may carry the line's vertices in
    // between.
    for (size_t i = 0; i < d.size(); ++i) {
      EXPECT_NEAR(d[i].front().x, c.dashesX[i].first, 1e-4f) << c.name << " dash " << i;
      EXPECT_NEAR(d[i].back().x, c.dashesX[i].second, 1e-4f) << c.name << " dash " << i;
    }
  }
  EXPECT_TRUE(SplitDashes({}, {1, 1}).empty());
}

// Pixels copied out of a 32-bit premultiplied BGRA bitmap, one row after the other. Read as a
// little-endian word, alpha is the top byte, hence the shift by 24.
struct Read {
  std::vector<uint32_t> px;
  int w = 0;
  int Alpha(int x, int y) const { return static_cast<int>(px[static_cast<size_t>(y) * w + x] >> 24); }
};

// Strokes the path over a transparent bitmap and copies the result into out. It returns false as
// soon as a step fails, and out counts only when it returns true.
bool Stroke(int w, int h, const FigurePath& path, const StrokeOptions& o, const D2D1_COLOR_F& colour, Read& out) {
  Gfx& g = Gfx::Get();
  ComPtr<IWICBitmap> bmp;
  ComPtr<ID2D1RenderTarget> rt;
  ComPtr<ID2D1SolidColorBrush> brush;
  auto props = D2D1::RenderTargetProperties(D2D1_RENDER_TARGET_TYPE_SOFTWARE,
                                            D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
  if (FAILED(g.wicFactory->CreateBitmap(w, h, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &bmp)) ||
      FAILED(g.d2dFactory->CreateWicBitmapRenderTarget(bmp.Get(), props, &rt)) ||
      FAILED(rt->CreateSolidColorBrush(colour, &brush)))
    return false;
  rt->BeginDraw();
  rt->Clear(D2D1::ColorF(0, 0, 0, 0));
  StrokePathOn(rt.Get(), brush.Get(), path, o);
  // The drawing is batched until EndDraw, which also reports errors from the calls before it, so
  // the pixels are copied only after it succeeds.
  if (FAILED(rt->EndDraw())) return false;
  out.w = w;
  out.px.assign(static_cast<size_t>(w) * h, 0);
  return SUCCEEDED(bmp->CopyPixels(nullptr, w * 4, w * h * 4, reinterpret_cast<BYTE*>(out.px.data())));
}

// Runs each test once per mode. The mode is a process-wide setting, so TearDown puts -1 back for
// whatever runs next.
class StrokeLayer : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(qvtest::EnsureGfx());
    ForceStrokeLayerForTest(GetParam());
  }
  void TearDown() override { ForceStrokeLayerForTest(-1); }
};

// With a width of 10 the round caps add 5 at each end, so the line from 15 to 35 covers 10 to 40.
// Columns 11 and 38 are inside that range, 8 and 42 outside. Flat caps stop at 15, which empties
// column 12 and leaves 16 covered.
TEST_P(StrokeLayer, RoundCapsReachHalfTheWidthPastTheEnds) {
  FigurePath p;
  p.Begin({15, 10});
  p.LineTo({35, 10});
  StrokeOptions o;
  o.width = 10;
  Read r;
  ASSERT_TRUE(Stroke(50, 20, p, o, D2D1::ColorF(1, 1, 1, 1), r));
  EXPECT_GT(r.Alpha(11, 10), 200);
  EXPECT_GT(r.Alpha(38, 10), 200);
  EXPECT_EQ(r.Alpha(8, 10), 0);
  EXPECT_EQ(r.Alpha(42, 10), 0);
  o.roundCaps = false;
  ASSERT_TRUE(Stroke(50, 20, p, o, D2D1::ColorF(1, 1, 1, 1), r));
  EXPECT_EQ(r.Alpha(12, 10), 0);
  EXPECT_GT(r.Alpha(16, 10), 200);
}

// The path crosses itself at (15, 15). One coat at half opacity gives an alpha of about 128.
// Painting the segments one over the other would give about 191 at the crossing, far outside the
// margin of 12.
TEST_P(StrokeLayer, TranslucentStrokeIsOneCoatUnderATransform) {
  FigurePath p;
  p.Begin({5, 5});
  p.LineTo({25, 25});
  p.LineTo({25, 5});
  p.LineTo({5, 25});
  StrokeOptions o;
  o.width = 4;
  o.roundCaps = false;
  Gfx& g = Gfx::Get();
  ComPtr<IWICBitmap> bmp;
  ComPtr<ID2D1RenderTarget> rt;
  ComPtr<ID2D1SolidColorBrush> brush;
  auto props = D2D1::RenderTargetProperties(D2D1_RENDER_TARGET_TYPE_SOFTWARE,
                                            D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
  ASSERT_TRUE(SUCCEEDED(g.wicFactory->CreateBitmap(80, 80, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &bmp)));
  ASSERT_TRUE(SUCCEEDED(g.d2dFactory->CreateWicBitmapRenderTarget(bmp.Get(), props, &rt)));
  ASSERT_TRUE(SUCCEEDED(rt->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 0.5f), &brush)));
  rt->BeginDraw();
  rt->Clear(D2D1::ColorF(0, 0, 0, 0));
  // Scaling comes first, then the move: (15, 15) becomes (40, 40) and (10, 10) becomes (30, 30).
  // Pixel (40, 22) is (15, 6) in the path's units, more than 6 from the nearest segment, while the
  // stroke reaches only 2.
  rt->SetTransform(D2D1::Matrix3x2F::Scale(2, 2) * D2D1::Matrix3x2F::Translation(10, 10));
  StrokePathOn(rt.Get(), brush.Get(), p, o);
  ASSERT_TRUE(SUCCEEDED(rt->EndDraw()));
  Read r;
  r.w = 80;
  r.px.assign(6400, 0);
  ASSERT_TRUE(SUCCEEDED(bmp->CopyPixels(nullptr, 320, 25600, reinterpret_cast<BYTE*>(r.px.data()))));
  EXPECT_NEAR(r.Alpha(40, 40), 128, 12);  // the crossing at (15, 15) scaled and moved
  EXPECT_NEAR(r.Alpha(30, 30), 128, 12);
  EXPECT_EQ(r.Alpha(40, 22), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, StrokeLayer, ::testing::Values(-1, 1),
                         [](const ::testing::TestParamInfo<int>& i) { return std::string(i.param < 0 ? "Chosen" : "OwnLayer"); });

}  // namespace
