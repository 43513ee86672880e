#include "notch/drop/goo_gpu.h"

#include <initguid.h>
#include <d2d1effects.h>

#include <algorithm>

using Microsoft::WRL::ComPtr;

D2D1_MATRIX_5X4_F ThresholdMatrix(float sigma) {
  float k = 1 + 1.75f * sigma;
  D2D1_MATRIX_5X4_F m{};
  m._11 = 1, m._22 = 1, m._33 = 1;
  m._44 = k;
  m._54 = 0.5f - 0.5f * k;
  return m;
}

D2D1_MATRIX_5X4_F TintMatrix(const float rgb[3], float alphaScale) {
  D2D1_MATRIX_5X4_F m{};
  m._51 = rgb[0], m._52 = rgb[1], m._53 = rgb[2];
  m._44 = alphaScale;
  return m;
}

namespace {

template <typename T>
void Set(ID2D1Effect* e, UINT32 index, const T& value) {
  e->SetValue(index, D2D1_PROPERTY_TYPE_UNKNOWN, reinterpret_cast<const BYTE*>(&value), sizeof(T));
}

}  // namespace

bool GooLayer::Ensure(ID2D1DeviceContext* dc, int width, int height) {
  if (!dc || width <= 0 || height <= 0) return false;
  if (dc_.Get() != dc) Release();
  if (!blur_) {
    ID2D1Effect** all[] = {blur_.GetAddressOf(),    threshold_.GetAddressOf(),
                           shiftUp_.GetAddressOf(), shiftDown_.GetAddressOf(),
                           rimA_.GetAddressOf(),    rimB_.GetAddressOf(),
                           tintA_.GetAddressOf(),   tintB_.GetAddressOf()};
    const CLSID* ids[] = {&CLSID_D2D1GaussianBlur,       &CLSID_D2D1ColorMatrix,
                          &CLSID_D2D12DAffineTransform, &CLSID_D2D12DAffineTransform,
                          &CLSID_D2D1Composite,          &CLSID_D2D1Composite,
                          &CLSID_D2D1ColorMatrix,        &CLSID_D2D1ColorMatrix};
    for (size_t i = 0; i < 8; ++i) {
      if (FAILED(dc->CreateEffect(*ids[i], all[i])) || !*all[i]) {
        Release();
        return false;
      }
    }
    dc_ = dc;
    Set(blur_.Get(), D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, D2D1_BORDER_MODE_HARD);
    Set(threshold_.Get(), D2D1_COLORMATRIX_PROP_CLAMP_OUTPUT, TRUE);
    Set(tintA_.Get(), D2D1_COLORMATRIX_PROP_CLAMP_OUTPUT, TRUE);
    Set(tintB_.Get(), D2D1_COLORMATRIX_PROP_CLAMP_OUTPUT, TRUE);
    Set(rimA_.Get(), D2D1_COMPOSITE_PROP_MODE, D2D1_COMPOSITE_MODE_DESTINATION_OUT);
    Set(rimB_.Get(), D2D1_COMPOSITE_PROP_MODE, D2D1_COMPOSITE_MODE_DESTINATION_OUT);
    threshold_->SetInputEffect(0, blur_.Get());
    shiftUp_->SetInputEffect(0, threshold_.Get());
    shiftDown_->SetInputEffect(0, threshold_.Get());
    // Composite: input 0 is the destination, input 1 the source it cuts out.
    rimA_->SetInputEffect(0, threshold_.Get());
    rimA_->SetInputEffect(1, shiftDown_.Get());
    rimB_->SetInputEffect(0, threshold_.Get());
    rimB_->SetInputEffect(1, shiftUp_.Get());
    tintA_->SetInputEffect(0, rimA_.Get());
    tintB_->SetInputEffect(0, rimB_.Get());
  }
  if (!bitmap_ || bitmapWidth_ < width || bitmapHeight_ < height) {
    bitmap_.Reset();
    D2D1_BITMAP_PROPERTIES1 props = D2D1::BitmapProperties1(
        D2D1_BITMAP_OPTIONS_TARGET,
        D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96, 96);
    int w = std::max(width, bitmapWidth_), h = std::max(height, bitmapHeight_);
    if (FAILED(dc->CreateBitmap(D2D1::SizeU(w, h), nullptr, 0, &props, bitmap_.GetAddressOf()))) {
      Release();
      return false;
    }
    bitmapWidth_ = w, bitmapHeight_ = h;
    blur_->SetInput(0, bitmap_.Get());
  }
  return true;
}

void GooLayer::Draw(ID2D1DeviceContext* dc, const GooFrame& frame, D2D1_POINT_2F offset) {
  if (!Ready() || !dc) return;
  float sigma = std::max(0.5f, frame.sigma);
  Set(blur_.Get(), D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, sigma);
  Set(threshold_.Get(), D2D1_COLORMATRIX_PROP_COLOR_MATRIX, ThresholdMatrix(frame.sigma));
  dc->DrawImage(threshold_.Get(), offset);
  if (!frame.shine.on) return;
  float shift = 1.3f * frame.shine.width * frame.scale;
  Set(shiftDown_.Get(), D2D1_2DAFFINETRANSFORM_PROP_TRANSFORM_MATRIX,
      D2D1::Matrix3x2F::Translation(0, shift));
  Set(shiftUp_.Get(), D2D1_2DAFFINETRANSFORM_PROP_TRANSFORM_MATRIX,
      D2D1::Matrix3x2F::Translation(0, -shift));
  Set(tintA_.Get(), D2D1_COLORMATRIX_PROP_COLOR_MATRIX,
      TintMatrix(frame.shine.highlight, frame.shine.highlightStrength * frame.opacity));
  Set(tintB_.Get(), D2D1_COLORMATRIX_PROP_COLOR_MATRIX,
      TintMatrix(frame.shine.rim, frame.shine.rimStrength * frame.opacity));
  dc->DrawImage(tintA_.Get(), offset);
  dc->DrawImage(tintB_.Get(), offset);
}

void GooLayer::Release() {
  tintB_.Reset(), tintA_.Reset(), rimB_.Reset(), rimA_.Reset();
  shiftDown_.Reset(), shiftUp_.Reset(), threshold_.Reset(), blur_.Reset();
  bitmap_.Reset();
  bitmapWidth_ = bitmapHeight_ = 0;
  dc_.Reset();
}
