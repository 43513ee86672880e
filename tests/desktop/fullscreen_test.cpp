/*
 * Checks how windows are judged to fill a display or to cover one of our own. The rule tests pass
 * hand-made facts and rectangles to the two deciding functions, so no real window is involved. The
 * live test runs the same questions against the desktop, with a helper process that goes
 * fullscreen over a small bar made here.
 */
#include <gtest/gtest.h>

#include "desktop/fullscreen.h"
#include "support/desktop_support.h"

namespace {

const RECT kMon{0, 0, 1920, 1080};

// Facts not given here keep the defaults of the structure, so each case below changes just the
// flag it is about.
ZWindowFacts W(const wchar_t* cls, RECT r, DWORD style = WS_POPUP, DWORD ex = 0) {
  ZWindowFacts f;
  f.className = cls;
  f.rect = r;
  f.style = style;
  f.exStyle = ex;
  return f;
}

TEST(FullscreenRules, VerdictOfOneWindow) {
  // A maximised window reaches 8 pixels past the display on every side, so its rectangle alone
  // would pass for fullscreen. Its caption tells it apart.
  ZWindowFacts maxed = W(L"App", {-8, -8, 1928, 1088}, WS_OVERLAPPEDWINDOW);
  maxed.maximized = true;
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. With one of them set there is no
  // caption, so the whole mask has to be compared, not just tested for nonzero.
  ZWindowFacts maxedNoCaption = W(L"App", {0, 0, 1920, 1080}, WS_POPUP | WS_BORDER);
  maxedNoCaption.maximized = true;
  ZWindowFacts hidden = W(L"App", kMon);
  hidden.visible = false;
  ZWindowFacts minimized = W(L"App", kMon);
  minimized.minimized = true;
  ZWindowFacts own = W(L"App", kMon);
  own.ownProcess = true;
  ZWindowFacts cloaked = W(L"App", kMon);
  cloaked.cloaked = true;
  ZWindowFacts noRect = W(L"App", kMon);
  noRect.hasRect = false;
  struct Case {
    const char* name;
    ZWindowFacts w;
    // 1 stands for a window that fills the display and 0 for an ordinary or desktop window on it.
    // -1 stands for one left out of the judgement: unseen, elsewhere, or of an excluded kind. A
    // window starting at x = 1920 only touches the display's edge and is elsewhere.
    int expected;
  } cases[] = {
      {"borderless exactly the display", W(L"Game", kMon), 1},
      {"borderless larger than the display", W(L"Video", {-10, -10, 1930, 1090}), 1},
      {"maximised captioned window", maxed, 0},
      {"maximised without full caption", maxedNoCaption, 1},
      {"smaller window on the display", W(L"App", {100, 100, 800, 600}), 0},
      {"window on another display", W(L"App", {1920, 0, 3840, 1080}), -1},
      {"desktop Progman", W(L"Progman", kMon), 0},
      {"desktop WorkerW", W(L"WorkerW", kMon), 0},
      {"Wine's desktop window", W(L"#32769", kMon), 0},
      {"invisible", hidden, -1},
      {"minimised", minimized, -1},
      {"own process", own, -1},
      {"cloaked", cloaked, -1},
      {"no rectangle", noRect, -1},
      {"tool window", W(L"Overlay", kMon, WS_POPUP, WS_EX_TOOLWINDOW), -1},
      {"click-through", W(L"Overlay", kMon, WS_POPUP, WS_EX_TRANSPARENT), -1},
      {"notch", W(L"Notch.Window", kMon), -1},
      {"recorder", W(L"Quorvane.RecFrame", kMon), -1},
      {"taskbar", W(L"Shell_TrayWnd", kMon), -1},
      {"second taskbar", W(L"Shell_SecondaryTrayWnd", kMon), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(FullscreenVerdict(c.w, kMon), c.expected) << c.name;
}

TEST(FullscreenRules, WhatCoversOurWindow) {
  // Partial overlap is enough to cover: the first application shares x 500 to 800 and y 980 to
  // 1080 with this rectangle. The second ends at y = 600, well above it.
  const RECT dock{500, 980, 1420, 1080};
  ZWindowFacts own = W(L"App", kMon);
  own.ownProcess = true;
  ZWindowFacts minimized = W(L"App", kMon);
  minimized.minimized = true;
  struct Case {
    const char* name;
    ZWindowFacts w;
    bool expected;
  } cases[] = {
      {"an application over it", W(L"App", {0, 900, 800, 1080}), true},
      {"an application elsewhere", W(L"App", {0, 0, 800, 600}), false},
      {"own window", own, false},
      {"minimised", minimized, false},
      {"no-activate popup", W(L"Popup", kMon, WS_POPUP, WS_EX_NOACTIVATE), false},
      {"tool window", W(L"Tip", kMon, WS_POPUP, WS_EX_TOOLWINDOW), false},
      {"click-through", W(L"Overlay", kMon, WS_POPUP, WS_EX_TRANSPARENT), false},
      {"notch", W(L"Notch.Window", kMon), false},
      {"menu", W(L"#32768", kMon), false},
  };
  for (const Case& c : cases) EXPECT_EQ(CoversRect(c.w, dock), c.expected) << c.name;
}

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

TEST(FullscreenLive, ABorderlessApplicationCoversTheDisplayAndOurBar) {
  HWND bar = desk::MakeTestWindow(L"QvFakeBar", PlainProc, WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                                  WS_POPUP);
  ASSERT_NE(bar, nullptr);
  // Shown without activation and below the topmost windows, so an ordinary application can come to
  // lie over it.
  SetWindowPos(bar, HWND_TOP, 1700, 20, 100, 30, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  desk::Helper app;
  ASSERT_TRUE(desk::StartHelper(app, L"app-window Game 30", L"QvApp"));
  desk::Command(app.window, desk::kAppFullscreen);
  RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  // The helper changes its window in its own process and time, so the state is awaited. The
  // question about the bar is asked only after that.
  EXPECT_TRUE(desk::PumpUntil([&] { return IsDisplayFullscreen(screen); }, 3000));
  EXPECT_TRUE(IsCoveredByOtherWindow(bar));
  EXPECT_FALSE(IsCoveredByOtherWindow(nullptr));
  app.Close();
  DestroyWindow(bar);
}

}  // namespace
