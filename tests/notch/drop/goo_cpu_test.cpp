// The software goo layer on buffers, and the drop's shapes and shine as
// plain values.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <numbers>
#include <numeric>

#include "notch/drop/drop_body.h"
#include "notch/drop/goo_gpu.h"
#include "notch/drop/goo_cpu.h"

namespace {

// Two discs of radius 10 on row 25 with `gap` px between their edges; the
// body alpha of the pixel holding the midpoint.
float MidpointAlpha(float sigma, int gap) {
  // Begin sizes the layer, the Add calls place shapes, and Render must run before BodyAt has
  // anything to read.
  SoftGoo g;
  g.Begin(200, 60);
  // For gap 3 the second centre is 48: the first disc ends at x = 35, the second starts at 38.
  float c2 = 25 + 20 + static_cast<float>(gap);
  g.AddCircle(25, 25, 10);
  g.AddCircle(c2, 25, 10);
  GooFrame f;
  f.sigma = sigma;
  g.Render(f);
  // The cast picks the pixel holding the midpoint: gap 3 gives 36.5, so pixel 36, whose centre is
  // exactly halfway. An even gap puts the midpoint on a pixel border and reads the pixel to its
  // right.
  return g.BodyAt(static_cast<int>((25 + c2) / 2), 25);
}

TEST(SoftGooTest, NearbyDiscsFuseAcrossSmallGaps) {
  struct Case {
    float sigma;
    int gap;
    float alpha;
  } cases[] = {
      {3, 1, 1.0f}, {3, 2, 1.0f}, {3, 3, 0.62f}, {3, 5, 0}, {3, 8, 0},
      {1.6f, 1, 1.0f}, {1.6f, 2, 0.50f}, {1.6f, 3, 0}, {1.6f, 6, 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(MidpointAlpha(c.sigma, c.gap), c.alpha, 0.01f) << "sigma " << c.sigma << " gap " << c.gap;
}

TEST(SoftGooTest, ASingleDiscKeepsItsEdgeAtHalfAlpha) {
  // These are the two radii DropBlurRadius returns, 3 for a moving drop and 1.6 for a settled one.
  for (float sigma : {3.f, 1.6f}) {
    SoftGoo g;
    g.Begin(60, 60);
    g.AddCircle(25, 25, 10);
    GooFrame f;
    f.sigma = sigma;
    ASSERT_TRUE(g.Render(f));
    // The disc spans x = 15 to 35, so pixel 34 is the last one inside and 35 the first one
    // outside. The outer one must be exactly 0, so that no blurred halo is left around the body.
    EXPECT_GE(g.BodyAt(34, 25), 0.5f) << sigma;
    EXPECT_EQ(g.BodyAt(35, 25), 0.f) << sigma;
    EXPECT_EQ(g.BodyAt(25, 25), 1.f) << sigma;
    // Same on the left side and vertically: the blur does not move the outline.
    EXPECT_GE(g.BodyAt(15, 25), 0.5f) << sigma;
    EXPECT_EQ(g.BodyAt(14, 25), 0.f) << sigma;
    EXPECT_GE(g.BodyAt(25, 34), 0.5f) << sigma;
    EXPECT_EQ(g.BodyAt(25, 35), 0.f) << sigma;
  }
}

TEST(SoftGooTest, BlurPiecesFollowTheirRules) {
  // Sigma 0.1 is here for the floor of 0.5: ceil(1.5) = 2 gives 5 weights. Sigma 1.6 gives 11 and
  // sigma 3 gives 19.
  for (float sigma : {0.1f, 1.6f, 3.f}) {
    std::vector<float> k = GaussianKernel(sigma);
    float sg = std::max(0.5f, sigma);
    EXPECT_EQ(k.size(), static_cast<size_t>(2 * std::ceil(3 * sg) + 1)) << sigma;
    // Weights that add up to 1 leave the alpha inside a large flat area as it was.
    EXPECT_NEAR(std::accumulate(k.begin(), k.end(), 0.f), 1.f, 1e-5f);
    EXPECT_FLOAT_EQ(k.front(), k.back());
  }
  // k = 1 + 1.75 sigma around one half, clamped.
  EXPECT_FLOAT_EQ(ThresholdAlpha(0.5f, 3), 0.5f);
  // At sigma 3 the slope is 1 + 1.75 * 3 = 6.25, so 0.55 becomes 0.8125.
  EXPECT_NEAR(ThresholdAlpha(0.55f, 3), 0.5f + 0.05f * 6.25f, 1e-5f);
  // Unclamped this would be 0.5 + 0.2 * 6.25 = 1.75, and the next one -0.75.
  EXPECT_EQ(ThresholdAlpha(0.7f, 3), 1.f);
  EXPECT_EQ(ThresholdAlpha(0.3f, 3), 0.f);
  // The matrix states the same line for the effect graph: alpha times 6.25 plus an offset of
  // -2.625, which maps 0.5 to 0.5. The graph and the software layer must agree on it, or the
  // outline would differ between them.
  D2D1_MATRIX_5X4_F m = ThresholdMatrix(3);
  EXPECT_FLOAT_EQ(m._44, 6.25f);
  EXPECT_FLOAT_EQ(m._54, 0.5f - 0.5f * 6.25f);
  // Red, green and blue together keep a gain of 3, as when each passes unscaled.
  EXPECT_FLOAT_EQ(m._11 + m._22 + m._33, 3.f);
  // Transparent beyond the edges: a lone pixel loses weight at the border.
  std::vector<float> a(5 * 5, 0.f);
  // In the corner about 0.7 of the sigma 1 kernel stays inside per axis, and 0.7 * 0.7 is about
  // 0.49. Clamping or mirroring at the border would keep more than the 0.5 allowed below.
  a[0] = 1;
  BlurAlpha(a, 5, 5, 1);
  EXPECT_LT(std::accumulate(a.begin(), a.end(), 0.f), 0.5f);
}

// Tint 0 without an alert, the plain violet shine. Fields not set here keep GooFrame's defaults,
// the clip line among them.
GooFrame ShineFrame(float sigma = 1.6f) {
  GooFrame f;
  f.sigma = sigma;
  f.shine = DropShine(0, 0, false);
  return f;
}

TEST(SoftGooTest, RimsLieAlongTheTopAndBottomOnly) {
  SoftGoo g;
  g.Begin(300, 100);
  // The body fills rows 20 to 79, and x = 150 is far from the corners, so the column read below
  // crosses straight edges.
  g.AddRoundRect(20, 20, 280, 80, 4);
  ASSERT_TRUE(g.Render(ShineFrame()));
  // Count rim rows at x = 150: about 1.3 r thick (r = 1.7 -> 2.2 px).
  auto rows = [&](bool top) {
    float sum = 0;
    // This adds up alpha instead of counting rows, so a row half covered by the rim adds half a
    // pixel to the thickness.
    for (int y = 0; y < 100; ++y) sum += top ? g.RimTopAt(150, y) : g.RimBottomAt(150, y);
    return sum;
  };
  EXPECT_NEAR(rows(true), 1.3f * 1.7f, 0.35f);
  EXPECT_NEAR(rows(false), 1.3f * 1.7f, 0.35f);
  EXPECT_GT(g.RimTopAt(150, 20), 0.5f);
  // Row 50 is the middle of the body. Each rim must stay at its own edge, so the bottom rim is
  // also checked to be absent at row 20.
  EXPECT_EQ(g.RimTopAt(150, 50), 0.f);
  EXPECT_EQ(g.RimBottomAt(150, 20), 0.f);
  EXPECT_GT(g.RimBottomAt(150, 79), 0.5f);
  // At the sides the shifted copies cover the outline: no rim (the faint
  // anti-aliased edge pixel aside).
  for (int x : {20, 21, 50, 278, 279}) {
    EXPECT_LT(g.RimTopAt(x, 50), 0.05f) << x;
    EXPECT_LT(g.RimBottomAt(x, 50), 0.05f) << x;
  }
  // Tinted: the top row is violet over black, the middle plain black.
  uint32_t topPx = g.pixels[static_cast<size_t>(21 - g.boxY) * g.boxW + (150 - g.boxX)];
  uint32_t midPx = g.pixels[static_cast<size_t>(50 - g.boxY) * g.boxW + (150 - g.boxX)];
  EXPECT_EQ(midPx, 0xFF000000u);
  int r = (topPx >> 16) & 255, gr = (topPx >> 8) & 255, b = topPx & 255;
  // Violet means that green is the weakest channel. Margins are used because the exact colour
  // depends on how strongly the rim covers this row.
  EXPECT_GT(b, gr + 40);
  EXPECT_GT(r, gr + 15);
  // The rim colours the body without making it translucent.
  EXPECT_EQ(topPx >> 24, 255u);
}

TEST(SoftGooTest, ClipLineNoShineAndNothingToDraw) {
  {
    SoftGoo g;
    // The rect below starts at row -20. The extra height of 30 gives the layer room above row 0 to
    // hold it.
    g.Begin(200, 100, 30);
    g.AddRoundRect(40, -20, 160, 60, 10);
    GooFrame f = ShineFrame();
    f.clipLine = 10;
    ASSERT_TRUE(g.Render(f));
    EXPECT_LT(g.boxY, 0);  // the layer reaches above the window
    // Starting at boxY takes in the negative rows too. The cut is hard: row 9 is empty and row 10,
    // the clip line itself, is already full.
    for (int y = g.boxY; y < 10; ++y) EXPECT_EQ(g.BodyAt(100, y), 0.f) << y;
    EXPECT_EQ(g.BodyAt(100, 10), 1.f);
  }
  {
    SoftGoo g;  // "Sin brillo"
    g.Begin(200, 100);
    g.AddRoundRect(20, 20, 180, 80, 10);
    GooFrame f;
    // Tint 5 yields a shine that is off. The body is still drawn, but both rims stay zero and the
    // colour bytes stay black.
    f.shine = DropShine(5, 0, false);
    ASSERT_TRUE(g.Render(f));
    for (size_t i = 0; i < g.body.size(); ++i) {
      EXPECT_EQ(g.rimTop[i], 0.f);
      EXPECT_EQ(g.rimBottom[i], 0.f);
      // The mask leaves alpha out, since the body's edge pixels may be partly transparent.
      EXPECT_EQ(g.pixels[i] & 0x00FFFFFFu, 0u);
    }
  }
  {
    SoftGoo g;
    g.Begin(200, 100);
    // Without shapes Render reports false and leaves an empty box, so a caller can skip drawing. A
    // circle of radius 0 counts as no shape as well.
    EXPECT_FALSE(g.Render(ShineFrame()));
    EXPECT_EQ(g.boxW * g.boxH, 0);
    g.AddCircle(50, 50, 0);  // nothing either
    EXPECT_FALSE(g.Render(ShineFrame()));
  }
}

TEST(DropShineTest, TintTableAndAlertMix) {
  // Tints 9 and -1 lie outside the table and fall back to the colours of tint 0. Tint 5 is missing
  // here because it switches the shine off and is checked after the loop.
  struct Case {
    int tint;
    float hi[3], rim[3];
  } cases[] = {
      {0, {0.66f, 0.5f, 1.0f}, {0.2f, 0.5f, 1.0f}},   {1, {0.5f, 0.78f, 1.0f}, {0.2f, 0.4f, 1.0f}},
      {2, {0.6f, 1.0f, 0.5f}, {0.1f, 0.8f, 0.45f}},   {3, {1.0f, 0.45f, 0.45f}, {0.85f, 0.12f, 0.25f}},
      {4, {1.0f, 1.0f, 1.0f}, {0.75f, 0.82f, 1.0f}},  {9, {0.66f, 0.5f, 1.0f}, {0.2f, 0.5f, 1.0f}},
      {-1, {0.66f, 0.5f, 1.0f}, {0.2f, 0.5f, 1.0f}},
  };
  for (const Case& c : cases) {
    GooShine s = DropShine(c.tint, 0, false);
    ASSERT_TRUE(s.on) << c.tint;
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(s.highlight[i], c.hi[i]) << c.tint;
      EXPECT_FLOAT_EQ(s.rim[i], c.rim[i]) << c.tint;
    }
    EXPECT_FLOAT_EQ(s.highlightStrength, 0.6f);
    EXPECT_FLOAT_EQ(s.rimStrength, 0.45f);
    EXPECT_FLOAT_EQ(s.width, 1.7f);
  }
  EXPECT_FALSE(DropShine(5, 0, false).on);
  EXPECT_FALSE(DropShine(0, 0, true).on);
  EXPECT_FALSE(DropShine(5, 1, false).on);  // no alert colours without a shine

  // The alert pulls the highlight towards (1, 0.22, 0.28) and the rim towards (1, 0.5, 0.1). With
  // k = 0.7 the highlight's red goes from 0.66 to 0.898 and the rim's blue from 1 to 0.37. The
  // rim's green does not move, because tint 0 already has 0.5 there.
  GooShine a = DropShine(0, 0.5f, false);  // k = 0.7
  const float hi[3] = {0.66f + (1 - 0.66f) * 0.7f, 0.5f + (0.22f - 0.5f) * 0.7f, 1.0f + (0.28f - 1.0f) * 0.7f};
  const float rim[3] = {0.2f + 0.8f * 0.7f, 0.5f, 1.0f + (0.1f - 1.0f) * 0.7f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(a.highlight[i], hi[i], 1e-5f);
    EXPECT_NEAR(a.rim[i], rim[i], 1e-5f);
  }
  // Both strengths gain 0.35 k: 0.6 becomes 0.845 and 0.45 becomes 0.695.
  EXPECT_NEAR(a.highlightStrength, 0.6f + 0.35f * 0.7f, 1e-5f);
  EXPECT_NEAR(a.rimStrength, 0.45f + 0.35f * 0.7f, 1e-5f);
  // At the cap nothing of the tint is left: tint 2 has a green of 1, yet the result is the alert's
  // 0.22.
  GooShine full = DropShine(2, 1, false);  // k capped at 1
  EXPECT_FLOAT_EQ(full.highlight[1], 0.22f);
  EXPECT_FLOAT_EQ(full.rimStrength, 0.8f);
  EXPECT_FLOAT_EQ(DropShine(0, 0.01f, false).highlight[0], 0.66f);  // at 0.01 still none
}

// A card of 400 by 140 centred on x = 320 with its bottom at 150. The expected positions in the
// tests below are derived from these numbers.
DropBody CardDrop() {
  DropBody b;
  b.shape = D2D1::RectF(120, 10, 520, 150);
  b.windowWidth = 640;
  b.windowHeight = 260;
  return b;
}

// One body is changed step by step, so each check also rests on the fields set before it. Moving a
// line changes what later ones test.
TEST(DropShapesTest, RadiusShineBlurAndClipFollowTheDropsState) {
  DropBody b = CardDrop();
  // Half the shorter side would be 70 here, so a large card gets the fixed 26.
  EXPECT_FLOAT_EQ(DropCornerRadius(b), 26);
  b.shape = D2D1::RectF(300, 10, 340, 30);
  EXPECT_FLOAT_EQ(DropCornerRadius(b), 10);  // half the shorter side
  b.restingShown = true;
  b.restingCorner = 6;
  EXPECT_FLOAT_EQ(DropCornerRadius(b), 6);
  b.restingCorner = 0;
  // A resting corner of 0 is raised to 1.
  EXPECT_FLOAT_EQ(DropCornerRadius(b), 1);
  EXPECT_EQ(DropExtraHeight(b), 0);
  b.shape.top = -12.5f;
  // The part above the window is 12.5, rounded up to 13, plus 40 of margin. A drop that starts
  // inside the window needs none.
  EXPECT_EQ(DropExtraHeight(b), 13 + 40);
  EXPECT_EQ(DropClipLine(b), -1.f);  // only for NotchIdle 5
  b.notchIdle = 5;
  b.dropTop = 10;
  EXPECT_EQ(DropClipLine(b), 10.f);
  EXPECT_FALSE(DropShineFor(b).on);  // the fused resting drop has no shine
  b.restingShown = false;
  // Clipping needs both the resting drop and notchIdle 5. With the resting drop gone it is -1
  // again, which stands for no clip line.
  EXPECT_EQ(DropClipLine(b), -1.f);
  EXPECT_TRUE(DropShineFor(b).on);
  b.effects = 1;
  EXPECT_FALSE(DropShineFor(b).on);
  b.settled = true;
  EXPECT_FLOAT_EQ(DropBlurRadius(b), 1.6f);
  b.settled = false;
  EXPECT_FLOAT_EQ(DropBlurRadius(b), 3.f);
}

int Count(const std::vector<GooShape>& v, GooShape::Kind k) {
  return static_cast<int>(std::count_if(v.begin(), v.end(), [&](const GooShape& s) { return s.kind == k; }));
}

// The order of the list matters here: the body comes first, then the blobs, then the circles. The
// checks read shapes by index on that basis.
TEST(DropShapesTest, NeckGlossBumpsAndTentacles) {
  DropBody b = CardDrop();
  std::vector<GooShape> plain = DropShapes(b);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].kind, GooShape::RoundRect);

