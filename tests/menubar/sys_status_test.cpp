#include "menubar/sys_status.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <vector>

#include "base/util.h"

namespace {

using namespace SysStatusRules;

// ---------------------------------------------------------------------------
// Rules on plain values

TEST(SysStatusRulesTest, Battery) {
  struct Case {
    BYTE ac, flag, percent;
    bool hasBattery, onAc;
    int batteryPercent;
    bool charging;
  } cases[] = {
      {1, 128, 255, false, true, 100, false},  // a desktop: no system battery, percent unknown
      {0, 1, 80, true, false, 80, false},      // on battery, high
      {1, 8, 42, true, true, 42, true},        // charging on mains
      {1, 9, 100, true, true, 100, true},      // high and charging
      {0, 2, 120, true, false, 100, false},    // a reading above 100 is limited
      {255, 255, 255, false, false, 100, true},  // everything unknown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ac " << int(c.ac) << " flag " << int(c.flag) << " percent "
                                    << int(c.percent));
    Battery b = FromPowerStatus(c.ac, c.flag, c.percent);
    EXPECT_EQ(b.hasBattery, c.hasBattery);
    EXPECT_EQ(b.onAc, c.onAc);
    EXPECT_EQ(b.batteryPercent, c.batteryPercent);
    EXPECT_EQ(b.charging, c.charging);
  }
}

TEST(SysStatusRulesTest, ConnectivityAndWifi) {
  // NLM_CONNECTIVITY_IPV4_INTERNET | IPV4_LOCALNETWORK | IPV6_NOTRAFFIC
  Connectivity wired = FromConnectivity(0x40 | 0x20 | 0x2);
  EXPECT_TRUE(wired.connected);
  EXPECT_TRUE(wired.internet);
  EXPECT_FALSE(WifiUp({{6, IfOperStatusUp}, {24, IfOperStatusUp}}));  // Ethernet and loopback

  Connectivity v6 = FromConnectivity(0x400);
  EXPECT_TRUE(v6.connected);
  EXPECT_TRUE(v6.internet);
  Connectivity local = FromConnectivity(0x10 | 0x20);  // subnet and local network only
  EXPECT_TRUE(local.connected);
  EXPECT_FALSE(local.internet);
  Connectivity none = FromConnectivity(0);
  EXPECT_FALSE(none.connected);
  EXPECT_FALSE(none.internet);

  EXPECT_TRUE(WifiUp({{6, IfOperStatusDown}, {71, IfOperStatusUp}}));
  EXPECT_FALSE(WifiUp({{71, IfOperStatusDown}, {71, IfOperStatusDormant}}));
  EXPECT_FALSE(WifiUp({}));
}

TEST(SysStatusRulesTest, SetVolumeMuteRule) {
  struct Case {
    float level;
    bool muted;
    float volume;
    bool unmute, mutedAfter;
  } cases[] = {
      {0.f, true, 0.f, false, true},     // 0 while muted stays muted
      {0.3f, true, 0.3f, true, false},   // a level while muted unmutes
      {-1.f, false, 0.f, false, false},  // below 0 sets 0
      {-1.f, true, 0.f, false, true},
      {1.5f, false, 1.f, false, false},  // above 1 sets 1
      {0.f, false, 0.f, false, false},   // 0 does not mute by itself
      {0.7f, false, 0.7f, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " muted " << c.muted);
    VolumeChange v = ApplyVolume(c.level, c.muted);
    EXPECT_FLOAT_EQ(v.volume, c.volume);
    EXPECT_EQ(v.unmute, c.unmute);
    EXPECT_EQ(v.muted, c.mutedAfter);
  }
}

// ---------------------------------------------------------------------------
// The real status under Wine: AC power, no battery, always online, and with
// the test prefix's silent sound device one output endpoint.

LRESULT CALLBACK QuietProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

class SysStatusWine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = QuietProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvStatusTest.Notify";
    RegisterClassExW(&wc);
    window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    DrainThreadQueue();
  }
  void TearDown() override {
    if (window) DestroyWindow(window);
    CoUninitialize();
  }

  // The wParams of every 0x8005 that reached the test window.
  std::vector<WPARAM> StatusMessages() {
    std::vector<WPARAM> got;
    MSG msg;
    while (PeekMessageW(&msg, window, kMsgStatusChanged, kMsgStatusChanged, PM_REMOVE))
      got.push_back(msg.wParam);
    return got;
  }
  // 0x8005 posted to no window lands in this thread's own queue.
  static int StrayStatusMessages() {
    int n = 0;
    MSG msg;
    while (PeekMessageW(&msg, reinterpret_cast<HWND>(-1), kMsgStatusChanged, kMsgStatusChanged,
                        PM_REMOVE))
      ++n;
    return n;
  }
  static void DrainThreadQueue() { StrayStatusMessages(); }

  HWND window = nullptr;
};

