// Cost of one genie frame's geometry: the strips (140 for thumbnails, 360 for
// a snapshot) and the thumbnail frames made from them, over a full animation.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "dock/genie.h"

int main() {
  const RECT from{300, 120, 1500, 960};
  const RECT to{900, 1010, 964, 1074};
  std::vector<GenieStrip> strips;
  std::vector<GenieStripFrame> frames;
  for (int n : {140, 360}) {
    const int framesPerRun = 60;  // one 0.5 s animation at 120 Hz
    const int runs = 200;
    long checksum = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < runs; ++r) {
      for (int i = 0; i <= framesPerRun; ++i) {
        float p = static_cast<float>(i) / framesPerRun;
        GenieStrips(p, n, from, to, strips);
        GenieStripFrames(strips, 300.f, 120.f, SIZE{1200, 840}, frames);
        checksum += frames[static_cast<size_t>(n / 2)].destination.left;
      }
    }
    auto t1 = std::chrono::steady_clock::now();
    double us = std::chrono::duration<double, std::micro>(t1 - t0).count() / (runs * (framesPerRun + 1));
    std::printf("genie strips n=%d: %.2f us per frame (checksum %ld)\n", n, us, checksum);
  }
  return 0;
}
