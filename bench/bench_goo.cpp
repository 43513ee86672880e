// Times the notch drop's software goo per frame: the card panel (a 650 x 260
// layer with a 400-px panel, bumps and two tentacles), the small resting
// drop, and one whole card-panel frame (drop body and demo card) drawn and
// presented through the process's presenter.
#include <windows.h>

#include <cstdio>
#include <numbers>

#include "gfx/gfx.h"
#include "gfx/surface.h"
#include "notch/window/card_paint.h"
#include "notch/drop/drop_body.h"
#include "notch/drop/goo_cpu.h"
#include "bench_clock.h"

namespace {

// A fixed pose: the panel is 400 wide and centred in the 650-wide layer, with droplets at 0.4 and
// 0.7 of pi (72 and 126 degrees). Nothing advances between calls, so each frame paints the same
// body.
DropBody PanelBody() {
  DropBody b;
  b.shape = D2D1::RectF(125, 8, 525, 160);
  b.windowWidth = 650;
  b.windowHeight = 260;
  b.bump = 0.8f;
  b.shownTime = 0.4f;
  for (int i = 0; i < 2; ++i) {
    DropDroplet d;
    d.angle = std::numbers::pi_v<float> * (0.4f + 0.3f * i);
    d.distance = 30;
    d.life = 1;
    d.age = 0.4f;
    d.radius = 4.5f;
    b.droplets.push_back(d);
  }
  return b;
}

// Returns seconds per round. The shapes and frame settings are worked out once before the clock
// starts, so the loop measures starting the layer, adding the shapes and rendering.
double TimeSoft(const DropBody& b, int rounds) {
  SoftGoo g;
  GooFrame f;
  f.sigma = DropBlurRadius(b);
  f.shine = DropShineFor(b);
  f.clipLine = DropClipLine(b);
  std::vector<GooShape> shapes = DropShapes(b);
  double start = Seconds();
  for (int i = 0; i < rounds; ++i) {
    // Each round starts its layer with Begin, then adds the shapes, and calls Render last.
    g.Begin(static_cast<int>(b.windowWidth), static_cast<int>(b.windowHeight), DropExtraHeight(b));
    for (const GooShape& s : shapes) {
      // The shape's fields are shared between kinds: x1 and y1 are read for a rounded rectangle,
      // strength for a blob, and a circle needs just its centre and radius. Any kind not tested
      // here is added as a circle.
      if (s.kind == GooShape::RoundRect) g.AddRoundRect(s.x0, s.y0, s.x1, s.y1, s.radius);
      else if (s.kind == GooShape::Blob) g.AddBlob(s.x0, s.y0, s.radius, s.strength);
      else g.AddCircle(s.x0, s.y0, s.radius);
    }
    g.Render(f);
  }
  return (Seconds() - start) / rounds;
}

// A real window whose Paint draws the drop body first and the cards over it. The body and the
// scene are rebuilt on each paint, so that cost is part of the measured frame.
class BenchSurface : public SurfaceWindow {
 public:
  void Paint(ID2D1DeviceContext* dc) override {
    DropBody b = PanelBody();
    PaintDropBody(dc, glow, b);
    CardsScene scene;
    scene.windowWidth = 650;
    scene.shape = b.shape;
    scene.cardWidth = 400;
    // The stubs return no bitmap and a fixed name, which keeps icon loading and application
    // lookups out of the timing.
    scene.icon = [](const std::wstring&, int) -> ID2D1Bitmap* { return nullptr; };
    scene.appName = [](const std::wstring&) { return std::wstring(L"Configuraci\u00f3n"); };
    // The hit list is a member and outlives the frame, so it is emptied before the cards are
    // painted again. The layout cache is deliberately not cleared: later frames can use what the
    // first one made.
    hits.clear();
    PaintCards(dc, cards, scene, cache, measurer, hits);
  }
  void ReleaseDeviceResources() override { glow.ReleaseDeviceObjects(); }
  GlowEffect glow;
  GfxCardTextMeasurer measurer;
  std::vector<NotchCard> cards;
  std::vector<CardLayout> cache;
  std::vector<CardHit> hits;
};

}  // namespace

int main() {
  const int rounds = 200;
  double panel = TimeSoft(PanelBody(), rounds);
  DropBody rest;
  // The resting shape is 140 wide, centred at x = 325, and starts 30 pixels above the layer, so
  // just its lower 34 pixels lie inside.
  rest.shape = D2D1::RectF(255, -30, 395, 34);
  rest.windowWidth = 650;
  rest.windowHeight = 260;
  rest.restingShown = true;
  rest.restingCorner = 14;
  rest.notchIdle = 5;
  rest.settled = true;
  double resting = TimeSoft(rest, rounds);
  std::printf("soft goo, card panel 650 x 260 with bumps and tentacles  %8.2f ms\n", panel * 1e3);
  std::printf("soft goo, resting drop                                   %8.2f ms\n", resting * 1e3);

  // The software timings are finished by now; COM and the graphics device are needed only for the
  // window frames.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (Gfx::Get().Init()) {
    {
      BenchSurface w;
      NotchCard c;
      c.toast = DemoToastFor(0);
      w.cards.push_back(std::move(c));
      if (w.Create(L"Quorvane.BenchGoo", L"", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, 0, 0,
                   650, 260)) {
        ShowWindow(w.hwnd, SW_SHOWNOACTIVATE);
        w.dirty = true;
        w.Render();  // the first frame makes the layouts and the bitmaps
        const int frames = 60;
        double start = Seconds();
        for (int i = 0; i < frames; ++i) {
          // The flag is set before each Render, as for the first frame, so that every pass asks
          // for a new paint.
          w.dirty = true;
          w.Render();
        }
        std::printf("card-panel frame through the presenter                   %8.2f ms\n",
                    (Seconds() - start) / frames * 1e3);
      }
      // The window goes, and w leaves scope, before the graphics objects it draws with are
      // released.
      w.Destroy();
    }
    Gfx::Get().ReleaseAll();
  }
  CoUninitialize();
  return 0;
}
