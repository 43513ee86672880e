// What the chrome's tests share: an editor whose painters can be called, and
// drawing into an offscreen target of the shared device context, read back.
#pragma once
#include <windows.h>
#include <d2d1_1.h>
#include <d3d11.h>
#include <wrl/client.h>

#include <functional>

#include "capture/shot_editor.h"
#include "gfx/gfx.h"
#include "gfx/presenter.h"
#include "gfx/surface.h"

namespace chrometest {

struct ChromeEditor : ShotEditor {
  using ShotEditor::PaintToolbar;
  using ShotEditor::PaintTooltip;
  using ShotEditor::PaintZoomPill;
};

// Draws fn into a w x h target cleared to opaque black and reads it back.
inline bool RenderOffscreen(int w, int h, const std::function<void(ID2D1DeviceContext*)>& fn, PresentedImage& out) {
  using Microsoft::WRL::ComPtr;
  Gfx& g = Gfx::Get();
  ID2D1DeviceContext* dc = g.context.Get();
  if (!dc || !g.d3dDevice) return false;
  D3D11_TEXTURE2D_DESC desc = GdiTargetTextureDesc(w, h);
  ComPtr<ID3D11Texture2D> texture;
  if (FAILED(g.d3dDevice->CreateTexture2D(&desc, nullptr, &texture))) return false;
  ComPtr<IDXGISurface> surface;
  if (FAILED(texture.As(&surface))) return false;
  D2D1_BITMAP_PROPERTIES1 props =
      D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
                              D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96, 96);
  ComPtr<ID2D1Bitmap1> bitmap;
  if (FAILED(dc->CreateBitmapFromDxgiSurface(surface.Get(), &props, &bitmap))) return false;
  ComPtr<ID2D1Image> previous;
  dc->GetTarget(&previous);
  dc->SetTarget(bitmap.Get());
  dc->BeginDraw();
  dc->SetTransform(D2D1::Matrix3x2F::Identity());
  dc->Clear(D2D1::ColorF(0, 0, 0, 1));
  fn(dc);
  HRESULT hr = dc->EndDraw();
  dc->SetTarget(previous.Get());
  previous.Reset();
  bitmap.Reset();
  return SUCCEEDED(hr) && ReadGdiTexture(texture.Get(), w, h, out);
}

inline int Red(uint32_t v) { return static_cast<int>((v >> 16) & 0xFF); }
inline int Green(uint32_t v) { return static_cast<int>((v >> 8) & 0xFF); }
inline int Blue(uint32_t v) { return static_cast<int>(v & 0xFF); }
inline int Brightness(uint32_t v) { return Red(v) + Green(v) + Blue(v); }

}  // namespace chrometest
