// The real Quorvane.exe shell and notch with the test plugin in its notch
// mode: the plugin's page shows in the expanded notch and the plugin hears it
// became visible; its card shows with its title, and pressing the card's
// "OK" reaches the plugin as a click.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/util.h"
#include "notch/window/card_layout.h"
#include "plugins/plugins.h"
#include "support/desktop_support.h"
#include "support/gfx_fixture.h"
#include "support/shell_run.h"
#include "support/test_support.h"

using namespace qvtest;

namespace {

struct PluginNotchShellE2E : ShellRunTest {
  PluginNotchShellE2E() : ShellRunTest(L"plugins-notch") {}
  void SetUp() override {
    ShellRunTest::SetUp();
    RemoveTree(Plugins::PluginsFolder());
    plugin = Plugins::PluginsFolder() + L"\\notch-folder";
    CreateDirectoryW(Plugins::PluginsFolder().c_str(), nullptr);
    CreateDirectoryW(plugin.c_str(), nullptr);
    CreateDirectoryW((plugin + L"\\bin").c_str(), nullptr);
    CopyFromBin(L"qvtools.exe", plugin + L"\\bin");
    WriteFileBytes(plugin + L"\\plugin.json",
                   "{\"id\":\"test.echo\",\"name\":\"Echo\",\"run\":[\"bin/qvtools.exe\",\"plugin\",\"notch\"]}");
    // The resting drop that opens its panel under the pointer.
    WritePrivateProfileStringW(L"Notch", L"NotchIdle", L"4", settings.c_str());
    WritePrivateProfileStringW(L"Notch", L"NotchIntro", L"0", settings.c_str());
    SetCursorPos(200, 600);
  }
  void TearDown() override {
    ShellRunTest::TearDown();
    RemoveTree(Plugins::PluginsFolder());
  }
  std::string Received() const { return ReadFileBytes(plugin + L"\\received.jsonl"); }
  std::wstring plugin;
};

TEST_F(PluginNotchShellE2E, ThePageBecomesVisibleAndTheCardsOkReachesThePlugin) {
  Process shell = Start(exe, L"--no-watchdog");
  ASSERT_TRUE(WaitFor([&] { return Logged("plugin test.echo: started"); }, kStartMs)) << LogText();
  ASSERT_TRUE(WaitFor([&] { return Logged("notch: page of plugin test.echo (1 pages now)"); }, kStartMs))
      << LogText();
  HWND w = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    w = FindWindowW(L"Notch.Window", nullptr);
    if (!w || !IsWindowVisible(w)) return false;
    const RECT r = desk::RegionBoxOf(w);
    return r.left >= 290 && r.left <= 292 && r.right >= 348 && r.right <= 350;
  }, kStartMs)) << "a settled resting drop";
  RECT wr{};
  GetWindowRect(w, &wr);

  // Open the panel under the pointer and turn to the last page, the plugin's.
  desk::MovePointerTo(wr.left + 320, 19);
  ASSERT_TRUE(WaitFor([&] { return desk::RegionBoxOf(w).right - desk::RegionBoxOf(w).left > 400; }, 10000));
  for (int i = 0; i < 12; ++i) {
    INPUT wheel{};
    wheel.type = INPUT_MOUSE;
    wheel.mi.dwFlags = MOUSEEVENTF_HWHEEL;
    wheel.mi.mouseData = 120;
    SendInput(1, &wheel, sizeof(wheel));
  }
  ASSERT_TRUE(WaitFor([&] {
    return Received().find(R"({"type":"visible","surface":"notch.page","visible":true})") != std::string::npos;
  }, 15000)) << Received();

  // The plugin answers with its card; the pointer leaves and the card shows.
  desk::MovePointerTo(200, 600);
  ASSERT_TRUE(WaitFor([&] {
    const RECT r = desk::RegionBoxOf(w);
    return IsWindowVisible(w) && r.left >= 110 && r.left <= 122 && r.right >= 518 && r.right <= 530;
  }, kStartMs)) << LogText();
  EXPECT_TRUE(WaitFor([&] {
    return Received().find(R"({"type":"visible","surface":"notch.page","visible":false})") != std::string::npos;
  }, 15000)) << Received();

  // The card as the notch lays it out: its "OK" button, 120 px into the
  // window (a 400-px card in the 640-px window) and 8 px below its top.
  ASSERT_TRUE(EnsureGfx());
  Toast card;
  card.appId = L"plugin:test.echo";
  card.lines = {L"Eco", L"hola"};
  card.actions = {{L"OK", L"test.echo|c1|ok", L"plugin"}};
  GfxCardTextMeasurer measurer;
  const CardLayout layout = BuildCardLayout(card, L"Echo", 400, 1, measurer);
  ASSERT_EQ(layout.buttons.size(), 1u);
  const D2D1_RECT_F& b = layout.buttons[0].rect;
  const int x = wr.left + 120 + static_cast<int>((b.left + b.right) / 2);
  const int y = wr.top + 8 + static_cast<int>((b.top + b.bottom) / 2);
  desk::MovePointerTo(x, y);
  INPUT click[2]{};
  click[0].type = click[1].type = INPUT_MOUSE;
  click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, click, sizeof(INPUT));
  EXPECT_TRUE(WaitFor([&] {
    return Received().find(R"({"type":"click","surface":"notch.card","item":"c1","action":"ok"})") != std::string::npos;
  }, 15000)) << Received();
}

}  // namespace
