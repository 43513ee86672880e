// Times the temperatures' text parser on a full shared-memory text (65528
// bytes of sensor lines); the target is well under a millisecond per text.
#include <windows.h>

#include <cstdio>
#include <string>

#include "menubar/temps.h"

namespace {

double Seconds() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

}  // namespace

int main() {
  int64_t now = TempTicksNow();
  std::string text = "T|" + std::to_string(now) + "\n";
  for (int i = 0; text.size() < kTempsMaxText; ++i)
    text += (i % 4 ? "C|CPU Core #" : "G|GPU Hot Spot #") + std::to_string(i) + "|" +
            std::to_string(30 + i % 60) + ".5\n";
  text.resize(kTempsMaxText);
  const int rounds = 200;
  size_t readings = 0;
  double start = Seconds();
  for (int i = 0; i < rounds; ++i) {
    TempText t = ParseTempText(text, now);
    readings = t.cpu.size() + t.gpu.size();
  }
  double per = (Seconds() - start) / rounds;
  std::printf("%-28s %10zu bytes  %6zu readings  %10.3f ms\n", "full temperatures text", text.size(), readings,
              per * 1000.0);
  return 0;
}
