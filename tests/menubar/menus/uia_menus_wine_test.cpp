// The UI Automation menu reader's thread under Wine: start and stop, the
// collapsing of waiting requests, the classes that are never read, results
// that cannot be delivered, and the real client, which Wine lacks.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/unique_handle.h"
#include "base/util.h"
#include "menubar/menus/uia_menus.h"
#include "support/test_support.h"
#include "uia_fake.h"

namespace {

using namespace uiatest;

std::mutex g_lock;
std::vector<UiaTitlesResult> g_results;

LRESULT CALLBACK NotifyProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == kMsgMenuTitles) {
    auto* result = reinterpret_cast<UiaTitlesResult*>(l);
    if (result && TakePayload(result)) {
      std::lock_guard<std::mutex> g(g_lock);
      g_results.push_back(*result);
      delete result;
    }
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

HWND MakeWindow(const wchar_t* cls, WNDPROC proc = DefWindowProcW) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = cls;
  RegisterClassW(&wc);
  return CreateWindowExW(0, cls, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
}

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

bool PumpUntil(const std::function<bool()>& pred, DWORD ms = 10000) {
  return qvtest::WaitFor([&] {
    Pump();
    return pred();
  }, ms);
}

size_t Results() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_results.size();
}

struct UiaMenusWine : ::testing::Test {
  HWND notify = nullptr;
  std::vector<HWND> windows;
  FakeSystem fake;

  void SetUp() override {
    {
      std::lock_guard<std::mutex> g(g_lock);
      g_results.clear();
    }
    notify = MakeWindow(L"QvTest.UiaNotify", NotifyProc);
    ASSERT_NE(notify, nullptr);
  }
  void TearDown() override {
    for (HWND w : windows) DestroyWindow(w);
    if (notify) DestroyWindow(notify);
    Pump();
  }
  // A real window that the fake tree gives a menu bar with n items.
  HWND Target(int items) {
    HWND w = MakeWindow(L"QvTest.UiaTarget");
    windows.push_back(w);
    fake.tree->MenuBarWith(fake.tree->Window(w), items);
    return w;
  }
};

