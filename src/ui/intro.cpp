/*
 * Plays two full-screen effects, an intro and a farewell, in one click-through topmost window per
 * display. Each window turns the clock into scene time in Animate and Paint; the functions in Fx
 * turn that time into a Scene of positions and opacities, and PaintScene draws it. The Fx scene
 * functions keep no state, so a frame depends only on its time and size. The windows live in two
 * global lists, and an effect that ends posts the destruction of its list instead of deleting
 * windows inside their own methods. The farewell also carries an action, which runs once even when
 * no window can be made.
 */
#include "ui/intro.h"

#include <d2d1_1.h>
#include <d2d1helper.h>
#include <dwmapi.h>

#include <algorithm>
#include <cmath>

#include "config/config.h"
#include "gfx/gfx.h"
#include "gfx/presenter.h"
#include "gfx/surface.h"
#include "base/util.h"

// ---------------------------------------------------------------------------
// Timings, colours and easings.

namespace Fx {

// Multiplies elapsed time. With 1.8 the point 1.8 of the scene's timeline is reached after one
// real second. Unknown settings play at normal speed.
float SpeedFactor(int introSpeed) {
  switch (introSpeed) {
    case 1: return 1.35f;
    case 2: return 1.8f;
    default: return 1.0f;
  }
}

float FarewellSpeed(int introSpeed, int variant) {
  // The two factors combine: speed setting 2 with variant 1 gives 1.8 * 2.4 = 4.32.
  return SpeedFactor(introSpeed) * (variant == 1 ? 2.4f : 1.0f);
}

// kIntroHold is in scene time, so it is divided by the factor to get a moment on the real clock.
double IntroHoldUntil(double start, float factor) { return start + kIntroHold / factor; }

bool IntroRunning(double now, double start, float factor) {
  return factor * (now - start) < kIntroEnd;
}

bool FarewellRunning(double now, double start, float speed) {
  return (now - start) * speed < kFarewellEnd;
}

// How long, in real milliseconds, a finished farewell stays up before its timer removes it. The
// long time applies only when an action was given and the variant isn't 1. The speed setting
// doesn't shorten it.
unsigned FarewellHoldMs(bool noAction, int variant) {
  return (noAction || variant == 1) ? 1200u : 8000u;
}

bool ReadColorization(DWORD& color) {
  DWORD c = 0;
  BOOL opaque = FALSE;
  if (FAILED(DwmGetColorizationColor(&c, &opaque))) return false;
  // Assigned only on success, so a failed read leaves the caller's value alone.
  color = c;
  return true;
}

// The reader is a parameter, so setting 1 can be used without asking the system.
Rgb EdgeColour(int introColor, const ColorizationFn& read) {
  switch (introColor) {
    case 1: {
      DWORD c = 0;
      // The value is 0xAARRGGBB and its alpha is dropped: 0xC40078D4 gives {0, 120, 212}. An empty
      // or failing reader falls through to the fixed blue below.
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
  // The mask keeps the index inside the table: tile 5 takes entry 1.
  return kWindows[tile & 3];
}

static float Clamp01(float x) { return x < 0.f ? 0.f : (x > 1.f ? 1.f : x); }

// Position of t between a and b, held to 0..1: Progress(0.8, 1.5, 1.15) is 0.5. The ends must
// differ, since their distance is the divisor.
float Progress(float a, float b, float t) { return Clamp01((t - a) / (b - a)); }
float SmoothProgress(float a, float b, float t) { return SmoothStep(Progress(a, b, t)); }
float EaseOutCubic(float x) {
  x = Clamp01(x);
  float u = 1.f - x;
  return 1.f - u * u * u;
}
// Unlike EaseOutCubic this doesn't clamp, so x must already lie in 0..1; the scenes pass it the
// result of Progress. Both halves give 0.5 at x = 0.5, so the motion has no jump.
float EaseInOutCubic(float x) {
  if (x < 0.5f) return 4.f * x * x * x;
  float u = 2.f - 2.f * x;
  return 1.f - u * u * u / 2.f;
}

static constexpr float kPi = 3.14159f;

// Resting place of the four tiles around the centre (0 top-left, 1
// top-right, 2 bottom-left, 3 bottom-right).
static void RestingPlaces(Scene& sc) {
  // Reads W, H, S and G, so the scene must have them first. With W = 1920, S = 86 and G = 11 the
  // left tiles start at 960 - 5.5 - 86 = 868.5 and the right ones at 965.5.
  for (int i = 0; i < 4; ++i) {
    bool right = (i == 1 || i == 3);
    bool bottom = (i >= 2);
    sc.tiles[i].left = right ? sc.W / 2 + sc.G / 2 : sc.W / 2 - sc.G / 2 - sc.S;
    sc.tiles[i].restTop = bottom ? sc.H / 2 + sc.G / 2 : sc.H / 2 - sc.G / 2 - sc.S;
    sc.tiles[i].top = sc.tiles[i].restTop;
  }
}

// Timeline in scene seconds: tiles pop up until 0.8, a shine crosses them until 1.5, the rows part
// until 1.82 and fly to the top and bottom edges until 3.82. The edge glow starts at 3.4, before
// they land, and the dimming is gone by 4.8.
Scene IntroScene(float t, float W, float H) {
  Scene sc;
  sc.W = W;
  sc.H = H;
  // The unit for the other sizes, taken from the shorter side so that the group fits either
  // orientation: 1920 x 1080 gives 183.6.
  sc.A = 0.17f * std::min(W, H);
  sc.dim = 0.42f * SmoothProgress(0.f, 0.6f, t) * (1.f - SmoothProgress(3.8f, 4.8f, t));
  float p = Progress(0.f, 0.8f, t);
  float appear = EaseOutCubic(p);
  float y = p - 1.f;
  // A slight overshoot: 0.55 at p = 0, about 1.013 near p = 0.7 and exactly 1 at p = 1.
  float pop = 0.55f + 0.45f * (1.f + 0.9f * y * y + 1.9f * y * y * y);
  sc.shine = Progress(0.8f, 1.5f, t);
  float spread = 0.18f * sc.A * SmoothProgress(1.5f, 1.82f, t);
  float fly = EaseInOutCubic(Progress(1.82f, 3.82f, t));
  sc.S = 0.47f * sc.A * pop;
  sc.G = 0.06f * sc.A * pop;
  RestingPlaces(sc);
  // The sine is 0 at both ends of the shine and 1 in the middle, so the halo swells from 0.35 of
  // its strength to full and back while the shine passes.
  sc.haloAlpha = 0.055f * (1.f - fly) * appear * (0.35f + 0.65f * std::sin(kPi * sc.shine));
  // The tiles stay opaque for the first 35 percent of the eased flight and are gone as they reach
  // the edge.
  float a = appear * (1.f - SmoothProgress(0.35f, 1.f, fly));
  for (int i = 0; i < 4; ++i) {
    Tile& tile = sc.tiles[i];
    bool top = i < 2;
    if (a <= 0.003f) {
      tile.alpha = 0.f;
      continue;
    }
    tile.alpha = a;
    // Where the flight starts from. The upper row moves up and the lower row down by the same
    // spread.
    float m = top ? tile.restTop - spread : tile.restTop + spread;
    // The tile's top at the end of the flight. For the lower row it is H - S, so that the tile's
    // bottom edge meets the screen's.
    float target = top ? 0.f : H - sc.S;
    tile.top = m + fly * (target - m);
    // Before the flight both ends of the trail would coincide, so there is none.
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
  // Peaks at 1.55, while the rows are parting, and has faded by 1.97.
  sc.flash = SmoothProgress(1.35f, 1.55f, t) * (1.f - SmoothProgress(1.55f, 1.97f, t));
  return sc;
}

// Roughly the intro in reverse: the edge glow shrinks until 1.2, tiles fly in from the edges
// between 0.35 and 2.15, close up by 2.5 and shine until 3.2. The screen goes black from 2.9 to
// 3.9 and the tiles fade out from 3.7 to 4.3.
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
  // Moves from the 0.42 dim to full black as c rises: with e = 1 and c = 0.5 it is 0.21 + 0.5 =
  // 0.71. PaintScene fills it beneath the tiles, so they stay visible on the black until they
  // fade.
  sc.dim = e * 0.42f * (1.f - c) + c;
  sc.edgeIntensity =
      EaseOutCubic(Progress(0.f, 0.3f, t)) * (1.f - SmoothProgress(0.3f, 1.2f, t));
  sc.edgeLength = (1.f - 0.85f * SmoothProgress(0.15f, 1.f, t)) * W;
  float come = EaseInOutCubic(Progress(0.35f, 2.15f, t));
  float a = SmoothProgress(0.35f, 0.95f, t) * (1.f - SmoothProgress(3.7f, 4.3f, t));
  // The dim and edge values are already set, so leaving here skips only the halo, shine, tiles and
  // flash.
  if (a <= 0.003f) return sc;
  float close = SmoothProgress(2.15f, 2.5f, t);
  sc.shine = Progress(2.5f, 3.2f, t);
  // The gap left between the rows on arrival, which shrinks to 0 as they close.
  float spread = (1.f - close) * 0.18f * sc.A;
  float C = close * a * (0.35f + 0.65f * std::sin(kPi * sc.shine));
  sc.haloAlpha = C > 0.003f ? 0.055f * C : 0.f;
  // Full until three quarters of the eased flight, then fading to nothing on arrival.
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
  // Peaks at 2.5, the moment the rows have closed.
  sc.flash = SmoothProgress(2.3f, 2.5f, t) * (1.f - SmoothProgress(2.5f, 2.85f, t)) * a;
  return sc;
}

}  // namespace Fx

// ---------------------------------------------------------------------------
// Options and displays.

namespace {
BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  if (GetMonitorInfoW(monitor, &mi)) reinterpret_cast<std::vector<RECT>*>(data)->push_back(mi.rcMonitor);
  // TRUE continues the enumeration, so a display that can't be queried is left out without losing
  // the others.
  return TRUE;
}

D2D1_COLOR_F ToColour(const Fx::Rgb& c, float alpha) {
  return D2D1_COLOR_F{c.r / 255.f, c.g / 255.f, c.b / 255.f, alpha};
}

// Together these keep the effect out of the user's way: it takes no activation or clicks and has
// no taskbar button. WS_EX_NOREDIRECTIONBITMAP drops the window's ordinary GDI surface.
constexpr DWORD kFxExStyle = WS_EX_NOACTIVATE | WS_EX_NOREDIRECTIONBITMAP | WS_EX_TOOLWINDOW |
                             WS_EX_TRANSPARENT | WS_EX_TOPMOST;
constexpr UINT_PTR kFarewellTimer = 1;
}  // namespace

IntroOptions IntroOptionsOf(const Config& c) {
  IntroOptions o;
  o.speed = c.IntroSpeed;
  o.color = c.IntroColor;
  o.tiles = c.IntroTiles;
  o.tileColor = static_cast<uint32_t>(c.IntroTileColor);
  return o;
}

IntroOptions IntroOptionsFromConfig() { return IntroOptionsOf(g_config); }

std::vector<RECT> EffectMonitorRects() {
  std::vector<RECT> rects;
  EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&rects));
  return rects;
}