  b.fade = 0.5f;
  b.gloss = 1;
  std::vector<GooShape> v = DropShapes(b);
  ASSERT_EQ(Count(v, GooShape::Blob), 1);
  EXPECT_FLOAT_EQ(v[1].x0, 320);
  EXPECT_FLOAT_EQ(v[1].y0, -2);
  EXPECT_FLOAT_EQ(v[1].radius, 12);
  EXPECT_FLOAT_EQ(v[1].strength, 3.5f);
  ASSERT_EQ(Count(v, GooShape::Circle), 7);
  // i = 1: y = 1/8 (0.3 h + top), radius (7/8)^0.8 C with C = 0.75 min(12, w/2).
  EXPECT_FLOAT_EQ(v[2].y0, (0.3f * 140 + 10) / 8);
  // C is 0.75 * 12 = 9, so the radius comes to about 8.09.
  EXPECT_NEAR(v[2].radius, std::pow(7.f / 8, 0.8f) * 9, 1e-4f);
  EXPECT_FLOAT_EQ(v[2].x0, 320);

  // Cleared so that the shapes counted next come from the bump and the droplets.
  b.fade = b.gloss = 0;
  b.bump = 0.9f;
  DropDroplet d;
  d.angle = std::numbers::pi_v<float> / 2;  // straight down
  d.distance = 30;
  d.life = 1;
  d.age = 0.5f;
  d.radius = 4;
  DropDroplet waiting = d;
  // A negative age means the droplet has not started. The one of age 0.001 has started but is too
  // short to draw. Neither may add circles, so the count of 9 below belongs to d.
  waiting.age = -0.1f;
  DropDroplet tooShort = d;
  tooShort.age = 0.001f;
  b.droplets = {d, waiting, tooShort};
  v = DropShapes(b);
  EXPECT_EQ(Count(v, GooShape::Blob), 22);
  ASSERT_EQ(Count(v, GooShape::Circle), 9);  // one tentacle
  // The circles follow the body and the 22 blobs, from root to tip, so index 23 is the root and 31
  // the tip.
  const GooShape& root = v[1 + 22];
  const GooShape& tip = v[1 + 22 + 8];
  EXPECT_NEAR(root.y0, 150 - 3, 0.05f);       // starts 3 inside the outline
  EXPECT_NEAR(tip.y0, 150 + 30 - 3, 0.05f);   // reaches the full distance at q = 0.5
  EXPECT_NEAR(root.radius, 4, 1e-5f);
  // 0.18 * 4 is 0.72, so the minimum of 1.1 applies.
  EXPECT_NEAR(tip.radius, std::max(1.1f, 0.18f * 4), 1e-5f);

