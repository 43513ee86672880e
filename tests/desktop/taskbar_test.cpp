#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "desktop/appbar.h"
#include "config/config.h"
#include "shell/roles.h"
#include "desktop/taskbar.h"
#include "support/desktop_support.h"

namespace {

TEST(TaskbarRules, ShouldHideNeedsTheOptionAndOneDock) {
  const bool none[] = {false, false};
  const bool one[] = {false, true};
  EXPECT_TRUE(ShouldHideTaskbarFor(true, one, 2));
  EXPECT_FALSE(ShouldHideTaskbarFor(true, none, 2));
  EXPECT_FALSE(ShouldHideTaskbarFor(false, one, 2));
  EXPECT_FALSE(ShouldHideTaskbarFor(true, nullptr, 0)) << "no display, no dock";
}

std::atomic<uint64_t> g_fakeTick{1000000};
uint64_t FakeTick() { return g_fakeTick.load(); }

bool Layered(HWND w) {
  LONG_PTR ex = GetWindowLongPtrW(w, GWL_EXSTYLE);
  return (ex & WS_EX_LAYERED) && (ex & WS_EX_TRANSPARENT);
}

// Explorer is played by qvtools; Wine's own taskbar window stays out of it.
class TaskbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(desk::StartHelper(explorer_, L"fake-explorer 120", L"Shell_TrayWnd"));
    tray_ = explorer_.window;
    ASSERT_TRUE(desk::PumpUntil(
        [&] { return (second_ = qvtest::FindWindowOf(L"Shell_SecondaryTrayWnd", explorer_.pid())); },
        5000));
    DWORD fake = explorer_.pid(), self = GetCurrentProcessId();
    // Our own process passes the filter, so only the taskbar code itself keeps
    // away from the tray host's window.
    Taskbar::SetExplorerFilter([fake, self](HWND w) {
      DWORD pid = 0;
      GetWindowThreadProcessId(w, &pid);
      return pid == fake || pid == self;
    });
    Taskbar::SetClock(FakeTick);
    SetAppBarSender([this](DWORD msg, APPBARDATA* data) -> UINT_PTR {
      calls_.push_back({msg, data->hWnd, data->lParam});
      return msg == ABM_GETSTATE ? state_ : 1;
    });
  }
  void TearDown() override {
    Taskbar::StopGuard();
    if (Taskbar::IsHidden()) Taskbar::Restore();
    SetAppBarSender(nullptr);
    Taskbar::SetClock(nullptr);
    Taskbar::SetExplorerFilter(nullptr);
  }
  bool Hidden(HWND w) { return !IsWindowVisible(w) && Layered(w); }
  bool Shown(HWND w) { return IsWindowVisible(w) && !Layered(w); }
  std::vector<LPARAM> SetStates() const {
    std::vector<LPARAM> v;
    for (const auto& c : calls_)
      if (c.msg == ABM_SETSTATE) v.push_back(c.lParam);
    return v;
  }

  struct Call {
    DWORD msg;
    HWND hwnd;
    LPARAM lParam;
  };
  desk::SettingsGuard settings_;
  desk::Helper explorer_;
  HWND tray_ = nullptr, second_ = nullptr;
  std::vector<Call> calls_;
  UINT_PTR state_ = ABS_ALWAYSONTOP;
};

TEST_F(TaskbarTest, HideSavesTheStateAndHidesEveryTaskbar) {
  g_config.TaskbarState = -1;
  Taskbar::Hide();
  EXPECT_TRUE(Taskbar::IsHidden());
  EXPECT_TRUE(desk::PumpUntil([&] { return Hidden(tray_) && Hidden(second_); }, 3000));
  EXPECT_EQ(settings_.StateValue(L"TaskbarState"), ABS_ALWAYSONTOP);
  EXPECT_EQ(SetStates(), std::vector<LPARAM>{ABS_AUTOHIDE});
  for (const auto& c : calls_) EXPECT_EQ(c.hwnd, tray_) << "requests name Explorer's taskbar";

  state_ = ABS_AUTOHIDE;  // as Explorer now reports
  Taskbar::Hide();
  EXPECT_EQ(g_config.TaskbarState, ABS_ALWAYSONTOP) << "hiding twice keeps the first state";

  Taskbar::Restore();
  EXPECT_FALSE(Taskbar::IsHidden());
  EXPECT_TRUE(desk::PumpUntil([&] { return Shown(tray_) && Shown(second_); }, 3000));
  EXPECT_EQ(SetStates().back(), ABS_ALWAYSONTOP);
  EXPECT_EQ(settings_.StateValue(L"TaskbarState"), -1);
  EXPECT_EQ(g_config.TaskbarState, -1);
}

TEST_F(TaskbarTest, AutoHideLeftByACrashedRunIsSavedAsAlwaysOnTop) {
  g_config.TaskbarState = -1;
  ShowWindow(tray_, SW_HIDE);
  state_ = ABS_AUTOHIDE;
  Taskbar::Hide();
  EXPECT_EQ(settings_.StateValue(L"TaskbarState"), ABS_ALWAYSONTOP);
  state_ = ABS_AUTOHIDE | ABS_ALWAYSONTOP;
  Taskbar::Restore();
  ShowWindow(tray_, SW_SHOWNOACTIVATE);
  g_config.TaskbarState = -1;
  Taskbar::Hide();  // visible with auto-hide: that is the user's own choice
  EXPECT_EQ(g_config.TaskbarState, ABS_AUTOHIDE | ABS_ALWAYSONTOP);
}

