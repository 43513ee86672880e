// The controls worker with a fake platform, publishing through PostToUi to a
// real hidden main window.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "base/unique_handle.h"
#include "base/util.h"
#include "menubar/controls/controls.h"
#include "support/test_support.h"

namespace {

using Controls::AudioOutput;

const std::wstring kSpeakers = L"{0.0.0.00000000}.{speakers}";
const std::wstring kPhones = L"{0.0.0.00000000}.{phones}";

struct FakePlatform : Controls::Platform {
  std::mutex lock;
  int wifi = 1, bt = 2;
  std::wstring ssid = L"Casa";
  std::vector<AudioOutput> outputs{{kSpeakers, L"Altavoces (Realtek)", true}};
  std::wstring prefId, prefName;
  std::vector<std::wstring> prefWrites;
  std::vector<std::wstring> defaults;  // SetDefaultEndpoint calls
  std::vector<uint64_t> defaultTimes;
  int brightness = 40;
  DWORD writeDelay = 0;
  HANDLE firstGate = nullptr;  // the first write also waits for it
  std::vector<int> writes;
  std::atomic<int> writing{0};
  std::atomic<int> overlap{0};
  bool dark = false;
  ControlsRules::OutputTiming* timing = nullptr;
  std::function<void()> wake;
  std::atomic<bool> closed{false};
  // The next job taken signals takenSignal and waits for takenGate.
  HANDLE takenSignal = nullptr, takenGate = nullptr;
  std::function<void()> onWrite;  // at the start of every write

  int RadioState(int kind) override { return kind == Controls::kRadioWifi ? wifi : bt; }
  void SetRadio(int kind, bool on) override { (kind == Controls::kRadioWifi ? wifi : bt) = on ? 1 : 2; }
  std::wstring Ssid() override { return ssid; }
  std::vector<ControlsRules::WlanEntry> Networks() override { return {}; }
  void Scan() override {}
  void Disconnect() override {}
  void Connect(const std::wstring&) override {}
  std::vector<Controls::BtDevice> Bluetooth() override { return {}; }
  std::vector<AudioOutput> Outputs() override {
    std::lock_guard<std::mutex> g(lock);
    return outputs;
  }
  HRESULT SetDefaultEndpoint(const std::wstring& id) override {
    std::lock_guard<std::mutex> g(lock);
    defaults.push_back(id);
    defaultTimes.push_back(GetTickCount64());
    for (auto& o : outputs) o.isDefault = o.id == id;
    return S_OK;
  }
  HRESULT WatchOutputs(ControlsRules::OutputTiming& t, std::function<void()> w) override {
    std::lock_guard<std::mutex> g(lock);
    timing = &t;
    wake = std::move(w);
    return S_OK;
  }
  int ReadBrightness(HMONITOR) override { return brightness; }
  void WriteBrightness(HMONITOR, int percent) override {
    if (onWrite) onWrite();
    if (writing.fetch_add(1) != 0) ++overlap;
    if (HANDLE g = std::exchange(firstGate, nullptr)) WaitForSingleObject(g, qvtest::Deadline(10000));
    if (writeDelay) Sleep(writeDelay);
    {
      std::lock_guard<std::mutex> g(lock);
      writes.push_back(percent);
    }
    writing.fetch_sub(1);
  }
  bool ReadDark() override { return dark; }
  void WriteDark(bool d) override { dark = d; }
  void ReadPreferred(std::wstring& id, std::wstring& name) override {
    std::lock_guard<std::mutex> g(lock);
    id = prefId;
    name = prefName;
  }
  void WritePreferred(const std::wstring& id, const std::wstring& name) override {
    std::lock_guard<std::mutex> g(lock);
    prefId = id;
    prefName = name;
    prefWrites.push_back(id);
  }
  void Close() override { closed = true; }
  void JobTaken() override {
    HANDLE gate = std::exchange(takenGate, nullptr);
    if (!gate) return;
    SetEvent(takenSignal);
    WaitForSingleObject(gate, 20000);
  }

