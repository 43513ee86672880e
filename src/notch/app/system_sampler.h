// The system page's figures: CPU use from two GetSystemTimes readings, and
// when the temperature reader starts and stops as windows show the page.
#pragma once
#include <cstdint>

// Times in 100 ns units as GetSystemTimes gives them (kernel includes idle).
struct SystemTimes {
  uint64_t idle = 0;
  uint64_t kernel = 0;
  uint64_t user = 0;
};

// (1 - idle delta / (kernel + user delta)) x 100, within 0..100; previous when
// no time passed between the readings.
float CpuUseBetween(const SystemTimes& before, const SystemTimes& now, float previous);

// What the temperature reader must do now.
enum class SensorStep { kNothing, kStart, kStop };
// Wanted starts a stopped reader; unwanted stops a running one after more than
// 15 s. unwantedSince (0: not unwanted) is kept by the caller.
SensorStep NextSensorStep(bool wanted, bool running, double now, double& unwantedSince);
