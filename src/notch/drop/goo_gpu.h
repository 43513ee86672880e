// The goo layer on Direct2D's effects: the drop's shapes are drawn into an
// offscreen bitmap, blurred, cut back at half alpha by a colour matrix, and
// two shifted copies of that outline cut the rim crescents out of it, which
// two more colour matrices tint. Where any of the eight effects cannot be
// made the layer stays empty and the caller uses SoftGoo instead.
#pragma once
#include <windows.h>
#include <d2d1_1.h>
#include <wrl/client.h>

#include "notch/drop/goo_cpu.h"

class GooLayer {
 public:
  // The bitmap (at least width x height) and the effects on this context;
  // false, with everything released, when any cannot be made.
  bool Ensure(ID2D1DeviceContext* dc, int width, int height);
  bool Ready() const { return blur_ != nullptr; }
  ID2D1Bitmap1* Bitmap() const { return bitmap_.Get(); }
  // Draws the thresholded body and, when the shine is on, the tinted rims of
  // what was drawn into Bitmap(), at offset on the context's current target.
  void Draw(ID2D1DeviceContext* dc, const GooFrame& frame, D2D1_POINT_2F offset);
  void Release();

 private:
  Microsoft::WRL::ComPtr<ID2D1DeviceContext> dc_;
  Microsoft::WRL::ComPtr<ID2D1Bitmap1> bitmap_;
  int bitmapWidth_ = 0;
  int bitmapHeight_ = 0;
  Microsoft::WRL::ComPtr<ID2D1Effect> blur_, threshold_, shiftUp_, shiftDown_, rimA_, rimB_, tintA_,
      tintB_;
};

// The colour matrices of the graph (row-major 5 x 4: inputs r, g, b, a, 1 by
// outputs r, g, b, a): alpha' = k alpha + 0.5 - 0.5 k, k = 1 + 1.75 sigma,
// colours unchanged; and a tint that paints the colour with alpha scaled.
D2D1_MATRIX_5X4_F ThresholdMatrix(float sigma);
D2D1_MATRIX_5X4_F TintMatrix(const float rgb[3], float alphaScale);
