#include <gtest/gtest.h>

#include <vector>

#include "shell/app.h"
#include "desktop/appbar.h"
#include "desktop/taskbar.h"
#include "base/util.h"
#include "plugins/plugins.h"
#include "support/desktop_support.h"

namespace {

HMONITOR M(uintptr_t v) { return reinterpret_cast<HMONITOR>(v); }

DisplayInfo D(const wchar_t* name, HMONITOR mon, RECT r, bool primary) {
  DisplayInfo d;
  d.deviceName = name;
  d.monitor = mon;
  d.rect = r;
  d.primary = primary;
  return d;
}

// A shell App on a main window of this test, with the display list scripted.
class ShellAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDisplaySource([this] { return list_; });
    // No test of the App may reach Wine's own taskbar window.
    Taskbar::SetExplorerFilter([](HWND) { return false; });
    main_ = desk::MakeTestWindow(L"QvTestShellMain", &App::HandleMain);
    ASSERT_NE(main_, nullptr);
    SetShellMainWindow(main_);
    app_ = std::make_unique<App>();
    g_app = app_.get();
    app_->taskbarCreatedMsg = RegisterWindowMessageW(L"TaskbarCreated");
  }
  void TearDown() override {
    desk::DrainPosted();
    g_app = nullptr;
    app_.reset();
    SetShellMainWindow(nullptr);
    DestroyWindow(main_);
    SetDisplaySource(nullptr);
    Taskbar::SetExplorerFilter(nullptr);
  }
  std::vector<std::wstring> Keys() const {
    std::vector<std::wstring> keys;
    for (auto& d : app_->displays) keys.push_back(d->key);
    return keys;
  }

  std::vector<DisplayInfo> list_{D(L"A", M(1), {0, 0, 1920, 1080}, true),
                                 D(L"B", M(2), {1920, 0, 3840, 1080}, false)};
  HWND main_ = nullptr;
  std::unique_ptr<App> app_;
};

TEST(FullScreenHide, EachChangeOfTheDisplaysStateHasItsStep) {
  struct Case {
    bool was, is;
    FullScreenHideStep step;
  } cases[] = {
      {false, true, FullScreenHideStep::Hide},
      {true, false, FullScreenHideStep::Show},
      {true, true, FullScreenHideStep::None},
      {false, false, FullScreenHideStep::RaiseIfCovered},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecideFullScreenHide(c.was, c.is), c.step) << "was " << c.was << ", is " << c.is;
}

TEST_F(ShellAppTest, OnePairPerDisplayInDisplayOrder) {
  app_->SyncDisplays();
  EXPECT_EQ(Keys(), (std::vector<std::wstring>{L"A", L"B"}));
  for (auto& d : app_->displays) {
    ASSERT_TRUE(d->dock && d->menuBar);
    EXPECT_EQ(d->dock->screen, d->key);
    EXPECT_EQ(d->menuBar->screenName, d->key);
    EXPECT_EQ(d->menuBar->sensors, &app_->temps);
    EXPECT_TRUE(d->dock->restoreWindow && d->dock->fullscreenNotice && d->menuBar->onQuit);
  }
}

TEST_F(ShellAppTest, UnplugHidesAtOnceAndDeletesLater) {
  app_->SyncDisplays();
  Dock* primaryDock = app_->displays[0]->dock.get();
  list_.pop_back();
  app_->SyncDisplays();
  EXPECT_EQ(Keys(), std::vector<std::wstring>{L"A"});
  EXPECT_EQ(app_->displays[0]->dock.get(), primaryDock) << "the primary pair is untouched";
  ASSERT_EQ(app_->retired.size(), 1u) << "not deleted while its callbacks may run";
  EXPECT_EQ(app_->retired[0]->key, L"B");
  ASSERT_TRUE(desk::DrainPosted());
  EXPECT_TRUE(app_->retired.empty());
}

TEST_F(ShellAppTest, TwoChangesBeforeTheDeletionRunsRetireBoth) {
  list_.push_back(D(L"C", M(3), {3840, 0, 5760, 1080}, false));
  app_->SyncDisplays();
  list_.pop_back();
  app_->SyncDisplays();
  list_.pop_back();
  app_->SyncDisplays();
  EXPECT_EQ(app_->retired.size(), 2u);
  ASSERT_TRUE(desk::DrainPosted());
  EXPECT_TRUE(app_->retired.empty());
  EXPECT_EQ(Keys(), std::vector<std::wstring>{L"A"});
}

