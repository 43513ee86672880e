/*
 * Renders the screenshot with its annotations into a new image of the same size. The work goes
 * band by band through software bitmaps, whose rows are copied into place in the output. Any
 * failure returns null, so a caller never receives a partly filled picture.
 */
#include "capture/editor/flatten.h"

#include <windows.h>
#include <d2d1_1.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstring>
#include <limits>
#include <new>

#include "capture/editor/annotation_draw.h"
#include "capture/editor/pixel_ops.h"
#include "capture/editor/shot_editor.h"
#include "gfx/gfx.h"

using Microsoft::WRL::ComPtr;

std::shared_ptr<ToastImage> ShotEditor::Flatten() {
  if (!image || !ImageIsWhole(*image)) return nullptr;
  Gfx& g = Gfx::Get();
  if (!g.d2dFactory || !g.wicFactory) return nullptr;
  std::shared_ptr<ToastImage> out = AllocateImage(imageWidth, imageHeight);
  if (!out) return nullptr;
  // At 96 DPI one Direct2D unit is one pixel, so annotation coordinates need no scaling.
  const auto props = D2D1::RenderTargetProperties(
      D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
      96.f, 96.f);
  // Each band is a target of its own moved by minus its corner: it draws its
  // part of the image and every annotation (those outside it cost little).
  for (const TileRect& t : ScreenshotTiles(imageWidth, imageHeight, kFlattenBand)) {
    ComPtr<IWICBitmap> bmp;
    if (FAILED(g.wicFactory->CreateBitmap(static_cast<UINT>(t.w), static_cast<UINT>(t.h),
                                          GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &bmp)))
      return nullptr;
    ComPtr<ID2D1RenderTarget> rt;
    if (FAILED(g.d2dFactory->CreateWicBitmapRenderTarget(bmp.Get(), props, &rt))) return nullptr;
    ComPtr<ID2D1SolidColorBrush> brush;
    if (FAILED(rt->CreateSolidColorBrush(D2D1::ColorF(0, 0, 0, 1), &brush))) return nullptr;
    ComPtr<ID2D1Bitmap> part = BitmapFromImage(rt.Get(), *image, t.x, t.y, t.w, t.h);
    if (!part) return nullptr;
    rt->BeginDraw();
    rt->Clear(D2D1::ColorF(0, 0, 0, 0));
    // Drawing stays in whole-image coordinates: in a band that starts at y = 2048, image row 2050
    // lands on row 2.
    rt->SetTransform(D2D1::Matrix3x2F::Translation(static_cast<float>(-t.x), static_cast<float>(-t.y)));
    rt->DrawBitmap(part.Get(),
                   D2D1::RectF(static_cast<float>(t.x), static_cast<float>(t.y), static_cast<float>(t.x + t.w),
                               static_cast<float>(t.y + t.h)),
                   1.f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    // Drawn in list order, so later annotations cover earlier ones.
    for (const Annotation& a : annotations) DrawAnnotation(rt.Get(), brush.Get(), a);
    // Direct2D holds drawing errors back until EndDraw, so this check covers all the calls above.
    if (FAILED(rt->EndDraw())) return nullptr;
    rt.Reset();
    // Rows straight into the output: its stride is the whole width.
    const UINT stride = static_cast<UINT>(imageWidth) * 4;
    // The last row counts only the tile's own width. In an image 1000 wide, a 400 by 10 tile spans
    // 4000 * 9 + 1600 = 37600 bytes; ten full strides could run past the end of the output.
    // CopyPixels takes the size as 32 bits, hence the limit.
    const uint64_t span = static_cast<uint64_t>(stride) * static_cast<uint64_t>(t.h - 1) + static_cast<uint64_t>(t.w) * 4;
    if (span > 0xFFFFFFFFull) return nullptr;
    WICRect r{0, 0, t.w, t.h};
    // The offset is counted in pixels, before the cast to bytes.
    BYTE* dst = reinterpret_cast<BYTE*>(out->pixels.data() + static_cast<size_t>(t.y) * imageWidth + t.x);
    if (FAILED(bmp->CopyPixels(&r, stride, static_cast<UINT>(span), dst))) return nullptr;
  }
  return out;
}
