// The intro and farewell animations: full-screen drawn effects, one window
// per display, advanced by the frame loop.
#pragma once
#include "config/config.h"
#include <windows.h>
#include <d2d1.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "gfx/surface.h"

// Starts the intro on every display; returns the time (NowSeconds) until which
// new docks and menu bars stay hidden, 0 when no intro window was made.
double ShowIntro();
// Plays the farewell on every display and runs action once at its end.
// Variant 0 before restart and shut-down, 1 before lock and log-off.
void ShowFarewell(std::function<void()> action, int variant);
void DestroyIntro();
void DestroyFarewell();

// The options the effects read.
struct IntroOptions {
  int speed = 0;                 // 0 "Lenta", 1 "Normal", 2 "Rápida"
  int color = 0;                 // edge-light colour choice
  int tiles = 0;                 // 0 Windows colours, 1 one colour
  uint32_t tileColor = 0x0078D4;  // 0xRRGGBB
};
IntroOptions IntroOptionsFromConfig();
// The effect options of a settings record.
IntroOptions IntroOptionsOf(const Config& c);

// The same with the displays and options given (tests, previews).
double ShowIntroOn(const std::vector<RECT>& monitors, const IntroOptions& options);
void ShowFarewellOn(const std::vector<RECT>& monitors, const IntroOptions& options,
                    std::function<void()> action, int variant);
// Whole-display rectangles in enumeration order.
std::vector<RECT> EffectMonitorRects();

// Timings, colours and easings of the effects, on plain values.
namespace Fx {
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

float SpeedFactor(int introSpeed);
float FarewellSpeed(int introSpeed, int variant);
constexpr float kIntroEnd = 4.8f;     // animation seconds
constexpr float kIntroHold = 3.8f;    // docks and bars wait this long
constexpr float kFarewellEnd = 4.5f;
double IntroHoldUntil(double start, float factor);
bool IntroRunning(double now, double start, float factor);
bool FarewellRunning(double now, double start, float speed);
// How long the black last frame of a farewell stays, in ms.
unsigned FarewellHoldMs(bool noAction, int variant);

// The colorization reader gives the DWM colour (0xAARRGGBB) or false.
using ColorizationFn = std::function<bool(DWORD& color)>;
bool ReadColorization(DWORD& color);
Rgb EdgeColour(int introColor, const ColorizationFn& read);
Rgb TileColour(int tile, int introTiles, uint32_t tileColor);

float Progress(float a, float b, float t);
float SmoothProgress(float a, float b, float t);
float EaseOutCubic(float x);
float EaseInOutCubic(float x);

// One frame of either effect, in window pixels.
struct Tile {
  float left = 0, top = 0;  // current position; size is Scene::S
  float restTop = 0;        // resting top (no spread)
  float alpha = 0;          // 0: not drawn
  bool trail = false;
  float trailFrom = 0, trailTo = 0;  // y where the trail is strongest / fades out
  float trailAlpha = 0;
};
struct Scene {
  float W = 0, H = 0;
  float A = 0, S = 0, G = 0;
  float dim = 0;
  float haloAlpha = 0;  // alpha of each halo ring; 0: no halo
  Tile tiles[4];
  float shine = 0;        // shine progress over the tiles
  float edgeIntensity = 0, edgeLength = 0;
  float flash = 0;
  bool edgeBeforeTiles = false;  // the farewell draws the light first
};
Scene IntroScene(float t, float W, float H);
Scene FarewellScene(float t, float W, float H);
}  // namespace Fx

class FxWindow : public SurfaceWindow {
 public:
  double start = 0;
  bool done = false;
  IntroOptions options;
  double now = 0;  // the frame time of the last Animate, which Paint draws

 protected:
  void PaintScene(ID2D1DeviceContext* dc, const Fx::Scene& scene);
  void DrawEdgeGlow(ID2D1DeviceContext* dc, float intensity, float length);
  void DrawCentreFlash(ID2D1DeviceContext* dc, float intensity, float A, float G);
  void DrawShine(ID2D1DeviceContext* dc, const D2D1_ROUNDED_RECT& tile, float progress, float alpha,
                 float A);
  // Clicks pass through and the window never activates.
  LRESULT PassThroughProc(UINT msg, WPARAM wParam, LPARAM lParam);
};

class IntroWindow : public FxWindow {
 public:
  ~IntroWindow() override;
  bool Animate(double now, float dt) override;
  void Paint(ID2D1DeviceContext* dc) override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class FarewellWindow : public FxWindow {
 public:
  ~FarewellWindow() override;
  bool Animate(double now, float dt) override;
  void Paint(ID2D1DeviceContext* dc) override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool noAction = false;
  uint8_t variant = 0;
  float speed = 1.f;
  std::function<void()> action;
  unsigned holdMs = 0;  // the timer set at the end, 0 before
};

std::vector<std::unique_ptr<IntroWindow>>& IntroWindows();
std::vector<std::unique_ptr<FarewellWindow>>& FarewellWindows();
