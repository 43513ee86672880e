/*
 * Checks display listing and naming, the arithmetic of a reserved screen strip, and the messages
 * an app bar exchanges with Explorer. The display tests work on a made-up list or on the machine's
 * real one. The fixture replaces the message sender, the work-area query and the clock with
 * lambdas over its own members, so a test changes a member and then calls the bar to see its
 * reaction. The bar's window is real: notices are sent to it, and its delayed work needs a running
 * message loop. Replacements are installed through free functions and outlive a test unless they
 * are set back to nullptr.
 */
#include <gtest/gtest.h>

#include <vector>

#include "desktop/appbar.h"
#include "base/util.h"
#include "support/desktop_support.h"

namespace {

// The value names no real monitor, so such a handle can be compared but not passed to a system
// call that looks it up.
HMONITOR M(uintptr_t v) { return reinterpret_cast<HMONITOR>(v); }

// The label stays unset, so a label found later was written by the code under test.
DisplayInfo D(const wchar_t* name, uintptr_t mon, RECT r, bool primary) {
  DisplayInfo d;
  d.deviceName = name;
  d.monitor = M(mon);
  d.rect = r;
  d.primary = primary;
  return d;
}

TEST(DisplayList, PrimaryFirstThenLeftThenTopWithLabels) {
  SetDisplaySource([] {
    // By left edge alone the order would be DISPLAY2 (-1920), DISPLAY3 (0), DISPLAY1 (1920). The
    // primary flag overrides that and brings the rightmost display to the front.
    return std::vector<DisplayInfo>{D(L"\\\\.\\DISPLAY3", 3, {0, 0, 1280, 1024}, false),
                                    D(L"\\\\.\\DISPLAY1", 1, {1920, 0, 3840, 1080}, true),
                                    D(L"\\\\.\\DISPLAY2", 2, {-1920, 0, 0, 1200}, false)};
  });
  std::vector<DisplayInfo> list = EnumDisplays();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].deviceName, L"\\\\.\\DISPLAY1");
  EXPECT_EQ(list[1].deviceName, L"\\\\.\\DISPLAY2");
  EXPECT_EQ(list[2].deviceName, L"\\\\.\\DISPLAY3");
  EXPECT_EQ(list[0].label, L"Pantalla 1 (principal) \u00b7 1920\u00d71080");
  // The size is a difference of edges, so a display left of the origin still counts fully: 0 -
  // (-1920) = 1920.
  EXPECT_EQ(list[1].label, L"Pantalla 2 \u00b7 1920\u00d71200");
  EXPECT_EQ(list[2].label, L"Pantalla 3 \u00b7 1280\u00d71024");
  EXPECT_EQ(MonitorFromDeviceName(L"\\\\.\\DISPLAY2"), M(2));
  EXPECT_EQ(MonitorFromDeviceName(L"\\\\.\\display2"), nullptr) << "names match exactly";
  EXPECT_EQ(MonitorDeviceName(M(3)), L"\\\\.\\DISPLAY3");
  EXPECT_EQ(MonitorDeviceName(nullptr), L"");
  // Without this reset the test of the real list below would read the made-up displays.
  SetDisplaySource(nullptr);
}

// Both displays start at x = 0 and neither is primary, so the top edge decides: 0 before 1080. The
// names carry no digit, which shows that the label's number is the place in the sorted list.
TEST(DisplayList, EqualLeftEdgesGoByTop) {
  std::vector<DisplayInfo> list{D(L"B", 2, {0, 1080, 1920, 2160}, false),
                                D(L"A", 1, {0, 0, 1920, 1080}, false)};
  OrderDisplays(list);
  EXPECT_EQ(list[0].deviceName, L"A");
  EXPECT_EQ(list[1].label, L"Pantalla 2 \u00b7 1920\u00d71080");
}

// Needs a session with at least one display. Name and handle must lead back to each other for the
// same entry.
TEST(DisplayList, TheRealListHasThisDisplay) {
  std::vector<DisplayInfo> list = EnumDisplays();
  ASSERT_FALSE(list.empty());
  EXPECT_TRUE(list[0].primary);
  EXPECT_EQ(MonitorFromDeviceName(list[0].deviceName), list[0].monitor);
  EXPECT_EQ(MonitorDeviceName(list[0].monitor), list[0].deviceName);
}

