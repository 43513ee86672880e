// The stand-in for missing window events: the comparison of two looks as plain
// values, the probe that decides on it, and the tracker following a real
// program (Wine's own Notepad) that raises no events of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "desktop/window_poll.h"
#include "desktop/window_tracker.h"
#include "support/desktop_support.h"

namespace {

HWND H(uintptr_t v) { return reinterpret_cast<HWND>(v); }

PolledWindow W(uintptr_t h, const wchar_t* title, bool minimized = false) {
  PolledWindow w;
  w.hwnd = H(h);
  w.title = title;
  w.minimized = minimized;
  return w;
}

// A look with these visible windows; alive are the visible ones plus extra.
PollPass Pass(std::vector<PolledWindow> visible, uintptr_t fg = 0, std::vector<uintptr_t> hidden = {}) {
  PollPass p;
  p.visible = std::move(visible);
  for (const PolledWindow& w : p.visible) p.alive.push_back(w.hwnd);
  for (uintptr_t h : hidden) p.alive.push_back(H(h));
  std::sort(p.alive.begin(), p.alive.end());
  p.foreground = H(fg);
  return p;
}

WindowNotice N(DWORD event, uintptr_t h) { return WindowNotice{event, H(h)}; }

TEST(PollDiff, NoticesBetweenTwoLooks) {
  struct Case {
    const char* name;
    PollPass last, now;
    std::vector<WindowNotice> expected;
  } cases[] = {
      {"nothing changed", Pass({W(1, L"a"), W(2, L"b")}, 1), Pass({W(1, L"a"), W(2, L"b")}, 1), {}},
      {"only the z-order changed", Pass({W(1, L"a"), W(2, L"b")}), Pass({W(2, L"b"), W(1, L"a")}), {}},
      {"a new window is shown", Pass({W(1, L"a")}), Pass({W(1, L"a"), W(2, L"b")}),
       {N(EVENT_OBJECT_SHOW, 2)}},
      {"a window that starts minimized is only shown", Pass({}), Pass({W(2, L"b", true)}),
       {N(EVENT_OBJECT_SHOW, 2)}},
      {"hidden but alive", Pass({W(1, L"a"), W(2, L"b")}), Pass({W(1, L"a")}, 0, {2}),
       {N(EVENT_OBJECT_HIDE, 2)}},
      {"destroyed", Pass({W(1, L"a"), W(2, L"b")}), Pass({W(1, L"a")}), {N(EVENT_OBJECT_DESTROY, 2)}},
      {"minimized", Pass({W(1, L"a")}), Pass({W(1, L"a", true)}), {N(EVENT_SYSTEM_MINIMIZESTART, 1)}},
      {"restored", Pass({W(1, L"a", true)}), Pass({W(1, L"a")}), {N(EVENT_SYSTEM_MINIMIZEEND, 1)}},
      {"renamed", Pass({W(1, L"a")}), Pass({W(1, L"a2")}), {N(EVENT_OBJECT_NAMECHANGE, 1)}},
      {"restored and renamed", Pass({W(1, L"a", true)}), Pass({W(1, L"b")}),
       {N(EVENT_SYSTEM_MINIMIZEEND, 1), N(EVENT_OBJECT_NAMECHANGE, 1)}},
      {"a new foreground window", Pass({W(1, L"a"), W(2, L"b")}, 1), Pass({W(1, L"a"), W(2, L"b")}, 2),
       {N(EVENT_SYSTEM_FOREGROUND, 2)}},
      {"the foreground is a window the look skips (a dialog, our own)", Pass({W(1, L"a")}, 1),
       Pass({W(1, L"a")}, 9), {N(EVENT_SYSTEM_FOREGROUND, 9)}},
      {"no foreground at all is no notice", Pass({W(1, L"a")}, 1), Pass({W(1, L"a")}, 0), {}},
      {"a hidden window stays hidden", Pass({W(1, L"a")}, 0, {5}), Pass({W(1, L"a")}, 0, {5}), {}},
      {"a hidden window is shown", Pass({W(1, L"a")}, 0, {5}), Pass({W(1, L"a"), W(5, L"e")}),
       {N(EVENT_OBJECT_SHOW, 5)}},
      // Gone windows first, then the new look's windows in its order, the
      // foreground last (a new window is known before it is activated).
      {"everything at once",
       Pass({W(1, L"a"), W(2, L"b"), W(3, L"c"), W(4, L"d", true)}, 1, {}),
       Pass({W(5, L"e"), W(4, L"d"), W(3, L"c", true), W(1, L"a!")}, 5, {2}),
       {N(EVENT_OBJECT_HIDE, 2), N(EVENT_OBJECT_SHOW, 5), N(EVENT_SYSTEM_MINIMIZEEND, 4),
        N(EVENT_SYSTEM_MINIMIZESTART, 3), N(EVENT_OBJECT_NAMECHANGE, 1), N(EVENT_SYSTEM_FOREGROUND, 5)}},
  };
  for (const Case& c : cases) EXPECT_EQ(DiffPollPasses(c.last, c.now), c.expected) << c.name;
}

TEST(PollDiff, TheLookReadsOnlyOtherProgramsVisibleWindows) {
  HWND own = CreateWindowExW(0, L"STATIC", L"Own window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200,
                             100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(own, nullptr);
  PollPass pass = ReadPollPass();
  EXPECT_TRUE(std::binary_search(pass.alive.begin(), pass.alive.end(), own));
  for (const PolledWindow& w : pass.visible) {
    EXPECT_NE(w.hwnd, own);
    EXPECT_TRUE(IsWindowVisible(w.hwnd));
  }
  DestroyWindow(own);
}

// Wine raises only the creation of other programs' windows: the probe must
// see that, and leave nothing behind.
TEST(EventProbe, WineRaisesNoWindowEventsSoTheTrackerPolls) {
  EXPECT_FALSE(SystemRaisesWindowEvents());
  EXPECT_FALSE(SystemRaisesWindowEvents()) << "the same answer, asked once";
  EXPECT_EQ(FindWindowW(L"Quorvane.EventProbe", nullptr), nullptr);
}

LRESULT CALLBACK PollMainProc(HWND, UINT, WPARAM, LPARAM);
WindowTracker* g_polled = nullptr;
LRESULT CALLBACK PollMainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (g_polled && g_polled->HandleMessage(hwnd, msg, wParam, lParam)) return 0;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// What the hooks and the poll both report is reported once.
TEST(PollWithHooks, AMinimizeIsReportedOnceWhicheverSourceIsFirst) {
  HWND main = desk::MakeTestWindow(L"QvPollDedupMain", PollMainProc);
  WindowTracker t;
  t.hwnd = main;
  t.polling = true;
  std::vector<std::pair<char, HWND>> seen;
  t.onMinimizeStart = [&](HWND h) { seen.emplace_back('s', h); };
  t.onMinimizeEnd = [&](HWND h) { seen.emplace_back('e', h); };
  t.lastPass = Pass({W(7, L"a"), W(8, L"b", true)});
  // The hook first: the poll's picture takes it in.
  t.OnHookEvent(EVENT_SYSTEM_MINIMIZESTART, H(7), OBJID_WINDOW, CHILDID_SELF);
  EXPECT_TRUE(t.lastPass.visible[0].minimized);
  // The poll first (its look said minimized): the hook's late event is dropped.
  t.OnHookEvent(EVENT_SYSTEM_MINIMIZESTART, H(8), OBJID_WINDOW, CHILDID_SELF);
  t.OnHookEvent(EVENT_SYSTEM_MINIMIZEEND, H(8), OBJID_WINDOW, CHILDID_SELF);
  t.OnHookEvent(EVENT_SYSTEM_MINIMIZEEND, H(8), OBJID_WINDOW, CHILDID_SELF);
  // A window the poll has not seen yet is the hook's alone.
  t.OnHookEvent(EVENT_SYSTEM_MINIMIZESTART, H(9), OBJID_WINDOW, CHILDID_SELF);
  std::vector<std::pair<char, HWND>> expected = {{'s', H(7)}, {'e', H(8)}, {'s', H(9)}};
  EXPECT_EQ(seen, expected);
  // Without the poll the hooks are reported as they come.
  t.polling = false;
  seen.clear();
  t.OnHookEvent(EVENT_SYSTEM_MINIMIZESTART, H(7), OBJID_WINDOW, CHILDID_SELF);
  EXPECT_EQ(seen.size(), 1u);
  KillTimer(main, WindowTracker::kRescanTimer);
  t.hwnd = nullptr;
  DestroyWindow(main);
}

std::wstring SystemProgram(const wchar_t* name) {
  wchar_t dir[MAX_PATH] = {};
  GetSystemDirectoryW(dir, MAX_PATH);
  return std::wstring(dir) + L"\\" + name;
}

// A tracker on a real main window, following Wine's Notepad: no window event
// of its own ever reaches the hooks, so everything here comes from the poll.
class PolledNotepad : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = desk::MakeTestWindow(L"QvPollMain", PollMainProc);
    ASSERT_NE(main_, nullptr);
    g_polled = &tracker_;
    tracker_.onChanged = [this] { ++changes_; };
    tracker_.onForeground = [this](HWND h) { foregrounds_.push_back(h); };
    tracker_.onMinimizeStart = [this](HWND h) { minimizeStarts_.push_back(h); };
    tracker_.onMinimizeEnd = [this](HWND h) { minimizeEnds_.push_back(h); };
    tracker_.Start(main_);
    ASSERT_TRUE(tracker_.polling);
    notepad_.emplace(qvtest::Start(SystemProgram(L"notepad.exe"), L""));
    ASSERT_NE(notepad_->handle, nullptr);
    ASSERT_TRUE(desk::PumpUntil([&] {
      window_ = qvtest::FindWindowOf(L"Notepad", notepad_->pid);
      return window_ && tracker_.Find(window_) != nullptr;
    }, qvtest::kStartMs));
  }
  void TearDown() override {
    if (notepad_ && notepad_->Running()) {
      if (window_ && IsWindow(window_)) PostMessageW(window_, WM_CLOSE, 0, 0);
      desk::PumpUntil([&] { return !notepad_->Running(); }, 5000);
    }
    notepad_.reset();
    tracker_.Stop();
    g_polled = nullptr;
    DestroyWindow(main_);
  }
  const WindowInfo* Record() const { return tracker_.Find(window_); }

