// Times the screenshot editor's drawing: 1,000 mixed annotations drawn into a
// 1920 x 1080 target (with the stroke layer the self-test chooses, and with
// our own layer), and one pixelation of a whole 1920 x 1080 screenshot.
#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "capture/editor/annotation_draw.h"
#include "capture/editor/text_layout.h"
#include "gfx/gfx.h"
#include "gfx/stroke_layer.h"
#include "gfx/toast_image.h"
#include "bench_clock.h"

using Microsoft::WRL::ComPtr;

namespace {

// Everything is derived from the index, so each run draws the same list. With a count of 1,000 the
// first ten kinds get 91 annotations each and the eleventh gets 90.
std::vector<Annotation> Mixed(int count, std::shared_ptr<const ToastImage> sticker) {
  std::vector<Annotation> list;
  const int kinds[] = {kAnnotPen, kAnnotMarker, kAnnotArrow, kAnnotLine, kAnnotRect, kAnnotEllipse,
                       kAnnotShape, kAnnotText, kAnnotNumber, kAnnotSticker, kAnnotPixelate};
  for (int i = 0; i < count; ++i) {
    // The multipliers scatter the annotations: i = 13 gives x = 1781 % 1700 = 81 and y = 923 % 900
    // = 23. The largest start, 1699 and 899, plus the 150 x 90 extent below ends at 1849 and 989,
    // so unrotated boxes stay inside 1920 x 1080.
    float x = static_cast<float>((i * 137) % 1700), y = static_cast<float>((i * 71) % 900);
    Annotation a = BlankAnnotation({x, y});
    a.type = kinds[i % 11];
    a.x2 = x + 150;
    a.y2 = y + 90;
    a.color = 0xFF3B30;
    a.width = 4;
    // Six line types against eleven kinds share no factor, so 66 annotations in a row pair each
    // kind with each line type once.
    a.lineType = i % 6;
    a.fill = i % 3;
    a.corners = i % 3;
    a.shapeKind = i % 11;
    a.rotation = (i % 4) * 0.3f;
    if (a.type == kAnnotPen || a.type == kAnnotMarker) {
      // Forty points 4 pixels apart make a wave 156 pixels long that swings up to 30 pixels either
      // side of y, enough bends and joins to exercise the stroke code.
      for (int k = 0; k < 40; ++k)
        a.points.push_back({x + k * 4.f, y + 30 * std::sin(k * 0.4f)});
      if (a.type == kAnnotMarker) {
        a.width = 20;
        a.opacity = 0.45f;
      }
    }
    if (a.type == kAnnotText) a.text = L"Texto de prueba";
    if (a.type == kAnnotNumber) a.number = i;
    // The sticker annotations share one image through the pointer, so the list holds no copies of
    // its pixels.
    if (a.type == kAnnotSticker) a.sticker = sticker;
    if (a.type == kAnnotPixelate) a.size = 12;
    list.push_back(std::move(a));
  }
  return list;
}

// Makes an opaque grey texture from x ^ y. The multiplication repeats the low byte in all three
// colour channels: x = 5, y = 3 gives 6 and the pixel 0xFF060606.
std::shared_ptr<ToastImage> Screenshot(int w, int h) {
  auto img = std::make_shared<ToastImage>();
  img->width = w;
  img->height = h;
  img->pixels.resize(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img->pixels[static_cast<size_t>(y) * w + x] = 0xFF000000u | static_cast<uint32_t>((x ^ y) & 0xFF) * 0x010101u;
  return img;
}

}  // namespace

int main() {
  // The WIC objects used below are COM objects, so COM has to be initialised on this thread first.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (Gfx::Get().Init()) {
    Gfx& g = Gfx::Get();
    ComPtr<IWICBitmap> bmp;
    ComPtr<ID2D1RenderTarget> rt;
    ComPtr<ID2D1SolidColorBrush> brush;
    auto props = D2D1::RenderTargetProperties(D2D1_RENDER_TARGET_TYPE_DEFAULT,
                                              D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
    // Each object needs the one before it, and && stops at the first failure, so the timings below
    // run only when all three exist.
    if (SUCCEEDED(g.wicFactory->CreateBitmap(1920, 1080, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &bmp)) &&
        SUCCEEDED(g.d2dFactory->CreateWicBitmapRenderTarget(bmp.Get(), props, &rt)) &&
        SUCCEEDED(rt->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 1), &brush))) {
      auto image = Screenshot(1920, 1080);
      auto sticker = Screenshot(128, 128);
      std::vector<Annotation> list = Mixed(1000, sticker);
      DWriteAnnotationMeasurer measurer;
      const StrokeSupport sup = ChosenStrokeSupport();
      std::printf("Direct2D strokes here: dashes %s, round caps %s, one coat when crossing %s\n",
                  sup.dashes ? "right" : "wrong", sup.roundCaps ? "right" : "wrong", sup.oneCoat ? "right" : "wrong");
      // One pass first: the fonts and the stroke self-test are made once.
      rt->BeginDraw();
      for (const Annotation& a : list) DrawAnnotationOn(rt.Get(), brush.Get(), a, measurer, image.get(), nullptr);
      rt->EndDraw();
      // Mode -1 leaves the choice to the stroke self-test and 1 forces our own layer. Both passes
      // draw the same list, so their times can be compared directly.
      for (int mode : {-1, 1}) {
        ForceStrokeLayerForTest(mode);
        const int rounds = 1;
        double start = Seconds();
        for (int r = 0; r < rounds; ++r) {
          // Direct2D may queue drawing until EndDraw, so the timed span has to run from BeginDraw
          // through EndDraw.
          rt->BeginDraw();
          rt->Clear(D2D1::ColorF(0, 0, 0, 0));
          for (const Annotation& a : list) DrawAnnotationOn(rt.Get(), brush.Get(), a, measurer, image.get(), nullptr);
          rt->EndDraw();
        }
        std::printf("DrawAnnotation, 1000 mixed annotations into 1920 x 1080 (%s)  %8.2f ms\n",
                    mode < 0 ? "chosen strokes" : "our stroke layer", (Seconds() - start) / rounds * 1e3);
      }
      // Each kind on its own (the 1,000 spread over the eleven kinds).
      ForceStrokeLayerForTest(-1);
      // Counts through the kind constants by value, so it relies on them being consecutive from
      // kAnnotPen to kAnnotPixelate. The layer mode was put back to -1 first because the loop
      // above ends with it forced to 1.
      for (int kind = kAnnotPen; kind <= kAnnotPixelate; ++kind) {
        double start = Seconds();
        rt->BeginDraw();
        rt->Clear(D2D1::ColorF(0, 0, 0, 0));
        for (const Annotation& a : list)
          if (a.type == kind) DrawAnnotationOn(rt.Get(), brush.Get(), a, measurer, image.get(), nullptr);
        rt->EndDraw();
        std::printf("  kind %2d alone                                                   %8.2f ms\n", kind,
                    (Seconds() - start) * 1e3);
      }
      const int rounds = 10;
      double start = Seconds();
      // A 12-pixel block divides the picture into 160 x 90 = 14,400 blocks a round. The average
      // over ten rounds evens out noise.
      for (int r = 0; r < rounds; ++r) {
        rt->BeginDraw();
        DrawPixelation(rt.Get(), *image, {0, 0, 1920, 1080}, 12);
        rt->EndDraw();
      }
      std::printf("pixelating 1920 x 1080 in 12-pixel blocks                       %8.2f ms\n",
                  (Seconds() - start) / rounds * 1e3);
    }
    Gfx::Get().ReleaseAll();
  }
  // The ComPtr objects were released at the end of the block above, as they must be before COM is
  // shut down.
  CoUninitialize();
  return 0;
}
