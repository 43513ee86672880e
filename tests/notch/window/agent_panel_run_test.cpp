// The real Quorvane.exe --notch: a plugin's "notch.agent" message, as the
// shell forwards it, shows the assistant panel at the top centre without
// taking the foreground, and the owner's "off" takes it away.
#include <gtest/gtest.h>

#include <string>

#include "notch/app/messages.h"
#include "support/desktop_support.h"

namespace {

class NotchAgentRun : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::KillAllQuorvane();
    dir = qvtest::NewTempDir(L"notchagent");
    exe = qvtest::CopyFromBin(L"Quorvane.exe", dir);
    logPath = dir + L"\\Quorvane.log";
  }
  void TearDown() override {
    qvtest::KillAllQuorvane();
    qvtest::RemoveTree(dir);
  }
  bool Forward(HWND main, const std::string& json) {
    COPYDATASTRUCT cds{};
    cds.dwData = CopyPluginCommand;
    cds.cbData = static_cast<DWORD>(json.size());
    cds.lpData = const_cast<char*>(json.data());
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(main, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_ABORTIFHUNG,
                               qvtest::Deadline(3000), &result) != 0;
  }
  std::string Log() const { return qvtest::ReadFileBytes(logPath); }

  desk::SettingsGuard settings;
  std::wstring dir, exe, logPath;
};

TEST_F(NotchAgentRun, TheOwnersMessagesShowAndHideThePanel) {
  SetCursorPos(100, 100);
  HWND front = desk::MakeTestWindow(L"QvTest.AgentFront", DefWindowProcW);
  ShowWindow(front, SW_SHOW);
  SetForegroundWindow(front);
  qvtest::Process notch = qvtest::Start(exe, L"--notch");
  HWND main = nullptr;
  ASSERT_TRUE(desk::PumpUntil([&] { return (main = qvtest::FindWindowOf(L"Notch.Main", notch.pid)) != nullptr; },
                              qvtest::StartDeadline()))
      << Log();
  HWND before = GetForegroundWindow();
  ASSERT_TRUE(Forward(main, R"({"plugin":"p","name":"P","dir":"C:\\","msg":{"type":"notch.agent","state":"say","text":"Hola"}})"));
  // The panel's window is made, shown and painted: a window's start.
  HWND agent = nullptr;
  ASSERT_TRUE(desk::PumpUntil([&] {
    agent = qvtest::FindWindowOf(L"Notch.Agent", notch.pid);
    return agent && IsWindowVisible(agent);
  }, qvtest::StartDeadline())) << Log();
  RECT wr{};
  GetWindowRect(agent, &wr);
  EXPECT_EQ(wr.left, 680);
  EXPECT_EQ(wr.top, 0);
  EXPECT_EQ(wr.right - wr.left, 560);
  EXPECT_EQ(wr.bottom - wr.top, 380);
  // Settled, the region is the compact panel, centred. The notch steps its
  // animation by at most 50 ms a frame: slow frames make it slow too.
  RECT box{};
  EXPECT_TRUE(desk::PumpUntil([&] {
    return desk::RegionBox(agent, &box) && box.right - box.left == 360;
  }, qvtest::StartDeadline())) << box.left << ".." << box.right;
  EXPECT_EQ(box.left, 100);
  EXPECT_EQ(box.right, 460);
  EXPECT_EQ(GetForegroundWindow(), before);

  // Another plugin's "off" leaves it; the owner's hides it after the shrink.
  ASSERT_TRUE(Forward(main, R"({"plugin":"q","name":"Q","msg":{"type":"notch.agent","state":"off"}})"));
  desk::PumpUntil([] { return false; }, qvtest::Deadline(400));
  EXPECT_TRUE(IsWindowVisible(agent));
  ASSERT_TRUE(Forward(main, R"({"plugin":"p","name":"P","msg":{"type":"notch.agent","state":"off"}})"));
  EXPECT_TRUE(desk::PumpUntil([&] { return !IsWindowVisible(agent); }, qvtest::StartDeadline()));

  PostMessageW(main, MsgQuit, 0, 0);
  EXPECT_EQ(notch.Wait(15000), 0) << Log();
  DestroyWindow(front);
}

}  // namespace
