// Cost of converting one 1920 x 1080 NV12 frame to top-down B, G, R, X, as
// the video editor does for every frame Wine's reader decodes from an H.264
// file. At 15 to 60 frames a second it should take under 10 ms.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "capture/video_reader.h"

int main() {
  const int w = 1920, h = 1080;
  std::vector<uint8_t> nv12(static_cast<size_t>(w) * h * 3 / 2);
  for (size_t i = 0; i < nv12.size(); ++i) nv12[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint32_t> out;
  std::vector<double> ms;
  for (int i = 0; i < 60; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!Nv12ToBgrx(nv12.data(), nv12.size(), w, h, Nv12Pitch(nv12.size(), w, h), false, out)) return 1;
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("bench_nv12: 1920x1080 NV12 to BGRX median %.2f ms, worst %.2f ms (target: under 10 ms)\n",
              ms[ms.size() / 2], ms.back());
  return ms[ms.size() / 2] < 10.0 ? 0 : 2;
}
