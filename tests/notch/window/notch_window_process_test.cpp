// The real Quorvane.exe --notch on a 1920x1080 display: its notch window's
// place, its region as the drop settles, opens and shows a card, and what
// the mouse and a file drag do to it. The region box is read across the
// process (GetWindowRgnBox).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "config/config.h"
#include "desktop/app_identity.h"
#include "notch/window/card_layout.h"
#include "notch/app/messages.h"
#include "notch/queue/card_queue.h"
#include "support/desktop_support.h"
#include "support/gfx_fixture.h"
#include "notch/notch_test_waits.h"

namespace {

class NotchWindowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::KillAllQuorvane();
    dir = qvtest::NewTempDir(L"notchwin");
    exe = qvtest::CopyFromBin(L"Quorvane.exe", dir);
    ini = Config::SettingsPath();
  }
  void TearDown() override {
    if (main) PostMessageW(main, MsgQuit, 0, 0);
    if (proc) proc->Wait(10000);
    proc.reset();
    qvtest::KillAllQuorvane();
    qvtest::RemoveTree(dir);
  }
  void Set(const wchar_t* key, int value) {
    WritePrivateProfileStringW(L"Notch", key, std::to_wstring(value).c_str(), ini.c_str());
  }
  void Start() {
    ASSERT_TRUE(notchtest::StartNotch(exe, proc, main));
  }
  // The visible notch window: a window's start.
  HWND WaitNotchWindow() { return notchtest::WaitNotchWindow(proc->pid); }
  static bool Near(LONG a, LONG b) { return a - b <= 1 && b - a <= 1; }
  // Waits until the region box matches the given edges (-1: any), up to ms
  // (a deadline: Deadline() or StartDeadline()).
  bool WaitBox(HWND w, RECT want, DWORD ms, RECT* seen) {
    return desk::PumpUntil([&] {
      *seen = desk::RegionBoxOf(w);
      return Near(seen->left, want.left) && (want.top < 0 || Near(seen->top, want.top)) &&
             (want.right < 0 || Near(seen->right, want.right)) &&
             (want.bottom < 0 || Near(seen->bottom, want.bottom));
    }, ms);
  }

  desk::SettingsGuard settings;
  std::wstring dir, exe, ini;
  std::optional<qvtest::Process> proc;
  HWND main = nullptr;
};