TEST_F(TaskbarTest, GuardHidesAReappearingTaskbarUntilItsDeadline) {
  g_config.TaskbarState = -1;
  Taskbar::Hide();
  ASSERT_TRUE(desk::PumpUntil([&] { return Hidden(tray_); }, 3000));
  ShowWindow(tray_, SW_SHOWNOACTIVATE);  // Explorer shows it again
  EXPECT_TRUE(desk::PumpUntil([&] { return !IsWindowVisible(tray_); }, 3000));

  g_fakeTick += 12001;  // past the deadline: the guard ends
  ASSERT_TRUE(desk::PumpUntil([] { return !Taskbar::GuardRunning(); }, 3000));
  ShowWindow(tray_, SW_SHOWNOACTIVATE);
  desk::PumpUntil([&] { return !IsWindowVisible(tray_); }, 100);
  EXPECT_TRUE(IsWindowVisible(tray_)) << "nobody hides it after the deadline";

  // A taskbar that shows itself is hidden and guarded again for 3 s.
  Taskbar::HideForeign(tray_);
  EXPECT_TRUE(desk::PumpUntil([&] { return !IsWindowVisible(tray_); }, 3000));
  EXPECT_TRUE(Taskbar::GuardRunning());
  g_fakeTick += 3001;
  EXPECT_TRUE(desk::PumpUntil([] { return !Taskbar::GuardRunning(); }, 3000));
}

TEST_F(TaskbarTest, AnExtensionAtTheDeadlineIsNotLost) {
  g_config.TaskbarState = -1;
  Taskbar::Hide();
  for (int round = 0; round < 20; ++round) {
    // Deadline reached and extended at about the same moment.
    g_fakeTick += 12001;
    Taskbar::Guard(5000);
    ShowWindow(tray_, SW_SHOWNOACTIVATE);
    ASSERT_TRUE(desk::PumpUntil([&] { return !IsWindowVisible(tray_); }, 3000)) << round;
    ASSERT_TRUE(Taskbar::GuardRunning()) << round;
  }
}

TEST_F(TaskbarTest, RecoveryAfterACrashUsesTheSavedStateOnce) {
  g_config.TaskbarState = -1;
  Taskbar::Hide();
  ASSERT_TRUE(desk::PumpUntil([&] { return Hidden(tray_); }, 3000));
  // The next process knows only what settings.ini says.
  g_config.TaskbarState = -1;
  calls_.clear();
  Taskbar::RecoverAfterCrash();
  EXPECT_TRUE(desk::PumpUntil([&] { return Shown(tray_) && Shown(second_); }, 3000));
  EXPECT_EQ(SetStates(), std::vector<LPARAM>{ABS_ALWAYSONTOP});
  EXPECT_EQ(settings_.StateValue(L"TaskbarState"), -1);
  EXPECT_FALSE(Taskbar::IsHidden());
}

TEST_F(TaskbarTest, RestoreTaskbarSwitchWithAndWithoutSavedState) {
  // Nothing saved: every taskbar visible and opaque again.
  Taskbar::MakeInvisible(tray_);
  Taskbar::MakeInvisible(second_);
  ShowWindow(second_, SW_HIDE);
  EXPECT_EQ(RunRole(L"Quorvane.exe --restore-taskbar"), 0);
  EXPECT_TRUE(desk::PumpUntil([&] { return Shown(tray_) && Shown(second_); }, 3000));
  EXPECT_TRUE(SetStates().empty()) << "auto-hide on a visible taskbar is left alone";

  // Saved auto-hide state of the user, taskbar hidden by a crashed run.
  settings_.WriteState(L"TaskbarState", ABS_AUTOHIDE);
  ShowWindow(tray_, SW_HIDE);
  Taskbar::MakeInvisible(tray_);
  calls_.clear();
  EXPECT_EQ(RunRole(L"Quorvane.exe --restore-taskbar"), 0);
  EXPECT_TRUE(desk::PumpUntil([&] { return Shown(tray_); }, 3000));
  EXPECT_EQ(SetStates(), std::vector<LPARAM>{ABS_AUTOHIDE});
  EXPECT_EQ(settings_.StateValue(L"TaskbarState"), -1);
}

TEST_F(TaskbarTest, RestoreWithoutExplorerKeepsTheSavedState) {
  g_config.TaskbarState = -1;
  Taskbar::Hide();
  ASSERT_EQ(settings_.StateValue(L"TaskbarState"), ABS_ALWAYSONTOP);
  Taskbar::StopGuard();
  explorer_.Close();
  Taskbar::Restore();
  EXPECT_FALSE(Taskbar::IsHidden());
  EXPECT_EQ(settings_.StateValue(L"TaskbarState"), ABS_ALWAYSONTOP)
      << "kept for the next recovery";
}

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

TEST_F(TaskbarTest, TheTrayHostsOwnTaskbarWindowIsNeverTouched) {
  HWND own = desk::MakeTestWindow(L"Shell_TrayWnd", PlainProc, WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(Taskbar::FindExplorerTray(), tray_);
  g_config.TaskbarState = -1;
  Taskbar::Hide();
  desk::PumpFor(50);
  Taskbar::HideForeign(own);
  Taskbar::Restore();
  desk::PumpFor(50);
  EXPECT_FALSE(IsWindowVisible(own));
  EXPECT_FALSE(GetWindowLongPtrW(own, GWL_EXSTYLE) & WS_EX_LAYERED);
  DestroyWindow(own);
}

}  // namespace
