// CPU and GPU temperatures.
#pragma once
#include <d2d1.h>

#include <functional>
#include <string>
#include <vector>

struct TempReading {
  std::wstring name;
  float value = 0;  // degrees Celsius
};

// One round of readings.
struct TempSnapshot {
  bool cpuValid = false;
  bool gpuValid = false;
  float cpu = 0;
  float gpu = 0;
  std::vector<TempReading> cpuSensors;
  std::vector<TempReading> gpuSensors;
  std::wstring source;
};

// Until the reader is built it only records whether it was started.
class Sensors {
 public:
  std::function<void()> onChanged;
  void Start(unsigned periodMs) { (void)periodMs; running = true; }
  void Stop() { running = false; }
  bool running = false;

  // The current values.
  bool cpuValid = false;
  bool gpuValid = false;
  float cpu = 0;
  float gpu = 0;
  std::vector<TempReading> cpuSensors;
  std::vector<TempReading> gpuSensors;
  std::wstring source;
};

// The colour a temperature is drawn in: red above 90, orange above 80, else
// the ordinary colour (all opaque).
inline D2D1_COLOR_F TempColor(float celsius, const D2D1_COLOR_F& ordinary) {
  if (celsius > 90) return D2D1_COLOR_F{1.f, 59.f / 255, 48.f / 255, 1.f};
  if (celsius > 80) return D2D1_COLOR_F{1.f, 149.f / 255, 0.f, 1.f};
  return D2D1_COLOR_F{ordinary.r, ordinary.g, ordinary.b, 1.f};
}
