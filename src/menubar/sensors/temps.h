// CPU and GPU temperatures: a reader thread that takes the best source there
// is (the graphics kernel for the GPU; the sensors service's shared memory;
// the monitoring programs' WMI namespaces; the firmware's thermal zones) and
// hands each round to the UI thread. The menu bar and the notch each hold
// their own Sensors.
#pragma once
#include <windows.h>
#include <d2d1.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/unique_handle.h"

struct TempReading {
  std::wstring name;
  float value = 0;  // degrees Celsius
};

struct TempSnapshot {
  bool cpuValid = false;
  bool gpuValid = false;
  float cpu = 0;  // highest CPU reading, 0 when none
  float gpu = 0;  // highest GPU reading, 0 when none
  std::vector<TempReading> cpuSensors;
  std::vector<TempReading> gpuSensors;
  std::wstring source;  // where the CPU readings came from, or empty
};

// Above 90 red, above 80 orange, else the ordinary colour; always opaque.
D2D1_COLOR_F TempColor(float celsius, const D2D1_COLOR_F& ordinary);

// --- The shared memory the sensors service writes ---------------------------
// 65536 bytes: sequence (odd while writing), text length, UTF-8 text.
constexpr wchar_t kTempsMappingName[] = L"Global\\QuorvaneTemps";
constexpr wchar_t kTempsFormerMappingName[] = L"Global\\BrisalundeTemps";
constexpr size_t kTempsMappingBytes = 65536;
constexpr size_t kTempsMaxText = kTempsMappingBytes - 8;
// 100-ns ticks from 0001-01-01 to 1601-01-01 (the FILETIME epoch).
constexpr int64_t kTicksAtFileTimeEpoch = 504911232000000000LL;
constexpr int64_t kTempsFreshTicks = 15LL * 10000000;
// Readings taken from one text at most ("C" and "G" lines together).
constexpr size_t kTempsMaxReadings = 64;

// Takes a consistent copy of the text from a mapped block: at most five
// attempts, pausing while the writer holds the sequence odd. False when no
// consistent copy was taken or the length is outside 1..65528.
bool CopyTempText(const volatile void* block, std::string& text,
                  const std::function<void(DWORD)>& pause = nullptr);
// Opens the current mapping, else the former one, and copies its text. A
// mapping that neither the system nor the administrators own is ignored (and
// logged once): anyone else could have made it to feed the bar.
bool ReadTempMemory(std::string& text);
// The owners whose mapping is read: LocalSystem (the service) or the
// Administrators group (the owner an elevated writer's objects get).
bool TrustedTempsOwner(PSID owner);
// The owner of an open mapping as a copy of its SID, empty when it cannot be
// read. A seam for tests where Wine cannot make a mapping owned by another
// account; empty restores the system's. Set while no sensor thread runs.
using MappingOwnerProbe = std::function<std::vector<BYTE>(HANDLE mapping)>;
void SetMappingOwnerProbe(MappingOwnerProbe probe);
std::vector<BYTE> MappingOwner(HANDLE mapping);
// Now in the text's tick scale (UTC ticks since 0001-01-01).
int64_t TempTicksNow();

struct TempText {
  bool fresh = false;  // the last "T" line is 0..15 s old
  std::vector<TempReading> cpu;
  std::vector<TempReading> gpu;
};
// A stale text gives no readings at all; lines past the 64th reading are
// ignored.
TempText ParseTempText(std::string_view bytes, int64_t nowTicks);

// --- The other sources, behind one seam ---------------------------------------
struct WmiSensor {
  std::wstring name;
  double value = 0;
  std::wstring identifier;
};
struct ZoneSample {
  std::wstring instance;
  double kelvin = 0;
  DWORD status = 0;
};

// Made and used on the sensor thread only.
class TempSources {
 public:
  virtual ~TempSources() = default;
  // GPU readings from the graphics kernel.
  virtual std::vector<TempReading> KernelGpu() = 0;
  // False when the namespace cannot be reached or queried.
  virtual bool Wmi(const wchar_t* ns, std::vector<WmiSensor>& out) = 0;
  // False when the thermal-zone counter cannot be read.
  virtual bool ThermalZones(std::vector<ZoneSample>& out) = 0;
};
// The real sources (COM must be initialized on the calling thread).
std::unique_ptr<TempSources> MakeSystemTempSources();

// Pure pieces of a round.
// The kernel's temperature field (tenths of a degree): 1..1999 → degrees.
std::optional<float> PerfDataTemperature(unsigned long tenths);
// "Zona térmica " and the instance name's part after its last ".".
std::wstring ZoneName(const std::wstring& instance);
std::optional<TempReading> ZoneReading(const ZoneSample& sample);
// WMI is tried for the first three failing rounds, then every tenth.
bool WmiDue(int failures);
// One round over the sources; text is the shared memory's copy when there was
// one. failures counts the consecutive rounds that ended in the thermal zones.
TempSnapshot SensorRound(TempSources& sources, const std::optional<std::string>& text,
                         int64_t nowTicks, int& failures);
// Whether a new snapshot is worth a redraw.
bool SnapshotChanged(const TempSnapshot& old, const TempSnapshot& next);

class Sensors {
 public:
  Sensors() = default;
  ~Sensors();
  Sensors(const Sensors&) = delete;
  Sensors& operator=(const Sensors&) = delete;

  // Called on the UI thread when the reading changed; set before Start.
  std::function<void()> onChanged;
  // The sources besides the shared memory; the system's when empty. Called on
  // the sensor thread.
  std::function<std::unique_ptr<TempSources>()> makeSources;

  void Start(unsigned periodMs);
  void Stop();
  void Apply(const TempSnapshot& snapshot);

  bool running = false;
  bool cpuValid = false;
  bool gpuValid = false;
  float cpu = 0;
  float gpu = 0;
  std::vector<TempReading> cpuSensors;
  std::vector<TempReading> gpuSensors;
  std::wstring source;

  unsigned PeriodMs() const;
  HANDLE ThreadHandle() const { return thread_.get(); }

 private:
  struct ThreadParam {
    UniqueHandle stop;
    unsigned periodMs = 1000;
    std::function<std::unique_ptr<TempSources>()> makeSources;
  };
  static DWORD WINAPI ThreadProc(void* param);
  void Clear();

  UniqueHandle thread_;
  ThreadParam* param_ = nullptr;
};