  size_t Writes() {
    std::lock_guard<std::mutex> g(lock);
    return writes.size();
  }
  size_t Defaults() {
    std::lock_guard<std::mutex> g(lock);
    return defaults.size();
  }
};

struct ControlsWorker : ::testing::Test {
  HWND main = nullptr;
  std::shared_ptr<FakePlatform> fake = std::make_shared<FakePlatform>();
  int changes = 0;
  int statusPosts = 0;
  static ControlsWorker* self;

  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == kMsgRunClosure && RunPostedClosure(l)) return 0;
    if (m == kMsgStatusChanged && w == 2 && self) ++self->statusPosts;
    return DefWindowProcW(h, m, w, l);
  }
  void SetUp() override {
    self = this;
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvTest.ControlsMain";
    RegisterClassW(&wc);
    main = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(main, nullptr);
    SetShellMainWindow(main);
    Controls::State() = Controls::ControlState{};
    Controls::SetChangeCallback([this] { ++changes; });
    Controls::SetPlatformFactory([this] { return fake; });
  }
  void TearDown() override {
    Controls::Stop();
    Pump();
    Controls::SetChangeCallback(nullptr);
    Controls::SetPlatformFactory(nullptr);
    SetShellMainWindow(nullptr);
    DestroyWindow(main);
    self = nullptr;
  }
  static void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  static bool PumpUntil(const std::function<bool()>& pred, DWORD ms = 10000) {
    return qvtest::WaitFor([&] {
      Pump();
      return pred();
    }, ms);
  }
  // Everything queued on the worker before this call has run, and what it
  // published has reached this thread: a job queued behind it has run (jobs
  // run in order), then a closure posted behind the publications. A test
  // that checks nothing more happened looks after this instead of after a
  // few milliseconds.
  static bool Quiesce() {
    auto ran = std::make_shared<std::atomic<bool>>(false);
    if (!qvtest::WaitFor([&] { return Controls::EnqueueJob([ran] { *ran = true; }); }, 10000)) return false;
    if (!PumpUntil([&] { return ran->load(); })) return false;
    auto posted = std::make_shared<bool>(false);
    PostToUi([posted] { *posted = true; });
    return PumpUntil([&] { return *posted; });
  }
  // Queues a job that holds the worker until the event is set.
  static bool Block(HANDLE release, std::atomic<bool>& started) {
    return Controls::EnqueueJob([release, &started] {
      started = true;
      WaitForSingleObject(release, qvtest::Deadline(20000));
    });
  }
  void StartAndSettle() {
    Controls::Start(main);
    ASSERT_TRUE(Controls::Running());
    // The start-up check publishes nothing without a stored output; wait
    // until the worker took its watcher.
    ASSERT_TRUE(qvtest::WaitFor([&] {
      std::lock_guard<std::mutex> g(fake->lock);
      return fake->timing != nullptr;
    }, 10000));
  }
};
ControlsWorker* ControlsWorker::self = nullptr;

TEST_F(ControlsWorker, QueueTakesThirtyThreeWaitingJobsAndDropsTheNext) {
  StartAndSettle();
  UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::atomic<bool> started{false};
  ASSERT_TRUE(Block(release.get(), started));
  ASSERT_TRUE(qvtest::WaitFor([&] { return started.load(); }, 10000));
  std::atomic<int> ran{0};
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(Controls::EnqueueJob([&] { ++ran; })) << i;
  EXPECT_TRUE(Controls::EnqueueJob([&] { ++ran; }));   // 32 waiting: one more
  EXPECT_FALSE(Controls::EnqueueJob([&] { ++ran; }));  // 33 waiting: dropped
  SetEvent(release.get());
  EXPECT_TRUE(qvtest::WaitFor([&] { return ran.load() == 33; }, 10000)) << ran.load();
  // The queue takes jobs again once it drained.
  EXPECT_TRUE(Controls::EnqueueJob([&] { ++ran; }));
  EXPECT_TRUE(qvtest::WaitFor([&] { return ran.load() == 34; }, 10000));
}

