// The control centre panel against a running controls worker with a fake
// platform: what its buttons, rows, timers and the wheel queue reach the
// system, and the hover through the window procedure.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/util.h"
#include "menubar/controls/control_center.h"
#include "menubar/controls/controls.h"
#include "menubar/sys_status.h"
#include "support/popup_ui_env.h"
#include "fake_volume.h"

namespace {

using namespace ControlCenterLayout;

// The centre of this rectangle is (1715, 12), the point SetUp asks the monitor for, so the anchor
// and the monitor handed to Show belong together.
const RECT kAnchor{1700, 0, 1730, 24};

// Records what the worker asks of the system; answers from plain fields.
struct RecordingPlatform : Controls::Platform {
  // Taken by the overrides, which the worker calls on its own thread, and by Read on the test's
  // side. The mutex is not recursive, so a function given to Read must not call an override that
  // locks.
  std::mutex lock;
  // 1 is on and 2 is off, the two values SetRadio writes back.
  int wifi = 1, bt = 1;
  int brightness = 60;
  std::vector<Controls::AudioOutput> outputs{{L"{a}", L"Altavoces", true}, {L"{b}", L"Auriculares", false}};
  // Flag 0x1 marks the connected network and 0x2 one with a saved profile. The connected one ends
  // up as row 0 and "Oficina" as row 1, which the network test clicks by index.
  std::vector<ControlsRules::WlanEntry> networks{{"Casa", L"", 0x1 | 0x2, 80, true},
                                                 {"Oficina", L"Oficina", 0x2, 60, true}};
  // Requests are kept in the order they came in, so a test can check both their number and their
  // arguments.
  std::vector<std::pair<int, bool>> radios;
  std::vector<std::wstring> defaults, connects;
  std::vector<int> brightnessWrites;
  int networkReads = 0, scans = 0, radioReads = 0;

  int RadioState(int kind) override {
    std::lock_guard<std::mutex> g(lock);
    ++radioReads;
    return kind == Controls::kRadioWifi ? wifi : bt;
  }
  // Besides recording the request it changes the answer of RadioState: after SetRadio(kind, false)
  // the next read gives 2, and the state follows as it would with a real radio.
  void SetRadio(int kind, bool on) override {
    std::lock_guard<std::mutex> g(lock);
    radios.emplace_back(kind, on);
    (kind == Controls::kRadioWifi ? wifi : bt) = on ? 1 : 2;
  }
  std::wstring Ssid() override { return L"Casa"; }
  std::vector<ControlsRules::WlanEntry> Networks() override {
    std::lock_guard<std::mutex> g(lock);
    ++networkReads;
    return networks;
  }
  void Scan() override {
    std::lock_guard<std::mutex> g(lock);
    ++scans;
  }
  void Disconnect() override {}
  void Connect(const std::wstring& profile) override {
    std::lock_guard<std::mutex> g(lock);
    connects.push_back(profile);
  }
  std::vector<Controls::BtDevice> Bluetooth() override { return {}; }
  std::vector<Controls::AudioOutput> Outputs() override {
    std::lock_guard<std::mutex> g(lock);
    return outputs;
  }
  // Moves the flag instead of adding one, so the next Outputs call reports a single default. An id
  // that is not in the list would leave none.
  HRESULT SetDefaultEndpoint(const std::wstring& id) override {
    std::lock_guard<std::mutex> g(lock);
    defaults.push_back(id);
    for (auto& o : outputs) o.isDefault = o.id == id;
    return S_OK;
  }
  // The callback is dropped, so no output change is announced from here. A new list has to come
  // from another call of Outputs.
  HRESULT WatchOutputs(ControlsRules::OutputTiming&, std::function<void()>) override { return S_OK; }
  int ReadBrightness(HMONITOR) override {
    std::lock_guard<std::mutex> g(lock);
    return brightness;
  }
  // Only records. The brightness field keeps its value, so a read after a write still answers the
  // old figure.
  void WriteBrightness(HMONITOR, int percent) override {
    std::lock_guard<std::mutex> g(lock);
    brightnessWrites.push_back(percent);
  }
  bool ReadDark() override { return false; }
  void WriteDark(bool) override {}
  // Two empty strings mean that no preferred output is stored.
  void ReadPreferred(std::wstring& id, std::wstring& name) override { id.clear(), name.clear(); }
  void WritePreferred(const std::wstring&, const std::wstring&) override {}
  void Close() override {}

