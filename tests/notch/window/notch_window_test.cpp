// A real notch window in the test program: its class and styles, its drop
// target, its answer to mouse activation, and the drop it draws.
#include <gtest/gtest.h>

#include <ole2.h>

#include "config/config.h"
#include "notch/window/notch_window.h"
#include "support/gfx_fixture.h"

namespace {

// Hands the window a config the test can edit and asks for the resting drop. DisplayConfig returns
// a copy, so a change to cfg reaches a window when it next asks.
struct RestingHost : NotchHost {
  Config cfg;
  Config DisplayConfig(const std::wstring&) const override { return cfg; }
  bool RestingWanted() const override { return true; }
};

TEST(NotchWindowReal, CreatesANonActivatingToolWindowWithItsDropTarget) {
  ASSERT_TRUE(qvtest::EnsureGfx());
  // Registering a drop target needs OLE initialised on this thread, so it comes before Create.
  OleInitialize(nullptr);
  RestingHost host;
  NotchWindow w(host, L"\\\\.\\DISPLAY1", RECT{0, 0, 1920, 1080});
  ASSERT_TRUE(w.Create());
  wchar_t cls[32] = {};
  GetClassNameW(w.hwnd, cls, 32);
  EXPECT_STREQ(cls, L"Notch.Window");
  EXPECT_TRUE(GetClassLongW(w.hwnd, GCL_STYLE) & CS_DBLCLKS);
  const LONG ex = GetWindowLongW(w.hwnd, GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_NOACTIVATE);
  EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  EXPECT_TRUE(w.dropTargetRegistered);
  EXPECT_EQ(SendMessageW(w.hwnd, WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
  EXPECT_FALSE(IsWindowVisible(w.hwnd)) << "hidden until presented";

  w.Present(false);
  EXPECT_TRUE(IsWindowVisible(w.hwnd));
  RECT wr{};
  GetWindowRect(w.hwnd, &wr);
  // The 640-px window is centred on the 1920-px display: (1920 - 640) / 2 = 640, and 640 + 640 =
  // 1280.
  EXPECT_EQ(wr.left, 640);
  EXPECT_EQ(wr.right, 1280);
  EXPECT_EQ(wr.bottom, 348);
  // Steps of 1/60 s run without waiting for real time, at most 400 of them, about 6.7 s; the
  // assertion after the loop tells a settled drop from a spent count.
  for (int i = 0; i < 400 && !w.settled; ++i) w.Animate(0, 1 / 60.f);
  ASSERT_TRUE(w.settled);
  PresentedImage img;
  ASSERT_TRUE(qvtest::RenderAndRead(w, img));
  // The drop: opaque black at its centre, nothing beside it.
  EXPECT_EQ(img.At(320, 19), 0xFF000000u);
  // The top byte is alpha: 120 px left of the centre, and 41 px below it, the window must be
  // clear.
  EXPECT_EQ(img.At(200, 19) >> 24, 0u);
  EXPECT_EQ(img.At(320, 60) >> 24, 0u);

  // Without the vault no drop target is registered.
  host.cfg.NotchVault = 0;
  NotchWindow plain(host, L"\\\\.\\DISPLAY1", RECT{0, 0, 1920, 1080});
  ASSERT_TRUE(plain.Create());
  EXPECT_FALSE(plain.dropTargetRegistered);
  plain.Destroy();
  w.Destroy();
  EXPECT_FALSE(w.hwnd);
}

struct StackHost : NotchHost {
  std::vector<int> selected;
  int CardCount() const override { return 3; }
  void SelectCard(int index) override { selected.push_back(index); }
};

// Releasing the capture sends WM_CAPTURECHANGED to the window in the middle of its button-up. The
// one-element list checks that this neither drops the selection nor adds a second.
TEST(NotchWindowReal, StackDragEndsWithItsSelectionAlthoughReleasingTheCaptureReportsALoss) {
  ASSERT_TRUE(qvtest::EnsureGfx());
  StackHost host;
  NotchWindow w(host, L"\\\\.\\DISPLAY1", RECT{0, 0, 1920, 1080});
  ASSERT_TRUE(w.Create());
  w.Present(true);
  SendMessageW(w.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 40));
  EXPECT_EQ(GetCapture(), w.hwnd);
  SendMessageW(w.hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 40));
  SendMessageW(w.hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(58, 40));
  EXPECT_TRUE(w.stackDrag);
  SendMessageW(w.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(58, 40));
  EXPECT_EQ(host.selected, std::vector<int>{1});
  EXPECT_NE(GetCapture(), w.hwnd);
  EXPECT_FALSE(w.pressed);
  w.Destroy();
}

TEST(NotchWindowReal, RelayoutTakesTheDisplaysRectangleAgain) {
  ASSERT_TRUE(qvtest::EnsureGfx());
  RestingHost host;
  MONITORINFOEXW mi{};
  // The size of the EX structure makes GetMonitorInfoW fill in szDevice, which names the display
  // for the window.
  mi.cbSize = sizeof(mi);
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi));
  // Made while the display was smaller; it has grown since.
  NotchWindow w(host, mi.szDevice, RECT{0, 0, 800, 600});
  ASSERT_TRUE(w.Create());
  w.Present(false);
  RECT wr{};
  GetWindowRect(w.hwnd, &wr);
  // (800 - 640) / 2 = 80: still the rectangle passed in, not the real display's.
  EXPECT_EQ(wr.left, 80);
  w.Relayout();
  GetWindowRect(w.hwnd, &wr);
  const LONG width = mi.rcMonitor.right - mi.rcMonitor.left;
  EXPECT_EQ(wr.left, mi.rcMonitor.left + (width - 640) / 2);
  EXPECT_EQ(w.Rect().right, mi.rcMonitor.right);
  w.Destroy();
}

}  // namespace
