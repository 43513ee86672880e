// The drop's offscreen glow layer as the notch painter sees it: begin, add
// the shapes, composite. Behind it either the Direct2D effect graph
// (GooLayer) or, where that cannot be made or draws nothing, the CPU stand-in
// (SoftGoo). The choice is made once per graphics generation for the
// process: any effect that cannot be made, or a 16 x 16 test disc whose
// centre comes back transparent through the graph, selects SoftGoo.
#pragma once
#include <windows.h>
#include <d2d1_1.h>
#include <wrl/client.h>

#include "notch/drop/goo_gpu.h"
#include "notch/drop/goo_cpu.h"

enum class GlowMode { None, Goo, Soft };

class GlowEffect {
 public:
  // Starts a layer of width x height (plus extraHeight rows above the top,
  // for shapes that reach above the window); false without a context.
  bool Begin(ID2D1DeviceContext* dc, int width, int height, int extraHeight = 0,
             float scale = 1.f);
  void AddRoundRect(const D2D1_RECT_F& shape, float radius);
  void AddBlob(float x, float y, float radius, float strength);
  void AddCircle(float x, float y, float radius);
  // Blurs, thresholds, clears above clipLine (negative: none) and draws the
  // body with its shine onto the context's target.
  void Composite(float blurRadius, const GooShine& shine, float clipLine);
  // Drops every device object (the window's device resources).
  void ReleaseDeviceObjects();

  // What this layer drew with last.
  GlowMode Mode() const { return mode_; }
  const SoftGoo& Soft() const { return soft_; }

  // The process's choice for the current graphics generation (made on the
  // first Begin of that generation).
  static GlowMode ChosenMode();
  // Tests: always the CPU stand-in (or back to choosing).
  static void ForceSoftGooForTest(bool on);

 private:
  void DrawSoft(const GooFrame& frame);

  GlowMode mode_ = GlowMode::None;
  bool active_ = false;
  int generation_ = -1;
  ID2D1DeviceContext* dc_ = nullptr;  // borrowed between Begin and Composite
  int width_ = 0, height_ = 0, extra_ = 0;
  float scale_ = 1;
  Microsoft::WRL::ComPtr<ID2D1Image> savedTarget_;
  D2D1_MATRIX_3X2_F savedTransform_{};
  GooLayer goo_;
  SoftGoo soft_;
  Microsoft::WRL::ComPtr<ID2D1Bitmap> softBitmap_;
  int softWidth_ = 0, softHeight_ = 0;
};
