/*
 * Draws one frame of merged black shapes through one of two back ends that share a single Begin,
 * Add, Composite sequence. Begin picks the back end and, for the Direct2D graph, points the
 * context at an offscreen bitmap, so the Add calls paint there at once. For the CPU back end the
 * Add calls only record shapes, and the context stays untouched until Composite renders, uploads
 * and draws them. Composite has to follow a successful Begin, because it is what gives the context
 * its own target and transform back. The back end choice is shared by all instances, while bitmaps
 * and saved state belong to each instance.
 */
#include "notch/drop/glow_layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/log.h"
#include "gfx/gfx.h"

using Microsoft::WRL::ComPtr;

namespace {

// The result of the probe, valid only while generation equals the current graphics generation. The
// test override sits beside it and does not overwrite it, so switching the override off brings the
// earlier choice back.
struct Choice {
  int generation = -1;
  GlowMode mode = GlowMode::None;
  bool forceSoft = false;
};

Choice& TheChoice() {
  static Choice c;
  return c;
}

const D2D1_COLOR_F kBlack{0, 0, 0, 1};

// A small disc through the whole graph: its centre must come back opaque.
// Stacks that create the effects but draw nothing fail here.
bool GraphDrawsDisc(ID2D1DeviceContext* dc) {
  // Small enough to be cheap, yet it runs the same Ensure and Draw calls as a real frame, so
  // success here covers the effects and the drawing together.
  GooLayer probe;
  if (!probe.Ensure(dc, 16, 16)) return false;
  ComPtr<ID2D1Image> saved;
  dc->GetTarget(saved.GetAddressOf());
  D2D1_MATRIX_3X2_F savedTransform;
  dc->GetTransform(&savedTransform);

  D2D1_BITMAP_PROPERTIES1 targetProps = D2D1::BitmapProperties1(
      D2D1_BITMAP_OPTIONS_TARGET,
      D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96, 96);
  // A bitmap that the CPU can map cannot be a draw target, so the graph draws into one bitmap and
  // the result is copied into a second one for reading.
  D2D1_BITMAP_PROPERTIES1 readProps = D2D1::BitmapProperties1(
      D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
      D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96, 96);
  ComPtr<ID2D1Bitmap1> out, read;
  bool ok = false;
  if (SUCCEEDED(dc->CreateBitmap(D2D1::SizeU(16, 16), nullptr, 0, &targetProps,
                                 out.GetAddressOf())) &&
      SUCCEEDED(dc->CreateBitmap(D2D1::SizeU(16, 16), nullptr, 0, &readProps,
                                 read.GetAddressOf()))) {
    dc->SetTransform(D2D1::Matrix3x2F::Identity());
    dc->SetTarget(probe.Bitmap());
    dc->Clear(D2D1::ColorF(0, 0, 0, 0));
    if (ID2D1SolidColorBrush* b = Gfx::Get().Brush(kBlack))
      dc->FillEllipse(D2D1::Ellipse(D2D1::Point2F(8, 8), 6, 6), b);
    dc->SetTarget(out.Get());
    dc->Clear(D2D1::ColorF(0, 0, 0, 0));
    GooFrame frame;
    frame.sigma = 1.6f;
    probe.Draw(dc, frame, D2D1::Point2F(0, 0));
    // The caller's target is bound again and the queued drawing flushed before the copy, so the
    // copy reads a finished bitmap that is no longer being drawn to.
    dc->SetTarget(saved.Get());
    dc->SetTransform(savedTransform);
    dc->Flush();
    D2D1_POINT_2U origin{0, 0};
    D2D1_RECT_U all{0, 0, 16, 16};
    D2D1_MAPPED_RECT mapped{};
    if (SUCCEEDED(read->CopyFromBitmap(&origin, out.Get(), &all)) &&
        SUCCEEDED(read->Map(D2D1_MAP_OPTIONS_READ, &mapped))) {
      uint32_t px = 0;
      // Pixel (8, 8) is the disc's centre: 8 rows of pitch bytes plus 8 pixels of 4 bytes. The
      // pitch comes from the mapping, as rows may be padded beyond 64 bytes. Read as a
      // little-endian integer, BGRA has alpha in the top byte, and more than 127 counts as drawn.
      std::memcpy(&px, mapped.bits + 8 * mapped.pitch + 8 * 4, 4);
      ok = (px >> 24) > 127;
      read->Unmap();
    }
  }
  // Repeated here for the path where a bitmap could not be created; after a full run it sets the
  // same values again.
  dc->SetTarget(saved.Get());
  dc->SetTransform(savedTransform);
  probe.Release();
  return ok;
}

// Probes at most once per generation and returns the stored mode afterwards. The probe draws with
// the given context, so this has to run before Begin redirects the target.
GlowMode Choose(ID2D1DeviceContext* dc) {
  Choice& c = TheChoice();
  if (c.forceSoft) return GlowMode::Soft;
  int gen = Gfx::Get().generation;
  if (c.generation == gen && c.mode != GlowMode::None) return c.mode;
  c.generation = gen;
  c.mode = GraphDrawsDisc(dc) ? GlowMode::Goo : GlowMode::Soft;
  Log(L"notch: glow layer uses %ls", c.mode == GlowMode::Goo ? L"direct2d effects"
                                                             : L"the software goo");
  return c.mode;
}

}  // namespace