TEST_F(ShellAppTest, PlugInMakesAFreshPair) {
  app_->SyncDisplays();
  DisplayInfo b = list_.back();
  list_.pop_back();
  app_->SyncDisplays();
  ASSERT_TRUE(desk::DrainPosted());
  list_.push_back(b);
  app_->SyncDisplays();
  ASSERT_EQ(Keys(), (std::vector<std::wstring>{L"A", L"B"}));
  EXPECT_FALSE(app_->displays[1]->fullscreen);
  EXPECT_TRUE(app_->displays[1]->dock->pinsChanged) << "the new pair is wired";
}

TEST_F(ShellAppTest, PrimarySwapReordersWithoutRecreating) {
  app_->SyncDisplays();
  Dock* a = app_->displays[0]->dock.get();
  MenuBar* b = app_->displays[1]->menuBar.get();
  list_[0].primary = false;
  list_[1].primary = true;
  app_->SyncDisplays();
  EXPECT_EQ(Keys(), (std::vector<std::wstring>{L"B", L"A"}));
  EXPECT_EQ(app_->displays[0]->menuBar.get(), b);
  EXPECT_EQ(app_->displays[1]->dock.get(), a);
  EXPECT_TRUE(app_->retired.empty());
}

TEST_F(ShellAppTest, DisplayChangeMessageSyncsAfterTheCurrentMessage) {
  app_->SyncDisplays();
  list_.pop_back();
  EXPECT_EQ(SendMessageW(main_, WM_DISPLAYCHANGE, 32, 0), 0);
  EXPECT_EQ(Keys().size(), 2u) << "handled in a posted closure";
  ASSERT_TRUE(desk::DrainPosted());
  EXPECT_EQ(Keys(), std::vector<std::wstring>{L"A"});
  EXPECT_TRUE(app_->retired.empty());
}

TEST_F(ShellAppTest, DockForWindowFollowsTheWindowsMonitor) {
  HMONITOR real = MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTOPRIMARY);
  list_ = {D(L"A", M(0x7A001), {-1920, 0, 0, 1080}, true), D(L"B", real, {0, 0, 1920, 1080}, false)};
  app_->SyncDisplays();
  desk::Helper helper;
  ASSERT_TRUE(desk::StartHelper(helper, L"app-window Where 30", L"QvApp"));
  EXPECT_EQ(app_->DockForWindow(helper.window), app_->displays[1]->dock.get());
  EXPECT_EQ(app_->DockForWindow(nullptr), nullptr);
}

TEST_F(ShellAppTest, MainWindowAnswers) {
  EXPECT_EQ(SendMessageW(main_, WM_QUERYENDSESSION, 0, 0), 1);
  EXPECT_EQ(SendMessageW(main_, WM_ENDSESSION, 0, 0), 0);
  struct Case {
    ULONG_PTR code;
    DWORD bytes;
    bool data;
    LRESULT expected;
  } cases[] = {{11, 0, false, 1}, {12, 5, true, 1}, {12, 8191, true, 1}, {12, 8192, true, 0},
               {12, 0, true, 0},  {12, 5, false, 0}, {99, 5, true, 0}};
  std::string bytes(8192, 'x');
  for (const Case& c : cases) {
    COPYDATASTRUCT cds{c.code, c.bytes, c.data ? bytes.data() : nullptr};
    EXPECT_EQ(SendMessageW(main_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), c.expected)
        << c.code << " " << c.bytes;
  }
  EXPECT_EQ(SendMessageW(main_, WM_COPYDATA, 0, 0), 0);

  int ran = 0;
  PostToUi([&] { ++ran; });
  int bogus = 0;
  PostMessageW(main_, kMsgRunClosure, 0, reinterpret_cast<LPARAM>(&bogus));  // not ours
  PostMessageW(main_, kMsgMenuTitles, 0, reinterpret_cast<LPARAM>(&bogus));
  ASSERT_TRUE(desk::DrainPosted());
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(SendMessageW(main_, WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE, 0), 1);
  EXPECT_EQ(SendMessageW(main_, WM_POWERBROADCAST, 0x1234, 0), 1);
}

