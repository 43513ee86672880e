#include "menubar/controls/controls_rules.h"

#include <algorithm>

#include "platform/wlan_flags.h"

namespace ControlsRules {

bool QueueTakes(bool running, bool stopping, size_t waiting) {
  return running && !stopping && waiting <= kMaxWaitingJobs;
}

bool WlanComplete(const std::function<void*(const char*)>& lookup) {
  for (const char* name : kWlanFunctions)
    if (!lookup(name)) return false;
  return true;
}

bool WlanSetup::Ready(const std::function<bool()>& load, const std::function<bool()>& open,
                      const std::function<bool()>& firstInterface) {
  if (step_ == Step::Untried) step_ = load() ? Step::Loaded : Step::Failed;
  if (step_ == Step::Loaded) step_ = open() ? Step::Open : Step::Failed;
  if (step_ == Step::Failed) return false;
  return firstInterface();
}

std::wstring SsidText(const unsigned char* bytes, size_t length) {
  if (!bytes || length == 0) return {};
  const char* s = reinterpret_cast<const char*>(bytes);
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s, static_cast<int>(length), nullptr, 0);
  UINT cp = CP_UTF8;
  DWORD flags = MB_ERR_INVALID_CHARS;
  if (n <= 0) {
    cp = CP_ACP;
    flags = 0;
    n = MultiByteToWideChar(cp, flags, s, static_cast<int>(length), nullptr, 0);
    if (n <= 0) return {};
  }
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(cp, flags, s, static_cast<int>(length), out.data(), n);
  return out;
}

std::vector<Controls::WifiNetwork> MergeNetworks(const std::vector<WlanEntry>& entries) {
  std::vector<Controls::WifiNetwork> list;
  for (const WlanEntry& e : entries) {
    if (e.ssid.empty()) continue;
    Controls::WifiNetwork n;
    n.ssid = SsidText(reinterpret_cast<const unsigned char*>(e.ssid.data()), e.ssid.size());
    if (n.ssid.empty()) continue;
    n.signal = std::clamp(e.signal, 0, 100);
    n.secured = e.secured;
    n.connected = (e.flags & kWlanNetworkConnected) != 0;
    if (e.flags & kWlanNetworkHasProfile) n.profile = e.profile;
    auto same = std::find_if(list.begin(), list.end(), [&](const Controls::WifiNetwork& o) { return o.ssid == n.ssid; });
    if (same == list.end()) {
      list.push_back(std::move(n));
      continue;
    }
    if (same->profile.empty()) same->profile = n.profile;
    same->connected = same->connected || n.connected;
    same->signal = std::max(same->signal, n.signal);
  }
  std::stable_sort(list.begin(), list.end(), [](const Controls::WifiNetwork& a, const Controls::WifiNetwork& b) {
    if (a.connected != b.connected) return a.connected;
    bool ap = !a.profile.empty(), bp = !b.profile.empty();
    if (ap != bp) return ap;
    return a.signal > b.signal;
  });
  if (list.size() > kMaxNetworks) list.resize(kMaxNetworks);
  return list;
}

std::vector<Controls::BtDevice> SortDevices(const std::vector<Controls::BtDevice>& found) {
  std::vector<Controls::BtDevice> list;
  for (const auto& d : found) {
    if (d.name.empty()) continue;
    list.push_back(d);
    if (list.size() >= kMaxBtDevices) break;
  }
  std::stable_sort(list.begin(), list.end(),
                   [](const Controls::BtDevice& a, const Controls::BtDevice& b) { return a.connected && !b.connected; });
  return list;
}

bool WaitAsync(const AsyncOps& ops, DWORD limitMs) {
  uint64_t start = ops.now();
  for (;;) {
    int status = ops.status();
    if (status == 1) return true;
    if (status != 0) return false;  // cancelled or failed
    if (ops.now() - start >= limitMs) {
      ops.cancel();
      return false;
    }
    ops.sleep(kAsyncPollMs);
  }
}