// Reads the stored choice without probing. A choice left from an earlier generation reads as None
// until a Begin renews it.
GlowMode GlowEffect::ChosenMode() {
  const Choice& c = TheChoice();
  if (c.forceSoft) return GlowMode::Soft;
  return c.generation == Gfx::Get().generation ? c.mode : GlowMode::None;
}

void GlowEffect::ForceSoftGooForTest(bool on) { TheChoice().forceSoft = on; }

bool GlowEffect::Begin(ID2D1DeviceContext* dc, int width, int height, int extraHeight,
                       float scale) {
  active_ = false;
  if (!dc || width <= 0 || height <= 0) {
    mode_ = GlowMode::None;
    return false;
  }
  // Device objects from an earlier generation cannot be used with the new device, so they go
  // first. The release also clears dc_, which is why dc_ is assigned only after this block.
  if (generation_ != Gfx::Get().generation) {
    ReleaseDeviceObjects();
    generation_ = Gfx::Get().generation;
  }
  dc_ = dc;
  width_ = width, height_ = height, extra_ = std::max(0, extraHeight), scale_ = scale;
  mode_ = Choose(dc);
  // A layer bitmap that cannot be made at this size moves just this frame to the CPU; the shared
  // choice stays Goo and the next Begin tries again.
  if (mode_ == GlowMode::Goo && !goo_.Ensure(dc, width_, height_ + extra_)) mode_ = GlowMode::Soft;
  if (mode_ == GlowMode::Goo) {
    savedTarget_.Reset();
    dc->GetTarget(savedTarget_.GetAddressOf());
    dc->GetTransform(&savedTransform_);
    dc->SetTarget(goo_.Bitmap());
    // Moves layer row -extra_ to bitmap row 0. With 40 extra rows, a shape at y = -40 lands on the
    // first row instead of being cut off.
    dc->SetTransform(D2D1::Matrix3x2F::Translation(0, static_cast<float>(extra_)));
    dc->Clear(D2D1::ColorF(0, 0, 0, 0));
  } else {
    soft_.Begin(width_, height_, extra_);
  }
  active_ = true;
  return true;
}

void GlowEffect::AddRoundRect(const D2D1_RECT_F& shape, float radius) {
  if (!active_) return;
  if (mode_ == GlowMode::Soft) {
    soft_.AddRoundRect(shape.left, shape.top, shape.right, shape.bottom, radius);
  } else if (ID2D1SolidColorBrush* b = Gfx::Get().Brush(kBlack)) {
    dc_->FillRoundedRectangle(D2D1::RoundedRect(shape, radius, radius), b);
  }
}

void GlowEffect::AddBlob(float x, float y, float radius, float strength) {
  if (!active_ || radius <= 0 || strength <= 0) return;
  if (mode_ == GlowMode::Soft) {
    soft_.AddBlob(x, y, radius, strength);
    return;
  }
  // alpha = clamp(strength (1 - d / radius)): opaque out to 1 - 1/strength.
  float full = std::clamp(1.f - 1.f / strength, 0.f, 1.f);
  float centre = std::min(1.f, strength);
  D2D1_GRADIENT_STOP stops[2] = {{full, {0, 0, 0, centre}}, {1.f, {0, 0, 0, 0}}};
  ComPtr<ID2D1GradientStopCollection> coll;
  ComPtr<ID2D1RadialGradientBrush> brush;
  if (FAILED(dc_->CreateGradientStopCollection(stops, 2, coll.GetAddressOf())) ||
      FAILED(dc_->CreateRadialGradientBrush(
          D2D1::RadialGradientBrushProperties(D2D1::Point2F(x, y), D2D1::Point2F(0, 0), radius,
                                              radius),
          coll.Get(), brush.GetAddressOf())))
    return;
  dc_->FillEllipse(D2D1::Ellipse(D2D1::Point2F(x, y), radius, radius), brush.Get());
}