// 0x8002 is a number any program can post to our main window: only a list
// this process registered before posting reaches the tray host, and once.
TEST_F(ShellAppTest, TrayIconsMessageTakesOnlyOurOwnList) {
  std::vector<LPARAM> reached;
  SetTraySnapshotSink([&](LPARAM l) { reached.push_back(l); });
  int ours = 0, forged = 0;
  RegisterPayload(&ours);
  PostMessageW(main_, kMsgTrayIcons, 0, reinterpret_cast<LPARAM>(&forged));
  PostMessageW(main_, kMsgTrayIcons, 0, 0);
  PostMessageW(main_, kMsgTrayIcons, 0, reinterpret_cast<LPARAM>(&ours));
  PostMessageW(main_, kMsgTrayIcons, 0, reinterpret_cast<LPARAM>(&ours));  // a replay
  ASSERT_TRUE(desk::DrainPosted());
  SetTraySnapshotSink(nullptr);
  EXPECT_EQ(reached, std::vector<LPARAM>{reinterpret_cast<LPARAM>(&ours)});
  // With the real tray host behind it, a forged pointer is ignored as for 0x8003.
  PostMessageW(main_, kMsgTrayIcons, 0, reinterpret_cast<LPARAM>(&forged));
  EXPECT_EQ(SendMessageW(main_, kMsgTrayIcons, 0, 0x12345678), 0);
  desk::DrainPosted();
}

// Plugin items added to or taken from the menu bar change its slots: every bar
// gets a new layout, not only a repaint.
TEST_F(ShellAppTest, PluginHooksRelayoutEveryMenuBar) {
  app_->SyncDisplays();
  app_->WirePluginHooks();
  ASSERT_TRUE(Plugins::menuBarChanged && Plugins::dockChanged);
  int before = app_->menuBarRelayouts;
  Plugins::menuBarChanged();
  EXPECT_EQ(app_->menuBarRelayouts, before + 1);
  Plugins::dockChanged();
  EXPECT_EQ(app_->menuBarRelayouts, before + 1) << "dock items leave the menu bars alone";
  Plugins::menuBarChanged = nullptr;
  Plugins::dockChanged = nullptr;
}

TEST_F(ShellAppTest, FullScreenProgramHidesThatDisplaysBars) {
  list_ = {};  // the real display
  SetDisplaySource(nullptr);
  app_->SyncDisplays();
  ASSERT_FALSE(app_->displays.empty());
  DisplayEntry& first = *app_->displays[0];
  app_->UpdateFullScreenHide();
  desk::Helper game;
  ASSERT_TRUE(desk::StartHelper(game, L"app-window Game 30", L"QvApp"));
  desk::Command(game.window, desk::kAppFullscreen);
  EXPECT_TRUE(desk::PumpUntil([&] {
    app_->UpdateFullScreenHide();
    return first.fullscreen;
  }, 3000));
  EXPECT_TRUE(first.dock->fullscreenHidden);
  EXPECT_TRUE(first.menuBar->fullscreenHidden);
  game.Close();
  EXPECT_TRUE(desk::PumpUntil([&] {
    app_->OnFullscreenChanged(false, first.key);
    return !first.fullscreen;
  }, 3000));
  EXPECT_FALSE(first.dock->fullscreenHidden);
  EXPECT_FALSE(first.menuBar->fullscreenHidden);
}

}  // namespace

#include "shell/notch_launcher.h"
#include "desktop/taskbar.h"

