// The goo layer worked out on the CPU, for graphics stacks whose Direct2D
// effects cannot be made or draw nothing. It records the drop's shapes,
// renders their coverage into a float alpha buffer over their bounding box,
// blurs it, cuts the blur back at half alpha (so shapes that come close melt
// together), optionally clears the rows above a clip line and derives the two
// rim crescents from copies of the outline shifted up and down. The result is
// premultiplied BGRA pixels over the box, ready to upload and draw.
// Plain values only: no Windows types, so the maths is tested on buffers.
#pragma once
#include <cstdint>
#include <vector>

struct GooShape {
  enum Kind { RoundRect, Blob, Circle } kind = Circle;
  // RoundRect: left, top, right, bottom and the corner radius.
  // Blob and Circle: centre (x0, y0) and radius.
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float radius = 0;
  float strength = 1;  // blobs: alpha = clamp(strength * (1 - d / radius))
};

// The tinted shine on the outline: the highlight along the top edge, the rim
// along the bottom edge. Colours are straight RGB in 0..1.
struct GooShine {
  bool on = false;
  float highlight[3] = {1, 1, 1};
  float rim[3] = {1, 1, 1};
  float highlightStrength = 0.6f;
  float rimStrength = 0.45f;
  float width = 1.7f;  // rim width r; the crescents are 1.3 r thick (times the scale)
};

struct GooFrame {
  float sigma = 3;        // blur radius handed by the painter
  GooShine shine;
  float clipLine = -1;    // rows above this y are cleared; negative: none
  float scale = 1;        // the window's DPI scale (rim thickness)
  float opacity = 1;      // multiplies the rims' alpha
};

class SoftGoo {
 public:
  // Forgets the shapes. The layer spans x 0..width and y -extraTop..height.
  void Begin(int width, int height, int extraTop = 0);
  void AddRoundRect(float left, float top, float right, float bottom, float radius);
  void AddBlob(float x, float y, float radius, float strength);
  void AddCircle(float x, float y, float radius);
  const std::vector<GooShape>& Shapes() const { return shapes_; }

  // Renders the recorded shapes; false (and an empty box) when nothing shows.
  bool Render(const GooFrame& frame);

  // The result: the box in layer coordinates (y may be negative) and, per
  // pixel of the box, the thresholded body alpha, the two rim alphas (before
  // tint and strength) and the premultiplied BGRA pixel (0xAARRGGBB).
  int boxX = 0, boxY = 0, boxW = 0, boxH = 0;
  std::vector<float> body;
  std::vector<float> rimTop;
  std::vector<float> rimBottom;
  std::vector<uint32_t> pixels;

  // Alpha of the result at a layer pixel (0 outside the box).
  float BodyAt(int x, int y) const;
  float RimTopAt(int x, int y) const;
  float RimBottomAt(int x, int y) const;

 private:
  float At(const std::vector<float>& v, int x, int y) const;
  int width_ = 0, height_ = 0, extraTop_ = 0;
  std::vector<GooShape> shapes_;
};

// The pieces of Render, on their own for tests.
// Coverage of a pixel whose centre lies at signed distance d from an edge
// (negative inside): clamp(0.5 - d, 0, 1).
float EdgeCoverage(float signedDistance);
// Signed distance of a point from a rounded rectangle (negative inside).
float RoundRectDistance(float px, float py, const GooShape& s);
// Normalised Gaussian weights for taps -radius..radius, sigma' = max(0.5,
// sigma) and radius = ceil(3 sigma').
std::vector<float> GaussianKernel(float sigma);
// In place, separable, with transparent pixels beyond the buffer's edges.
void BlurAlpha(std::vector<float>& a, int w, int h, float sigma);
// alpha' = clamp(k alpha + 0.5 - 0.5 k), k = 1 + 1.75 sigma.
float ThresholdAlpha(float alpha, float sigma);