TEST_F(ControlsWorker, StopDropsJobsAndStartRunsNewOnes) {
  StartAndSettle();
  UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::atomic<bool> started{false};
  ASSERT_TRUE(Block(release.get(), started));
  ASSERT_TRUE(qvtest::WaitFor([&] { return started.load(); }, 10000));
  std::atomic<int> waiting{0};
  ASSERT_TRUE(Controls::EnqueueJob([&] { ++waiting; }));
  // Stop drops the queue at once; the blocked job ends while Stop waits.
  HANDLE ev = release.get();
  std::thread releaser([ev] {
    Sleep(300);
    SetEvent(ev);
  });
  Controls::Stop();
  releaser.join();
  EXPECT_FALSE(Controls::Running());
  EXPECT_TRUE(fake->closed.load());
  std::atomic<int> late{0};
  EXPECT_FALSE(Controls::EnqueueJob([&] { ++late; }));
  Controls::Start(main);
  std::atomic<int> fresh{0};
  EXPECT_TRUE(Controls::EnqueueJob([&] { ++fresh; }));
  EXPECT_TRUE(qvtest::WaitFor([&] { return fresh.load() == 1; }, 10000));
  ASSERT_TRUE(Quiesce());
  EXPECT_EQ(late.load(), 0);
  EXPECT_EQ(waiting.load(), 0);  // waiting at stop: dropped unrun
}

TEST_F(ControlsWorker, StartAfterAStopThatTimedOut) {
  StartAndSettle();
  UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::atomic<bool> started{false};
  std::atomic<int> oldRan{0};
  ASSERT_TRUE(Block(release.get(), started));
  ASSERT_TRUE(qvtest::WaitFor([&] { return started.load(); }, 10000));
  ASSERT_TRUE(Controls::EnqueueJob([&] { ++oldRan; }));
  Controls::Stop();  // the blocked job outlasts the 2 s wait
  EXPECT_FALSE(fake->closed.load());

  auto second = std::make_shared<FakePlatform>();
  Controls::SetPlatformFactory([second] { return second; });
  Controls::Start(main);
  ASSERT_TRUE(Controls::Running());
  std::atomic<int> newRan{0};
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Controls::EnqueueJob([&] { ++newRan; }));
  EXPECT_TRUE(qvtest::WaitFor([&] { return newRan.load() == 5; }, 10000));
  // The old worker ends by itself with its own stop flag and closes its own
  // platform; it runs nothing of the new queue.
  SetEvent(release.get());
  EXPECT_TRUE(qvtest::WaitFor([&] { return fake->closed.load(); }, 10000));
  EXPECT_FALSE(second->closed.load());
  EXPECT_EQ(oldRan.load(), 0);
  EXPECT_TRUE(Controls::EnqueueJob([&] { ++newRan; }));
  EXPECT_TRUE(qvtest::WaitFor([&] { return newRan.load() == 6; }, 10000));
}

TEST_F(ControlsWorker, JobsPublishInOrder) {
  StartAndSettle();
  std::vector<int> seen;
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(Controls::EnqueueJob([i, &seen] {
      Controls::Publish([i, &seen](Controls::ControlState& s) {
        s.brightness = i;
        seen.push_back(i);
      });
    }));
  ASSERT_TRUE(PumpUntil([&] { return seen.size() == 20; }));
  for (int i = 0; i < 20; ++i) EXPECT_EQ(seen[i], i);
  EXPECT_EQ(changes, 20);
  EXPECT_EQ(Controls::State().brightness, 19);
}