TEST_F(UiaMenusWine, StartAndStopJoinTheThread) {
  UiaMenus uia;
  uia.env = fake.Env(true);
  EXPECT_FALSE(uia.Running());
  uia.Start(notify);
  ASSERT_TRUE(uia.Running());
  EXPECT_EQ(fake.Lines(L"uia: reader thread started"), 1) << "logged before Start returns";
  UniqueHandle thread(OpenThread(SYNCHRONIZE, FALSE, uia.ThreadId()));
  ASSERT_TRUE(thread);
  EXPECT_EQ(WaitForSingleObject(thread.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  uia.Stop();
  EXPECT_FALSE(uia.Running());
  EXPECT_EQ(WaitForSingleObject(thread.get(), 0), WAIT_OBJECT_0);
  // Stopped: requests go nowhere, and a second Stop is harmless.
  uia.Request(Target(2));
  uia.Stop();
  Pump();
  EXPECT_EQ(Results(), 0u);
}

TEST_F(UiaMenusWine, WaitingRequestsCollapseIntoTheNewest) {
  HWND first = Target(1), second = Target(2), third = Target(3);
  UniqueHandle gate(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  UniqueHandle entered(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  fake.tree->gateWindow = first;
  fake.tree->gate = gate.get();
  fake.tree->entered = entered.get();
  UiaMenus uia;
  uia.env = fake.Env(true);
  uia.Start(notify);
  ASSERT_TRUE(uia.Running());
  uia.Request(first);
  ASSERT_EQ(WaitForSingleObject(entered.get(), qvtest::Deadline(10000)), WAIT_OBJECT_0);
  // The reader is held inside the first read: these two wait in its queue.
  uia.Request(second);
  uia.Request(third);
  SetEvent(gate.get());
  ASSERT_TRUE(PumpUntil([] { return Results() >= 2; }));
  uia.Stop();  // joined: every result it posted is in our queue now
  Pump();
  std::lock_guard<std::mutex> g(g_lock);
  ASSERT_EQ(g_results.size(), 2u);
  EXPECT_EQ(g_results[0].hwnd, first);
  EXPECT_EQ(g_results[0].titles, std::vector<std::wstring>{L"Item1"});
  EXPECT_EQ(g_results[1].hwnd, third);
  EXPECT_EQ(g_results[1].titles, (std::vector<std::wstring>{L"Item1", L"Item2", L"Item3"}));
  EXPECT_EQ(fake.Lines(L"uia read start"), 2);
  EXPECT_EQ(fake.tree->Live(), 0u) << "the thread let go of every element";
}

TEST_F(UiaMenusWine, ClassesThatAreNeverRead) {
  for (const wchar_t* cls : {L"Chrome_WidgetWin_0", L"Chrome_WidgetWin_1", L"MozillaWindowClass",
                             L"ConsoleWindowClass", L"CASCADIA_HOSTING_WINDOW_CLASS", L"CabinetWClass"}) {
    HWND w = MakeWindow(cls);
    ASSERT_NE(w, nullptr);
    windows.push_back(w);
    EXPECT_FALSE(UiaMenus::CanRead(w)) << cls;
  }
  HWND similar = MakeWindow(L"Chrome_WidgetWin_2");
  windows.push_back(similar);
  EXPECT_TRUE(UiaMenus::CanRead(similar)) << "exact names only";
  EXPECT_FALSE(UiaMenus::CanRead(nullptr));
  HWND gone = MakeWindow(L"QvTest.UiaTarget");
  DestroyWindow(gone);
  EXPECT_FALSE(UiaMenus::CanRead(gone));

  // A request for a skipped class is never posted.
  UiaMenus uia;
  uia.env = fake.Env(true);
  uia.Start(notify);
  fake.tree->MenuBarWith(fake.tree->Window(windows[0]), 2);
  uia.Request(windows[0]);
  HWND target = Target(1);
  uia.Request(target);
  ASSERT_TRUE(PumpUntil([] { return Results() >= 1; }));
  uia.Stop();
  Pump();
  std::lock_guard<std::mutex> g(g_lock);
  ASSERT_EQ(g_results.size(), 1u);
  EXPECT_EQ(g_results[0].hwnd, target);
}

TEST_F(UiaMenusWine, AResultThatCannotBePostedIsFreed) {
  ASSERT_EQ(UiaTitlesResult::Live(), 0);
  HWND gone = MakeWindow(L"QvTest.UiaNotify", NotifyProc);
  DestroyWindow(gone);
  UiaMenus uia;
  uia.env = fake.Env(true);
  uia.Start(gone);
  uia.Request(Target(2));
  ASSERT_TRUE(PumpUntil([&] { return fake.Lines(L"uia read done: 2 menu titles") == 1; }));
  EXPECT_TRUE(PumpUntil([] { return UiaTitlesResult::Live() == 0; }));
  uia.Stop();
  EXPECT_EQ(UiaTitlesResult::Live(), 0);
  EXPECT_EQ(Results(), 0u);
}

TEST_F(UiaMenusWine, AReaderThatOutlivesStopFinishesOnItsOwn) {
  HWND target = Target(2);
  UniqueHandle gate(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  UniqueHandle entered(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  fake.tree->gateWindow = target;
  fake.tree->gate = gate.get();
  fake.tree->entered = entered.get();
  UniqueHandle thread;
  {
    auto uia = std::make_unique<UiaMenus>();
    uia->env = fake.Env(true);
    uia->Start(notify);
    thread.reset(OpenThread(SYNCHRONIZE, FALSE, uia->ThreadId()));
    ASSERT_TRUE(thread);
    uia->Request(target);
    ASSERT_EQ(WaitForSingleObject(entered.get(), qvtest::Deadline(10000)), WAIT_OBJECT_0);
    // Stuck in a call longer than Stop waits: Stop gives up on it, and the
    // object goes away while the read is still running.
    uia->Stop();
    EXPECT_EQ(WaitForSingleObject(thread.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  }
  SetEvent(gate.get());
  // The read ends, its result still arrives, and the thread then takes the
  // end message that Stop left it.
  ASSERT_TRUE(PumpUntil([] { return Results() == 1; }));
  EXPECT_EQ(WaitForSingleObject(thread.get(), qvtest::Deadline(10000)), WAIT_OBJECT_0);
  EXPECT_EQ(fake.tree->Live(), 0u);
  std::lock_guard<std::mutex> g(g_lock);
  EXPECT_EQ(g_results[0].titles, (std::vector<std::wstring>{L"Item1", L"Item2"}));
}

TEST_F(UiaMenusWine, TheRealClientIsMissingAndARequestGivesNoTitles) {
  // On a multithreaded-apartment thread, as the reader's.
  bool made = true;
  std::thread probe([&] {
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    made = CreateUiaBackend() != nullptr;
    if (com) CoUninitialize();
  });
  probe.join();
  EXPECT_FALSE(made) << "Wine has no UI Automation client";

  UiaMenus uia;
  uia.env = UiaReaderEnv::Real();
  // Kept alive by the thread as long as it runs.
  auto lines = std::make_shared<std::pair<std::mutex, std::vector<std::wstring>>>();
  uia.env.log = [lines](const std::wstring& line) {
    std::lock_guard<std::mutex> g(lines->first);
    lines->second.push_back(line);
  };
  uia.Start(notify);
  HWND target = MakeWindow(L"QvTest.UiaTarget");
  windows.push_back(target);
  uia.Request(target);
  ASSERT_TRUE(PumpUntil([] { return Results() >= 1; }));
  uia.Invoke(target, 0);
  uia.Stop();
  Pump();
  std::lock_guard<std::mutex> g(g_lock);
  ASSERT_EQ(g_results.size(), 1u);
  EXPECT_EQ(g_results[0].hwnd, target);
  EXPECT_TRUE(g_results[0].titles.empty());
  std::lock_guard<std::mutex> l(lines->first);
  EXPECT_EQ(lines->second, std::vector<std::wstring>{L"uia: reader thread started"}) << "no read without a client";
}

}  // namespace