// ---------------------------------------------------------------------------
// Windows.

namespace {
// Outside any drawing (the probe draws on the shared context itself).
void RefreshGradientProbe() { Gfx::Get().ProbeGradients(); }
}  // namespace

std::vector<std::unique_ptr<IntroWindow>>& IntroWindows() {
  // The surface list first, so it outlives the windows held here at exit.
  static const bool listFirst = (SurfaceWindow::All(), true);
  (void)listFirst;
  static std::vector<std::unique_ptr<IntroWindow>> list;
  return list;
}

std::vector<std::unique_ptr<FarewellWindow>>& FarewellWindows() {
  static const bool listFirst = (SurfaceWindow::All(), true);
  (void)listFirst;
  static std::vector<std::unique_ptr<FarewellWindow>> list;
  return list;
}

double ShowIntro() { return ShowIntroOn(EffectMonitorRects(), IntroOptionsFromConfig()); }

namespace {
// Raised by every intro, so that the destruction an ended intro posts can tell
// whether the windows it finds are still its own.
uint32_t g_introGeneration = 0;
}  // namespace

// Returns the real time until which the intro holds, or 0.0 when no window could be made.
double ShowIntroOn(const std::vector<RECT>& monitors, const IntroOptions& options) {
  // A running intro is replaced, not joined. Raising the generation afterwards also makes a
  // destruction it had already posted do nothing.
  DestroyIntro();
  ++g_introGeneration;
  RefreshGradientProbe();
  // One start for all displays, so their animations run in step.
  const double start = NowSeconds();
  const float factor = Fx::SpeedFactor(options.speed);
  for (const RECT& r : monitors) {
    auto w = std::make_unique<IntroWindow>();
    w->options = options;
    // One pixel shorter than the display.
    if (!w->Create(L"Quorvane.Intro", L"", WS_POPUP, kFxExStyle, r.left, r.top, r.right - r.left,
                   r.bottom - r.top - 1, nullptr, 0))
      continue;
    SetWindowPos(w->hwnd, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top - 1,
                 SWP_NOACTIVATE);
    // now begins equal to start, so a paint before the first Animate shows time 0.
    w->start = w->now = start;
    ShowWindow(w->hwnd, SW_SHOWNOACTIVATE);
    w->dirty = true;
    IntroWindows().push_back(std::move(w));
  }
  return IntroWindows().empty() ? 0.0 : Fx::IntroHoldUntil(start, factor);
}

