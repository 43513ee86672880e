// Strokes drawn the same everywhere. Direct2D's own stroking is used where it
// draws right; where a self-test finds that it ignores custom dashes, draws
// round caps flat or lets a translucent self-crossing stroke build up colour
// (Wine), our layer does that part: dashes split by arc length along our own
// flattening of the figure (phase kept across vertices), a half-width disc at
// each end of round-capped dashes and strokes, and translucent strokes drawn
// opaque into a compatible target and drawn back at their opacity. The test
// runs once per graphics generation. UI thread only.
#pragma once
#include <windows.h>
#include <d2d1_1.h>
#include <wrl/client.h>

#include <vector>

// A path of figures made of lines and cubic curves.
class FigurePath {
 public:
  struct Segment {
    bool cubic = false;
    D2D1_POINT_2F c1{}, c2{}, end{};
  };
  struct Figure {
    D2D1_POINT_2F start{};
    std::vector<Segment> segments;
    bool closed = false;
  };
  void Begin(D2D1_POINT_2F p);
  void LineTo(D2D1_POINT_2F p);
  void CubicTo(D2D1_POINT_2F c1, D2D1_POINT_2F c2, D2D1_POINT_2F p);
  void Close();
  bool Empty() const { return figures.empty(); }
  std::vector<Figure> figures;
};

struct StrokeOptions {
  float width = 1;
  std::vector<float> dashes;  // in multiples of the width; empty = solid
  D2D1_LINE_JOIN join = D2D1_LINE_JOIN_ROUND;
  bool roundCaps = true;      // start and end caps (else flat)
  bool roundDashCaps = true;  // the caps of every dash
  float miterLimit = 4;
};

// What Direct2D draws right on the current device.
struct StrokeSupport {
  bool dashes = true;
  bool roundCaps = true;
  bool oneCoat = true;  // a translucent stroke crossing itself keeps one coat
  bool All() const { return dashes && roundCaps && oneCoat; }
};
// The self-test's answer for the current graphics generation (made on first
// use; without a factory everything counts as supported).
StrokeSupport ChosenStrokeSupport();
// Tests: 0 = always Direct2D's strokes, 1 = always our layer, -1 = choose.
void ForceStrokeLayerForTest(int mode);
// The test itself on a 16 x 16 WIC target: pixels read back.
StrokeSupport ProbeStrokeSupport();

// A Direct2D path geometry of the path (filled or stroked); null on failure.
Microsoft::WRL::ComPtr<ID2D1PathGeometry> MakePathGeometry(const FigurePath& path);
// Direct2D's stroke style for these options; null on failure.
Microsoft::WRL::ComPtr<ID2D1StrokeStyle> MakeD2DStrokeStyle(const StrokeOptions& opts);

// Strokes the path with the brush's colour (its alpha and opacity as one
// coat) under the target's transform.
void StrokePathOn(ID2D1RenderTarget* rt, ID2D1SolidColorBrush* brush, const FigurePath& path,
                  const StrokeOptions& opts);

// Our flattening: each figure as a polyline (a closed figure ends on its
// start point). tolerance in path units.
std::vector<std::vector<D2D1_POINT_2F>> FlattenPath(const FigurePath& path, float tolerance);
// The dashes of a polyline: pattern lengths alternate dash, gap, ...; the
// phase runs on across vertices. Each dash is a polyline of its own.
std::vector<std::vector<D2D1_POINT_2F>> SplitDashes(const std::vector<D2D1_POINT_2F>& line,
                                                    const std::vector<float>& pattern);
