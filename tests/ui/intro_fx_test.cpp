// Timings, colours and frames of the intro and farewell on plain values.
#include <gtest/gtest.h>

#include "ui/intro.h"

namespace {

// Checks the effects' arithmetic without opening a window: speed factors, running and hold times,
// colours, easing curves and whole frames. Wall time since the start is multiplied by a speed to
// give animation time, and IntroScene and FarewellScene turn an animation time and a screen size
// into positions and alphas. The frame tests sample those scenes at the moments where one phase
// gives way to the next.
TEST(IntroFx, SpeedFactorsAndHolds) {
  EXPECT_FLOAT_EQ(Fx::SpeedFactor(0), 1.0f);
  EXPECT_FLOAT_EQ(Fx::SpeedFactor(1), 1.35f);
  EXPECT_FLOAT_EQ(Fx::SpeedFactor(2), 1.8f);
  // A setting outside 0 to 2 falls back to normal speed.
  EXPECT_FLOAT_EQ(Fx::SpeedFactor(3), 1.0f);
  EXPECT_FLOAT_EQ(Fx::SpeedFactor(-1), 1.0f);
  EXPECT_FLOAT_EQ(Fx::FarewellSpeed(0, 0), 1.0f);
  EXPECT_FLOAT_EQ(Fx::FarewellSpeed(2, 0), 1.8f);
  EXPECT_FLOAT_EQ(Fx::FarewellSpeed(0, 1), 2.4f);
  // The two factors multiply: 1.35 * 2.4 = 3.24.
  EXPECT_FLOAT_EQ(Fx::FarewellSpeed(1, 1), 1.35f * 2.4f);

  // The hold ends at 3.8 s of animation time, so at speed 1.8 it lasts about 2.11 s of real time.
  EXPECT_NEAR(Fx::IntroHoldUntil(100.0, 1.8f), 100.0 + 3.8 / 1.8, 1e-5);
  EXPECT_NEAR(Fx::IntroHoldUntil(100.0, 1.0f), 103.8, 1e-5);
  // The intro runs 4.8 s of animation time.
  EXPECT_TRUE(Fx::IntroRunning(100.0 + 4.79 / 1.8, 100.0, 1.8f));
  EXPECT_FALSE(Fx::IntroRunning(100.0 + 4.81 / 1.8, 100.0, 1.8f));
  EXPECT_TRUE(Fx::IntroRunning(104.79, 100.0, 1.0f));
  EXPECT_FALSE(Fx::IntroRunning(104.81, 100.0, 1.0f));
  // The farewell 4.5 s: variant 1 at Lenta ends after 1.875 s.
  EXPECT_TRUE(Fx::FarewellRunning(101.87, 100.0, Fx::FarewellSpeed(0, 1)));
  EXPECT_FALSE(Fx::FarewellRunning(101.88, 100.0, Fx::FarewellSpeed(0, 1)));
  EXPECT_TRUE(Fx::FarewellRunning(104.49, 100.0, 1.0f));
  EXPECT_FALSE(Fx::FarewellRunning(104.51, 100.0, 1.0f));

  // Only false with variant 0 holds for 8 s; the other three combinations hold for 1.2 s.
  EXPECT_EQ(Fx::FarewellHoldMs(false, 0), 8000u);
  EXPECT_EQ(Fx::FarewellHoldMs(true, 0), 1200u);
  EXPECT_EQ(Fx::FarewellHoldMs(false, 1), 1200u);
  EXPECT_EQ(Fx::FarewellHoldMs(true, 1), 1200u);
}

TEST(IntroFx, EdgeColours) {
  auto fails = [](DWORD&) { return false; };
  auto reads = [](DWORD& c) {
    // The layout is 0xAARRGGBB; the top byte 0xC4 must not show up in the result.
    c = 0xC4123456;
    return true;
  };
  const Fx::Rgb blue{0, 120, 212};
  EXPECT_EQ(Fx::EdgeColour(0, reads), blue);
  EXPECT_EQ(Fx::EdgeColour(1, reads), (Fx::Rgb{0x12, 0x34, 0x56}));
  EXPECT_EQ(Fx::EdgeColour(1, fails), blue);
  // A missing reader counts as one that fails.
  EXPECT_EQ(Fx::EdgeColour(1, nullptr), blue);
  EXPECT_EQ(Fx::EdgeColour(2, fails), (Fx::Rgb{0, 220, 255}));
  EXPECT_EQ(Fx::EdgeColour(3, fails), (Fx::Rgb{150, 90, 255}));
  EXPECT_EQ(Fx::EdgeColour(4, fails), (Fx::Rgb{40, 220, 120}));
  EXPECT_EQ(Fx::EdgeColour(5, fails), (Fx::Rgb{255, 140, 30}));
  EXPECT_EQ(Fx::EdgeColour(6, fails), (Fx::Rgb{255, 70, 160}));
  EXPECT_EQ(Fx::EdgeColour(7, fails), (Fx::Rgb{255, 255, 255}));
  // Out-of-range choices give blue even though this reader works, so they don't end up at the
  // system colour.
  EXPECT_EQ(Fx::EdgeColour(8, reads), blue);
  EXPECT_EQ(Fx::EdgeColour(-1, reads), blue);
}

// Wine has no DWM colorization: "Color de énfasis" falls back to Windows blue.
TEST(IntroFx, ColorizationFallbackOnThisSystem) {
  DWORD c = 0;
  // Whether the colour can be read depends on the system, so the test accepts either outcome and
  // checks the matching one.
  bool readable = Fx::ReadColorization(c);
  Fx::Rgb got = Fx::EdgeColour(1, Fx::ReadColorization);
  if (!readable) {
    EXPECT_EQ(got, (Fx::Rgb{0, 120, 212}));
  } else {
    EXPECT_EQ(got, (Fx::Rgb{static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                            static_cast<int>(c & 0xFF)}));
  }
}

TEST(IntroFx, TileColours) {
  EXPECT_EQ(Fx::TileColour(0, 0, 0x0078D4), (Fx::Rgb{242, 80, 34}));
  EXPECT_EQ(Fx::TileColour(1, 0, 0x0078D4), (Fx::Rgb{127, 186, 0}));
  EXPECT_EQ(Fx::TileColour(2, 0, 0x0078D4), (Fx::Rgb{0, 164, 239}));
  EXPECT_EQ(Fx::TileColour(3, 0, 0x0078D4), (Fx::Rgb{255, 185, 0}));
  // Mode 1 gives the four tiles the same chosen colour, split into its three bytes.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Fx::TileColour(i, 1, 0xAB12CD), (Fx::Rgb{0xAB, 0x12, 0xCD}));
  // An unknown mode falls back to the fixed colour of each tile.
  EXPECT_EQ(Fx::TileColour(2, 7, 0xAB12CD), (Fx::Rgb{0, 164, 239}));
}

TEST(IntroFx, Easings) {
  EXPECT_FLOAT_EQ(Fx::Progress(1, 3, 0), 0.f);
  // Progress is the share of the way from 1 to 3, clamped: (2 - 1) / (3 - 1) = 0.5, and 9 gives 1.
  EXPECT_FLOAT_EQ(Fx::Progress(1, 3, 2), 0.5f);
  EXPECT_FLOAT_EQ(Fx::Progress(1, 3, 9), 1.f);
  EXPECT_FLOAT_EQ(Fx::SmoothProgress(0, 1, 0.5f), 0.5f);
  // Fits the smoothstep curve 3x² - 2x³: 0.1875 - 0.03125 = 0.15625.
  EXPECT_FLOAT_EQ(Fx::SmoothProgress(0, 1, 0.25f), 0.15625f);
  // 1 - (1 - 0.5)³ = 0.875. Inputs outside 0 to 1 are clamped, as the next two lines show.
  EXPECT_FLOAT_EQ(Fx::EaseOutCubic(0.5f), 0.875f);
  EXPECT_FLOAT_EQ(Fx::EaseOutCubic(2.f), 1.f);
  EXPECT_FLOAT_EQ(Fx::EaseOutCubic(-1.f), 0.f);
  // The first half follows 4x³, here 4 * 0.015625 = 0.0625; the second half mirrors it, so 0.75
  // gives 1 - 0.0625.
  EXPECT_FLOAT_EQ(Fx::EaseInOutCubic(0.25f), 0.0625f);
  EXPECT_FLOAT_EQ(Fx::EaseInOutCubic(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(Fx::EaseInOutCubic(0.75f), 0.9375f);
  EXPECT_FLOAT_EQ(Fx::EaseInOutCubic(1.f), 1.f);
}

TEST(IntroFx, IntroFrames) {
  // 1079 rather than 1080, because the intro's windows are one pixel shorter than the display.
  const float W = 1920, H = 1079;
  // Tile sizes derive from the height alone: A is 183.43, so a resting tile S is about 86.2 wide
  // and the gap G about 11.
  const float A = 0.17f * H;
  Fx::Scene start = Fx::IntroScene(0.f, W, H);
  EXPECT_FLOAT_EQ(start.dim, 0.f);
  EXPECT_FLOAT_EQ(start.S, 0.47f * A * 0.55f);  // pops in from 55 %
  for (auto& t : start.tiles) EXPECT_FLOAT_EQ(t.alpha, 0.f);

  // At 1 s the tiles rest around the centre, fully shown, with a gap.
  Fx::Scene rest = Fx::IntroScene(1.0f, W, H);
  EXPECT_NEAR(rest.dim, 0.42f, 1e-5);
  EXPECT_FLOAT_EQ(rest.S, 0.47f * A);
  EXPECT_FLOAT_EQ(rest.G, 0.06f * A);
  // Tiles 0 and 1 are the top pair, 2 and 3 the bottom pair, left before right. Here the left edge
  // is 960 - 5.5 - 86.2 = 868.3.
  EXPECT_FLOAT_EQ(rest.tiles[0].left, W / 2 - rest.G / 2 - rest.S);
  EXPECT_FLOAT_EQ(rest.tiles[1].left, W / 2 + rest.G / 2);
  EXPECT_FLOAT_EQ(rest.tiles[0].top, H / 2 - rest.G / 2 - rest.S);
  EXPECT_FLOAT_EQ(rest.tiles[3].top, H / 2 + rest.G / 2);
  for (auto& t : rest.tiles) {
    EXPECT_FLOAT_EQ(t.alpha, 1.f);
    EXPECT_FALSE(t.trail);
  }
  EXPECT_GT(rest.haloAlpha, 0.f);
  EXPECT_FLOAT_EQ(rest.edgeIntensity, 0.f);

  // The centre flash peaks at 1.55 s.
  EXPECT_NEAR(Fx::IntroScene(1.55f, W, H).flash, 1.f, 1e-5);
  EXPECT_FLOAT_EQ(Fx::IntroScene(1.2f, W, H).flash, 0.f);

  // Half way through the flight the top tiles move up, the bottom ones down,
  // each trailing back towards where it started.
  Fx::Scene mid = Fx::IntroScene(2.82f, W, H);
  // The midpoint between the resting top, about 447.8, and a target above the screen at -0.18 * A,
  // about -33: roughly 207.4.
  EXPECT_NEAR(mid.tiles[0].top, (rest.tiles[0].top - 0.18f * A) / 2, 0.5f);
  EXPECT_GT(mid.tiles[2].top, rest.tiles[2].top);
  EXPECT_TRUE(mid.tiles[0].trail);
  // A trail starts at the tile's rear edge, which is the bottom of a rising tile and the top of a
  // falling one.
  EXPECT_FLOAT_EQ(mid.tiles[0].trailFrom, mid.tiles[0].top + mid.S);
  EXPECT_FLOAT_EQ(mid.tiles[2].trailFrom, mid.tiles[2].top);
  EXPECT_GT(mid.tiles[0].trailTo, mid.tiles[0].trailFrom);
  EXPECT_LT(mid.tiles[2].trailTo, mid.tiles[2].trailFrom);

  // At the end of the flight the tiles are gone and the edge light runs.
  Fx::Scene late = Fx::IntroScene(3.82f, W, H);
  for (auto& t : late.tiles) EXPECT_FLOAT_EQ(t.alpha, 0.f);
  EXPECT_NEAR(late.edgeIntensity, 1.f, 0.01f);
  EXPECT_GT(late.edgeLength, 0.9f * W);
  EXPECT_FLOAT_EQ(late.haloAlpha, 0.f);
  // Dimming and edge light are both back at zero when the intro ends, so removing the window
  // causes no visible jump.
  EXPECT_FLOAT_EQ(Fx::IntroScene(4.8f, W, H).dim, 0.f);
  EXPECT_FLOAT_EQ(Fx::IntroScene(4.8f, W, H).edgeIntensity, 0.f);
  // The intro has this flag off and the farewell has it on, the one ordering difference checked
  // between them.
  EXPECT_FALSE(late.edgeBeforeTiles);
}

TEST(IntroFx, FarewellFrames) {
  const float W = 1920, H = 1080;
  const float A = 0.17f * H;
  Fx::Scene f0 = Fx::FarewellScene(0.f, W, H);
  EXPECT_FLOAT_EQ(f0.dim, 0.f);
  EXPECT_TRUE(f0.edgeBeforeTiles);
  // The edge light starts at full width and shrinks to 15 % by 1 s, which is 288 of 1920 pixels.
  EXPECT_FLOAT_EQ(f0.edgeLength, W);
  for (auto& t : f0.tiles) EXPECT_FLOAT_EQ(t.alpha, 0.f);

  EXPECT_NEAR(Fx::FarewellScene(0.3f, W, H).edgeIntensity, 1.f, 1e-5);
  EXPECT_NEAR(Fx::FarewellScene(1.0f, W, H).edgeLength, 0.15f * W, 0.5f);
  EXPECT_NEAR(Fx::FarewellScene(1.0f, W, H).dim, 0.42f, 1e-5);

  // The tiles come in from the screen edges with a trail to the edge.
  Fx::Scene come = Fx::FarewellScene(0.8f, W, H);
  EXPECT_GT(come.tiles[0].alpha, 0.f);
  EXPECT_LT(come.tiles[0].top, H / 4);
  // The bottom tiles are still close to their edge: the lower side of tile 3 is past three
  // quarters of the height, 810.
  EXPECT_GT(come.tiles[3].top, H * 3 / 4 - come.S);
  EXPECT_TRUE(come.tiles[0].trail);
  EXPECT_FLOAT_EQ(come.tiles[0].trailTo, 0.f);
  EXPECT_FLOAT_EQ(come.tiles[3].trailTo, H);
  EXPECT_FLOAT_EQ(come.tiles[3].trailFrom, come.tiles[3].top + come.S);

  // They meet at the centre with the halo and the flash, then all goes black.
  Fx::Scene met = Fx::FarewellScene(2.5f, W, H);
  EXPECT_FLOAT_EQ(met.tiles[0].top, H / 2 - met.G / 2 - met.S);
  EXPECT_FLOAT_EQ(met.S, 0.47f * A);
  EXPECT_FALSE(met.tiles[0].trail);
  EXPECT_GT(met.haloAlpha, 0.f);
  EXPECT_NEAR(met.flash, 1.f, 1e-5);
  Fx::Scene black = Fx::FarewellScene(4.5f, W, H);
  // A dim of 1 is full black, against 0.42 while the tiles show. The last check finds it already
  // at 1 by 3.9 s, ahead of the end at 4.5 s.
  EXPECT_FLOAT_EQ(black.dim, 1.f);
  for (auto& t : black.tiles) EXPECT_FLOAT_EQ(t.alpha, 0.f);
  EXPECT_FLOAT_EQ(black.haloAlpha, 0.f);
  EXPECT_FLOAT_EQ(black.flash, 0.f);
  EXPECT_FLOAT_EQ(Fx::FarewellScene(3.9f, W, H).dim, 1.f);
}

TEST(IntroFx, OptionsFromTheSettingsRecord) {
  Config c;
  IntroOptions o = IntroOptionsOf(c);
  EXPECT_EQ(o.speed, 0);
  EXPECT_EQ(o.color, 0);
  EXPECT_EQ(o.tiles, 0);
  // The same blue as the default edge colour, 0, 120, 212.
  EXPECT_EQ(o.tileColor, 0x0078D4u);
  // Each field gets a different value, so two settings copied to each other's place would fail the
  // checks.
  c.IntroColor = 5;
  c.IntroSpeed = 2;
  c.IntroTiles = 1;
  c.IntroTileColor = 0x123456;
  o = IntroOptionsOf(c);
  EXPECT_EQ(o.color, 5);
  EXPECT_EQ(o.speed, 2);
  EXPECT_EQ(o.tiles, 1);
  EXPECT_EQ(o.tileColor, 0x123456u);
}

}  // namespace