  // Runs f under the lock and returns by value, so the caller compares a copy that the worker can
  // no longer change.
  template <class F>
  auto Read(F f) {
    std::lock_guard<std::mutex> g(lock);
    return f();
  }
};

// Each test gets its own fake, status and worker, while the panel window is destroyed only after
// the last test of the suite. A test therefore has to leave the panel hidden and the shared
// control state reset, which TearDown does.
class ControlCenterWorker : public popuptest::UiSuite {
 protected:
  // The order matters: the shared state is emptied and the factory installed before Start, so the
  // worker comes up with the fake and nothing from an earlier test counts as its answer.
  void SetUp() override {
    SetCursorPos(960, 700);
    Controls::State() = Controls::ControlState{};
    Controls::SetPlatformFactory([this] { return fake; });
    Controls::Start(ShellMainWindow());
    ASSERT_TRUE(Controls::Running());
    monitor = MonitorFromPoint(POINT{1715, 12}, MONITOR_DEFAULTTOPRIMARY);
    status.volume = 0.5f;
  }
  // The panel is hidden while the status it was shown with still exists. After Stop, the pump lets
  // messages already waiting run before the state is reset, otherwise they could fill it again.
  // The factory captures this fixture, so it must be gone before the fixture is.
  void TearDown() override {
    ControlCenter::Hide();
    Controls::Stop();
    popuptest::Pump(20);
    Controls::SetPlatformFactory(nullptr);
    Controls::State() = Controls::ControlState{};
  }
  static void TearDownTestSuite() {
    ControlCenter::Destroy();
    popuptest::UiSuite::TearDownTestSuite();
  }