void ShowFarewell(std::function<void()> action, int variant) {
  ShowFarewellOn(EffectMonitorRects(), IntroOptionsFromConfig(), std::move(action), variant);
}

void ShowFarewellOn(const std::vector<RECT>& monitors, const IntroOptions& options,
                    std::function<void()> action, int variant) {
  if (!FarewellWindows().empty()) {
    // One farewell at a time; a second request still does what it asks
    // (dropping "Bloquear pantalla" would leave the computer unlocked).
    if (action) action();
    return;
  }
  RefreshGradientProbe();
  const double start = NowSeconds();
  const float speed = Fx::FarewellSpeed(options.speed, variant);
  const bool noAction = !action;
  bool gaveAction = false;
  for (const RECT& r : monitors) {
    auto w = std::make_unique<FarewellWindow>();
    w->options = options;
    if (!w->Create(L"Quorvane.Farewell", L"", WS_POPUP, kFxExStyle, r.left, r.top, r.right - r.left,
                   r.bottom - r.top, nullptr, 0))
      continue;
    SetWindowPos(w->hwnd, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOACTIVATE);
    w->variant = static_cast<uint8_t>(variant == 1 ? 1 : 0);
    w->start = w->now = start;
    w->noAction = noAction;
    w->speed = speed;
    // Only the first window that was really made carries the action, so several displays don't run
    // it several times. noAction is copied to all of them, which gives each the same hold time.
    if (!gaveAction) {
      w->action = action;
      gaveAction = true;
    }
    ShowWindow(w->hwnd, SW_SHOWNOACTIVATE);
    w->dirty = true;
    FarewellWindows().push_back(std::move(w));
  }
  // No display got a window, so nothing would ever finish and start the action; it runs right
  // away.
  if (!gaveAction && action) action();
}

