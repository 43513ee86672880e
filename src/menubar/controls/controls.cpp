#include "menubar/controls/controls.h"

#include <objbase.h>

#include <deque>
#include <mutex>

#include "base/log.h"
#include "base/unique_handle.h"
#include "base/util.h"

namespace Controls {
namespace {

// One run of the worker: a Start makes a new one, so a worker left behind by
// a Stop that timed out keeps reading its own stop flag, queue and event and
// its own WLAN, radio and WMI objects.
struct Run {
  std::mutex lock;
  std::deque<std::function<void()>> jobs;
  bool stopping = false;
  UniqueHandle wake;
  HWND notify = nullptr;
  std::shared_ptr<Platform> platform;
  ControlsRules::OutputTiming timing;
  std::wstring preferredId, preferredName;
};

// The brightness hand-over (defined before the runs, whose queued jobs may
// still release the mark when they are destroyed). The mark says that a
// brightness job is queued or running, and which one: only that job clears
// it, when it finds nothing pending, or gives it back when it is destroyed
// unrun (refused by a full queue or dropped by Stop). A Stop never clears it
// itself: a worker that took the job just before may still run it after a
// Stop that timed out.
std::mutex g_brightLock;
HMONITOR g_brightMonitor = nullptr;
int g_brightValue = -1;
enum class BrightJob { Idle, Queued, Running };
BrightJob g_brightJob = BrightJob::Idle;
uint64_t g_brightOwner = 0;  // the ticket of the job that holds the mark
uint64_t g_brightTickets = 0;

// Carried by a queued brightness job; the last copy's destruction before the
// job started gives the mark back.
struct BrightTicket {
  uint64_t id = 0;
  ~BrightTicket() {
    if (id == 0) return;  // never queued
    std::lock_guard<std::mutex> g(g_brightLock);
    if (g_brightOwner == id && g_brightJob == BrightJob::Queued) {
      g_brightJob = BrightJob::Idle;
      g_brightOwner = 0;
    }
  }
};

std::mutex g_runsLock;
std::shared_ptr<Run> g_run;  // the run that takes jobs; null when stopped
UniqueHandle g_thread;
std::function<std::shared_ptr<Platform>()> g_factory;
std::function<void()> g_changeCallback;
thread_local Run* t_run = nullptr;  // the worker's own run

std::shared_ptr<Run> CurrentRun() {
  std::lock_guard<std::mutex> g(g_runsLock);
  return g_run;
}

Platform& P() { return *t_run->platform; }

void StorePreferred(const std::wstring& id, const std::wstring& name) {
  Run& r = *t_run;
  if (id == r.preferredId && name == r.preferredName) return;
  r.preferredId = id;
  r.preferredName = name;
  P().WritePreferred(id, name);
  Log(L"controls: preferred output is now \"%ls\"", name.c_str());
}

void StartWatching() {
  Run& r = *t_run;
  P().ReadPreferred(r.preferredId, r.preferredName);
  if (r.preferredId.size() > 511) r.preferredId.resize(511);
  if (r.preferredName.size() > 511) r.preferredName.resize(511);
  HANDLE wake = r.wake.get();
  HRESULT hr = P().WatchOutputs(r.timing, [wake] { SetEvent(wake); });
  Log(L"controls: watching outputs hr=0x%08x preferred \"%ls\"", static_cast<unsigned>(hr),
      r.preferredId.c_str());
  if (!r.preferredId.empty()) r.timing.Force(GetTickCount64());
}

void CheckPreferredOutput() {
  Run& r = *t_run;
  bool forced = r.timing.TakeForced();
  uint64_t lastDefault = r.timing.TakeLastDefaultChange();
  uint64_t lastDevice = r.timing.LastDeviceChange();
  std::vector<AudioOutput> outputs = P().Outputs();
  auto d = ControlsRules::DecideOutput(outputs, r.preferredId, r.preferredName, forced, lastDefault, lastDevice);
  if (d.action == ControlsRules::OutputAction::Adopt) {
    StorePreferred(outputs[d.current].id, outputs[d.current].name);
  } else if (d.action == ControlsRules::OutputAction::SwitchBack) {
    AudioOutput want = outputs[d.preferred];
    Log(L"controls: back to the preferred output \"%ls\" (was \"%ls\")", want.name.c_str(),
        outputs[d.current].name.c_str());
    if (SUCCEEDED(P().SetDefaultEndpoint(want.id))) StorePreferred(want.id, want.name);
    outputs = P().Outputs();
  }
  PublishOutputs(std::move(outputs));
}

DWORD WINAPI ControlsWorker(void* param) {
  std::shared_ptr<Run> run(*static_cast<std::shared_ptr<Run>*>(param));
  delete static_cast<std::shared_ptr<Run>*>(param);
  t_run = run.get();
  HRESULT co = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  Log(L"controls: worker thread started");
  StartWatching();
  for (;;) {
    long long due = run->timing.DueIn(GetTickCount64());
    WaitForSingleObject(run->wake.get(), due < 0 ? INFINITE : static_cast<DWORD>(due));
    for (;;) {
      std::function<void()> job;
      {
        std::lock_guard<std::mutex> g(run->lock);
        if (run->stopping || run->jobs.empty()) break;
        job = std::move(run->jobs.front());
        run->jobs.pop_front();
      }
      run->platform->JobTaken();
      job();
    }
    {
      std::lock_guard<std::mutex> g(run->lock);
      if (run->stopping) break;
    }
    if (run->timing.TakeDue(GetTickCount64())) CheckPreferredOutput();
  }
  run->platform->Close();
  if (SUCCEEDED(co)) CoUninitialize();
  t_run = nullptr;
  return 0;
}

void BrightnessJob(uint64_t ticket) {
  for (;;) {
    HMONITOR monitor;
    int value;
    {
      std::lock_guard<std::mutex> g(g_brightLock);
      if (g_brightOwner != ticket) return;  // not this job's mark
      if (g_brightValue < 0) {
        g_brightJob = BrightJob::Idle;
        g_brightOwner = 0;
        return;
      }
      g_brightJob = BrightJob::Running;
      monitor = g_brightMonitor;
      value = std::exchange(g_brightValue, -1);
    }
    if (monitor) P().WriteBrightness(monitor, value);
  }
}

}  // namespace

// The real platform's defaults live in controls_platform.cpp.

void SetPlatformFactory(std::function<std::shared_ptr<Platform>()> factory) { g_factory = std::move(factory); }

void Start(HWND notify) {
  std::lock_guard<std::mutex> g(g_runsLock);
  if (g_run) return;
  auto run = std::make_shared<Run>();
  run->notify = notify;
  run->wake.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (!run->wake) return;
  run->platform = g_factory ? g_factory() : nullptr;
  if (!run->platform) run->platform = std::make_shared<Platform>();
  auto param = std::make_unique<std::shared_ptr<Run>>(run);
  UniqueHandle thread(CreateThread(nullptr, 0, ControlsWorker, param.get(), 0, nullptr));
  if (!thread) return;  // the event closes with the run
  param.release();      // the worker owns its reference now
  g_thread = std::move(thread);
  g_run = std::move(run);
}

void Stop() {
  std::shared_ptr<Run> run;
  UniqueHandle thread;
  {
    std::lock_guard<std::mutex> g(g_runsLock);
    run = std::exchange(g_run, nullptr);
    thread = std::move(g_thread);
  }
  if (!run) return;
  {
    // A brightness job dropped here gives its mark back as it goes.
    std::lock_guard<std::mutex> g(run->lock);
    run->jobs.clear();
    run->stopping = true;
  }
  SetEvent(run->wake.get());
  // A worker that does not end in time keeps its run (and so its event)
  // alive through its own reference.
  if (thread) WaitForSingleObject(thread.get(), 2000);
}

bool Running() { return CurrentRun() != nullptr; }

ControlState& State() {
  static ControlState state;
  return state;
}

void SetChangeCallback(std::function<void()> callback) { g_changeCallback = std::move(callback); }

bool EnqueueJob(std::function<void()> job) {
  std::shared_ptr<Run> run = CurrentRun();
  if (!run) return false;
  {
    std::lock_guard<std::mutex> g(run->lock);
    if (!ControlsRules::QueueTakes(true, run->stopping, run->jobs.size())) return false;
    run->jobs.push_back(std::move(job));
  }
  SetEvent(run->wake.get());
  return true;
}

void Publish(std::function<void(ControlState&)> change) {
  PostToUi([change = std::move(change)] {
    change(State());
    if (g_changeCallback) g_changeCallback();
  });
}

void PublishOutputs(std::vector<AudioOutput> outputs) {
  Publish([outputs = std::move(outputs)](ControlState& s) { s.outputs = outputs; });
  HWND notify = t_run ? t_run->notify : nullptr;
  if (notify) PostMessageW(notify, kMsgStatusChanged, 2, 0);
}

void Refresh(HMONITOR monitor) {
  EnqueueJob([monitor] {
    Log(L"controls: refresh start monitor=%p", static_cast<void*>(monitor));
    int wifi = P().RadioState(kRadioWifi);
    int bt = P().RadioState(kRadioBluetooth);
    Log(L"controls: radios wifi=%d bt=%d", wifi, bt);
    std::wstring ssid = P().Ssid();
    Log(L"controls: ssid \"%ls\"", ssid.c_str());
    std::vector<AudioOutput> outputs = P().Outputs();
    Log(L"controls: %u audio outputs", static_cast<unsigned>(outputs.size()));
    bool dark = P().ReadDark();
    Publish([=](ControlState& s) {
      s.wifiRadio = wifi;
      s.btRadio = bt;
      s.ssid = ssid;
      s.outputs = outputs;
      s.dark = dark;
    });
    if (!monitor) return;
    int brightness = P().ReadBrightness(monitor);
    Log(L"controls: brightness %d", brightness);
    Publish([brightness](ControlState& s) { s.brightness = brightness; });
  });
}

void RefreshNetworks() {
  EnqueueJob([] {
    std::vector<WifiNetwork> list = ControlsRules::MergeNetworks(P().Networks());
    std::wstring ssid = P().Ssid();
    Publish([list, ssid](ControlState& s) {
      s.networks = list;
      s.ssid = ssid;
    });
  });
}

void RefreshBluetooth() {
  EnqueueJob([] {
    std::vector<BtDevice> devices = ControlsRules::SortDevices(P().Bluetooth());
    int bt = P().RadioState(kRadioBluetooth);
    Publish([devices, bt](ControlState& s) {
      s.devices = devices;
      s.btRadio = bt;
    });
  });
}

void ScanWifi() {
  EnqueueJob([] { P().Scan(); });
}

void Connect(const WifiNetwork& network) {
  if (network.profile.empty()) return;  // only saved networks connect from the list
  std::wstring profile = network.profile;
  EnqueueJob([profile] { P().Connect(profile); });
}

void Disconnect() {
  EnqueueJob([] { P().Disconnect(); });
}

void SetRadio(bool wifi, bool on) {
  EnqueueJob([wifi, on] {
    int kind = wifi ? kRadioWifi : kRadioBluetooth;
    P().SetRadio(kind, on);
    int state = P().RadioState(kind);
    Publish([wifi, state](ControlState& s) { (wifi ? s.wifiRadio : s.btRadio) = state; });
  });
}

void SetDefaultOutput(const std::wstring& id) {
  EnqueueJob([id] {
    HRESULT hr = P().SetDefaultEndpoint(id);
    std::vector<AudioOutput> outputs = P().Outputs();
    if (SUCCEEDED(hr)) {
      for (const AudioOutput& o : outputs)
        if (o.id == id && !ControlsRules::IsFxSound(o.name)) StorePreferred(o.id, o.name);
    }
    PublishOutputs(std::move(outputs));
  });
}

void SetBrightness(HMONITOR monitor, int percent) {
  percent = ControlsRules::ClampPercent(percent);
  State().brightness = percent;
  auto ticket = std::make_shared<BrightTicket>();
  {
    std::lock_guard<std::mutex> g(g_brightLock);
    g_brightMonitor = monitor;
    g_brightValue = percent;
    if (g_brightJob != BrightJob::Idle) return;  // the job that holds the mark takes the value
    g_brightJob = BrightJob::Queued;
    g_brightOwner = ticket->id = ++g_brightTickets;
  }
  // Refused (full or stopping), the job is destroyed at once and its ticket
  // gives the mark back, so the next move can queue again.
  EnqueueJob([ticket] { BrightnessJob(ticket->id); });
}

void SetDarkMode(bool dark) {
  EnqueueJob([dark] {
    P().WriteDark(dark);
    bool now = P().ReadDark();
    Publish([now](ControlState& s) { s.dark = now; });
  });
}

}  // namespace Controls
