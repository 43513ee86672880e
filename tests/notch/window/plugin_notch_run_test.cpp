// The real Quorvane.exe --notch with a stand-in shell: a plugin's page and
// card arrive as the shell forwards them, the page counts as visible once the
// open notch shows it, and a flood of plugin messages leaves the cards that
// follow it alone.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "config/config.h"
#include "notch/app/messages.h"
#include "support/desktop_support.h"
#include "support/copydata_log.h"
#include "notch/notch_test_waits.h"

namespace {

// The bytes of each WM_COPYDATA 12 the recorder logged, in order.
std::vector<std::string> Events(const std::wstring& log) { return qvtest::RecordedCopyData(log, 12); }

class PluginNotchRun : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::KillAllQuorvane();
    dir = qvtest::NewTempDir(L"pluginnotch");
    exe = qvtest::CopyFromBin(L"Quorvane.exe", dir);
    shellLog = dir + L"\\shell.txt";
    const std::wstring ini = Config::SettingsPath();
    WritePrivateProfileStringW(L"Notch", L"NotchIdle", L"4", ini.c_str());
    WritePrivateProfileStringW(L"Notch", L"NotchIntro", L"0", ini.c_str());
    ASSERT_TRUE(notchtest::StartStandIn(shell, L"record-copydata Quorvane.Main \"" + shellLog + L"\" 120",
                                        L"Quorvane.Main"));
    SetCursorPos(200, 600);
    ASSERT_TRUE(notchtest::StartNotch(exe, proc, main));
  }
  void TearDown() override {
    if (main) PostMessageW(main, MsgQuit, 0, 0);
    if (proc) proc->Wait(10000);
    proc.reset();
    shell.Close();
    qvtest::KillAllQuorvane();
    qvtest::RemoveTree(dir);
  }
  // One plugin line as the shell forwards it (WM_COPYDATA 10).
  LRESULT Forward(const std::string& msg) {
    const std::string json = "{\"plugin\":\"test.echo\",\"name\":\"Eco\",\"dir\":" +
                             JsonQuote(WideToUtf8(dir)) + ",\"msg\":" + msg + "}";
    COPYDATASTRUCT cds{CopyPluginCommand, static_cast<DWORD>(json.size()), const_cast<char*>(json.data())};
    DWORD_PTR result = 0;
    SendMessageTimeoutW(main, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, qvtest::Deadline(5000),
                        &result);
    return static_cast<LRESULT>(result);
  }
  std::string Log() const { return qvtest::ReadFileBytes(dir + L"\\Quorvane.log"); }
  HWND WaitNotchWindow() { return notchtest::WaitNotchWindow(proc->pid); }

  desk::SettingsGuard settings;
  desk::Helper shell;
  std::wstring dir, exe, shellLog;
  std::optional<qvtest::Process> proc;
  HWND main = nullptr;
};

TEST_F(PluginNotchRun, ThePageIsVisibleOnceTheOpenNotchShowsIt) {
  EXPECT_EQ(Forward(R"({"type":"notch.page","title":"Eco","visibleDelayMs":0,"rows":[{"kind":"text","text":"hola"}]})"),
            1);
  ASSERT_TRUE(desk::PumpUntil([&] { return Log().find("notch: page of plugin test.echo (1 pages now)") != std::string::npos; },
                              qvtest::Deadline(10000)))
      << Log();
  HWND w = WaitNotchWindow();
  ASSERT_TRUE(w);
  // The resting drop settles first.
  ASSERT_TRUE(desk::PumpUntil([&] {
    const RECT r = desk::RegionBoxOf(w);
    return r.left >= 290 && r.left <= 292 && r.right >= 348 && r.right <= 350;
  }, qvtest::StartDeadline())) << desk::RegionBoxOf(w).left << "," << desk::RegionBoxOf(w).right;
  // The pointer on the drop opens the panel; the wheel turned sideways goes
  // to the last page, the plugin's.
  desk::MovePointerTo(960, 19);
  ASSERT_TRUE(desk::PumpUntil([&] { return desk::RegionBoxOf(w).right - desk::RegionBoxOf(w).left > 400; }, qvtest::Deadline(10000)));
  for (int i = 0; i < 12; ++i) {
    INPUT wheel{};
    wheel.type = INPUT_MOUSE;
    wheel.mi.dwFlags = MOUSEEVENTF_HWHEEL;
    wheel.mi.mouseData = static_cast<DWORD>(120);
    SendInput(1, &wheel, sizeof(wheel));
  }
  const std::string visible = R"({"type":"visible","plugin":"test.echo","surface":"notch.page","visible":true})";
  ASSERT_TRUE(desk::PumpUntil([&] {
    for (const std::string& e : Events(shellLog))
      if (e == visible) return true;
    return false;
  }, qvtest::Deadline(15000))) << qvtest::ReadFileBytes(shellLog);
  // The pointer leaves, the panel closes: the page is no longer shown.
  desk::MovePointerTo(200, 600);
  const std::string hidden = R"({"type":"visible","plugin":"test.echo","surface":"notch.page","visible":false})";
  EXPECT_TRUE(desk::PumpUntil([&] {
    const std::vector<std::string> got = Events(shellLog);
    return !got.empty() && got.back() == hidden;
  }, qvtest::Deadline(15000))) << qvtest::ReadFileBytes(shellLog);
}

TEST_F(PluginNotchRun, AFloodOfPluginMessagesStillLetsTheNextCardShow) {
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(Forward(R"({"type":"notch.nothing"})"), 1) << i;
  EXPECT_EQ(Forward(R"({"type":"notch.card","id":"c1","title":"Eco","body":"hola","actions":[{"id":"ok","label":"OK"}]})"), 1);
  HWND w = WaitNotchWindow();
  ASSERT_TRUE(w);
  // A card: the 400-px panel at x 120 of the window.
  EXPECT_TRUE(desk::PumpUntil([&] {
    const RECT r = desk::RegionBoxOf(w);
    return r.left >= 110 && r.left <= 122 && r.right >= 518 && r.right <= 530;
  }, qvtest::StartDeadline()));
}

}  // namespace