void DestroyIntro() {
  // The windows are destroyed from a local list, so code that runs during their destruction and
  // asks for IntroWindows finds it empty instead of half torn down. The clear is there because a
  // moved-from vector has no promised content.
  auto list = std::move(IntroWindows());
  IntroWindows().clear();
  list.clear();
}

void DestroyFarewell() {
  auto list = std::move(FarewellWindows());
  FarewellWindows().clear();
  list.clear();
}

// Hit tests report the window as transparent, and a click that still arrives doesn't activate it.
LRESULT FxWindow::PassThroughProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCHITTEST) return HTTRANSPARENT;
  if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  return DefaultProc(msg, wParam, lParam);
}

IntroWindow::~IntroWindow() { Destroy(); }

// Returns true while more frames are needed. A finished window hides itself at once, but the list
// is destroyed only when the last one is done, because displays may finish on different frames.
bool IntroWindow::Animate(double frameNow, float) {
  now = frameNow;
  RefreshGradientProbe();
  if (done || !hwnd || !IsWindowVisible(hwnd)) return false;
  if (Fx::IntroRunning(now, start, Fx::SpeedFactor(options.speed))) {
    dirty = true;
    return true;
  }
  done = true;
  ShowWindow(hwnd, SW_HIDE);
  bool all = true;
  for (auto& w : IntroWindows())
    if (!w->done) all = false;
  if (all) {
    // A new intro may start before this runs; its windows are not ours to end.
    PostToUi([generation = g_introGeneration] {
      if (generation == g_introGeneration) DestroyIntro();
    });
  }
  return false;
}