std::wstring NormaliseOutputName(const std::wstring& name) {
  size_t open = name.find(L'(');
  if (open == std::wstring::npos) return name;
  size_t i = open + 1;
  size_t digits = i;
  while (digits < name.size() && name[digits] >= L'0' && name[digits] <= L'9') ++digits;
  if (digits == i || name.compare(digits, 2, L"- ") != 0) return name;
  return name.substr(0, i) + name.substr(digits + 2);
}

bool OutputTiming::DeviceEvent(const std::wstring& id, bool addedOrActive, uint64_t now) {
  if (id.rfind(L"{0.0.0.", 0) != 0) return false;
  lastDevice.store(now);
  if (addedOrActive) forced.store(true);
  Schedule(now);
  return true;
}

bool OutputTiming::DefaultChanged(int flow, int role, uint64_t now) {
  if (flow != 0 || role != 1) return false;
  lastDefault.store(now);
  Schedule(now);
  return true;
}

void OutputTiming::Force(uint64_t now) {
  forced.store(true);
  Schedule(now);
}

long long OutputTiming::DueIn(uint64_t now) const {
  uint64_t d = due.load();
  if (d == 0) return -1;
  return d > now ? static_cast<long long>(d - now) : 0;
}

bool OutputTiming::TakeDue(uint64_t now) {
  uint64_t d = due.load();
  if (d == 0 || d > now) return false;
  return due.compare_exchange_strong(d, 0);
}

bool IsFxSound(const std::wstring& name) { return name.find(L"FxSound") != std::wstring::npos; }

OutputDecision DecideOutput(const std::vector<Controls::AudioOutput>& outputs, const std::wstring& preferredId,
                            const std::wstring& preferredName, bool forced, uint64_t lastDefaultChange,
                            uint64_t lastDeviceChange) {
  OutputDecision d;
  for (size_t i = 0; i < outputs.size(); ++i)
    if (outputs[i].isDefault) d.current = static_cast<int>(i);
  if (!preferredId.empty()) {
    for (size_t i = 0; i < outputs.size() && d.preferred < 0; ++i)
      if (outputs[i].id == preferredId) d.preferred = static_cast<int>(i);
    std::wstring want = NormaliseOutputName(preferredName);
    for (size_t i = 0; i < outputs.size() && d.preferred < 0; ++i)
      if (NormaliseOutputName(outputs[i].name) == want) d.preferred = static_cast<int>(i);
  }
  if (d.current < 0 || d.current == d.preferred) return d;
  bool defaultSeen = lastDefaultChange != 0;
  uint64_t gap = lastDefaultChange > lastDeviceChange ? lastDefaultChange - lastDeviceChange
                                                      : lastDeviceChange - lastDefaultChange;
  bool userChange = defaultSeen && (lastDeviceChange == 0 || gap >= kUserChangeGapMs);
  const std::wstring& currentName = outputs[d.current].name;
  if (d.preferred >= 0) {
    if (forced) {
      d.action = OutputAction::SwitchBack;
    } else if (!defaultSeen) {
    } else if (userChange) {
      if (!IsFxSound(currentName)) d.action = OutputAction::Adopt;
    } else if (!IsFxSound(currentName)) {
      d.action = OutputAction::SwitchBack;  // the default followed a device change
    }
  } else if (userChange && preferredId.empty() && !IsFxSound(currentName)) {
    d.action = OutputAction::Adopt;
  }
  return d;
}

int DdcPercent(DWORD minimum, DWORD current, DWORD maximum) {
  if (minimum >= maximum) return -1;
  long long c = std::clamp<long long>(current, minimum, maximum);
  return static_cast<int>((c - minimum) * 100 / (maximum - minimum));
}

bool DdcValue(DWORD minimum, DWORD maximum, int percent, DWORD& value) {
  if (minimum >= maximum) return false;
  value = minimum + static_cast<DWORD>(static_cast<unsigned long long>(ClampPercent(percent)) * (maximum - minimum) / 100);
  return true;
}

int ClampPercent(int percent) { return std::clamp(percent, 0, 100); }

bool IsInternalTechnology(uint32_t technology) {
  return technology == 6 || technology == 11 || technology == 13 || technology == 0x80000000u;
}

}  // namespace ControlsRules