TEST(AppBarRules, StripAndWorkArea) {
  RECT mon{0, 0, 1920, 1080};
  RECT top = AppBarStrip(ABE_TOP, mon, 30);
  EXPECT_EQ(top.top, 0);
  EXPECT_EQ(top.bottom, 30);
  RECT bottom = AppBarStrip(ABE_BOTTOM, mon, 80);
  EXPECT_EQ(bottom.top, 1000);
  EXPECT_EQ(bottom.bottom, 1080);
  // The work area may begin exactly where the strip ends: 30 passes, while 29 leaves one row of
  // pixels shared and fails. At the bottom the limit is 1080 - 80 = 1000, so 1001 fails.
  EXPECT_TRUE(WorkAreaExcludesStrip(ABE_TOP, mon, 30, RECT{0, 30, 1920, 1080}));
  EXPECT_FALSE(WorkAreaExcludesStrip(ABE_TOP, mon, 30, RECT{0, 29, 1920, 1080}));
  EXPECT_TRUE(WorkAreaExcludesStrip(ABE_BOTTOM, mon, 80, RECT{0, 0, 1920, 1000}));
  EXPECT_FALSE(WorkAreaExcludesStrip(ABE_BOTTOM, mon, 80, RECT{0, 0, 1920, 1001}));
}

// Explorer scripted: every request recorded, answers chosen by the test.
class AppBarTest : public ::testing::Test {
 protected:
  // Holds copies, because the request structure belongs to the caller and is changed by the
  // answer.
  struct Call {
    DWORD msg;
    RECT rc;
    UINT edge;
  };
  void SetUp() override {
    SetAppBarSender([this](DWORD msg, APPBARDATA* d) -> UINT_PTR {
      // Recorded before the answer is written. A query therefore shows the bar's own proposal, and
      // the later set shows what it made of the answer.
      calls_.push_back({msg, d->rc, d->uEdge});
      if (msg == ABM_NEW) return acceptNew_ ? 1 : 0;
      // Both edges move together, so the answer keeps the proposed thickness.
      if (msg == ABM_QUERYPOS) d->rc.top += queryShift_, d->rc.bottom += queryShift_;
      return 1;
    });
    // The monitor asked about is ignored; the answer is whatever work_ holds at that moment.
    SetWorkAreaQuery([this](const RECT&, RECT* w) {
      *w = work_;
      return true;
    });
    SetAppBarTick([this] { return tick_; });
  }
  void TearDown() override {
    // The bar goes first, while the scripted sender is still in place, so what it sends on the way
    // out does not reach the real Explorer. The lambdas hold this fixture's address and must be
    // gone before it is.
    bar_.Destroy();
    SetAppBarSender(nullptr);
    SetWorkAreaQuery(nullptr);
    SetAppBarTick(nullptr);
  }
  int Count(DWORD msg) const {
    int n = 0;
    for (const Call& c : calls_) n += c.msg == msg;
    return n;
  }
  // The result points into calls_, so it has to be read before another message is recorded, which
  // may move the vector's storage.
  const Call* Last(DWORD msg) const {
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
      if (it->msg == msg) return &*it;
    return nullptr;
  }

  AppBar bar_;
  std::vector<Call> calls_;
  bool acceptNew_ = true;
  LONG queryShift_ = 0;
  RECT work_{0, 0, 1920, 1000};  // the bottom 80 pixels reserved
  // Milliseconds, moved only by the tests.
  uint64_t tick_ = 100000;
  const RECT mon_{0, 0, 1920, 1080};
};

