#include "notch/app/system_sampler.h"

#include <windows.h>

#include <algorithm>
#include <set>
#include <string>

#include "notch/queue/controller.h"
#include "notch/queue/schedule.h"
#include "plugins/notch_plugins.h"

float CpuUseBetween(const SystemTimes& before, const SystemTimes& now, float previous) {
  uint64_t idle = now.idle - before.idle;
  uint64_t total = (now.kernel - before.kernel) + (now.user - before.user);
  if (total == 0) return previous;
  double use = (1.0 - static_cast<double>(idle) / static_cast<double>(total)) * 100.0;
  return static_cast<float>(std::clamp(use, 0.0, 100.0));
}

SensorStep NextSensorStep(bool wanted, bool running, double now, double& unwantedSince) {
  if (wanted) {
    unwantedSince = 0;
    return running ? SensorStep::kNothing : SensorStep::kStart;
  }
  if (!running) return SensorStep::kNothing;
  if (unwantedSince <= 0) {
    unwantedSince = now;
    return SensorStep::kNothing;
  }
  if (now - unwantedSince > 15.0) {
    unwantedSince = 0;
    return SensorStep::kStop;
  }
  return SensorStep::kNothing;
}

namespace {
uint64_t Ticks(const FILETIME& f) {
  return (static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
}
}  // namespace

void NotchController::SampleSystem() {
  double now = g_notchEnv.Now();
  if (systemSampledAt > 0 && now - systemSampledAt < 0.9) return;
  systemSampledAt = now;
  FILETIME idle{}, kernel{}, user{};
  if (GetSystemTimes(&idle, &kernel, &user)) {
    SystemTimes t{Ticks(idle), Ticks(kernel), Ticks(user)};
    // The first reading only sets the base.
    if (haveSystemTimes) cpuUse = CpuUseBetween(lastSystemTimes, t, cpuUse);
    lastSystemTimes = t;
    haveSystemTimes = true;
  }
  MEMORYSTATUSEX memory{};
  memory.dwLength = sizeof(memory);
  if (GlobalMemoryStatusEx(&memory)) memoryLoad = static_cast<int>(memory.dwMemoryLoad);
  sys.RefreshBattery();
  sys.RefreshVolume(false);
}

void NotchController::SensorsWanted(bool wanted) {
  switch (NextSensorStep(wanted, sensors.running, g_notchEnv.Now(), sensorsUnwantedSince)) {
    case SensorStep::kStart:
      sensors.onChanged = [this] { RedrawAll(); };
      sensors.Start(2000);
      break;
    case SensorStep::kStop:
      sensors.Stop();
      break;
    case SensorStep::kNothing:
      break;
  }
}

void NotchController::TrackPluginPages() {
  std::set<std::string> shown;
  const std::vector<PluginPage>& pages = NotchPlugins::Pages();
  for (const auto& w : windows) {
    const int32_t index = w ? w->ShownPluginPage() : -1;
    if (index >= 0 && index < static_cast<int32_t>(pages.size()))
      shown.insert(pages[static_cast<size_t>(index)].plugin);
  }
  const bool keep = NotchPlugins::TrackVisibility(shown, g_notchEnv.Now());
  if (keep == pluginPagesTracked) return;
  pluginPagesTracked = keep;
  if (keep)
    Schedule().SetTimer(kPluginPagesTimer, 500);
  else
    Schedule().KillTimer(kPluginPagesTimer);
}