LRESULT IntroWindow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  return PassThroughProc(msg, wParam, lParam);
}

void IntroWindow::Paint(ID2D1DeviceContext* dc) {
  // A frame time slightly before start counts as 0 instead of giving a negative scene time.
  float t = static_cast<float>((std::max(now, start) - start) * Fx::SpeedFactor(options.speed));
  PaintScene(dc, Fx::IntroScene(t, static_cast<float>(width), static_cast<float>(height)));
}

FarewellWindow::~FarewellWindow() {
  // Dropped without being run: a farewell destroyed before its end does not perform its action.
  action = nullptr;
  Destroy();
}

bool FarewellWindow::Animate(double frameNow, float) {
  // Time stops once the effect has ended, and Paint uses the fixed end time from then on.
  if (!done) now = frameNow;
  RefreshGradientProbe();
  if (done || !hwnd) return false;
  if (Fx::FarewellRunning(now, start, speed)) {
    dirty = true;
    return true;
  }
  done = true;
  dirty = true;  // the black last frame
  if (action) {
    // Moved out and then emptied, so it can run only once. It is posted, and so runs after this
    // frame's call rather than inside it.
    auto run = std::move(action);
    action = nullptr;
    PostToUi(std::move(run));
  }
  holdMs = Fx::FarewellHoldMs(noAction, variant);
  // Every window sets its own timer. The first to fire removes the whole list, and a later
  // destruction finds nothing left.
  SetTimer(hwnd, kFarewellTimer, holdMs, nullptr);
  return false;
}

LRESULT FarewellWindow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER && wParam == kFarewellTimer) {
    // A window timer repeats until it is killed.
    KillTimer(hwnd, kFarewellTimer);
    // Posted because destroying the list deletes this very window while its procedure is still
    // running.
    PostToUi([] { DestroyFarewell(); });
    return 0;
  }
  return PassThroughProc(msg, wParam, lParam);
}

void FarewellWindow::Paint(ID2D1DeviceContext* dc) {
  float t = done ? Fx::kFarewellEnd : static_cast<float>((std::max(now, start) - start) * speed);
  PaintScene(dc, Fx::FarewellScene(t, static_cast<float>(width), static_cast<float>(height)));
}

// ---------------------------------------------------------------------------
// Drawing shared by both effects.

namespace {
Microsoft::WRL::ComPtr<ID2D1LinearGradientBrush> MakeGradient(ID2D1DeviceContext* dc,
                                                              D2D1_POINT_2F from, D2D1_POINT_2F to,
                                                              const D2D1_GRADIENT_STOP* given,
                                                              UINT count) {
  // A local copy, since FixGradientStops works on the array it is given and the caller's stops are
  // const. Stops beyond the fourth are dropped.
  D2D1_GRADIENT_STOP stops[4];
  count = std::min(count, 4u);
  for (UINT i = 0; i < count; ++i) stops[i] = given[i];
  Gfx::Get().FixGradientStops(stops, count);
  Microsoft::WRL::ComPtr<ID2D1GradientStopCollection> collection;
  // A failure gives a null brush, and the callers then skip that fill; the rest of the frame is
  // still drawn.
  if (FAILED(dc->CreateGradientStopCollection(stops, count, &collection)) || !collection) return nullptr;
  Microsoft::WRL::ComPtr<ID2D1LinearGradientBrush> brush;
  dc->CreateLinearGradientBrush(D2D1::LinearGradientBrushProperties(from, to), collection.Get(), &brush);
  return brush;
}

void FillGradient(ID2D1DeviceContext* dc, const D2D1_RECT_F& rect, D2D1_POINT_2F from, D2D1_POINT_2F to,
                  const D2D1_GRADIENT_STOP* stops, UINT count) {
  if (Microsoft::WRL::ComPtr<ID2D1LinearGradientBrush> brush = MakeGradient(dc, from, to, stops, count))
    dc->FillRectangle(rect, brush.Get());
}
}  // namespace