TEST_F(AppBarTest, ReservesOncePerValue) {
  bar_.Reserve(ABE_BOTTOM, mon_, 80);
  EXPECT_TRUE(bar_.registered);
  EXPECT_NE(bar_.hwnd, nullptr);
  wchar_t cls[64] = {};
  GetClassNameW(bar_.hwnd, cls, 64);
  EXPECT_STREQ(cls, L"Quorvane.AppBar");
  // Registration comes first, then the proposal, then the final position, whose top is 1080 - 80 =
  // 1000.
  ASSERT_EQ(calls_.size(), 3u);
  EXPECT_EQ(calls_[0].msg, static_cast<DWORD>(ABM_NEW));
  EXPECT_EQ(calls_[1].msg, static_cast<DWORD>(ABM_QUERYPOS));
  EXPECT_EQ(calls_[2].msg, static_cast<DWORD>(ABM_SETPOS));
  EXPECT_EQ(calls_[2].rc.top, 1000);

  bar_.Reserve(ABE_BOTTOM, mon_, 80);
  EXPECT_EQ(calls_.size(), 3u) << "same values: no message";

  // A changed thickness repeats query and set under the existing registration; the new top is 1080
  // - 90 = 990.
  bar_.Reserve(ABE_BOTTOM, mon_, 90);
  EXPECT_EQ(Count(ABM_NEW), 1) << "already registered";
  EXPECT_EQ(Count(ABM_SETPOS), 2);
  EXPECT_EQ(Last(ABM_SETPOS)->rc.top, 990);

  // A thickness of zero gives the reservation up instead of setting an empty strip.
  bar_.Reserve(ABE_BOTTOM, mon_, 0);
  EXPECT_FALSE(bar_.registered);
  EXPECT_EQ(Count(ABM_REMOVE), 1);
}

TEST_F(AppBarTest, ThicknessIsReappliedToWhatExplorerAnswers) {
  queryShift_ = -40;  // Explorer moves the proposal up past its own bar
  bar_.Reserve(ABE_BOTTOM, mon_, 80);
  const Call* set = Last(ABM_SETPOS);
  // The proposal 1000 to 1080 comes back as 960 to 1040. The bar has to set that place, still 80
  // high, and not its first proposal.
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->rc.bottom, 1040);
  EXPECT_EQ(set->rc.top, 960);
}

TEST_F(AppBarTest, PositionNoticesAreCoalesced) {
  bar_.Reserve(ABE_BOTTOM, mon_, 80);
  // Leaves the query and set of the first reservation out of the counts below.
  calls_.clear();
  // When the query comes is measured from before the notices, so a busy
  // machine can only make it look later, never sooner.
  const ULONGLONG noticed = GetTickCount64();
  // SendMessageW on the window's own thread returns after the procedure has run, so all five
  // notices are handled before the loop below gets its first turn.
  for (int i = 0; i < 5; ++i) SendMessageW(bar_.hwnd, kMsgAppBar, ABN_POSCHANGED, 0);
  ASSERT_TRUE(desk::PumpUntil([&] { return Count(ABM_QUERYPOS) > 0; }, 2000));
  // The bound is lower than the delay because GetTickCount64 advances in steps of some 10 to 16
  // ms.
  EXPECT_GE(GetTickCount64() - noticed, 120u) << "not before 150 ms";
  // The result is dropped on purpose: running into the time-out is the good outcome here.
  desk::PumpUntil([&] { return Count(ABM_QUERYPOS) > 1; }, 300);  // room for a second one
  EXPECT_EQ(Count(ABM_QUERYPOS), 1);
  EXPECT_EQ(Count(ABM_SETPOS), 0) << "unchanged and still reserved";

  // The work area now reaches into the strip from 1000 to 1080, so the same kind of notice must
  // lead to a set as well.
  work_.bottom = 1080;  // the space was lost
  SendMessageW(bar_.hwnd, kMsgAppBar, ABN_POSCHANGED, 0);
  ASSERT_TRUE(desk::PumpUntil([&] { return Count(ABM_SETPOS) == 1; }, 2000));
}

