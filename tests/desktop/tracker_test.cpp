#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "desktop/window_tracker.h"
#include "support/desktop_support.h"

namespace {

TEST(WindowRules, IsAppWindowOverWindowFacts) {
  auto facts = [](bool visible, bool own, DWORD ex, bool owner, bool cloaked, const wchar_t* cls,
                  bool title) {
    AppWindowFacts f;
    f.visible = visible;
    f.ownProcess = own;
    f.exStyle = ex;
    f.hasOwner = owner;
    f.cloaked = cloaked;
    f.className = cls;
    f.hasTitle = title;
    return f;
  };
  struct Case {
    const char* name;
    AppWindowFacts facts;
    bool expected;
  } cases[] = {
      {"plain titled window", facts(true, false, 0, false, false, L"Notepad", true), true},
      {"invisible", facts(false, false, 0, false, false, L"Notepad", true), false},
      {"own process", facts(true, true, 0, false, false, L"Notepad", true), false},
      {"owned dialog", facts(true, false, 0, true, false, L"#32770", true), false},
      {"owned but app window", facts(true, false, WS_EX_APPWINDOW, true, false, L"X", true), true},
      {"tool window", facts(true, false, WS_EX_TOOLWINDOW, false, false, L"X", true), false},
      {"tool window forced app",
       facts(true, false, WS_EX_TOOLWINDOW | WS_EX_APPWINDOW, false, false, L"X", true), true},
      {"no-activate", facts(true, false, WS_EX_NOACTIVATE, false, false, L"X", true), false},
      {"cloaked", facts(true, false, 0, false, true, L"X", true), false},
      {"cloaked app window", facts(true, false, WS_EX_APPWINDOW, false, true, L"X", true), false},
      {"untitled", facts(true, false, 0, false, false, L"X", false), false},
      {"untitled app window", facts(true, false, WS_EX_APPWINDOW, false, false, L"X", false), true},
      {"Progman", facts(true, false, 0, false, false, L"Progman", true), false},
      {"WorkerW", facts(true, false, 0, false, false, L"WorkerW", true), false},
      {"taskbar", facts(true, false, WS_EX_APPWINDOW, false, false, L"Shell_TrayWnd", true), false},
      {"second taskbar", facts(true, false, 0, false, false, L"Shell_SecondaryTrayWnd", true), false},
      {"core window", facts(true, false, 0, false, false, L"Windows.UI.Core.CoreWindow", true), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAppWindowFacts(c.facts), c.expected) << c.name;
}

TEST(WindowRules, ToolPopupNeedsToolStyleAndNoCaption) {
  EXPECT_TRUE(IsToolPopupStyles(WS_POPUP, WS_EX_TOOLWINDOW));
  EXPECT_FALSE(IsToolPopupStyles(WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW));
  EXPECT_FALSE(IsToolPopupStyles(WS_POPUP | WS_BORDER, WS_EX_TOOLWINDOW));  // part of the caption
  EXPECT_FALSE(IsToolPopupStyles(WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_APPWINDOW));
  EXPECT_FALSE(IsToolPopupStyles(WS_POPUP, 0));
}

HWND H(uintptr_t v) { return reinterpret_cast<HWND>(v); }
HMONITOR M(uintptr_t v) { return reinterpret_cast<HMONITOR>(v); }

ScannedWindow S(uintptr_t h, const wchar_t* title, bool minimized = false, uintptr_t mon = 1) {
  ScannedWindow s;
  s.hwnd = H(h);
  s.title = title;
  s.minimized = minimized;
  s.monitor = M(mon);
  return s;
}

struct FakeReader {
  std::map<HWND, std::wstring> keys;
  int identified = 0;
  ScanReader Get() {
    ScanReader r;
    r.identify = [this](HWND h) {
      ++identified;
      AppIdentity id;
      auto it = keys.find(h);
      id.key = it != keys.end() ? it->second : L"exe:c:\\app.exe";
      id.exePath = id.key.substr(4);
      return id;
    };
    r.refreshRects = [](WindowInfo& rec) {
      rec.rect = RECT{10, 10, 110, 110};
      rec.frame = rec.rect;
    };
    return r;
  }
};

TEST(RescanMerge, KeepsOldOrderAppendsNewDropsGone) {
  std::vector<WindowInfo> records;
  uint64_t counter = 0;
  FakeReader fake;
  EXPECT_TRUE(MergeScan(records, {S(1, L"a"), S(2, L"b"), S(3, L"c")}, H(2), counter, fake.Get()));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].activation, 1u) << "the foreground window is stamped when first seen";
  EXPECT_EQ(records[0].activation, 0u);

