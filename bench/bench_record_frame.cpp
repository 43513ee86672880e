// Cost of one recorded frame of a 1920 x 1080 area with the AVI stand-in:
// the screen grabbed into the recorder's bottom-up DIB (cursor drawn in),
// copied and written by the sink. At 15 frames a second a frame has 66 ms;
// it should take well under that so the pacing keeps the wall clock.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "capture/video_sink.h"

int main() {
  wchar_t temp[MAX_PATH + 1] = {};
  if (!GetTempPathW(MAX_PATH + 1, temp)) return 1;
  const std::wstring folder = std::wstring(temp) + L"qv-bench-record";
  CreateDirectoryW(folder.c_str(), nullptr);
  const RECT rect{0, 0, 1920, 1080};
  Capture::Dib dib;
  if (!dib.Create(1920, 1080, false)) {
    std::printf("bench_record_frame: no DIB (is there a display?)\n");
    return 1;
  }
  std::unique_ptr<VideoSink> sink = MakeAviSink();
  VideoFormat format;
  format.width = 1920;
  format.height = 1080;
  format.fps = 15;
  const SinkBeginResult begun = sink->Begin(folder, L"bench", format);
  if (begun.status != SinkBegin::Ok) {
    std::printf("bench_record_frame: the stand-in could not begin\n");
    return 1;
  }
  const int64_t d = 10000000 / 15;
  const int frames = 100;  // about 830 MB: within the stand-in's 1 GiB
  std::vector<double> ms;
  for (int i = 0; i < frames; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!dib.Grab(rect, true)) break;
    if (sink->Write(static_cast<const uint32_t*>(dib.bits), i * d, d).status != SinkWrite::Ok) break;
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  sink->Finalize();
  sink.reset();
  dib.Release();
  DeleteFileW(begun.path.c_str());
  RemoveDirectoryW(folder.c_str());
  if (ms.empty()) {
    std::printf("bench_record_frame: no frame recorded\n");
    return 1;
  }
  std::sort(ms.begin(), ms.end());
  double sum = 0;
  for (double v : ms) sum += v;
  std::printf("bench_record_frame: 1920x1080, %zu frames: mean %.1f ms, median %.1f ms, worst %.1f ms "
              "(a frame has 66.7 ms)\n",
              ms.size(), sum / ms.size(), ms[ms.size() / 2], ms.back());
  return 0;
}
