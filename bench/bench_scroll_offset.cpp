// Times the scrolling screenshot's search for how far a view moved, on two
// textured 1920 x 1080 frames 300 rows apart, and its settle comparison. The
// search runs once per scroll step, after a 90-ms wait; it should take well
// under that.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "capture/scroll_shot.h"
#include "bench_clock.h"

namespace {

uint32_t Hash(uint32_t v) {
  v ^= v >> 16;
  v *= 0x7FEB352Du;
  v ^= v >> 15;
  v *= 0x846CA68Bu;
  v ^= v >> 16;
  return v;
}

// Rows top ... top + h - 1 of a page of text-like texture.
Capture::Image Frame(int w, int top, int h) {
  Capture::Image img;
  img.width = w;
  img.height = h;
  img.pixels.resize(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const uint32_t row = Hash(static_cast<uint32_t>(top + y) * 2654435761u + 1u);
    for (int x = 0; x < w; ++x) {
      const uint32_t v = Hash(row ^ static_cast<uint32_t>(x / 3) * 40503u);
      img.pixels[static_cast<size_t>(y) * w + x] = 0xFF000000u | (v & 0x00FFFFFFu);
    }
  }
  return img;
}

}  // namespace

int main() {
  const Capture::Image a = Frame(1920, 0, 1080);
  const Capture::Image b = Frame(1920, 300, 1080);
  const int rounds = 20;
  int found = 0;
  double start = Seconds();
  for (int i = 0; i < rounds; ++i) found = ScrollShot::FindScrollOffset(a, b);
  const double search = (Seconds() - start) / rounds;
  std::printf("FindScrollOffset 1920x1080, 300 rows   %8.3f ms  (found %d)\n", search * 1000.0, found);
  double mean = 0;
  start = Seconds();
  for (int i = 0; i < rounds; ++i) mean = ScrollShot::MeanPixelDiff(a, a);
  const double settle = (Seconds() - start) / rounds;
  std::printf("MeanPixelDiff 1920x1080                %8.3f ms  (mean %.1f)\n", settle * 1000.0, mean);
  return found == 300 ? 0 : 1;
}