  HWND main_ = nullptr, window_ = nullptr;
  WindowTracker tracker_;
  std::optional<qvtest::Process> notepad_;
  int changes_ = 0;
  std::vector<HWND> foregrounds_, minimizeStarts_, minimizeEnds_;
};

TEST_F(PolledNotepad, ShownRenamedMinimizedRestoredActivatedAndClosed) {
  const WindowInfo* rec = Record();
  ASSERT_NE(rec, nullptr);
  std::wstring exe = SystemProgram(L"notepad.exe");
  CharLowerBuffW(exe.data(), static_cast<DWORD>(exe.size()));
  EXPECT_EQ(rec->identity.key, L"exe:" + exe);

  SetWindowTextW(window_, L"Renombrado - Notepad");
  ASSERT_TRUE(desk::PumpUntil([&] { return Record() && Record()->title == L"Renombrado - Notepad"; }, 5000));

  ShowWindow(window_, SW_MINIMIZE);
  ASSERT_TRUE(desk::PumpUntil([&] { return !minimizeStarts_.empty(); }, 5000));
  EXPECT_EQ(minimizeStarts_, std::vector<HWND>{window_});
  ASSERT_TRUE(desk::PumpUntil([&] { return Record() && Record()->minimized; }, 5000));
  ShowWindow(window_, SW_RESTORE);
  ASSERT_TRUE(desk::PumpUntil([&] { return !minimizeEnds_.empty(); }, 5000));
  EXPECT_EQ(minimizeEnds_, std::vector<HWND>{window_});
  EXPECT_EQ(minimizeStarts_.size(), 1u) << "reported once";

  // Another program's window in front, then Notepad again.
  desk::Helper other;
  ASSERT_TRUE(desk::StartHelper(other, L"other-app 1200 600 300 200 30", L"QvTools.OtherApp"));
  ASSERT_TRUE(desk::PumpUntil([&] { return tracker_.foreground == other.window; }, 5000));
  foregrounds_.clear();
  SetForegroundWindow(window_);
  ASSERT_TRUE(desk::PumpUntil([&] { return !foregrounds_.empty(); }, 5000));
  EXPECT_EQ(foregrounds_, std::vector<HWND>{window_});
  EXPECT_EQ(tracker_.ForegroundAppKey(), Record()->identity.key);
  other.Close();

  int before = changes_;
  PostMessageW(window_, WM_CLOSE, 0, 0);
  ASSERT_TRUE(desk::PumpUntil([&] { return Record() == nullptr; }, 5000));
  EXPECT_GT(changes_, before);
  EXPECT_TRUE(notepad_->Wait(5000) == 0);
}

TEST_F(PolledNotepad, HiddenAndShownAgain) {
  ShowWindow(window_, SW_HIDE);
  ASSERT_TRUE(desk::PumpUntil([&] { return Record() == nullptr; }, 5000));
  ShowWindow(window_, SW_SHOWNA);
  EXPECT_TRUE(desk::PumpUntil([&] { return Record() != nullptr; }, 5000));
}

}  // namespace
