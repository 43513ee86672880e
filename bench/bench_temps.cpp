// Times the temperatures' text parser on a full shared-memory text (65528
// bytes of sensor lines); the target is well under a millisecond per text.
// Also the cost of a round over the system's own sources (graphics kernel,
// WMI, thermal zones) on a machine without the sensors service.
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <string>

#include "menubar/sensors/temps.h"
#include "bench_clock.h"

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

  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  {
    double made = Seconds();
    auto sources = MakeSystemTempSources();
    std::printf("%-28s %10.3f ms\n", "system sources created", (Seconds() - made) * 1000.0);
    int failures = 0;
    for (int i = 0; i < 12; ++i) {
      int before = failures;
      double t0 = Seconds();
      SensorRound(*sources, std::nullopt, now, failures);
      std::printf("round at failures %-10d %10.3f ms  %s\n", before, (Seconds() - t0) * 1000.0,
                  WmiDue(before) ? "with WMI" : "");
    }
  }
  CoUninitialize();
  return 0;
}