namespace {

// The shell's reactions to Explorer and to new settings, against the stand-in
// Explorer; Wine's own taskbar window is kept out by the filter.
class ShellReactionsTest : public ShellAppTest {
 protected:
  void SetUp() override {
    ShellAppTest::SetUp();
    ASSERT_TRUE(desk::StartHelper(explorer_, L"fake-explorer 60", L"Shell_TrayWnd"));
    DWORD fake = explorer_.pid();
    Taskbar::SetExplorerFilter([fake](HWND w) {
      DWORD pid = 0;
      GetWindowThreadProcessId(w, &pid);
      return pid == fake;
    });
    SetAppBarSender([this](DWORD msg, APPBARDATA*) -> UINT_PTR {
      msgs_.push_back(msg);
      return msg == ABM_GETSTATE ? ABS_ALWAYSONTOP : 1;
    });
    SetWorkAreaQuery([](const RECT&, RECT* w) {
      *w = RECT{0, 0, 1920, 1000};
      return true;
    });
    SetNotchWindowFinder([] { return HWND(nullptr); });
    SetNotchStarter([this](const std::wstring&) {
      ++notchStarts_;
      return true;
    });
    g_config.TaskbarState = -1;
    g_config.StartWithWindows = 0;
  }
  void TearDown() override {
    Taskbar::StopGuard();
    if (Taskbar::IsHidden()) Taskbar::Restore();
    ShellAppTest::TearDown();
    SetAppBarSender(nullptr);
    SetWorkAreaQuery(nullptr);
    SetNotchWindowFinder(nullptr);
    SetNotchStarter(nullptr);
    NotchStarts().clear();
    Taskbar::SetExplorerFilter(nullptr);
  }
  int Count(DWORD msg) const {
    int n = 0;
    for (DWORD m : msgs_) n += m == msg;
    return n;
  }

  desk::SettingsGuard settings_;
  desk::SavedValue run_{HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                        L"Quorvane"};
  desk::Helper explorer_;
  std::vector<DWORD> msgs_;
  int notchStarts_ = 0;
};

TEST_F(ShellReactionsTest, ExplorerRestartReRegistersAppBarsAfterTheTrayGrace) {
  g_config.HideTaskbar = 0;
  app_->SyncDisplays();
  app_->displays[0]->dock->appBar.Reserve(ABE_BOTTOM, RECT{0, 0, 1920, 1080}, 80);
  // Every registered app bar (docks reserve theirs) registers again once.
  int bars = 0;
  for (auto& d : app_->displays) {
    if (d->dock && d->dock->appBar.registered) ++bars;
    if (d->menuBar && d->menuBar->appBar.registered) ++bars;
  }
  ASSERT_GE(bars, 1);
  msgs_.clear();
  app_->trayGraceUntil = NowSeconds() + 60;  // the tray host just started
  SendMessageW(main_, app_->taskbarCreatedMsg, 0, 0);
  // Past the 1.5 s a notice outside the grace time waits.
  desk::PumpUntil([&] { return Count(ABM_NEW) != 0; }, 1700);
  EXPECT_EQ(Count(ABM_NEW), 0) << "ignored within the grace time";
  app_->trayGraceUntil = 0;
  // When the bars come back is measured from before the notice, so a busy
  // machine can only make it look later, never sooner.
  const ULONGLONG noticed = GetTickCount64();
  EXPECT_EQ(SendMessageW(main_, app_->taskbarCreatedMsg, 0, 0), 0);
  ASSERT_TRUE(desk::PumpUntil([&] { return Count(ABM_NEW) == bars; }, 3000));
  EXPECT_GE(GetTickCount64() - noticed, 1000u) << "not before 1.5 s";
  EXPECT_EQ(Count(ABM_REMOVE), bars);
  EXPECT_FALSE(Taskbar::IsHidden()) << "the option is off";
}

TEST_F(ShellReactionsTest, ApplyingSettingsHidesAndRestoresTheTaskbarAndTheNotch) {
  app_->SyncDisplays();
  g_config.HideTaskbar = 1;
  g_config.NotchEnabled = 1;
  app_->ApplyConfig();
  EXPECT_TRUE(Taskbar::IsHidden());
  EXPECT_EQ(notchStarts_, 1) << "enabling the notch starts it at once";
  HWND tray = explorer_.window;
  EXPECT_TRUE(desk::PumpUntil([&] { return !IsWindowVisible(tray); }, 3000));

  g_config.HideTaskbar = 0;
  g_config.NotchEnabled = 0;
  app_->ApplyConfig();
  EXPECT_FALSE(Taskbar::IsHidden());
  EXPECT_TRUE(desk::PumpUntil([&] { return IsWindowVisible(tray) != FALSE; }, 3000));
  EXPECT_EQ(notchStarts_, 1) << "disabling starts nothing";
}

}  // namespace
