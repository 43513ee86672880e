// A main window that runs PostToUi closures, a scratch folder, and the
// qvtools stand-ins of the temperature tests.
#pragma once
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "base/util.h"
#include "support/test_support.h"

namespace temps_test {

struct TempsWine : ::testing::Test {
  HWND main = nullptr;
  std::wstring dir;

  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // A declined closure falls through to DefWindowProcW like an ordinary message.
    if (m == kMsgRunClosure && RunPostedClosure(l)) return 0;
    return DefWindowProcW(h, m, w, l);
  }
  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvTest.TempsMain";
    // The result is not checked: a later test in the same process finds the class already
    // registered, and CreateWindowExW works with that first registration.
    RegisterClassW(&wc);
    main = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance,
                           nullptr);
    ASSERT_NE(main, nullptr);
    SetShellMainWindow(main);
    dir = qvtest::NewTempDir(L"temps");
  }
  void TearDown() override {
    // Closures still queued run while the window exists; once it is destroyed, its pending
    // messages are gone.
    Pump();
    SetShellMainWindow(nullptr);
    DestroyWindow(main);
    qvtest::RemoveTree(dir);
  }
  static void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  static bool PumpUntil(const std::function<bool()>& pred, DWORD ms) {
    // Pumping comes before the check, so pred sees what the closures just did. A pred that stays
    // false makes this a plain pumped wait of ms.
    return qvtest::WaitFor([&] {
      Pump();
      return pred();
    }, ms);
  }
  static std::wstring Tools() { return qvtest::BinDir() + L"\\qvtools.exe"; }
  std::wstring LinesFile(const std::string& lines) {
    // Static, so that two writers of one test get different files. With a shared name, the first
    // one's ready mark would end the wait for the second at once.
    static int n = 0;
    std::wstring file = dir + L"\\lines" + std::to_wstring(++n) + L".txt";
    qvtest::WriteFileBytes(file, lines);
    return file;
  }
  // Starts a temps-writer of these lines; waits until its first write.
  std::unique_ptr<qvtest::Process> Writer(const std::string& lines, const std::wstring& options = L"") {
    std::wstring file = LinesFile(lines);
    std::wstring ready = file + L".ready";
    auto p = std::make_unique<qvtest::Process>(
        qvtest::Start(Tools(), L"temps-writer \"" + file + L"\" --ready \"" + ready + L"\" " + options));
    EXPECT_TRUE(qvtest::WaitFor([&] { return qvtest::FileExists(ready); }, qvtest::kStartMs));
    return p;
  }
};

}  // namespace temps_test
