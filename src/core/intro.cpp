#include "core/intro.h"

#include <dwmapi.h>

#include <algorithm>
#include <cmath>

#include "core/config.h"
#include "core/util.h"

// ---------------------------------------------------------------------------
// Timings, colours and easings.

namespace Fx {

float SpeedFactor(int introSpeed) {
  switch (introSpeed) {
    case 1: return 1.35f;
    case 2: return 1.8f;
    default: return 1.0f;
  }
}

float FarewellSpeed(int introSpeed, int variant) {
  return SpeedFactor(introSpeed) * (variant == 1 ? 2.4f : 1.0f);
}

double IntroHoldUntil(double start, float factor) { return start + kIntroHold / factor; }

bool IntroRunning(double now, double start, float factor) {
  return factor * (now - start) < kIntroEnd;
}

bool FarewellRunning(double now, double start, float speed) {
  return (now - start) * speed < kFarewellEnd;
}

unsigned FarewellHoldMs(bool noAction, int variant) {
  return (noAction || variant == 1) ? 1200u : 8000u;
}

bool ReadColorization(DWORD& color) {
  DWORD c = 0;
  BOOL opaque = FALSE;
  if (FAILED(DwmGetColorizationColor(&c, &opaque))) return false;
  color = c;
  return true;
}

Rgb EdgeColour(int introColor, const ColorizationFn& read) {
  switch (introColor) {
    case 1: {
      DWORD c = 0;
      if (read && read(c))
        return Rgb{static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                   static_cast<int>(c & 0xFF)};
      return Rgb{0, 120, 212};
    }
    case 2: return Rgb{0, 220, 255};
    case 3: return Rgb{150, 90, 255};
    case 4: return Rgb{40, 220, 120};
    case 5: return Rgb{255, 140, 30};
    case 6: return Rgb{255, 70, 160};
    case 7: return Rgb{255, 255, 255};
    default: return Rgb{0, 120, 212};
  }
}

Rgb TileColour(int tile, int introTiles, uint32_t tileColor) {
  if (introTiles == 1)
    return Rgb{static_cast<int>((tileColor >> 16) & 0xFF), static_cast<int>((tileColor >> 8) & 0xFF),
               static_cast<int>(tileColor & 0xFF)};
  static const Rgb kWindows[4] = {{242, 80, 34}, {127, 186, 0}, {0, 164, 239}, {255, 185, 0}};
  return kWindows[tile & 3];
}

static float Clamp01(float x) { return x < 0.f ? 0.f : (x > 1.f ? 1.f : x); }

float Progress(float a, float b, float t) { return Clamp01((t - a) / (b - a)); }
float SmoothProgress(float a, float b, float t) { return SmoothStep(Progress(a, b, t)); }
float EaseOutCubic(float x) {
  x = Clamp01(x);
  float u = 1.f - x;
  return 1.f - u * u * u;
}
float EaseInOutCubic(float x) {
  if (x < 0.5f) return 4.f * x * x * x;
  float u = 2.f - 2.f * x;
  return 1.f - u * u * u / 2.f;
}

static constexpr float kPi = 3.14159f;

// Resting place of the four tiles around the centre (0 top-left, 1
// top-right, 2 bottom-left, 3 bottom-right).
static void RestingPlaces(Scene& sc) {
  for (int i = 0; i < 4; ++i) {
    bool right = (i == 1 || i == 3);
    bool bottom = (i >= 2);
    sc.tiles[i].left = right ? sc.W / 2 + sc.G / 2 : sc.W / 2 - sc.G / 2 - sc.S;
    sc.tiles[i].restTop = bottom ? sc.H / 2 + sc.G / 2 : sc.H / 2 - sc.G / 2 - sc.S;
    sc.tiles[i].top = sc.tiles[i].restTop;
  }
}

Scene IntroScene(float t, float W, float H) {
  Scene sc;
  sc.W = W;
  sc.H = H;
  sc.A = 0.17f * std::min(W, H);
  sc.dim = 0.42f * SmoothProgress(0.f, 0.6f, t) * (1.f - SmoothProgress(3.8f, 4.8f, t));
  float p = Progress(0.f, 0.8f, t);
  float appear = EaseOutCubic(p);
  float y = p - 1.f;
  float pop = 0.55f + 0.45f * (1.f + 0.9f * y * y + 1.9f * y * y * y);
  sc.shine = Progress(0.8f, 1.5f, t);
  float spread = 0.18f * sc.A * SmoothProgress(1.5f, 1.82f, t);
  float fly = EaseInOutCubic(Progress(1.82f, 3.82f, t));
  sc.S = 0.47f * sc.A * pop;
  sc.G = 0.06f * sc.A * pop;
  RestingPlaces(sc);
  sc.haloAlpha = 0.055f * (1.f - fly) * appear * (0.35f + 0.65f * std::sin(kPi * sc.shine));
  float a = appear * (1.f - SmoothProgress(0.35f, 1.f, fly));
  for (int i = 0; i < 4; ++i) {
    Tile& tile = sc.tiles[i];
    bool top = i < 2;
    if (a <= 0.003f) {
      tile.alpha = 0.f;
      continue;
    }
    tile.alpha = a;
    float m = top ? tile.restTop - spread : tile.restTop + spread;
    float target = top ? 0.f : H - sc.S;
    tile.top = m + fly * (target - m);
    if (fly > 0.f) {
      tile.trail = true;
      tile.trailFrom = top ? tile.top + sc.S : tile.top;  // inner edge now
      tile.trailTo = top ? m + sc.S : m;                  // the same edge at the start
      tile.trailAlpha = 0.45f * a;
    }
  }
  sc.edgeIntensity =
      EaseOutCubic(Progress(3.4f, 3.8f, t)) * (1.f - SmoothProgress(3.8f, 4.7f, t));
  sc.edgeLength = (0.15f + 0.85f * EaseOutCubic(Progress(3.4f, 3.95f, t))) * W;
  sc.flash = SmoothProgress(1.35f, 1.55f, t) * (1.f - SmoothProgress(1.55f, 1.97f, t));
  return sc;
}

Scene FarewellScene(float t, float W, float H) {
  Scene sc;
  sc.W = W;
  sc.H = H;
  sc.edgeBeforeTiles = true;
  sc.A = 0.17f * std::min(W, H);
  sc.S = 0.47f * sc.A;
  sc.G = 0.06f * sc.A;
  RestingPlaces(sc);
  float e = SmoothProgress(0.f, 0.6f, t);
  float c = SmoothProgress(2.9f, 3.9f, t);
  sc.dim = e * 0.42f * (1.f - c) + c;
  sc.edgeIntensity =
      EaseOutCubic(Progress(0.f, 0.3f, t)) * (1.f - SmoothProgress(0.3f, 1.2f, t));
  sc.edgeLength = (1.f - 0.85f * SmoothProgress(0.15f, 1.f, t)) * W;
  float come = EaseInOutCubic(Progress(0.35f, 2.15f, t));
  float a = SmoothProgress(0.35f, 0.95f, t) * (1.f - SmoothProgress(3.7f, 4.3f, t));
  if (a <= 0.003f) return sc;
  float close = SmoothProgress(2.15f, 2.5f, t);
  sc.shine = Progress(2.5f, 3.2f, t);
  float spread = (1.f - close) * 0.18f * sc.A;
  float C = close * a * (0.35f + 0.65f * std::sin(kPi * sc.shine));
  sc.haloAlpha = C > 0.003f ? 0.055f * C : 0.f;
  float trail = (1.f - Progress(0.75f, 1.f, come)) * a;
  for (int i = 0; i < 4; ++i) {
    Tile& tile = sc.tiles[i];
    bool top = i < 2;
    float from = top ? 0.f : H - sc.S;
    float target = top ? tile.restTop - spread : tile.restTop + spread;
    tile.top = from + come * (target - from);
    tile.alpha = a;
    if (come > 0.f && trail > 0.003f) {
      tile.trail = true;
      tile.trailFrom = top ? tile.top : tile.top + sc.S;  // outer edge
      tile.trailTo = top ? 0.f : H;                       // the screen edge
      tile.trailAlpha = 0.45f * trail;
    }
  }
  sc.flash = SmoothProgress(2.3f, 2.5f, t) * (1.f - SmoothProgress(2.5f, 2.85f, t)) * a;
  return sc;
}

}  // namespace Fx

// ---------------------------------------------------------------------------
// Windows.

std::vector<std::unique_ptr<IntroWindow>>& IntroWindows() {
  static std::vector<std::unique_ptr<IntroWindow>> list;
  return list;
}

std::vector<std::unique_ptr<FarewellWindow>>& FarewellWindows() {
  static std::vector<std::unique_ptr<FarewellWindow>> list;
  return list;
}

double ShowIntro() { return 0.0; }
void DestroyIntro() {}
void DestroyFarewell() {}
