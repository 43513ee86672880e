/*
 * Tests closures posted to the UI thread, bounded formatting, a few small routines, the module
 * path and the long-path prefix. The window fixture makes its own window the shell main window:
 * PostToUi posts kMsgRunClosure there with the closure's pointer in lParam, and the closure runs
 * when the test dispatches that message to Proc, which calls RunPostedClosure. The module path
 * tests put a fake reader in place of the system call. Main window and reader are set for the
 * whole process, so each user clears them again afterwards.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>
#include <memory>
#include <string>
#include <thread>

#include "base/util.h"

namespace {

// A main window that behaves like the shell's for message 0x8007.
struct MainWindowFixture : ::testing::Test {
  HWND hwnd = nullptr;
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == kMsgRunClosure) {
      RunPostedClosure(l);
      return 0;
    }
    return DefWindowProcW(h, m, w, l);
  }
  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvTest.Main";
    // The class is never unregistered, so from the second test on this call fails and the class
    // from the first one serves.
    RegisterClassW(&wc);
    hwnd = CreateWindowExW(0, L"QvTest.Main", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           wc.hInstance, nullptr);
    ASSERT_NE(hwnd, nullptr);
    SetShellMainWindow(hwnd);
  }
  void TearDown() override {
    SetShellMainWindow(nullptr);
    DestroyWindow(hwnd);
  }
  // Takes what is queued for this thread and returns without waiting, so a worker must be joined
  // first.
  void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
};

TEST_F(MainWindowFixture, PostedClosureRunsOnTheUiThreadInOrder) {
  std::vector<int> order;
  DWORD ranOn = 0;
  std::thread worker([&] {
    PostToUi([&] { order.push_back(1); ranOn = GetCurrentThreadId(); });
    PostToUi([&] { order.push_back(2); });
  });
  worker.join();
  EXPECT_TRUE(order.empty()) << "never runs on the caller's thread";
  Pump();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(ranOn, GetCurrentThreadId());
}

TEST_F(MainWindowFixture, EmptyClosurePostsNothing) {
  PostToUi(std::function<void()>());
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, hwnd, kMsgRunClosure, kMsgRunClosure, PM_NOREMOVE));
}

TEST_F(MainWindowFixture, ForgedPayloadIsNeverCalled) {
  // Another program can post 0x8007 with any pointer; only our own payloads run.
  static bool called = false;
  // A real function object: were it called, the flag would show it. The two numbers posted after
  // it point at no closure at all.
  auto* foreign = new std::function<void()>([] { called = true; });
  PostMessageW(hwnd, kMsgRunClosure, 0, reinterpret_cast<LPARAM>(foreign));
  PostMessageW(hwnd, kMsgRunClosure, 0, 0x12345678);
  PostMessageW(hwnd, kMsgRunClosure, 0, 0);
  Pump();
  EXPECT_FALSE(called);
  delete foreign;
}

TEST_F(MainWindowFixture, PayloadRunsOnlyOnce) {
  int runs = 0;
  PostToUi([&] { ++runs; });
  MSG msg;
  // Takes the message by hand instead of with Pump, to keep its lParam for the replay.
  ASSERT_TRUE(PeekMessageW(&msg, hwnd, kMsgRunClosure, kMsgRunClosure, PM_REMOVE));
  DispatchMessageW(&msg);
  // The same pointer posted again (a replay) is no longer registered.
  EXPECT_FALSE(RunPostedClosure(msg.lParam));
  EXPECT_EQ(runs, 1);
}

TEST(PostToUi, WithoutMainWindowTheClosureIsDestroyedUnrun) {
  SetShellMainWindow(nullptr);
  SetNotchMainWindow(nullptr);
  auto token = std::make_shared<int>(0);
  bool ran = false;
  PostToUi([token, &ran] { ran = true; });
  // The captured copy makes the count 2; back at 1, no copy of the closure is left.
  EXPECT_EQ(token.use_count(), 1);
  EXPECT_FALSE(ran);
}

TEST(FormatW, CutsAt1023Characters) {
  std::wstring longText(3000, L'x');
  std::wstring s = FormatW(L"%ls", longText.c_str());
  EXPECT_EQ(s.size(), 1023u);
  // 2.25 is exact in binary, so %.1f meets a true tie, expected to go to the even digit: 2.2.
  EXPECT_EQ(FormatW(L"%d %ls %hs %lld %08lX %.1f", 5, L"w\u00f1", "n", 1LL << 40, 0xABCUL, 2.25),
            L"5 w\u00f1 n 1099511627776 00000ABC 2.2");
}

TEST(SmallRoutines, SmoothStepPointInRectAndWindows11) {
  EXPECT_FLOAT_EQ(SmoothStep(-1.f), 0.f);
  EXPECT_FLOAT_EQ(SmoothStep(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(SmoothStep(2.f), 1.f);
  // Left, top, right, bottom: x = 30 and y = 40 are already outside, while the corner (10, 20) is
  // inside.
  RectF r{10, 20, 30, 40};
  EXPECT_TRUE(PointInRectF(r, 10, 20));
  EXPECT_FALSE(PointInRectF(r, 30, 25));
  EXPECT_FALSE(PointInRectF(r, 15, 40));
  EXPECT_TRUE(IsWindows11Build(22000));
  EXPECT_FALSE(IsWindows11Build(21999));
  double a = NowSeconds(), b = NowSeconds();
  EXPECT_LE(a, b);
}

}  // namespace

namespace {

// Answers like GetModuleFileNameW for a program at path: the name cut to the
// buffer and the buffer's size when it does not fit, 0 for an empty path.
ModuleFileNameReader ReaderFor(const std::wstring& path) {
  return [path](wchar_t* buf, DWORD size) -> DWORD {
    if (path.empty() || size == 0) return 0;
    // Strictly less, to leave room for the terminator: 259 characters fit in a buffer of 260, 260
    // do not.
    if (path.size() < size) {
      wmemcpy(buf, path.c_str(), path.size() + 1);
      return static_cast<DWORD>(path.size());
    }
    wmemcpy(buf, path.c_str(), size - 1);
    buf[size - 1] = 0;
    return size;
  };
}

struct ReaderGuard {
  ~ReaderGuard() { SetModuleFileNameReader(nullptr); }
};

}  // namespace

TEST(ModulePath, ReadWholeAtAnyLength) {
  ReaderGuard guard;
  // The file name adds 13, so 246, 247 and 248 give paths of 259, 260 and 261 characters, on both
  // sides of MAX_PATH.
  for (size_t folderChars : {3u, 200u, 246u, 247u, 248u, 600u, 5000u, 32000u}) {
    std::wstring folder = L"C:\\" + std::wstring(folderChars - 3, L'd');
    std::wstring path = folder + L"\\Quorvane.exe";  // 13 more characters
    SetModuleFileNameReader(ReaderFor(path));
    EXPECT_EQ(ModulePath(), path) << path.size();
    EXPECT_EQ(ExePath(), path) << path.size();
    EXPECT_EQ(ModuleFolder(), folder) << path.size();
  }
  SetModuleFileNameReader(ReaderFor(L""));
  EXPECT_EQ(ModulePath(), L"") << "a failed read is no path";
  EXPECT_EQ(ModuleFolder(), L".");
  SetModuleFileNameReader(nullptr);
  // Holds the whole name only while the test program itself lies at a path shorter than MAX_PATH.
  wchar_t real[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, real, MAX_PATH);
  EXPECT_EQ(ModulePath(), real) << "without a reader the real call answers";
}

TEST(LongPathForm, PrefixOnlyWhereThePlainFormStops) {
  // Longer than MAX_PATH by itself, so each case that uses it is too long whatever stands before
  // it.
  const std::wstring longTail(300, L'x');
  struct Case {
    std::wstring in, out;
  } cases[] = {
      {L"C:\\short\\Quorvane.log", L"C:\\short\\Quorvane.log"},
      {L"C:\\" + longTail, L"\\\\?\\C:\\" + longTail},
      {L"C:/a/" + longTail, L"\\\\?\\C:\\a\\" + longTail},
      {L"\\\\server\\share\\" + longTail, L"\\\\?\\UNC\\server\\share\\" + longTail},
      {L"\\\\?\\C:\\" + longTail, L"\\\\?\\C:\\" + longTail},
      {L"\\\\.\\pipe\\" + longTail, L"\\\\.\\pipe\\" + longTail},
      {L"relative\\" + longTail, L"relative\\" + longTail},
  };
  for (const Case& c : cases) EXPECT_EQ(LongPathForm(c.in), c.out) << c.in.substr(0, 20);
}