// Paints from back to front: dimming, the farewell's edge glow, halos, then each tile with its
// trail beneath and its shine on top, the intro's edge glow, and last the flash.
void FxWindow::PaintScene(ID2D1DeviceContext* dc, const Fx::Scene& sc) {
  const float W = sc.W, H = sc.H;
  if (sc.dim > 0.f)
    if (ID2D1SolidColorBrush* br = Gfx::Get().Brush(D2D1_COLOR_F{0, 0, 0, sc.dim}))
      dc->FillRectangle(D2D1::RectF(0, 0, W, H), br);
  if (sc.edgeBeforeTiles) DrawEdgeGlow(dc, sc.edgeIntensity, sc.edgeLength);

  Fx::Rgb colours[4];
  for (int i = 0; i < 4; ++i) colours[i] = Fx::TileColour(i, options.tiles, options.tileColor);
  const float S = sc.S;
  if (sc.haloAlpha > 0.f) {
    // Four rounded squares per tile, each 0.18 S larger on every side than the next, the largest
    // 0.72 S. Their faint layers add up towards the tile, which gives a soft falloff without a
    // blur. They use restTop, so the halo stays at the centre while the tiles move.
    for (int n = 4; n >= 1; --n) {
      float grow = n * 0.18f * S;
      for (int i = 0; i < 4; ++i) {
        const Fx::Tile& tile = sc.tiles[i];
        D2D1_RECT_F r = D2D1::RectF(tile.left - grow, tile.restTop - grow, tile.left + S + grow,
                                    tile.restTop + S + grow);
        FillRoundRect(dc, r, 0.2f * S + grow, ToColour(colours[i], sc.haloAlpha));
      }
    }
  }
  for (int i = 0; i < 4; ++i) {
    const Fx::Tile& tile = sc.tiles[i];
    if (tile.alpha <= 0.003f) continue;
    if (tile.trail && tile.trailFrom != tile.trailTo) {
      D2D1_GRADIENT_STOP stops[2] = {{0.f, ToColour(colours[i], tile.trailAlpha)},
                                     {1.f, ToColour(colours[i], 0.f)}};
      float x0 = tile.left + 0.15f * S, x1 = tile.left + 0.85f * S;
      // The trail can run up or down, so its ends are sorted for the rectangle, while the gradient
      // below keeps their order and is strongest at trailFrom.
      D2D1_RECT_F strip = D2D1::RectF(x0, std::min(tile.trailFrom, tile.trailTo), x1,
                                      std::max(tile.trailFrom, tile.trailTo));
      FillGradient(dc, strip, D2D1::Point2F(x0, tile.trailFrom), D2D1::Point2F(x0, tile.trailTo),
                   stops, 2);
    }
    D2D1_RECT_F r = D2D1::RectF(tile.left, tile.top, tile.left + S, tile.top + S);
    FillRoundRect(dc, r, 0.1f * S, ToColour(colours[i], tile.alpha));
    DrawShine(dc, D2D1::RoundedRect(r, 0.1f * S, 0.1f * S), sc.shine, tile.alpha, sc.A);
  }
  if (!sc.edgeBeforeTiles) DrawEdgeGlow(dc, sc.edgeIntensity, sc.edgeLength);
  if (sc.flash > 0.f) DrawCentreFlash(dc, sc.flash, sc.A, sc.G);
}