  // Opens the panel and waits for the worker's first refresh to arrive.
  Panel& Open() {
    // A panel left open by the same test is closed first, so that Show is a new opening.
    if (ControlCenter::IsOpen()) ControlCenter::Hide();
    ControlCenter::Show(&status, monitor, kAnchor);
    EXPECT_TRUE(ControlCenter::IsOpen());
    // Copied under the lock before the wait, so Open also works for tests that set another
    // brightness, such as 98 or -1. The checks are EXPECT because an ASSERT cannot return from a
    // function with a result.
    const int brightness = fake->Read([&] { return fake->brightness; });
    EXPECT_TRUE(popuptest::PumpUntil([&] {
      return Controls::State().outputs.size() == 2 && Controls::State().brightness == brightness;
    }, 10000));
    return *ControlCenter::Get();
  }
  // An item is named by its kind and, for rows of a list, its index. -1 means the current page has
  // no such item.
  static int IndexOf(const Panel& p, int32_t kind, int32_t index = 0) {
    for (size_t i = 0; i < p.items.size(); ++i)
      if (p.items[i].kind == kind && p.items[i].index == index) return static_cast<int>(i);
    return -1;
  }
  // In client coordinates, as the mouse messages need them. A missing item fails the test but does
  // not stop it, so the point returned lies outside the panel and a click there hits no item.
  static POINT Centre(const Panel& p, int32_t kind, int32_t index = 0) {
    const int i = IndexOf(p, kind, index);
    EXPECT_GE(i, 0) << kind;
    if (i < 0) return {-100, -100};
    const PanelItem& it = p.items[i];
    return {static_cast<LONG>((it.left + it.right) / 2), static_cast<LONG>((it.top + it.bottom) / 2)};
  }
  // SendMessageW returns after the window procedure has handled the message, so the page and flags
  // of the panel can be checked right after the click. The point is computed once, before the
  // press, so a layout change between the two messages does not move it.
  static void ClickItem(Panel& p, int32_t kind, int32_t index = 0) {
    const POINT c = Centre(p, kind, index);
    SendMessageW(p.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
    SendMessageW(p.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
  }
  // A wheel notch at a client point; the message carries screen pixels.
  static void Wheel(Panel& p, int x, int y, int delta) {
    POINT pt{x, y};
    ClientToScreen(p.hwnd, &pt);
    // The notch travels in the high word: -120 is stored there as 0xFF88 and read back as a signed
    // 16-bit number.
    SendMessageW(p.hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(pt.x, pt.y));
  }
  // Every job queued on the controls worker before this call has run (jobs
  // run in order): what a click queued has been done, or was never queued.
  static bool Quiesce() {
    // The flag is shared with the job: if the wait below times out, the job can still run later
    // and write to valid memory. EnqueueJob may refuse while the queue is full, hence the retries.
    auto ran = std::make_shared<std::atomic<bool>>(false);
    if (!qvtest::WaitFor([&] { return Controls::EnqueueJob([ran] { *ran = true; }); }, 10000)) return false;
    return popuptest::PumpUntil([&] { return ran->load(); }, 10000);
  }
  // The predicate runs with the fake's lock held, so it may only look at the fields. Messages are
  // pumped between tries, because the panel needs them to go on working.
  bool PumpUntilFake(const std::function<bool(RecordingPlatform&)>& pred) {
    return popuptest::PumpUntil([&] { return fake->Read([&] { return pred(*fake); }); }, 10000);
  }

  // Shared with the worker through the factory, so the records can be read whichever side lets go
  // first.
  std::shared_ptr<RecordingPlatform> fake = std::make_shared<RecordingPlatform>();
  // The panel gets a pointer to this and the wheel changes its volume in place.
  SysStatus status;
  HMONITOR monitor = nullptr;
};

TEST_F(ControlCenterWorker, AnotherOutputBecomesTheDefaultAndTheVolumeReopens) {
  Panel& p = Open();
  ClickItem(p, kOutputPage);
  ASSERT_EQ(p.page, kSoundPage);

  // The default output: nothing queued.
  ClickItem(p, kOutputRow, 0);
  EXPECT_FALSE(p.reopenVolume);
  // Without this wait an empty list would prove nothing, since a wrongly queued job might not have
  // run yet.
  ASSERT_TRUE(Quiesce());
  EXPECT_TRUE(fake->Read([&] { return fake->defaults.empty(); }));

  ClickItem(p, kOutputRow, 1);
  EXPECT_TRUE(p.reopenVolume);
  ASSERT_TRUE(PumpUntilFake([](RecordingPlatform& f) { return !f.defaults.empty(); }));
  // Comparing the whole list also shows that the endpoint was set once and not for the first
  // click.
  EXPECT_EQ(fake->Read([&] { return fake->defaults; }), std::vector<std::wstring>{L"{b}"});
  // The publication of the new list reopens the volume endpoint once and
  // shows the new default.
  ASSERT_TRUE(popuptest::PumpUntil([] { return Controls::State().outputs.size() == 2 &&
                                                Controls::State().outputs[1].isDefault; }, 10000));
  EXPECT_TRUE(popuptest::PumpUntil([&] { return !p.reopenVolume; }, 10000));
  EXPECT_EQ(p.page, kSoundPage);
}

TEST_F(ControlCenterWorker, RadioButtonsAndSwitchesQueueSetRadio) {
  Panel& p = Open();
  ASSERT_EQ(Controls::State().wifiRadio, 1);
  ClickItem(p, kWifiButton);
  ASSERT_TRUE(PumpUntilFake([](RecordingPlatform& f) { return f.radios.size() == 1; }));
  EXPECT_EQ(fake->Read([&] { return fake->radios[0]; }), std::make_pair(Controls::kRadioWifi, false));
  // The request depends on the published state: at 1 the button asks for off, at 2 the switch
  // below asks for on. The new state must have arrived before that switch is clicked.
  ASSERT_TRUE(popuptest::PumpUntil([] { return Controls::State().wifiRadio == 2; }, 10000));
  EXPECT_TRUE(ControlCenter::IsOpen());

  ClickItem(p, kBtButton);
  ASSERT_TRUE(PumpUntilFake([](RecordingPlatform& f) { return f.radios.size() == 2; }));
  EXPECT_EQ(fake->Read([&] { return fake->radios[1]; }), std::make_pair(Controls::kRadioBluetooth, false));

  // The switch on the Wi-Fi page turns the radio back on.
  ClickItem(p, kWifiRow);
  ASSERT_EQ(p.page, kWifiPage);
  ClickItem(p, kRadioSwitch);
  ASSERT_TRUE(PumpUntilFake([](RecordingPlatform& f) { return f.radios.size() == 3; }));
  EXPECT_EQ(fake->Read([&] { return fake->radios[2]; }), std::make_pair(Controls::kRadioWifi, true));
}

TEST_F(ControlCenterWorker, NetworkTimerAfterTheWifiPageAndAfterAConnect) {
  Panel& p = Open();
  // Show arms the 4 s refresh; the network timer waits for the Wi-Fi page.
  const int radioReads = fake->Read([&] { return fake->radioReads; });
  // One refresh reads both radios, hence two more reads. The comparison is "at least" because the
  // real timer may fire as well.
  SendMessageW(p.hwnd, WM_TIMER, Panel::kRefreshTimer, 0);
  EXPECT_TRUE(PumpUntilFake([&](RecordingPlatform& f) { return f.radioReads >= radioReads + 2; }));
  // KillTimer doubles as a probe here: it returns false when no such timer exists. When one exists
  // it also removes it.
  EXPECT_FALSE(KillTimer(p.hwnd, Panel::kNetworksTimer));

  ClickItem(p, kWifiRow);
  ASSERT_EQ(p.page, kWifiPage);
  // Opening the page scans once. The reads are "at least one" because the page's timer may already
  // have added the second.
  ASSERT_TRUE(PumpUntilFake([](RecordingPlatform& f) { return f.networkReads >= 1 && f.scans == 1; }));
  ASSERT_TRUE(popuptest::PumpUntil([] { return Controls::State().networks.size() == 2; }, 10000));
  ASSERT_GE(IndexOf(p, kNetworkRow, 1), 0);
  // The page's one-shot timer reads the list once more and is gone.
  ASSERT_TRUE(PumpUntilFake([](RecordingPlatform& f) { return f.networkReads == 2; }));
  EXPECT_FALSE(KillTimer(p.hwnd, Panel::kNetworksTimer));
  // A tick through the window procedure reads it again.
  SendMessageW(p.hwnd, WM_TIMER, Panel::kNetworksTimer, 0);
  ASSERT_TRUE(PumpUntilFake([](RecordingPlatform& f) { return f.networkReads == 3; }));

  // The connected network does nothing; a saved one connects and arms the
  // timer again.
  ClickItem(p, kNetworkRow, 0);
  EXPECT_FALSE(KillTimer(p.hwnd, Panel::kNetworksTimer));
  ClickItem(p, kNetworkRow, 1);
  ASSERT_TRUE(PumpUntilFake([](RecordingPlatform& f) { return !f.connects.empty(); }));
  EXPECT_EQ(fake->Read([&] { return fake->connects; }), std::vector<std::wstring>{L"Oficina"});
  // The probe removes the timer it finds, so the steps below begin without one.
  EXPECT_TRUE(KillTimer(p.hwnd, Panel::kNetworksTimer));

  // Leaving the page kills a pending network timer, hiding kills them all.
  ClickItem(p, kBack);
  ASSERT_EQ(p.page, kMainPage);
  ClickItem(p, kWifiRow);
  ClickItem(p, kBack);
  EXPECT_FALSE(KillTimer(p.hwnd, Panel::kNetworksTimer));
  ControlCenter::Hide();
  EXPECT_FALSE(KillTimer(p.hwnd, Panel::kRefreshTimer));
  EXPECT_FALSE(KillTimer(p.hwnd, Panel::kPollTimer));
}

TEST_F(ControlCenterWorker, WheelStepsOnTheSliders) {
  // Set before Open, which waits until the worker has published exactly this value.
  fake->brightness = 98;
  Panel& p = Open();
  ASSERT_EQ(Controls::State().brightness, 98);
  const POINT bright = Centre(p, kBrightness);
  Wheel(p, bright.x, bright.y, WHEEL_DELTA);
  EXPECT_EQ(Controls::State().brightness, 100);  // 103 asked, clamped at once
  ASSERT_TRUE(PumpUntilFake([](RecordingPlatform& f) { return !f.brightnessWrites.empty(); }));
  EXPECT_EQ(fake->Read([&] { return fake->brightnessWrites; }), std::vector<int>{100});
  // A notch is 5 points. The result 95 shows that the step starts from the clamped 100, since 98
  // would have given 93.
  Wheel(p, bright.x, bright.y, -WHEEL_DELTA);
  ASSERT_TRUE(PumpUntilFake([](RecordingPlatform& f) { return f.brightnessWrites.size() == 2; }));
  EXPECT_EQ(fake->Read([&] { return fake->brightnessWrites[1]; }), 95);

  // The volume slider and the mute area step the volume within 0..1 of a
  // known output.
  FakeVolume* output = FakeVolume::Into(status, 0.97f, false);
  const POINT vol = Centre(p, kVolume);
  Wheel(p, vol.x, vol.y, WHEEL_DELTA);
  EXPECT_FLOAT_EQ(status.volume, 1.f);
  EXPECT_FLOAT_EQ(output->level, 1.f);
  // Only the status is changed; the fake output still stands at 1, so the 0 read below must have
  // been written by the wheel.
  status.volume = 0.02f;
  const POINT mute = Centre(p, kMuteArea);
  Wheel(p, mute.x, mute.y, -WHEEL_DELTA);
  EXPECT_FLOAT_EQ(status.volume, 0.f);
  EXPECT_FLOAT_EQ(output->level, 0.f);
  // Anywhere else the wheel changes nothing.
  status.volume = 0.5f;
  // The count of writes is compared too, as it would also reveal a write that leaves the status at
  // 0.5.
  const int sets = output->levelSets;
  const POINT dnd = Centre(p, kDndRow);
  Wheel(p, dnd.x, dnd.y, WHEEL_DELTA);
  EXPECT_FLOAT_EQ(status.volume, 0.5f);
  EXPECT_EQ(output->levelSets, sets);
}

TEST_F(ControlCenterWorker, WheelOnAnUnknownBrightnessDoesNothing) {
  fake->brightness = -1;
  Panel& p = Open();
  // The wheel points below are plain numbers because Centre fails the test for an item that is not
  // laid out.
  ASSERT_EQ(Controls::State().brightness, -1);
  // The slider's place shows the message, which the wheel passes over.
  Wheel(p, 100, 245, WHEEL_DELTA);
  Wheel(p, 100, 245, -WHEEL_DELTA);
  // Both notches could only have reached the platform through the queue, so it is emptied before
  // checking that nothing was written.
  ASSERT_TRUE(Quiesce());
  EXPECT_EQ(Controls::State().brightness, -1);
  EXPECT_TRUE(fake->Read([&] { return fake->brightnessWrites.empty(); }));
}

TEST_F(ControlCenterWorker, HoverFollowsThePointerButNotTheSliders) {
  Panel& p = Open();
  const int dnd = IndexOf(p, kDndRow);
  const int play = IndexOf(p, kPlayPause);
  ASSERT_GE(dnd, 0);
  ASSERT_GE(play, 0);
  const POINT d = Centre(p, kDndRow), v = Centre(p, kVolume), m = Centre(p, kPlayPause);
  SendMessageW(p.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(d.x, d.y));
  EXPECT_EQ(p.hover, dnd);
  // Cleared by hand so that the next move shows whether it asks for a repaint of its own.
  p.dirty = false;
  SendMessageW(p.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(d.x + 1, d.y));
  EXPECT_FALSE(p.dirty) << "the same item again";
  SendMessageW(p.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(v.x, v.y));
  EXPECT_EQ(p.hover, -1);
  // Leaving the row for the slider needs a repaint even though nothing new is highlighted: the old
  // highlight has to go.
  EXPECT_TRUE(p.dirty);
  SendMessageW(p.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(m.x, m.y));
  EXPECT_EQ(p.hover, play);
  SendMessageW(p.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(160, 40));  // between the Wi-Fi buttons: nothing
  EXPECT_EQ(p.hover, -1);
  SendMessageW(p.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(d.x, d.y));
  SendMessageW(p.hwnd, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(p.hover, -1);
}

}  // namespace