std::string Str(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

TEST_F(NotchWindowRun, RestingDropSettlesOpensUnderThePointerAndMakesRoomForACard) {
  Set(L"NotchIdle", 4);
  SetCursorPos(200, 600);
  HWND before = GetForegroundWindow();
  Start();
  HWND w = WaitNotchWindow();
  ASSERT_TRUE(w) << "a visible Notch.Window";
  RECT wr{};
  GetWindowRect(w, &wr);
  EXPECT_EQ(Str(wr), "640,0,1280,348");
  EXPECT_TRUE(GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
  RECT seen{};
  EXPECT_TRUE(WaitBox(w, {291, 6, 349, 32}, qvtest::StartDeadline(), &seen)) << Str(seen);

  // The pointer resting on the drop opens the panel (560 px).
  desk::MovePointerTo(960, 19);
  EXPECT_TRUE(WaitBox(w, {36, -1, 604, -1}, qvtest::Deadline(10000), &seen)) << Str(seen);
  desk::MovePointerTo(200, 600);
  EXPECT_TRUE(WaitBox(w, {291, 6, 349, 32}, qvtest::Deadline(10000), &seen)) << "closes again: " << Str(seen);

  // A card: the 400-px panel at x 120 of the window.
  PostMessageW(main, MsgDemoCard, 0, 0);
  EXPECT_TRUE(WaitBox(w = WaitNotchWindow(), {116, 4, 524, -1}, qvtest::StartDeadline(), &seen)) << Str(seen);
  EXPECT_EQ(GetForegroundWindow(), before) << "the notch never takes the focus";
}

TEST_F(NotchWindowRun, RightClickOnTheCardClosesItAndTheWindow) {
  Set(L"NotchIdle", 2);
  Set(L"NotchIntro", 0);
  Start();
  PostMessageW(main, MsgDemoCard, 0, 0);
  HWND w = WaitNotchWindow();
  ASSERT_TRUE(w);
  RECT seen{};
  ASSERT_TRUE(WaitBox(w, {116, 4, 524, -1}, qvtest::StartDeadline(), &seen)) << Str(seen);
  // The card answers once painted with its contents: right-click until the
  // window has gone.
  EXPECT_TRUE(notchtest::ClickUntil(POINT{960, 40}, [&] { return !IsWindow(w) || !IsWindowVisible(w); }, true));
}

TEST_F(NotchWindowRun, DraggingAFileOntoTheRestingDropOpensTheVaultPage) {
  Set(L"NotchIdle", 4);
  Set(L"NotchVault", 1);
  SetCursorPos(200, 600);
  Start();
  HWND w = WaitNotchWindow();
  ASSERT_TRUE(w);
  RECT seen{};
  ASSERT_TRUE(WaitBox(w, {291, 6, 349, 32}, qvtest::StartDeadline(), &seen)) << Str(seen);
  const std::wstring file = dir + L"\\note.txt";
  qvtest::WriteFileBytes(file, "hola");
  const std::wstring list = dir + L"\\list.txt";
  std::string utf8(file.begin(), file.end());
  qvtest::WriteFileBytes(list, utf8 + "\n");
  qvtest::Process drag = qvtest::Start(desk::Tools(), L"drag-files 300 500 960 19 \"" + list + L"\"");
  // The drag is a qvtools start of its own.
  EXPECT_TRUE(WaitBox(w, {36, -1, 604, -1}, qvtest::StartDeadline(), &seen)) << "the 560-px panel: " << Str(seen);
  drag.Wait(20000);
}

TEST_F(NotchWindowRun, TheSettingsButtonOfATestCardLeavesTheNotchAnswering) {
  ASSERT_TRUE(qvtest::EnsureGfx());
  Set(L"NotchIdle", 2);
  Set(L"NotchIntro", 0);
  WritePrivateProfileStringW(L"General", L"Logging", L"1", ini.c_str());
  const std::wstring logPath = dir + L"\\Quorvane.log";
  auto log = [&] { return qvtest::ReadFileBytes(logPath); };
  SetCursorPos(200, 600);
  Start();
  EXPECT_EQ(qvtest::Run(exe, L"--notch --test"), 0);
  HWND w = WaitNotchWindow();
  ASSERT_TRUE(w);
  RECT seen{};
  ASSERT_TRUE(WaitBox(w, {116, 4, 524, -1}, qvtest::StartDeadline(), &seen)) << Str(seen);

  // Where the notch lays the button out: the same fonts here as there.
  const Toast first = DemoToastFor(0);
  GfxCardTextMeasurer measurer;
  const CardLayout layout = BuildCardLayout(first, AppDisplayName(first.appId), 400, 1, measurer);
  ASSERT_FALSE(layout.buttons.empty());
  ASSERT_EQ(layout.buttons[0].label, L"Ajustes de notificaciones");
  const D2D1_RECT_F& b = layout.buttons[0].rect;
  RECT wr{};
  GetWindowRect(w, &wr);
  const int x = wr.left + 120 + static_cast<int>((b.left + b.right) / 2);
  const int y = wr.top + 8 + static_cast<int>((b.top + b.bottom) / 2);
  // The card answers once painted with its contents (later on a busy
  // machine): click until it has.
  const std::string activated =
      "notch: activate " + std::string(first.appId.begin(), first.appId.end()) + " action=0 protocol=1";
  EXPECT_TRUE(notchtest::ClickUntil(POINT{x, y}, [&] { return log().find(activated) != std::string::npos; }))
      << log();
  // The clicked card goes, and with it the window.
  SetCursorPos(200, 600);
  EXPECT_TRUE(desk::PumpUntil([&] { return !IsWindow(w) || !IsWindowVisible(w); }, qvtest::Deadline(15000)));

  // The settings launch never holds the notch: the next --test shows its card.
  EXPECT_EQ(qvtest::Run(exe, L"--notch --test"), 0);
  w = WaitNotchWindow();
  ASSERT_TRUE(w) << log();
  EXPECT_TRUE(WaitBox(w, {116, 4, 524, -1}, qvtest::StartDeadline(), &seen)) << Str(seen);
}

}  // namespace
