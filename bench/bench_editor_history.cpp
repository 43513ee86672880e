// Times the screenshot editor's history and whole-image operations: 100 undo
// snapshots of 1,000 annotations, rotating and cutting a strip out of a
// 1920 x 29,999 long screenshot, and flattening 1,000 annotations onto a
// 1920 x 1080 image.
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <memory>
#include <string>

#include "capture/editor/pixel_ops.h"
#include "capture/shot_editor.h"
#include "gfx/gfx.h"
#include "gfx/toast_image.h"
#include "bench_clock.h"

namespace {

// Builds an opaque image whose pattern repeats every 256 pixels both ways. At x = 300, y = 2 the
// masks give 44 (0x2C) and 2, so the pixel is 0xFF2C0200.
std::shared_ptr<ToastImage> Gradient(int w, int h) {
  auto img = std::make_shared<ToastImage>();
  img->width = w;
  img->height = h;
  img->pixels.resize(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img->pixels[static_cast<size_t>(y) * w + x] = 0xFF000000u | ((x & 255) << 16) | ((y & 255) << 8);
  return img;
}

// 1,000 annotations of the kinds that need no text measuring, spread over
// the image, pen strokes with 40 points each.
void Fill(ShotEditor& ed, int w, int h) {
  const int32_t kinds[] = {kAnnotPen, kAnnotArrow, kAnnotLine, kAnnotRect, kAnnotEllipse, kAnnotShape, kAnnotMarker};
  ed.annotations.clear();
  for (int i = 0; i < 1000; ++i) {
    // The modulus leaves 120 pixels free at the right and bottom, so the 100 x 80 box stays inside
    // the image; w and h must both exceed 120. On 1920 x 1080, i = 20 gives x = 1940 % 1800 = 140
    // and y = 1060 % 960 = 100, hence x2 = 240 and y2 = 180.
    float x = static_cast<float>((i * 97) % (w - 120)), y = static_cast<float>((i * 53) % (h - 120));
    Annotation a = BlankAnnotation({x, y});
    // Cycling through seven kinds gives each of the first six 143 annotations and the marker 142.
    a.type = kinds[i % 7];
    a.x2 = x + 100;
    a.y2 = y + 80;
    a.width = 4;
    a.color = 0xFF3B30;
    // The stroke runs 97.5 pixels to the right and zigzags between 0 and 16 pixels down, so its
    // points stay within the box set above.
    if (a.type == kAnnotPen || a.type == kAnnotMarker)
      for (int k = 0; k < 40; ++k) a.points.push_back({x + k * 2.5f, y + (k % 5) * 4.f});
    if (a.type == kAnnotMarker) {
      a.width = 20;
      a.opacity = 0.45f;
    }
    ed.annotations.push_back(std::move(a));
  }
}

}  // namespace

int main() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  {
    ShotEditor ed;
    ed.SetImage(Gradient(1920, 1080));
    Fill(ed, 1920, 1080);
    double t0 = Seconds();
    for (int i = 0; i < 100; ++i) ed.PushUndo();
    double t1 = Seconds();
    // Seconds times 1000, divided by 100 snapshots, is a factor of 10: 0.05 s prints as 50.0 ms in
    // all and 0.500 ms each.
    std::printf("100 undo snapshots of 1000 annotations: %.1f ms (%.3f ms each)\n", (t1 - t0) * 1000,
                (t1 - t0) * 10);
  }
  {
    // This source has 57,598,080 pixels. It and the three results live until the block ends, so
    // memory must hold them together, and freeing them falls outside the timed spans.
    auto tall = Gradient(1920, 29999);
    double t0 = Seconds();
    auto right = RotatePixels(*tall, true);
    double t1 = Seconds();
    // The flag picks the direction: false cuts from 500 to 900 across the width, true from 10000
    // to 12000 down the height.
    auto strip = CutPixels(*tall, false, 500, 900);
    double t2 = Seconds();
    auto band = CutPixels(*tall, true, 10000, 12000);
    double t3 = Seconds();
    std::printf("rotate 1920x29999: %.1f ms; vertical strip: %.1f ms; horizontal strip: %.1f ms (%s)\n",
                (t1 - t0) * 1000, (t2 - t1) * 1000, (t3 - t2) * 1000, right && strip && band ? "ok" : "FAILED");
  }
  // The undo and pixel timings above run before graphics start, so their figures are printed even
  // when Init fails.
  if (Gfx::Get().Init()) {
    {
      ShotEditor ed;
      ed.SetImage(Gradient(1920, 1080));
      Fill(ed, 1920, 1080);
      ed.Flatten();  // warm-up
      double t0 = Seconds();
      auto flat = ed.Flatten();
      double t1 = Seconds();
      std::printf("flatten 1000 annotations on 1920x1080: %.1f ms (%s)\n", (t1 - t0) * 1000, flat ? "ok" : "FAILED");
      // Device resources are let go while the device still exists; the editor itself then leaves
      // scope before ReleaseAll.
      ed.ReleaseDeviceResources();
    }
    Gfx::Get().ReleaseAll();
  } else {
    std::printf("flatten: no graphics context\n");
  }
  CoUninitialize();
  return 0;
}
