#include <gtest/gtest.h>

#include <vector>

#include "core/app.h"
#include "core/appbar.h"
#include "core/util.h"
#include "desktop_support.h"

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
    main_ = desk::MakeTestWindow(L"QvTestShellMain", &App::HandleMain);
    ASSERT_NE(main_, nullptr);
    SetShellMainWindow(main_);
    app_ = std::make_unique<App>();
    g_app = app_.get();
    app_->taskbarCreatedMsg = RegisterWindowMessageW(L"TaskbarCreated");
  }
  void TearDown() override {
    desk::PumpFor(20);
    g_app = nullptr;
    app_.reset();
    SetShellMainWindow(nullptr);
    DestroyWindow(main_);
    SetDisplaySource(nullptr);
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

TEST_F(ShellAppTest, OnePairPerDisplayInDisplayOrder) {
  app_->SyncDisplays();
  EXPECT_EQ(Keys(), (std::vector<std::wstring>{L"A", L"B"}));
  for (auto& d : app_->displays) {
    ASSERT_TRUE(d->dock && d->menuBar);
    EXPECT_EQ(d->dock->display, d->key);
    EXPECT_EQ(d->menuBar->display, d->key);
    EXPECT_EQ(d->menuBar->temps, &app_->temps);
    EXPECT_TRUE(d->dock->onRestoreWindow && d->dock->onFullscreen && d->menuBar->onQuit);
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
  desk::PumpFor(20);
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
  desk::PumpFor(20);
  EXPECT_TRUE(app_->retired.empty());
  EXPECT_EQ(Keys(), std::vector<std::wstring>{L"A"});
}

TEST_F(ShellAppTest, PlugInMakesAFreshPair) {
  app_->SyncDisplays();
  DisplayInfo b = list_.back();
  list_.pop_back();
  app_->SyncDisplays();
  desk::PumpFor(20);
  list_.push_back(b);
  app_->SyncDisplays();
  ASSERT_EQ(Keys(), (std::vector<std::wstring>{L"A", L"B"}));
  EXPECT_FALSE(app_->displays[1]->fullscreen);
  EXPECT_TRUE(app_->displays[1]->dock->onItemsChanged) << "the new pair is wired";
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
  desk::PumpFor(30);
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
  desk::PumpFor(20);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(SendMessageW(main_, WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE, 0), 1);
  EXPECT_EQ(SendMessageW(main_, WM_POWERBROADCAST, 0x1234, 0), 1);
}

TEST_F(ShellAppTest, FullScreenProgramHidesThatDisplaysBars) {
  list_ = {};  // the real display
  SetDisplaySource(nullptr);
  app_->SyncDisplays();
  ASSERT_FALSE(app_->displays.empty());
  DisplayEntry& first = *app_->displays[0];
  app_->CheckZOrder();
  desk::Helper game;
  ASSERT_TRUE(desk::StartHelper(game, L"app-window Game 30", L"QvApp"));
  desk::Command(game.window, desk::kAppFullscreen);
  EXPECT_TRUE(desk::PumpUntil([&] {
    app_->CheckZOrder();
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