TEST_F(ControlsWorker, RefreshWithoutAMonitorPublishesOnceAndKeepsTheBrightness) {
  StartAndSettle();
  Controls::State().brightness = 77;
  fake->dark = true;
  Controls::Refresh(nullptr);
  ASSERT_TRUE(PumpUntil([&] { return changes >= 1; }));
  ASSERT_TRUE(Quiesce());
  EXPECT_EQ(changes, 1);
  const auto& s = Controls::State();
  EXPECT_EQ(s.wifiRadio, 1);
  EXPECT_EQ(s.btRadio, 2);
  EXPECT_EQ(s.ssid, L"Casa");
  ASSERT_EQ(s.outputs.size(), 1u);
  EXPECT_TRUE(s.dark);
  EXPECT_EQ(s.brightness, 77);

  changes = 0;
  Controls::Refresh(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY));
  ASSERT_TRUE(PumpUntil([&] { return changes >= 2; }));
  ASSERT_TRUE(Quiesce());
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(Controls::State().brightness, 40);
}

TEST_F(ControlsWorker, BrightnessCoalescesMovesDuringASlowCall) {
  StartAndSettle();
  HMONITOR mon = MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
  fake->writeDelay = 200;
  // The first call stays busy until the five moves are made, however slow
  // this thread is.
  UniqueHandle gate(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  fake->firstGate = gate.get();
  Controls::SetBrightness(mon, 103);
  EXPECT_EQ(Controls::State().brightness, 100);  // at once, limited
  ASSERT_TRUE(qvtest::WaitFor([&] { return fake->writing.load() == 1; }, 10000));
  for (int v : {10, 20, 30, 40, 55}) Controls::SetBrightness(mon, v);
  EXPECT_EQ(Controls::State().brightness, 55);
  SetEvent(gate.get());
  ASSERT_TRUE(qvtest::WaitFor([&] { return fake->Writes() >= 2; }, 10000));
  ASSERT_TRUE(Quiesce());  // a wrong third call would have been made by now
  std::lock_guard<std::mutex> g(fake->lock);
  ASSERT_EQ(fake->writes.size(), 2u);
  EXPECT_EQ(fake->writes[0], 100);
  EXPECT_EQ(fake->writes[1], 55);
  EXPECT_EQ(fake->overlap.load(), 0);
}

TEST_F(ControlsWorker, ARefusedBrightnessJobLeavesTheSliderWorking) {
  StartAndSettle();
  HMONITOR mon = MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
  UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::atomic<bool> started{false};
  ASSERT_TRUE(Block(release.get(), started));
  ASSERT_TRUE(qvtest::WaitFor([&] { return started.load(); }, 10000));
  while (Controls::EnqueueJob([] {})) {
  }
  Controls::SetBrightness(mon, 30);  // the full queue refuses the job
  SetEvent(release.get());
  ASSERT_TRUE(Quiesce());
  EXPECT_EQ(fake->Writes(), 0u);
  Controls::SetBrightness(mon, 60);
  ASSERT_TRUE(qvtest::WaitFor([&] { return fake->Writes() == 1; }, 10000));
  std::lock_guard<std::mutex> g(fake->lock);
  EXPECT_EQ(fake->writes[0], 60);
}

TEST_F(ControlsWorker, ABrightnessJobDroppedByStopLeavesTheSliderWorking) {
  StartAndSettle();
  HMONITOR mon = MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
  UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::atomic<bool> started{false};
  ASSERT_TRUE(Block(release.get(), started));
  ASSERT_TRUE(qvtest::WaitFor([&] { return started.load(); }, 10000));
  Controls::SetBrightness(mon, 30);  // queued behind the blocked job
  // Stop drops the queue at once; the blocked job ends while Stop waits.
  HANDLE ev = release.get();
  std::thread releaser([ev] {
    Sleep(300);
    SetEvent(ev);
  });
  Controls::Stop();
  releaser.join();
  Controls::Start(main);
  Controls::SetBrightness(mon, 70);
  ASSERT_TRUE(qvtest::WaitFor([&] { return fake->Writes() >= 1; }, 10000));
  ASSERT_TRUE(Quiesce());
  std::lock_guard<std::mutex> g(fake->lock);
  ASSERT_EQ(fake->writes.size(), 1u);
  EXPECT_EQ(fake->writes[0], 70);  // the dropped job never ran
}

TEST_F(ControlsWorker, AStopThatTimedOutLeavesTheBrightnessToTheWorkerThatTookIt) {
  StartAndSettle();
  HMONITOR mon = MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
  UniqueHandle taken(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  fake->takenSignal = taken.get();
  fake->takenGate = release.get();
  // The old worker takes the brightness job and is held before running it.
  Controls::SetBrightness(mon, 30);
  ASSERT_EQ(WaitForSingleObject(taken.get(), qvtest::Deadline(10000)), WAIT_OBJECT_0);
  Controls::Stop();  // times out: the worker is held
  EXPECT_FALSE(fake->closed.load());

  auto second = std::make_shared<FakePlatform>();
  UniqueHandle secondGate(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  second->firstGate = secondGate.get();  // a write of the new worker stays in progress
  Controls::SetPlatformFactory([second] { return second; });
  Controls::Start(main);
  ASSERT_TRUE(Controls::Running());
  ASSERT_TRUE(qvtest::WaitFor([&] {
    std::lock_guard<std::mutex> g(second->lock);
    return second->timing != nullptr;
  }, 10000));
  Controls::SetBrightness(mon, 70);
  // Either the new worker is writing 70 (the mark was lost) or it ran the
  // next job with no brightness job before it.
  std::atomic<bool> marker{false};
  ASSERT_TRUE(Controls::EnqueueJob([&] { marker = true; }));
  ASSERT_TRUE(qvtest::WaitFor([&] { return marker.load() || second->writing.load() == 1; }, 10000));
  Controls::SetBrightness(mon, 80);

  std::atomic<int> crossOverlap{0};
  fake->onWrite = [&] {
    if (second->writing.load() != 0) ++crossOverlap;
  };
  SetEvent(release.get());
  // The worker that took the job keeps the mark and sets the latest value.
  EXPECT_TRUE(qvtest::WaitFor([&] { return fake->Writes() >= 1; }, 10000));
  SetEvent(secondGate.get());
  EXPECT_TRUE(qvtest::WaitFor([&] { return fake->closed.load(); }, 10000));
  EXPECT_EQ(crossOverlap.load(), 0);  // never two workers writing at once
  {
    std::lock_guard<std::mutex> g(fake->lock);
    ASSERT_EQ(fake->writes.size(), 1u);
    EXPECT_EQ(fake->writes[0], 80);
  }
  // Its job ended and gave the mark back: the new worker takes the next move.
  Controls::SetBrightness(mon, 20);
  ASSERT_TRUE(qvtest::WaitFor([&] {
    std::lock_guard<std::mutex> g(second->lock);
    return !second->writes.empty() && second->writes.back() == 20;
  }, 10000));
  EXPECT_EQ(second->overlap.load(), 0);
}

TEST_F(ControlsWorker, BackToThePreferredOutputAfterHeadphonesArrive) {
  fake->prefId = kSpeakers;
  fake->prefName = L"Altavoces (Realtek)";
  uint64_t start = GetTickCount64();
  StartAndSettle();
  // The forced check 1200 ms after start finds the speakers in use and
  // publishes the list (0x8005 wParam 2 follows).
  ASSERT_TRUE(PumpUntil([&] { return statusPosts >= 1; }));
  EXPECT_GE(GetTickCount64() - start, 1100u);
  EXPECT_EQ(fake->Defaults(), 0u);
  EXPECT_EQ(Controls::State().outputs.size(), 1u);

  // Headphones appear and Windows makes them the default.
  uint64_t plugged;
  {
    std::lock_guard<std::mutex> g(fake->lock);
    fake->outputs[0].isDefault = false;
    fake->outputs.push_back({kPhones, L"Auriculares", true});
    plugged = GetTickCount64();
    fake->timing->DeviceEvent(kPhones, true, plugged);
    fake->timing->DefaultChanged(0, 1, plugged);
    fake->wake();
  }
  ASSERT_TRUE(PumpUntil([&] { return fake->Defaults() == 1; }));
  {
    std::lock_guard<std::mutex> g(fake->lock);
    EXPECT_EQ(fake->defaults[0], kSpeakers);
    EXPECT_GE(fake->defaultTimes[0] - plugged, 1100u);
    EXPECT_TRUE(fake->prefWrites.empty());  // the same output: nothing rewritten
  }
  ASSERT_TRUE(PumpUntil([&] {
    const auto& o = Controls::State().outputs;
    return o.size() == 2 && o[0].isDefault;
  }));
}

TEST_F(ControlsWorker, AUserChoiceBecomesThePreferredOutput) {
  fake->outputs.push_back({kPhones, L"Auriculares", false});
  StartAndSettle();
  {
    std::lock_guard<std::mutex> g(fake->lock);
    fake->outputs[0].isDefault = false;
    fake->outputs[1].isDefault = true;
    fake->timing->DefaultChanged(0, 1, GetTickCount64());
    fake->wake();
  }
  ASSERT_TRUE(qvtest::WaitFor([&] {
    std::lock_guard<std::mutex> g(fake->lock);
    return !fake->prefWrites.empty();
  }, 10000));
  std::lock_guard<std::mutex> g(fake->lock);
  EXPECT_EQ(fake->prefId, kPhones);
  EXPECT_EQ(fake->prefName, L"Auriculares");
  EXPECT_TRUE(fake->defaults.empty());
}

TEST_F(ControlsWorker, SetDefaultOutputStoresItAndPublishes) {
  fake->outputs.push_back({kPhones, L"Auriculares", false});
  fake->outputs.push_back({L"{0.0.0.00000000}.{fx}", L"FxSound Speakers", false});
  StartAndSettle();
  Controls::SetDefaultOutput(kPhones);
  ASSERT_TRUE(PumpUntil([&] { return statusPosts >= 1; }));
  {
    std::lock_guard<std::mutex> g(fake->lock);
    EXPECT_EQ(fake->prefId, kPhones);
  }
  ASSERT_EQ(Controls::State().outputs.size(), 3u);
  EXPECT_TRUE(Controls::State().outputs[1].isDefault);
  // FxSound is made the default but never stored as preferred.
  Controls::SetDefaultOutput(L"{0.0.0.00000000}.{fx}");
  ASSERT_TRUE(PumpUntil([&] { return statusPosts >= 2; }));
  std::lock_guard<std::mutex> g(fake->lock);
  EXPECT_EQ(fake->prefId, kPhones);
  EXPECT_EQ(fake->defaults.size(), 2u);
}

TEST_F(ControlsWorker, RadiosAndDarkModeJobsPublish) {
  StartAndSettle();
  Controls::SetRadio(true, false);
  Controls::SetRadio(false, true);
  Controls::SetDarkMode(true);
  ASSERT_TRUE(PumpUntil([&] { return changes >= 3; }));
  EXPECT_EQ(Controls::State().wifiRadio, 2);
  EXPECT_EQ(Controls::State().btRadio, 1);
  EXPECT_TRUE(Controls::State().dark);
}

TEST_F(ControlsWorker, ANetworkWithoutProfileQueuesNothing) {
  StartAndSettle();
  UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::atomic<bool> started{false};
  ASSERT_TRUE(Block(release.get(), started));
  ASSERT_TRUE(qvtest::WaitFor([&] { return started.load(); }, 10000));
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(Controls::EnqueueJob([] {}));
  Controls::WifiNetwork open;
  open.ssid = L"Abierta";
  Controls::Connect(open);  // nothing queued: one place is still free
  EXPECT_TRUE(Controls::EnqueueJob([] {}));
  EXPECT_FALSE(Controls::EnqueueJob([] {}));
  SetEvent(release.get());
}

}  // namespace