TEST_F(SysStatusWine, InitReadsPowerNetworkAndTheSilentDevice) {
  const int liveBefore = VolumeCallback::LiveCount();
  {
    SysStatus status;
    status.Init(window);
    EXPECT_FALSE(status.hasBattery);
    EXPECT_TRUE(status.onAc);
    EXPECT_EQ(status.batteryPercent, 100);
    EXPECT_TRUE(status.connected);
    ASSERT_TRUE(status.hasAudio);
    EXPECT_FLOAT_EQ(status.volume, 1.0f);
    // (Wine accepts NotifyIpInterfaceChange but hands back no handle.)
    ASSERT_NE(status.callback.Get(), nullptr);
    EXPECT_EQ(VolumeCallback::LiveCount(), liveBefore + 1);

    // Mute goes to the device: a plain re-read sees it.
    ASSERT_FALSE(status.muted);
    status.ToggleMute();
    EXPECT_TRUE(status.muted);
    status.muted = false;  // forget it locally
    status.RefreshVolume(false);
    EXPECT_TRUE(status.muted);

    // Silence while muted stays muted; a level unmutes, on the device too,
    // although Wine refuses the level itself.
    status.SetVolume(0.f);
    EXPECT_TRUE(status.muted);
    EXPECT_FLOAT_EQ(status.volume, 0.f);
    status.RefreshVolume(false);
    EXPECT_TRUE(status.muted);
    status.SetVolume(0.3f);
    EXPECT_FALSE(status.muted);
    EXPECT_FLOAT_EQ(status.volume, 0.3f);
    status.RefreshVolume(false);
    EXPECT_FALSE(status.muted);

    // Reopening gets a new endpoint but keeps the one callback object.
    VolumeCallback* callback = status.callback.Get();
    status.RefreshVolume(true);
    EXPECT_TRUE(status.hasAudio);
    EXPECT_NE(status.endpoint.Get(), nullptr);
    EXPECT_EQ(status.callback.Get(), callback);
    EXPECT_EQ(VolumeCallback::LiveCount(), liveBefore + 1);

    // Shutdown lets go of the endpoint and the callback.
    IAudioEndpointVolume* endpoint = status.endpoint.Get();
    endpoint->AddRef();
    status.Shutdown();
    EXPECT_EQ(status.endpoint.Get(), nullptr);
    EXPECT_EQ(status.callback.Get(), nullptr);
    EXPECT_EQ(status.ipChange, nullptr);
    EXPECT_EQ(VolumeCallback::LiveCount(), liveBefore);
    EXPECT_EQ(endpoint->Release(), 0u);  // ours was the last reference
    status.Shutdown();                   // harmless twice
  }
  EXPECT_EQ(VolumeCallback::LiveCount(), liveBefore);
}

TEST_F(SysStatusWine, CallbacksPostToTheNotifyWindow) {
  SysStatus status;
  status.Init(window);
  ASSERT_NE(status.callback.Get(), nullptr);
  StatusMessages();

  // Wine never calls back, so play the system's threads.
  AUDIO_VOLUME_NOTIFICATION_DATA data{};
  EXPECT_EQ(status.callback->OnNotify(&data), S_OK);
  OnIpInterfaceChange(status.notifyWindow, nullptr, MibParameterNotification);
  EXPECT_EQ(StatusMessages(), (std::vector<WPARAM>{0, 1}));
  EXPECT_EQ(StrayStatusMessages(), 0);

  // The callback answers for its two interfaces only.
  IUnknown* unknown = nullptr;
  ASSERT_EQ(status.callback->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  unknown->Release();
  IAudioEndpointVolumeCallback* cb = nullptr;
  ASSERT_EQ(status.callback->QueryInterface(__uuidof(IAudioEndpointVolumeCallback),
                                            reinterpret_cast<void**>(&cb)),
            S_OK);
  cb->Release();
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(status.callback->QueryInterface(__uuidof(IAudioEndpointVolume), &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  status.Shutdown();
}

TEST_F(SysStatusWine, WithoutInitNothingListensOrPosts) {
  const int liveBefore = VolumeCallback::LiveCount();
  SysStatus status;  // the notch's: refreshed by its owner, never initialised
  status.RefreshBattery();
  status.RefreshNetwork();
  status.RefreshVolume(true);
  EXPECT_TRUE(status.hasAudio);
  EXPECT_EQ(status.callback.Get(), nullptr);
  EXPECT_EQ(VolumeCallback::LiveCount(), liveBefore);
  status.ToggleMute();
  status.ToggleMute();
  status.SetVolume(1.f);
  status.RefreshVolume(true);
  EXPECT_EQ(status.callback.Get(), nullptr);
  EXPECT_EQ(status.ipChange, nullptr);
  OnIpInterfaceChange(nullptr, nullptr, MibParameterNotification);
  EXPECT_EQ(StrayStatusMessages(), 0);
  EXPECT_TRUE(StatusMessages().empty());
  status.Shutdown();
  EXPECT_EQ(VolumeCallback::LiveCount(), liveBefore);
}

}  // namespace
