// The tooltip as a real window: placement, click-through, never activated,
// and what it draws.
#include <gtest/gtest.h>

#include "ui/tooltip.h"
#include "support/popup_ui_env.h"

namespace {

using popuptest::Pump;
using popuptest::PumpUntil;

std::vector<TipLine> Lines() {
  TipLine title;
  title.text = L"Temperaturas";
  title.bold = true;
  TipLine cpu;
  cpu.text = L"CPU";
  cpu.value = L"54 °C";
  cpu.valueColor = D2D1_COLOR_F{0.9f, 0.2f, 0.1f, 1.f};
  TipLine note;
  note.text = L"Fuente: sensores";
  note.dim = true;
  return {title, cpu, note};
}

// An ordinary window of this process below the tip, counting its clicks.
int g_clicks = 0;
HWND ClickTarget(int x, int y, int w, int h) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg == WM_LBUTTONDOWN) ++g_clicks;
    return DefWindowProcW(hwnd, msg, wp, lp);
  };
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"QvTipTest.Below";
  RegisterClassExW(&wc);
  return CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr,
                         wc.hInstance, nullptr);
}

class TooltipTest : public popuptest::UiSuite {
 protected:
  void TearDown() override { DestroyTip(); }
};

TEST_F(TooltipTest, NothingBeforeTheFirstShow) {
  DestroyTip();
  HideTip();
  EXPECT_FALSE(IsTipVisible());
  EXPECT_EQ(TipWindowHandle(), nullptr);
}

TEST_F(TooltipTest, ShowsBelowThePointSizedToItsLines) {
  ShowTip(Lines(), POINT{800, 40});
  HWND tip = TipWindowHandle();
  ASSERT_TRUE(tip);
  EXPECT_TRUE(IsTipVisible());
  wchar_t cls[64];
  GetClassNameW(tip, cls, 64);
  EXPECT_STREQ(cls, L"Quorvane.Tip");
  RECT r;
  GetWindowRect(tip, &r);
  EXPECT_EQ(r.top, 44);
  EXPECT_EQ(r.bottom - r.top, 8 + 3 * 19 + 8);
  EXPECT_GE(r.right - r.left, 160);
  EXPECT_NEAR((r.left + r.right) / 2, 800, 1);
  LONG_PTR ex = GetWindowLongPtrW(tip, GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_NOACTIVATE);
  EXPECT_TRUE(ex & WS_EX_TRANSPARENT);
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  // A second show reuses the window and follows the new anchor and lines.
  ShowTip({Lines()[1]}, POINT{10, 300});
  EXPECT_EQ(TipWindowHandle(), tip);
  GetWindowRect(tip, &r);
  EXPECT_EQ(r.left, 4);
  EXPECT_EQ(r.top, 304);
  EXPECT_EQ(r.bottom - r.top, 8 + 19 + 8);
  HideTip();
  EXPECT_FALSE(IsTipVisible());
  DestroyTip();
  EXPECT_FALSE(IsWindow(tip));
  EXPECT_FALSE(IsTipVisible());
}

TEST_F(TooltipTest, ClicksPassThroughAndItNeverTakesTheForeground) {
  g_clicks = 0;
  HWND below = ClickTarget(300, 300, 500, 300);
  ASSERT_TRUE(below);
  SetForegroundWindow(below);
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == below; }, 2000));
  ShowTip(Lines(), POINT{550, 380});
  PumpUntil([] { return IsTipVisible() && popuptest::Presented(TipWindowHandle()); }, 1000);
  HWND tip = TipWindowHandle();
  RECT r;
  GetWindowRect(tip, &r);
  POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  EXPECT_EQ(WindowFromPoint(centre), below);
  popuptest::Click(centre, true, true);
  EXPECT_TRUE(PumpUntil([] { return g_clicks == 1; }, 1000));
  EXPECT_EQ(GetForegroundWindow(), below);
  EXPECT_TRUE(IsTipVisible());
  DestroyWindow(below);
}

TEST_F(TooltipTest, DrawsItsLines) {
  ShowTip(Lines(), POINT{800, 40});
  PumpUntil([] { return IsTipVisible() && popuptest::Presented(TipWindowHandle()); }, 1000);
  HWND tip = TipWindowHandle();
  ASSERT_TRUE(tip);
  SurfaceWindow* surface = nullptr;
  for (SurfaceWindow* w : SurfaceWindow::All())
    if (w->hwnd == tip) surface = w;
  ASSERT_TRUE(surface);
  PresentedImage img;
  ASSERT_TRUE(popuptest::Snapshot(*surface, L"tooltip", &img));
  // Every line band holds text pixels; the value of the second line is red.
  int red = 0, textRows = 0;
  for (int line = 0; line < 3; ++line) {
    int y0 = 8 + 19 * line, y1 = y0 + 19;
    bool any = false;
    for (int y = y0; y < y1; ++y)
      for (int x = 12; x < img.width - 12; ++x) {
        uint32_t p = img.At(x, y);
        int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (r < 0x90 && g < 0x90 && b < 0x90) any = true;
        if (line == 1 && r > 0x90 && g < 0x80 && b < 0x80) ++red;
      }
    if (any) ++textRows;
  }
  EXPECT_EQ(textRows, 3);
  EXPECT_GT(red, 5);
}

TEST_F(TooltipTest, LongLineIsCutToTheMaximumWidth) {
  TipLine line;
  line.text = std::wstring(L"Una línea muy larga ") + std::wstring(200, L'x') + L" FIN";
  ShowTip({line}, POINT{960, 100});
  PumpUntil([] { return IsTipVisible() && popuptest::Presented(TipWindowHandle()); }, 1000);
  HWND tip = TipWindowHandle();
  RECT r;
  GetWindowRect(tip, &r);
  EXPECT_EQ(r.right - r.left, 520);
  SurfaceWindow* surface = nullptr;
  for (SurfaceWindow* w : SurfaceWindow::All())
    if (w->hwnd == tip) surface = w;
  ASSERT_TRUE(surface);
  PresentedImage img;
  ASSERT_TRUE(popuptest::Snapshot(*surface, L"tooltip_long", &img));
  // Nothing is drawn in the 12 px margin on the right.
  int inMargin = 0;
  for (int y = 8; y < 27; ++y)
    for (int x = img.width - 11; x < img.width - 2; ++x)
      if ((img.At(x, y) & 0xFF) < 0x90) ++inMargin;
  EXPECT_EQ(inMargin, 0);
}

}  // namespace
