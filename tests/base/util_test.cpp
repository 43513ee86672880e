#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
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
  EXPECT_EQ(token.use_count(), 1);
  EXPECT_FALSE(ran);
}

TEST(FormatW, CutsAt1023Characters) {
  std::wstring longText(3000, L'x');
  std::wstring s = FormatW(L"%ls", longText.c_str());
  EXPECT_EQ(s.size(), 1023u);
  EXPECT_EQ(FormatW(L"%d %ls %hs %lld %08lX %.1f", 5, L"w\u00f1", "n", 1LL << 40, 0xABCUL, 2.25),
            L"5 w\u00f1 n 1099511627776 00000ABC 2.2");
}

TEST(SmallRoutines, SmoothStepPointInRectAndWindows11) {
  EXPECT_FLOAT_EQ(SmoothStep(-1.f), 0.f);
  EXPECT_FLOAT_EQ(SmoothStep(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(SmoothStep(2.f), 1.f);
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
