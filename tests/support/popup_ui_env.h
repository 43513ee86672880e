// A small UI environment for tests of drawn popups: the graphics context, a
// main window that runs posted closures, a message pump that also animates
// and paints the surfaces, and PNG snapshots of what a surface presented.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "gfx/gfx.h"
#include "gfx/surface.h"
#include "base/util.h"
#include "support/gfx_fixture.h"
#include "support/test_support.h"

namespace popuptest {

inline LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kMsgRunClosure) {
    RunPostedClosure(lParam);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

inline HWND MakeMainWindow() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = MainProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"QvPopupTest.Main";
  RegisterClassExW(&wc);
  return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         wc.hInstance, nullptr);
}

// Dispatches messages for ms (unscaled: a step of a polling loop, or the span
// a test measures), animating and painting every live surface. A test that
// waits for something uses PumpUntil.
inline void Pump(DWORD ms) {
  ULONGLONG end = GetTickCount64() + ms;
  do {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    double now = NowSeconds();
    auto all = SurfaceWindow::All();
    for (SurfaceWindow* w : all) w->Animate(now, 1.f / 60);
    for (SurfaceWindow* w : SurfaceWindow::All()) w->Render();
    Sleep(5);
  } while (GetTickCount64() < end);
}

// Pumps as Pump does until w has had n ticks of its timer id (WM_TIMER
// dispatched here), or qvtest::Deadline(ms) passes; returns how many it had.
// "Still so after a few polls" waits for the polls themselves, so that a
// slow machine cannot make the span shorter than the polls it stands for.
inline int PumpTicks(HWND w, UINT_PTR id, int n, DWORD ms) {
  const ULONGLONG end = GetTickCount64() + qvtest::Deadline(ms);
  int ticks = 0;
  while (ticks < n && GetTickCount64() < end) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_TIMER && msg.hwnd == w && msg.wParam == id) ++ticks;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    double now = NowSeconds();
    auto all = SurfaceWindow::All();
    for (SurfaceWindow* s : all) s->Animate(now, 1.f / 60);
    for (SurfaceWindow* s : SurfaceWindow::All()) s->Render();
    Sleep(5);
  }
  return ticks;
}

// Pumps until pred holds or qvtest::Deadline(ms) passes.
inline bool PumpUntil(const std::function<bool()>& pred, DWORD ms) {
  ULONGLONG end = GetTickCount64() + qvtest::Deadline(ms);
  while (!pred()) {
    if (GetTickCount64() > end) return false;
    Pump(10);
  }
  return true;
}

// Pumps until the key or button reads as up again (an injected release has
// gone through), so that the next poll sees it let go.
inline bool PumpUntilUp(int vk) {
  return PumpUntil([vk] { return (GetAsyncKeyState(vk) & 0x8000) == 0; }, 2000);
}

// Runs every closure posted to the UI thread (PostToUi) before this call:
// posts one more and pumps until it has run, since they run in order.
inline bool DrainPosted(DWORD ms = 5000) {
  auto done = std::make_shared<bool>(false);
  PostToUi([done] { *done = true; });
  return PumpUntil([&] { return *done; }, ms);
}

inline std::wstring PngDir() {
  std::wstring dir = qvtest::BinDir() + L"\\..\\png";
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir;
}

// The surface of that window has presented a frame (what Snapshot reads).
inline bool Presented(HWND hwnd) {
  for (SurfaceWindow* w : SurfaceWindow::All()) {
    PresentedImage img;
    if (w->hwnd == hwnd) return ReadPresentedPixels(*w, img);
  }
  return false;
}

// Writes what the surface last presented to build/png/<name>.png.
inline bool Snapshot(SurfaceWindow& w, const std::wstring& name, PresentedImage* out = nullptr) {
  PresentedImage img;
  if (!ReadPresentedPixels(w, img)) return false;
  bool ok = WritePng(img, PngDir() + L"\\" + name + L".png");
  if (out) *out = std::move(img);
  return ok;
}

inline void Click(POINT pt, bool down, bool up, bool right = false) {
  SetCursorPos(pt.x, pt.y);
  INPUT in[2]{};
  int n = 0;
  if (down) {
    in[n].type = INPUT_MOUSE;
    in[n++].mi.dwFlags = right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
  }
  if (up) {
    in[n].type = INPUT_MOUSE;
    in[n++].mi.dwFlags = right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
  }
  SendInput(n, in, sizeof(INPUT));
}

inline void Key(WORD vk) {
  INPUT in[2]{};
  in[0].type = INPUT_KEYBOARD;
  in[0].ki.wVk = vk;
  in[1].type = INPUT_KEYBOARD;
  in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

// Shared set-up for a test suite: graphics and the main window.
class UiSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(qvtest::EnsureGfx());  // released once at the program's exit
    if (!ShellMainWindow()) SetShellMainWindow(MakeMainWindow());
  }
  static void TearDownTestSuite() { Pump(20); }
};

}  // namespace popuptest