  // z-order changed and window 1 went away; 4 is new.
  EXPECT_TRUE(MergeScan(records, {S(4, L"d"), S(3, L"c"), S(2, L"b")}, H(2), counter, fake.Get()));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].hwnd, H(2));
  EXPECT_EQ(records[1].hwnd, H(3));
  EXPECT_EQ(records[2].hwnd, H(4));
  EXPECT_EQ(records[0].activation, 1u) << "stamps survive";

  EXPECT_FALSE(MergeScan(records, {S(4, L"d"), S(3, L"c"), S(2, L"b")}, H(2), counter, fake.Get()))
      << "nothing changed";
}

TEST(RescanMerge, TitleMinimizedOrMonitorIsAChange) {
  FakeReader fake;
  uint64_t counter = 0;
  const ScannedWindow base = S(1, L"a");
  struct Case {
    const char* name;
    ScannedWindow next;
  } cases[] = {{"title", S(1, L"b")}, {"minimized", S(1, L"a", true)}, {"monitor", S(1, L"a", false, 2)}};
  for (const Case& c : cases) {
    std::vector<WindowInfo> records;
    MergeScan(records, {base}, nullptr, counter, fake.Get());
    EXPECT_TRUE(MergeScan(records, {c.next}, nullptr, counter, fake.Get())) << c.name;
    EXPECT_EQ(records[0].title, c.next.title) << c.name;
  }
}

TEST(RescanMerge, MinimizedRecordKeepsItsRestoredRect) {
  std::vector<WindowInfo> records;
  uint64_t counter = 0;
  FakeReader fake;
  MergeScan(records, {S(1, L"a")}, nullptr, counter, fake.Get());
  ScanReader r = fake.Get();
  r.refreshRects = [](WindowInfo& rec) { rec.rect = RECT{-32000, -32000, -31840, -31970}; };
  MergeScan(records, {S(1, L"a", true)}, nullptr, counter, r);
  EXPECT_EQ(records[0].rect.left, 10) << "no refresh while minimised";
}

TEST(RescanMerge, StoreAppFrameGetsItsRealIdentityLater) {
  std::vector<WindowInfo> records;
  uint64_t counter = 0;
  FakeReader fake;
  fake.keys[H(7)] = L"exe:c:\\windows\\system32\\applicationframehost.exe";
  MergeScan(records, {S(7, L"Calc")}, nullptr, counter, fake.Get());
  EXPECT_FALSE(MergeScan(records, {S(7, L"Calc")}, nullptr, counter, fake.Get()))
      << "same frame host key: no change";
  fake.keys[H(7)] = L"aumid:microsoft.windowscalculator";
  EXPECT_TRUE(MergeScan(records, {S(7, L"Calc")}, nullptr, counter, fake.Get()));
  EXPECT_EQ(records[0].identity.key, L"aumid:microsoft.windowscalculator");
  int before = fake.identified;
  MergeScan(records, {S(7, L"Calc")}, nullptr, counter, fake.Get());
  EXPECT_EQ(fake.identified, before) << "an ordinary app is not identified again";
}

TEST(WindowTrackerLists, WindowsOfAppMostRecentFirstNeverActivatedLast) {
  WindowTracker t;
  auto add = [&](uintptr_t h, const wchar_t* key, uint64_t activation) {
    WindowInfo w;
    w.hwnd = H(h);
    w.identity.key = key;
    w.activation = activation;
    t.windows.push_back(w);
  };
  add(1, L"exe:a", 0);
  add(2, L"exe:a", 5);
  add(3, L"exe:b", 9);
  add(4, L"exe:a", 0);
  add(5, L"exe:a", 7);
  std::vector<WindowInfo> list = t.WindowsOfApp(L"exe:a");
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].hwnd, H(5));
  EXPECT_EQ(list[1].hwnd, H(2));
  EXPECT_EQ(list[2].hwnd, H(1));
  EXPECT_EQ(list[3].hwnd, H(4));
  RECT r;
  EXPECT_FALSE(t.RestoreRect(H(1), &r)) << "empty rectangle";
  EXPECT_FALSE(t.RestoreRect(H(99), &r)) << "untracked";
}

// A tracker on a real main window of this process, against applications
// played by qvtools in their own processes.
LRESULT CALLBACK TrackerMainProc(HWND, UINT, WPARAM, LPARAM);
WindowTracker* g_live = nullptr;

