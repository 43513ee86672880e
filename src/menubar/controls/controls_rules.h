// The rules of the system controls on plain values: the job queue's policy,
// the Wi-Fi network and Bluetooth device lists, the wait for an asynchronous
// operation, the preferred-output decision, DDC/CI percentages and the
// display technologies that count as built in.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Controls {

struct WifiNetwork {
  std::wstring ssid;
  std::wstring profile;  // empty: no saved profile
  int signal = 0;        // 0..100
  bool secured = false;
  bool connected = false;
};

struct BtDevice {
  std::wstring name;
  bool connected = false;
};

struct AudioOutput {
  std::wstring id;
  std::wstring name;
  bool isDefault = false;
};

}  // namespace Controls

namespace ControlsRules {

// The queue takes a job while it runs and is not stopping and at most 32
// jobs wait.
constexpr size_t kMaxWaitingJobs = 32;
bool QueueTakes(bool running, bool stopping, size_t waiting);

// One entry of the WLAN list as the system gives it.
struct WlanEntry {
  std::string ssid;         // raw bytes
  std::wstring profile;     // the entry's profile name
  DWORD flags = 0;          // 0x1 connected, 0x2 has a profile
  int signal = 0;
  bool secured = false;
};
constexpr size_t kMaxNetworks = 12;
// Hidden networks dropped, one network per SSID, sorted and cut to 12.
std::vector<Controls::WifiNetwork> MergeNetworks(const std::vector<WlanEntry>& entries);

constexpr size_t kMaxBtDevices = 16;
// Nameless devices dropped, at most 16 kept, connected ones first.
std::vector<Controls::BtDevice> SortDevices(const std::vector<Controls::BtDevice>& found);

// The nine functions of "wlanapi.dll" that Wi-Fi needs; lookup answers a
// function's address or null. Without any one of them there is no Wi-Fi.
inline constexpr const char* kWlanFunctions[] = {
    "WlanOpenHandle", "WlanCloseHandle", "WlanEnumInterfaces", "WlanGetAvailableNetworkList", "WlanQueryInterface",
    "WlanConnect", "WlanDisconnect", "WlanScan", "WlanFreeMemory"};
bool WlanComplete(const std::function<void*(const char*)>& lookup);

// The WLAN set-up of one run: the library (with its functions) is loaded
// once and the client handle opened once; when either fails, the run has no
// Wi-Fi, and the failed step is not tried again. The first interface is
// looked up on every use.
class WlanSetup {
 public:
  // load, open and firstInterface each say whether their step succeeded;
  // the result: whether Wi-Fi can be used now.
  bool Ready(const std::function<bool()>& load, const std::function<bool()>& open,
             const std::function<bool()>& firstInterface);

 private:
  enum class Step { Untried, Loaded, Open, Failed };
  Step step_ = Step::Untried;
};

// An SSID as text: UTF-8 over its byte length, else the ANSI code page.
std::wstring SsidText(const unsigned char* bytes, size_t length);

// Polls an asynchronous operation's status (0 started, 1 completed,
// 2 cancelled, 3 error) every 15 ms; cancels it when it is still running
// after the limit. sleep waits the given milliseconds, now gives the tick.
struct AsyncOps {
  std::function<int()> status;
  std::function<void()> cancel;
  std::function<void(DWORD)> sleep;
  std::function<uint64_t()> now;
};
constexpr DWORD kAsyncPollMs = 15;
bool WaitAsync(const AsyncOps& ops, DWORD limitMs);

// Output names compared without the instance number that Windows puts after
// the opening parenthesis ("Altavoces (2- Realtek)" is "Altavoces (Realtek)").
std::wstring NormaliseOutputName(const std::wstring& name);

// The timing values the audio notification client shares with the worker.
// Times are GetTickCount64 milliseconds; 0 means none.
class OutputTiming {
 public:
  static constexpr uint64_t kCheckDelayMs = 1200;
  // A render endpoint ("{0.0.0." ids) was added, removed or changed state.
  // Returns whether the event counts (then the worker must be woken).
  bool DeviceEvent(const std::wstring& id, bool addedOrActive, uint64_t now);
  // Counts only for the render flow (0) and the multimedia role (1).
  bool DefaultChanged(int flow, int role, uint64_t now);
  // Forced check (a preferred output is stored at start).
  void Force(uint64_t now);
  // Milliseconds until the check is due; -1 when none is scheduled.
  long long DueIn(uint64_t now) const;
  // True once when the due time has come (the caller then runs the check).
  bool TakeDue(uint64_t now);
  // Read and reset by the check.
  bool TakeForced() { return forced.exchange(false); }
  uint64_t TakeLastDefaultChange() { return lastDefault.exchange(0); }
  uint64_t LastDeviceChange() const { return lastDevice.load(); }

 private:
  void Schedule(uint64_t now) { due.store(now + kCheckDelayMs); }
  std::atomic<uint64_t> due{0};
  std::atomic<bool> forced{false};
  std::atomic<uint64_t> lastDefault{0};
  std::atomic<uint64_t> lastDevice{0};
};

// What the preferred-output check decides.
enum class OutputAction { None, SwitchBack, Adopt };
struct OutputDecision {
  OutputAction action = OutputAction::None;
  int current = -1;    // index of the current default in the list
  int preferred = -1;  // index of the preferred output, -1 when absent
};
constexpr uint64_t kUserChangeGapMs = 4000;
OutputDecision DecideOutput(const std::vector<Controls::AudioOutput>& outputs,
                            const std::wstring& preferredId, const std::wstring& preferredName,
                            bool forced, uint64_t lastDefaultChange, uint64_t lastDeviceChange);
bool IsFxSound(const std::wstring& name);

// DDC/CI: the percentage of a reading (-1 when minimum >= maximum) and the
// value to set for a percentage (false when the monitor has no range).
int DdcPercent(DWORD minimum, DWORD current, DWORD maximum);
bool DdcValue(DWORD minimum, DWORD maximum, int percent, DWORD& value);
int ClampPercent(int percent);

// Output technologies of a built-in panel: LVDS (6), embedded DisplayPort
// (11), embedded UDI (13) and internal (0x80000000).
bool IsInternalTechnology(uint32_t technology);

}  // namespace ControlsRules
