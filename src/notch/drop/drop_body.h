// The notch drop's body: the shapes that go into the glow layer (the drop,
// the neck at birth and death, the wet gloss, the bumps of a new card and
// the droplet tentacles), the tinted shine, and the shoulders that join a
// drop fused with the top edge to that edge. Inputs are plain values so the
// window's painter calls it in one line and tests build any state.
#pragma once
#include <windows.h>
#include <d2d1_1.h>

#include <vector>

#include "notch/drop/glow_layer.h"
#include "notch/drop/goo_cpu.h"

struct DropDroplet {
  float angle = 0;     // radians
  float distance = 0;  // px
  float life = 1;      // s
  float age = 0;       // s; negative while it waits
  float drift = 0;     // -0.45..0.45
  float radius = 4;    // px
};

struct DropBody {
  D2D1_RECT_F shape{};          // the drop rectangle, window pixels
  float windowWidth = 0;
  float windowHeight = 0;
  float scale = 1;              // DPI scale
  bool restingShown = false;    // a resting drop in phase Shown
  float restingCorner = 0;      // its corner (the resting shape target)
  int notchIdle = 0;            // NotchIdle
  int tint = 0;                 // NotchTint
  int effects = 0;              // NotchEffects: 0 full, 1 reduced (the drop only)
  float alert = 0;
  float fade = 0;
  float gloss = 0;
  float bump = 0;
  float shownTime = 0;
  std::vector<DropDroplet> droplets;
  bool settled = false;
  float dropTop = 10;           // NotchDropTop x scale: the clip line of NotchIdle 5
};

// The shine for a tint (any unknown value is violet; 5 has none), mixed
// towards the alert colours while alert > 0.01.
GooShine DropShine(int tint, float alert, bool off);
// The shine a body gets (off for reduced effects and the resting drop of NotchIdle 5).
GooShine DropShineFor(const DropBody& body);
float DropCornerRadius(const DropBody& body);
// Rows added above the window when the drop reaches above it: ceil(-top) + 40.
int DropExtraHeight(const DropBody& body);
float DropBlurRadius(const DropBody& body);
// The clip line (-1 for none).
float DropClipLine(const DropBody& body);

// A point of a rounded rectangle's outline seen from its centre at an angle
// (0 points right, pi/2 down) and the outward normal there.
struct OutlinePoint {
  float x, y, nx, ny;
};
OutlinePoint RoundRectOutlinePoint(const D2D1_RECT_F& r, float radius, float angle);

// Everything the body draws into the layer, in order.
std::vector<GooShape> DropShapes(const DropBody& body);

// The body through the glow layer; without a context (Begin fails) the plain
// opaque black rounded rectangle.
void PaintDropBody(ID2D1DeviceContext* dc, GlowEffect& glow, const DropBody& body);

// The shoulders: the concave fillets that join the sides of a drop fused
// with the top edge to that edge.
struct ShoulderFacts {
  int notchIdle = 0;
  float dropTopOffset = 0;  // the drop's top offset; shoulders only at 0 or above the edge
  float left = 0;           // the drop's left and right edges
  float right = 0;
  float topY = 0;           // the line the fillets join
  bool expanded = false;
  float scale = 1;
};
// One filled figure into the sink: from (x + r d, y) to (x, y), (x, y + r)
// and a small arc of radius r back (clockwise for d >= 0), closed.
void AddShoulder(ID2D1GeometrySink* sink, float x, float direction, float r, float y);
bool WantsShoulders(const ShoulderFacts& f);
float ShoulderRadius(const ShoulderFacts& f);
void PaintShoulders(ID2D1DeviceContext* dc, const ShoulderFacts& f);