LRESULT CALLBACK TrackerMainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (g_live && g_live->HandleMessage(hwnd, msg, wParam, lParam)) return 0;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class LiveTracker : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = desk::MakeTestWindow(L"QvTrackerMain", TrackerMainProc);
    ASSERT_NE(main_, nullptr);
    g_live = &tracker_;
    tracker_.onChanged = [this] {
      ++changes_;
      if (const WindowInfo* w = app_.window ? tracker_.Find(app_.window) : nullptr)
        titles_.push_back(w->title);
      if (inChanged_) nested_ = true;
      inChanged_ = true;
      if (rescanInsideChange_) tracker_.RescanNow();
      inChanged_ = false;
    };
    tracker_.onForeground = [this](HWND h) { foregrounds_.push_back(h); };
    tracker_.onMinimizeStart = [this](HWND h) { minimizeStarts_.push_back(h); };
    tracker_.onMinimizeEnd = [this](HWND h) { minimizeEnds_.push_back(h); };
    tracker_.onAttention = [this](HWND h) { attention_.push_back(h); };
    tracker_.onMoved = [this](HWND h) { moved_.push_back(h); };
    ASSERT_TRUE(desk::StartHelper(app_, L"app-window Probe 60", L"QvApp"));
    // Found while still being created: wait until it is shown.
    ASSERT_TRUE(desk::PumpUntil([&] { return WindowTracker::IsAppWindow(app_.window); }, 5000));
    tracker_.Start(main_);
    ASSERT_TRUE(desk::PumpUntil([&] { return tracker_.Find(app_.window) != nullptr; }, 5000));
  }
  // As if another program had been in front before the test's window.
  void ForgetForeground() {
    tracker_.foreground = nullptr;
    if (tracker_.locationHook) UnhookWinEvent(tracker_.locationHook);
    tracker_.locationHook = nullptr;
    tracker_.locationPid = 0;
  }
  void TearDown() override {
    tracker_.Stop();
    g_live = nullptr;
    DestroyWindow(main_);
  }

  HWND main_ = nullptr;
  WindowTracker tracker_;
  desk::Helper app_;
  int changes_ = 0;
  std::vector<std::wstring> titles_;
  bool inChanged_ = false, nested_ = false, rescanInsideChange_ = false;
  std::vector<HWND> foregrounds_, minimizeStarts_, minimizeEnds_, attention_, moved_;
};

TEST_F(LiveTracker, ABurstOfTitleChangesGivesOneChange) {
  titles_.clear();
  desk::Command(app_.window, desk::kAppBurst, 12);
  ASSERT_TRUE(desk::PumpUntil([&] {
    const WindowInfo* w = tracker_.Find(app_.window);
    return w && w->title == L"Probe 12";
  }, 5000));
  // The change that carries it has reached us too.
  desk::PumpUntil([&] { return std::find(titles_.begin(), titles_.end(), L"Probe 12") != titles_.end(); }, 1000);
  // Other programs' windows may cause changes of their own, but no rescan ran
  // in the middle of the burst: no intermediate title was ever seen.
  std::set<std::wstring> seen(titles_.begin(), titles_.end());
  EXPECT_EQ(seen, std::set<std::wstring>{L"Probe 12"});
}

TEST_F(LiveTracker, ARescanRequestedInsideAChangeIsDeferred) {
  rescanInsideChange_ = true;
  int before = changes_;
  desk::Command(app_.window, desk::kAppRename, 1);
  ASSERT_TRUE(desk::PumpUntil([&] { return changes_ > before; }, 5000));
  EXPECT_FALSE(nested_);
  // The deferred rescan runs on the timer afterwards.
  desk::Command(app_.window, desk::kAppRename, 2);
  ASSERT_TRUE(desk::PumpUntil([&] {
    const WindowInfo* w = tracker_.Find(app_.window);
    return w && w->title == L"Probe 2";
  }, 5000));
  EXPECT_FALSE(nested_);
}

TEST_F(LiveTracker, OwnedDialogReportsItsRootOwner) {
  ForgetForeground();
  HWND dialog = reinterpret_cast<HWND>(desk::Command(app_.window, desk::kAppDialog));
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(desk::PumpUntil([&] {
    return std::find(foregrounds_.begin(), foregrounds_.end(), app_.window) != foregrounds_.end();
  }, 5000));
  EXPECT_EQ(std::find(foregrounds_.begin(), foregrounds_.end(), dialog), foregrounds_.end());
  EXPECT_EQ(tracker_.foreground, app_.window);
  desk::PumpUntil([&] { return tracker_.Find(dialog) != nullptr; }, 150);
  EXPECT_EQ(tracker_.Find(dialog), nullptr) << "an owned dialog is not an app window";
}

