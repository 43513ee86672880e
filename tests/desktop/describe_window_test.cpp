/*
 * Checks the text that describes a window by class, program, process id and shortened title, using
 * a real window made here.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "base/util.h"
#include "desktop/window_tracker.h"

namespace {

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

TEST(DescribeWindow, ClassExeTitleCut) {
  EXPECT_EQ(DescribeWindow(nullptr), L"(null)");
  WNDCLASSW wc{};
  wc.lpfnWndProc = PlainProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"QvTest.Describe";
  RegisterClassW(&wc);
  // One character over the limit: the description keeps 60 and adds an ellipsis, while the 60
  // characters at the end of the test stay whole.
  std::wstring title(61, L't');
  HWND h = CreateWindowExW(0, L"QvTest.Describe", title.c_str(), WS_POPUP, 0, 0, 1, 1, nullptr,
                           nullptr, wc.hInstance, nullptr);
  ASSERT_NE(h, nullptr);
  std::wstring d = DescribeWindow(h);
  std::wstring expected = FormatW(L"[QvTest.Describe] desktop_tests.exe pid=%lu \"%ls\u2026\"",
                                  GetCurrentProcessId(), std::wstring(60, L't').c_str());
  // Looked for as a part, so the description may hold more around it.
  EXPECT_NE(d.find(expected), std::wstring::npos) << d;
  DestroyWindow(h);
  EXPECT_EQ(ShortTitle(std::wstring(60, L'a')), std::wstring(60, L'a'));
}

}  // namespace