TEST_F(AppBarTest, FullscreenNoticesReachTheOwner) {
  std::vector<bool> seen;
  bar_.Reserve(ABE_TOP, mon_, 30);
  bar_.onFullscreen = [&](bool on) { seen.push_back(on); };
  SendMessageW(bar_.hwnd, kMsgAppBar, ABN_FULLSCREENAPP, 1);
  SendMessageW(bar_.hwnd, kMsgAppBar, ABN_FULLSCREENAPP, 0);
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

// The shortcut for unchanged values must not swallow a request that Explorer refused. The second
// call has the same arguments and still has to register, query and set.
TEST_F(AppBarTest, ARefusedRegistrationIsRetried) {
  acceptNew_ = false;
  bar_.Reserve(ABE_BOTTOM, mon_, 80);
  EXPECT_FALSE(bar_.registered);
  EXPECT_EQ(Count(ABM_QUERYPOS), 0);
  acceptNew_ = true;
  bar_.Reserve(ABE_BOTTOM, mon_, 80);
  EXPECT_TRUE(bar_.registered);
  EXPECT_EQ(Count(ABM_NEW), 2);
  EXPECT_EQ(Count(ABM_SETPOS), 1);

  // After Explorer restarts the bar registers again with the same values.
  calls_.clear();
  bar_.Reregister();
  // The old registration is removed before the new one, then query and set follow as on a first
  // reservation.
  ASSERT_EQ(calls_.size(), 4u);
  EXPECT_EQ(calls_[0].msg, static_cast<DWORD>(ABM_REMOVE));
  EXPECT_EQ(calls_[1].msg, static_cast<DWORD>(ABM_NEW));
  EXPECT_EQ(calls_[3].msg, static_cast<DWORD>(ABM_SETPOS));
}

TEST_F(AppBarTest, VerifyCountsFailuresAndRegistersAgainOncePerStreak) {
  bar_.Reserve(ABE_BOTTOM, mon_, 80);
  work_.bottom = 1080;  // Explorer silently dropped the reservation
  calls_.clear();
  // Five seconds after the set the lost space is not yet held against Explorer. With the next 3000
  // the distance is exactly 8000 ms, which is enough.
  tick_ += 5000;
  bar_.Verify();
  EXPECT_EQ(bar_.verifyFailures, 0) << "within 8 s of the last set";
  tick_ += 3000;
  bar_.Verify();
  EXPECT_EQ(bar_.verifyFailures, 1);
  EXPECT_EQ(Count(ABM_NEW), 1) << "registered again on the first failure";
  EXPECT_EQ(Count(ABM_SETPOS), 1);
  // The new registration set the position again, so another 8 s have to pass before the next check
  // counts.
  tick_ += 8000;
  bar_.Verify();
  EXPECT_EQ(bar_.verifyFailures, 2) << "the failure count survives the new registration";
  EXPECT_EQ(Count(ABM_NEW), 1) << "not again in the same streak";
  // A work area that leaves the strip free ends the streak, and the count returns to 0 without the
  // clock moving.
  work_.bottom = 1000;
  bar_.Verify();
  EXPECT_EQ(bar_.verifyFailures, 0);
}

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// Two windows share the taskbar's class here, one in a helper process and one of our own. A search
// by class finds the one higher in the window order, so ours has to step back while a message goes
// out and return afterwards.
TEST(AppBarRouting, ExplorerAnswersWhileTheTrayHostOwnsATaskbarWindow) {
  desk::Helper explorer;
  ASSERT_TRUE(desk::StartHelper(explorer, L"fake-explorer 60", L"Shell_TrayWnd"));
  HWND own = desk::MakeTestWindow(L"Shell_TrayWnd", PlainProc, WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
  ASSERT_NE(own, nullptr);
  // Puts our window above the helper's. The assertion that follows makes sure the test starts from
  // the situation it is about.
  SetWindowPos(own, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  ASSERT_EQ(FindWindowW(L"Shell_TrayWnd", nullptr), own);
  HWND firstDuringCall = nullptr;
  // Runs in the middle of AppBarMessage and notes which taskbar a search would find at that
  // moment.
  SetAppBarSender([&](DWORD, APPBARDATA*) -> UINT_PTR {
    firstDuringCall = FindWindowW(L"Shell_TrayWnd", nullptr);
    return 1;
  });
  APPBARDATA abd{};
  abd.cbSize = sizeof(abd);
  AppBarMessage(ABM_GETSTATE, &abd);
  SetAppBarSender(nullptr);
  EXPECT_NE(firstDuringCall, own);
  EXPECT_EQ(FindWindowW(L"Shell_TrayWnd", nullptr), own) << "put back in front afterwards";
  // Moving a window behind others can cost it the topmost style, so the style is checked apart
  // from the order.
  EXPECT_TRUE(GetWindowLongPtrW(own, GWL_EXSTYLE) & WS_EX_TOPMOST);
  DestroyWindow(own);
}

}  // namespace