void FxWindow::DrawEdgeGlow(ID2D1DeviceContext* dc, float I, float L) {
  if (I <= 0.003f) return;
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  const float D = 0.09f * std::min(W, H);
  const float x0 = (W - L) / 2, x1 = x0 + L;
  // Read on each paint, so with setting 1 a change of the system colour shows during the effect.
  const Fx::Rgb c = Fx::EdgeColour(options.color, Fx::ReadColorization);
  D2D1_COLOR_F base = ToColour(c, 1.f);
  auto with = [&](float a) { return D2D1_COLOR_F{base.r, base.g, base.b, a}; };
  // Halfway from the edge colour to white, cut down to whole 255ths: a channel of 0 becomes 127.5,
  // so 127 / 255.
  D2D1_COLOR_F light{std::floor((0.5f * base.r + 0.5f) * 255.f) / 255.f,
                     std::floor((0.5f * base.g + 0.5f) * 255.f) / 255.f,
                     std::floor((0.5f * base.b + 0.5f) * 255.f) / 255.f, I};
  const float lineDepth = std::max(2.f, 3.f * s);
  for (int edge = 0; edge < 2; ++edge) {
    const bool top = edge == 0;
    const float e = top ? 0.f : H, inner = top ? D : H - D;
    D2D1_RECT_F strip = D2D1::RectF(x0, std::min(e, inner), x1, std::max(e, inner));
    // Two fills share the strip: this one fades from the screen edge inwards, the next is
    // brightest at mid-length and fades towards both ends.
    D2D1_GRADIENT_STOP v[2] = {{0.f, with(0.55f * I)}, {1.f, with(0.f)}};
    FillGradient(dc, strip, D2D1::Point2F(x0, e), D2D1::Point2F(x0, inner), v, 2);
    D2D1_GRADIENT_STOP h[3] = {{0.f, with(0.f)}, {0.5f, with(0.35f * I)}, {1.f, with(0.f)}};
    FillGradient(dc, strip, D2D1::Point2F(x0, e), D2D1::Point2F(x1, e), h, 3);
    D2D1_RECT_F line = top ? D2D1::RectF(x0, 0, x1, lineDepth) : D2D1::RectF(x0, H - lineDepth, x1, H);
    // The same colour with no alpha, so only the opacity changes along the line and its ends don't
    // darken.
    D2D1_COLOR_F clear = light;
    clear.a = 0.f;
    D2D1_GRADIENT_STOP l[3] = {{0.f, clear}, {0.5f, light}, {1.f, clear}};
    FillGradient(dc, line, D2D1::Point2F(x0, e), D2D1::Point2F(x1, e), l, 3);
  }
}

// A thin bar of light across the centre, made of two mirrored gradients that meet at W / 2 with
// the same brightness. It is the gap between the rows plus 1.5 on each side.
void FxWindow::DrawCentreFlash(ID2D1DeviceContext* dc, float F, float A, float G) {
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  const float h = 0.5f * G + 1.5f;
  const D2D1_COLOR_F clear{1, 1, 1, 0}, bright{1, 1, 1, 0.55f * F};
  D2D1_GRADIENT_STOP left[2] = {{0.f, clear}, {1.f, bright}};
  FillGradient(dc, D2D1::RectF(W / 2 - A, H / 2 - h, W / 2, H / 2 + h), D2D1::Point2F(W / 2 - A, H / 2),
               D2D1::Point2F(W / 2, H / 2), left, 2);
  D2D1_GRADIENT_STOP right[2] = {{0.f, bright}, {1.f, clear}};
  FillGradient(dc, D2D1::RectF(W / 2, H / 2 - h, W / 2 + A, H / 2 + h), D2D1::Point2F(W / 2, H / 2),
               D2D1::Point2F(W / 2 + A, H / 2), right, 2);
}

void FxWindow::DrawShine(ID2D1DeviceContext* dc, const D2D1_ROUNDED_RECT& tile, float s, float a,
                         float A) {
  // Nothing is drawn at exactly 0 or 1, before the sweep has begun and after it is over. Here s is
  // the sweep's progress and hides the member of that name.
  if (!(s > 0.f && s < 1.f)) return;
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  // The band's centre travels from 1.4 A left of the middle to 1.4 A right of it; with A = 183.6
  // that is about 257 each way.
  const float x = W / 2 - 1.4f * A + 2.8f * A * SmoothStep(s);
  Microsoft::WRL::ComPtr<ID2D1Factory> factory;
  dc->GetFactory(&factory);
  if (!factory) return;
  Microsoft::WRL::ComPtr<ID2D1RoundedRectangleGeometry> geometry;
  factory->CreateRoundedRectangleGeometry(tile, &geometry);
  factory.Reset();
  if (!geometry) return;
  D2D1_GRADIENT_STOP stops[3] = {{0.f, {1, 1, 1, 0}}, {0.5f, {1, 1, 1, 0.75f * a}}, {1.f, {1, 1, 1, 0}}};
  if (Microsoft::WRL::ComPtr<ID2D1LinearGradientBrush> brush =
          MakeGradient(dc, D2D1::Point2F(x - 0.35f * A, H / 2 - 0.35f * A),
                       D2D1::Point2F(x + 0.35f * A, H / 2 + 0.35f * A), stops, 3))
    dc->FillGeometry(geometry.Get(), brush.Get());
}