TEST_F(LiveTracker, MinimizedWindowKeepsRestoredRectAndMonitor) {
  desk::Command(app_.window, desk::kAppMove, 300, 200);
  ASSERT_TRUE(desk::PumpUntil([&] {
    const WindowInfo* w = tracker_.Find(app_.window);
    return w && w->rect.left == 300 && w->rect.top == 200;
  }, 5000));
  HMONITOR monitor = tracker_.Find(app_.window)->monitor;
  desk::Command(app_.window, desk::kAppMinimize);
  ASSERT_TRUE(desk::PumpUntil([&] {
    const WindowInfo* w = tracker_.Find(app_.window);
    return w && w->minimized;
  }, 5000));
  EXPECT_EQ(minimizeStarts_, std::vector<HWND>{app_.window});
  const WindowInfo* w = tracker_.Find(app_.window);
  EXPECT_EQ(w->rect.left, 300);
  EXPECT_EQ(w->rect.top, 200);
  EXPECT_EQ(w->monitor, monitor);
  RECT r;
  EXPECT_TRUE(tracker_.RestoreRect(app_.window, &r));
  desk::Command(app_.window, desk::kAppRestore);
  ASSERT_TRUE(desk::PumpUntil([&] { return !tracker_.Find(app_.window)->minimized; }, 5000));
  EXPECT_EQ(minimizeEnds_, std::vector<HWND>{app_.window});
}

TEST_F(LiveTracker, ShellHookActivationMovesTheLocationHookToo) {
  // No shell hook here: play its message. The location hook must follow, or
  // moves of the new foreground application are never reported.
  ASSERT_NE(tracker_.shellHookMsg, 0u);
  ForgetForeground();
  SendMessageW(main_, tracker_.shellHookMsg, HSHELL_WINDOWACTIVATED,
               reinterpret_cast<LPARAM>(app_.window));
  EXPECT_EQ(foregrounds_, std::vector<HWND>{app_.window});
  EXPECT_EQ(tracker_.locationPid, app_.pid());
  EXPECT_NE(tracker_.locationHook, nullptr);
  moved_.clear();
  desk::Command(app_.window, desk::kAppMove, 420, 260);
  EXPECT_TRUE(desk::PumpUntil([&] { return !moved_.empty(); }, 5000));
  // The same window reported again by the event path is no new foreground.
  desk::Command(app_.window, desk::kAppActivate);
  desk::PumpUntil([&] { return foregrounds_.size() > 1; }, 150);
  EXPECT_EQ(foregrounds_, std::vector<HWND>{app_.window});
}

TEST_F(LiveTracker, FlashIsAnAttentionRequest) {
  SendMessageW(main_, tracker_.shellHookMsg, 0x8006 /* HSHELL_FLASH */,
               reinterpret_cast<LPARAM>(app_.window));
  EXPECT_EQ(attention_, std::vector<HWND>{app_.window});
}

TEST_F(LiveTracker, OwnWindowsAreIgnoredEvenWhenTheirEventsArrive) {
  HWND own = CreateWindowExW(0, L"STATIC", L"Own window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                             200, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(own, nullptr);
  NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, own, OBJID_WINDOW, CHILDID_SELF);
  desk::PumpUntil([&] { return !foregrounds_.empty() || tracker_.Find(own) != nullptr; }, 150);
  EXPECT_TRUE(foregrounds_.empty());
  EXPECT_EQ(tracker_.Find(own), nullptr);
  DestroyWindow(own);
}

TEST_F(LiveTracker, ToolWindowsAndHiddenWindowsAreNotTracked) {
  HWND tool = reinterpret_cast<HWND>(desk::Command(app_.window, desk::kAppToolWindow));
  ASSERT_NE(tool, nullptr);
  desk::PumpUntil([&] { return tracker_.Find(tool) != nullptr; }, 150);
  EXPECT_EQ(tracker_.Find(tool), nullptr);
  desk::Command(app_.window, desk::kAppHide);
  EXPECT_TRUE(desk::PumpUntil([&] { return tracker_.Find(app_.window) == nullptr; }, 5000));
}

}  // namespace

namespace {
TEST_F(LiveTracker, ActivateWindowRestoresAndBringsItToTheFront) {
  HWND other = CreateWindowExW(0, L"STATIC", L"Front", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600, 400,
                               200, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  SetForegroundWindow(other);
  desk::Command(app_.window, desk::kAppMinimize);
  ASSERT_TRUE(desk::PumpUntil([&] { return IsIconic(app_.window) != FALSE; }, 3000));
  ActivateWindow(app_.window);
  EXPECT_TRUE(desk::PumpUntil(
      [&] { return !IsIconic(app_.window) && GetForegroundWindow() == app_.window; }, 3000));
  ActivateWindow(nullptr);  // a dead window: nothing happens
  DestroyWindow(other);
}
}  // namespace