void GlowEffect::AddCircle(float x, float y, float radius) {
  if (!active_ || radius <= 0) return;
  if (mode_ == GlowMode::Soft) {
    soft_.AddCircle(x, y, radius);
  } else if (ID2D1SolidColorBrush* b = Gfx::Get().Brush(kBlack)) {
    dc_->FillEllipse(D2D1::Ellipse(D2D1::Point2F(x, y), radius, radius), b);
  }
}

// Ends the layer. Clearing active_ first makes a second Composite, or a late Add, do nothing.
void GlowEffect::Composite(float blurRadius, const GooShine& shine, float clipLine) {
  if (!active_) return;
  active_ = false;
  GooFrame frame;
  frame.sigma = blurRadius;
  frame.shine = shine;
  frame.clipLine = clipLine;
  frame.scale = scale_;
  if (mode_ == GlowMode::Soft) {
    DrawSoft(frame);
    return;
  }
  // The layer bitmap must stop being the target before it can serve as the source of the draw.
  // Dropping the saved reference then keeps this object from holding the caller's target alive
  // between frames.
  dc_->SetTarget(savedTarget_.Get());
  dc_->SetTransform(savedTransform_);
  savedTarget_.Reset();
  bool clip = clipLine >= 0;
  // Pushed after the transform is restored, so the clip line is measured in the caller's
  // coordinates and not in the shifted layer.
  if (clip)
    dc_->PushAxisAlignedClip(D2D1::RectF(0, clipLine, static_cast<float>(width_),
                                         static_cast<float>(height_)),
                             D2D1_ANTIALIAS_MODE_ALIASED);
  goo_.Draw(dc_, frame, D2D1::Point2F(0, -static_cast<float>(extra_)));
  if (clip) dc_->PopAxisAlignedClip();
}

// Renders on the CPU, uploads the box and draws it under the context's current transform. When
// nothing shows, the target is left as it is.
void GlowEffect::DrawSoft(const GooFrame& frame) {
  if (!soft_.Render(frame)) return;
  int w = soft_.boxW, h = soft_.boxH;
  if (!softBitmap_ || softWidth_ < w || softHeight_ < h) {
    softBitmap_.Reset();
    // Grown in steps so an animating drop does not make a bitmap every frame.
    int bw = std::max(softWidth_, (w + 63) / 64 * 64), bh = std::max(softHeight_, (h + 63) / 64 * 64);
    D2D1_BITMAP_PROPERTIES props = D2D1::BitmapProperties(
        D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96, 96);
    if (FAILED(dc_->CreateBitmap(D2D1::SizeU(bw, bh), nullptr, 0, &props,
                                 softBitmap_.GetAddressOf()))) {
      softBitmap_.Reset();
      // Forgets the old size, so the next attempt is sized from its own box and not from the
      // larger earlier one.
      softWidth_ = softHeight_ = 0;
      return;
    }
    softWidth_ = bw, softHeight_ = bh;
  }
  D2D1_RECT_U dst{0, 0, static_cast<UINT32>(w), static_cast<UINT32>(h)};
  // The pixels are packed without padding, so the pitch is w * 4 even though the bitmap may be
  // wider. Only this corner is written, and the source rectangle below is limited to it, so
  // leftovers from a larger frame do not show.
  if (FAILED(softBitmap_->CopyFromMemory(&dst, soft_.pixels.data(), static_cast<UINT32>(w) * 4)))
    return;
  D2D1_RECT_F to = D2D1::RectF(static_cast<float>(soft_.boxX), static_cast<float>(soft_.boxY),
                               static_cast<float>(soft_.boxX + w), static_cast<float>(soft_.boxY + h));
  D2D1_RECT_F from = D2D1::RectF(0, 0, static_cast<float>(w), static_cast<float>(h));
  dc_->DrawBitmap(softBitmap_.Get(), to, 1.f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, from);
}

// Also called by Begin when the generation changes. The CPU layer holds no device objects and is
// left alone.
void GlowEffect::ReleaseDeviceObjects() {
  active_ = false;
  savedTarget_.Reset();
  goo_.Release();
  softBitmap_.Reset();
  softWidth_ = softHeight_ = 0;
  dc_ = nullptr;
}