  // The bump and the droplets are still set, so the single shape shows that the reduced mode drops
  // them.
  b.effects = 1;  // reduced: the drop only
  EXPECT_EQ(DropShapes(b).size(), 1u);
}

TEST(DropShapesTest, OutlinePointsAndNormals) {
  D2D1_RECT_F r = D2D1::RectF(0, 0, 200, 100);
  OutlinePoint right = RoundRectOutlinePoint(r, 20, 0);
  EXPECT_NEAR(right.x, 200, 0.01f);
  EXPECT_NEAR(right.y, 50, 0.01f);
  EXPECT_NEAR(right.nx, 1, 1e-3f);
  // Angles follow screen coordinates with y growing downwards, so minus a quarter turn points up.
  OutlinePoint up = RoundRectOutlinePoint(r, 20, -std::numbers::pi_v<float> / 2);
  EXPECT_NEAR(up.y, 0, 0.01f);
  EXPECT_NEAR(up.ny, -1, 1e-3f);
  // Towards a corner: on the arc, normal pointing away from its centre.
  OutlinePoint corner = RoundRectOutlinePoint(r, 20, std::atan2(50.f, 100.f));
  float d = std::hypot(corner.x - 180, corner.y - 80);
  EXPECT_NEAR(d, 20, 0.05f);
  EXPECT_NEAR(corner.nx, (corner.x - 180) / d, 1e-2f);
}

}  // namespace
