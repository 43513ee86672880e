/*
 * Drives real windows through TestSurface and checks when they paint, what they present and what
 * they let go of. A surface is created, shown and rendered; the dirty flag says whether a paint is
 * still owed, and the generation number ties its buffers to the current graphics devices. Pixels
 * are read back from the presenter, or from the screen in one test, and compared as premultiplied
 * ARGB words. The graphics object, the presenter, the configuration and the list of surfaces are
 * shared by the whole process, so tests that change them put them back or compare with the value
 * found at the start.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <memory>

#include "config/config.h"
#include "gfx/presenter.h"
#include "support/gfx_fixture.h"
#include "support/test_support.h"

using qvtest::TestSurface;

namespace {

// A failed assertion in SetUp keeps the test body from running, so the tests can count on the
// graphics object being there.
class SurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(qvtest::EnsureGfx()); }
};

// Counts the pixels with any alpha at all, so faint antialiased edges are included.
int CountVisible(const PresentedImage& img) {
  return static_cast<int>(
      std::count_if(img.pixels.begin(), img.pixels.end(), [](uint32_t p) { return (p >> 24) != 0; }));
}

}  // namespace

// Either presenter is acceptable, but the choice has to agree with whether a composition device
// exists.
TEST_F(SurfaceTest, PresenterIsChosenByTryingComposition) {
  // Wine has no DirectComposition; Windows does.
  PresenterKind kind = CurrentPresenter();
  ASSERT_NE(kind, PresenterKind::None);
  EXPECT_EQ(kind == PresenterKind::Composition, Gfx::Get().compDevice != nullptr);
  EXPECT_TRUE(Gfx::Get().IsReady());
}

// A width or height of zero or less becomes 1, both at creation and in SetPos. The stored size,
// the client area and the buffers all have to agree on it.
TEST_F(SurfaceTest, ZeroSizedSurfaceGetsOnePixelWindow) {
  TestSurface w;
  ASSERT_TRUE(w.CreatePopup(10, 10, 0, 0));
  EXPECT_EQ(w.width, 1);
  EXPECT_EQ(w.height, 1);
  RECT rc{};
  GetClientRect(w.hwnd, &rc);
  EXPECT_EQ(rc.right - rc.left, 1);
  EXPECT_EQ(rc.bottom - rc.top, 1);
  w.Show();
  w.Render();
  EXPECT_EQ(w.paints, 1);
  EXPECT_EQ(w.chainWidth, 1);
  EXPECT_EQ(w.chainHeight, 1);
  EXPECT_TRUE(w.SetPos(0, 0, -3, 0));
  EXPECT_EQ(w.width, 1);
  EXPECT_EQ(w.height, 1);
  w.Destroy();
}

// A new position alone leaves the painted image valid, so only the change of width from 40 to 50
// may set dirty.
TEST_F(SurfaceTest, MovingWithoutResizingStaysClean) {
  TestSurface w;
  ASSERT_TRUE(w.CreatePopup(100, 100, 40, 30));
  w.Show();
  w.Render();
  ASSERT_FALSE(w.dirty);
  EXPECT_TRUE(w.SetPos(130, 140, 40, 30));
  EXPECT_FALSE(w.dirty);
  RECT rc{};
  GetWindowRect(w.hwnd, &rc);
  EXPECT_EQ(rc.left, 130);
  EXPECT_EQ(rc.top, 140);
  EXPECT_TRUE(w.SetPos(130, 140, 50, 30));
  EXPECT_TRUE(w.dirty);
  EXPECT_EQ(w.width, 50);
  w.Render();
  PresentedImage img;
  ASSERT_TRUE(ReadPresentedPixels(w, img));
  EXPECT_EQ(img.width, 50);  // buffers follow the new size
  EXPECT_EQ(img.height, 30);
  w.Destroy();
}

TEST_F(SurfaceTest, HiddenDirtySurfacePaintsOnceShown) {
  TestSurface w;
  ASSERT_TRUE(w.CreatePopup(0, 0, 20, 20));
  ASSERT_TRUE(w.dirty);
  // Rendering a hidden window neither paints nor clears dirty. If it cleared the flag, the window
  // would come up without its first image.
  w.Render();
  EXPECT_EQ(w.paints, 0);
  EXPECT_TRUE(w.dirty);  // still owed a paint
  w.Show();
  w.Render();
  EXPECT_EQ(w.paints, 1);
  EXPECT_FALSE(w.dirty);

  // Showing again marks it dirty by itself.
  ShowWindow(w.hwnd, SW_HIDE);
  ASSERT_FALSE(w.dirty);
  w.Show();
  EXPECT_TRUE(w.dirty);
  w.Render();
  EXPECT_EQ(w.paints, 2);
  w.Destroy();
}

TEST_F(SurfaceTest, GenerationChangeRebuildsBuffers) {
  TestSurface w;
  D2D1_COLOR_F colour = D2D1::ColorF(0, 0, 1, 1);
  // The lambda holds colour by reference, so the assignment further down changes the next paint.
  // The brush is asked for on each paint because Direct2D brushes belong to the device resources
  // that made them.
  w.paint = [&](ID2D1DeviceContext* dc) {
    dc->FillRectangle(D2D1::RectF(0, 0, 8, 8), Gfx::Get().Brush(colour));
  };
  ASSERT_TRUE(w.CreatePopup(0, 0, 8, 8));
  w.Show();
  PresentedImage img;
  ASSERT_TRUE(qvtest::RenderAndRead(w, img));
  EXPECT_EQ(img.At(4, 4), 0xFF0000FFu);
  int before = Gfx::Get().generation;
  EXPECT_EQ(w.generation, before);

  // New devices: the old buffers belong to a device nobody draws with.
  ASSERT_TRUE(Gfx::Get().CreateDevices());
  EXPECT_EQ(Gfx::Get().generation, before + 1);
  colour = D2D1::ColorF(0, 1, 0, 1);
  // This read works only if the surface sees that its generation is behind and makes new buffers.
  // The green pixel shows that the paint ran again on them.
  ASSERT_TRUE(qvtest::RenderAndRead(w, img));
  EXPECT_EQ(w.generation, before + 1);
  EXPECT_EQ(img.At(4, 4), 0xFF00FF00u);
  w.Destroy();
}

// The surface is held by pointer so that the test can check the object after its window is gone,
// and later the window after its object is gone.
TEST_F(SurfaceTest, MessagesAfterDestroyNeverReachTheObject) {
  auto w = std::make_unique<TestSurface>();
  ASSERT_TRUE(w->CreatePopup(0, 0, 10, 10));
  HWND h = w->hwnd;
  w->Show();
  w->Render();
  w->Destroy();
  EXPECT_TRUE(w->destroying);
  EXPECT_TRUE(w->lateMessages.empty());  // not even WM_DESTROY / WM_NCDESTROY
  EXPECT_EQ(w->hwnd, nullptr);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(w->backing, nullptr);
  EXPECT_EQ(w->target, nullptr);
  EXPECT_GE(w->releases, 1);

  // The object stays listed and can make a window again.
  auto& all = SurfaceWindow::All();
  EXPECT_NE(std::find(all.begin(), all.end(), w.get()), all.end());
  // Destroy leaves this flag set, so it is cleared before the object takes another window.
  w->destroying = false;
  ASSERT_TRUE(w->CreatePopup(0, 0, 10, 10));
  HWND again = w->hwnd;
  // Kept only to compare addresses. Once the object is deleted this pointer must not be followed.
  SurfaceWindow* raw = w.get();
  w.reset();
  EXPECT_FALSE(IsWindow(again));
  EXPECT_EQ(std::find(all.begin(), all.end(), raw), all.end());
  // A message to a window whose object is gone goes to DefWindowProc.
  w = std::make_unique<TestSurface>();
  ASSERT_TRUE(w->CreatePopup(0, 0, 10, 10));
  h = w->hwnd;
  // The window finds its object through this slot. Zero stands for an object that is gone, and
  // putting the pointer back brings our own answer of 1 back with it.
  SetWindowLongPtrW(h, GWLP_USERDATA, 0);
  EXPECT_EQ(SendMessageW(h, WM_ERASEBKGND, 0, 0), 0);  // our handler would answer 1
  SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w.get()));
  EXPECT_EQ(SendMessageW(h, WM_ERASEBKGND, 0, 0), 1);
}

TEST_F(SurfaceTest, BaseMessageHandling) {
  TestSurface w;
  ASSERT_TRUE(w.CreatePopup(0, 0, 10, 10));
  // Cleared by hand, so that only the message under test can set it again.
  w.dirty = false;
  InvalidateRect(w.hwnd, nullptr, FALSE);
  UpdateWindow(w.hwnd);
  // UpdateWindow sends WM_PAINT only when there is something to update, which a window that was
  // not shown may lack. The direct send makes sure the handler runs.
  SendMessageW(w.hwnd, WM_PAINT, 0, 0);
  EXPECT_TRUE(w.dirty);
  w.dirty = false;
  // The suggestion is 500 by 500, far from the real size of 10, so following it would show in the
  // window rectangle.
  RECT suggested{0, 0, 500, 500};
  EXPECT_EQ(SendMessageW(w.hwnd, WM_DPICHANGED, MAKEWPARAM(144, 144),
                         reinterpret_cast<LPARAM>(&suggested)),
            0);
  EXPECT_TRUE(w.dirty);
  RECT rc{};
  GetWindowRect(w.hwnd, &rc);
  EXPECT_EQ(rc.right - rc.left, 10);  // not moved to the suggestion
  // The scale is the window's DPI divided by 96, so 96 gives 1 and 144 would give 1.5.
  EXPECT_FLOAT_EQ(w.s, static_cast<float>(w.UpdateScale()) / 96.f);
  w.Destroy();
}

// Red at half opacity is stored with the colour already multiplied by alpha: both bytes become
// 0x80, giving 0x80800000. The fill covers only the upper 8 rows, so row 12 shows what the clear
// left.
TEST_F(SurfaceTest, PresentedPixelsArePremultiplied) {
  TestSurface w;
  w.paint = [](ID2D1DeviceContext* dc) {
    dc->FillRectangle(D2D1::RectF(0, 0, 16, 8), Gfx::Get().Brush(D2D1::ColorF(1, 0, 0, 0.5f)));
  };
  ASSERT_TRUE(w.CreatePopup(50, 50, 16, 16));
  if (CurrentPresenter() == PresenterKind::Layered) {
    EXPECT_TRUE(GetWindowLongPtrW(w.hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);
    // The layered presenter replaces the no-redirection style with the layered one and keeps the
    // other bits, here topmost.
    EXPECT_EQ(PresenterExStyle(WS_EX_NOREDIRECTIONBITMAP | WS_EX_TOPMOST),
              static_cast<DWORD>(WS_EX_LAYERED | WS_EX_TOPMOST));
  }
  // Switched on before the render whose pixels are read, and off again after the read.
  KeepPresentedCopies(true);
  w.Show();
  PresentedImage img;
  ASSERT_TRUE(qvtest::RenderAndRead(w, img));
  KeepPresentedCopies(false);
  ASSERT_EQ(img.width, 16);
  ASSERT_EQ(img.height, 16);
  EXPECT_EQ(img.At(3, 3), 0x80800000u);
  EXPECT_EQ(img.At(3, 12), 0x00000000u);  // cleared to transparent
  w.Destroy();
}

// One surface hits the failure, but both depend on the lost device. By the time a.Render returns,
// new devices exist, the generation has gone up by exactly one and both surfaces are waiting to
// paint.
TEST_F(SurfaceTest, DeviceLossMarksEverySurfaceDirtyAndRaisesGeneration) {
  TestSurface a, b;
  ASSERT_TRUE(a.CreatePopup(0, 0, 12, 12));
  ASSERT_TRUE(b.CreatePopup(20, 0, 12, 12));
  a.Show();
  b.Show();
  a.Render();
  b.Render();
  ASSERT_FALSE(a.dirty);
  ASSERT_FALSE(b.dirty);
  int before = Gfx::Get().generation;
  int releasesB = b.releases;

  FailNextPresentForTest(DXGI_ERROR_DEVICE_REMOVED);
  // The surface has just painted, so it is marked by hand to give Render a frame to present, which
  // then meets the failure set up above.
  a.dirty = true;
  a.Render();
  EXPECT_EQ(Gfx::Get().generation, before + 1);
  EXPECT_TRUE(a.dirty);
  EXPECT_TRUE(b.dirty);
  EXPECT_GT(b.releases, releasesB);  // its device objects were dropped
  EXPECT_EQ(b.backing, nullptr);
  EXPECT_TRUE(Gfx::Get().IsReady());

  // Both paint again on the new device.
  a.Render();
  b.Render();
  EXPECT_FALSE(a.dirty);
  EXPECT_FALSE(b.dirty);
  EXPECT_EQ(b.generation, before + 1);
  a.Destroy();
  b.Destroy();
}

// Positions are counted from the size found at the start, because other surfaces may already be
// listed. When the first of the two goes away, the second moves down into its place.
TEST_F(SurfaceTest, ListHoldsLiveSurfacesInConstructionOrder) {
  size_t base = SurfaceWindow::All().size();
  auto a = std::make_unique<TestSurface>();
  auto b = std::make_unique<TestSurface>();
  ASSERT_EQ(SurfaceWindow::All().size(), base + 2);
  EXPECT_EQ(SurfaceWindow::All()[base], a.get());
  EXPECT_EQ(SurfaceWindow::All()[base + 1], b.get());
  EXPECT_TRUE(a->dirty);
  EXPECT_FLOAT_EQ(a->s, 1.f);
  EXPECT_EQ(a->hwnd, nullptr);
  a->Render();  // no window: nothing happens
  EXPECT_EQ(a->paints, 0);
  EXPECT_FALSE(a->SetPos(0, 0, 10, 10));
  a.reset();
  ASSERT_EQ(SurfaceWindow::All().size(), base + 1);
  EXPECT_EQ(SurfaceWindow::All()[base], b.get());
}

// Draws two small scenes with the theme and writes them as PNG files to look at.
TEST_F(SurfaceTest, ThemedDrawingRendersToPng) {
  Gfx& g = Gfx::Get();
  // Light theme: dark text on the light card below.
  int theme = g_config.Theme;
  g_config.Theme = 1;
  g.ApplyTheme();
  // Puts the theme back from the destructor, so it also happens when a failed assertion leaves the
  // test early.
  struct Restore {
    int theme;
    ~Restore() {
      g_config.Theme = theme;
      Gfx::Get().ApplyTheme();
    }
  } restore{theme};
  std::wstring dir = qvtest::NewTempDir(L"surfaces");

  TestSurface text;
  float advance = 0;
  text.paint = [&](ID2D1DeviceContext* dc) {
    FillRoundRect(dc, D2D1::RectF(0, 0, 220, 40), 10, D2D1::ColorF(1, 1, 1, 0.95f));
    // The rectangle is drawn in by half a pixel so that a stroke one pixel wide covers whole
    // pixels instead of spreading over two.
    StrokeRoundRect(dc, D2D1::RectF(0.5f, 0.5f, 219.5f, 39.5f), 10, g.accent, 1);
    // The width of the drawn text is kept for the scan below, which must not look past it.
    advance = DrawTextInBand(dc, L"Hola, Quorvane", g.TextFormat(15, 600), 12, 0, 40, g.text);
  };
  ASSERT_TRUE(text.CreatePopup(200, 200, 220, 40));
  text.Show();
  PresentedImage img;
  ASSERT_TRUE(qvtest::RenderAndRead(text, img));
  EXPECT_GT(advance, 0.f);
  // Dark text pixels inside the band, left of the advance.
  int dark = 0;
  // Rows 5 to 34 keep the scan away from the border, and column 12 is where the text starts. The
  // card's own blue is about 0xF2 after multiplying by its alpha, so a blue below 0x80 has to come
  // from the text.
  for (int y = 5; y < 35; ++y)
    for (int x = 12; x < 12 + static_cast<int>(advance) && x < 220; ++x) {
      uint32_t p = img.At(x, y);
      if ((p >> 24) > 0xC0 && (p & 0xFF) < 0x80) ++dark;
    }
  EXPECT_GT(dark, 20);
  EXPECT_TRUE(WritePng(img, dir + L"\\text.png"));
  EXPECT_TRUE(qvtest::FileExists(dir + L"\\text.png"));

  TestSurface shapes;
  shapes.paint = [&](ID2D1DeviceContext* dc) {
    FillRoundRect(dc, D2D1::RectF(4, 4, 60, 60), 12, g.accent);
    // The square is 56 wide with a radius of 28, which makes a circle centred on (96, 32), the
    // pixel checked below.
    FillRoundRect(dc, D2D1::RectF(68, 4, 124, 60), 28, D2D1::ColorF(1, 0, 0, 0.5f));
    StrokeRoundRect(dc, D2D1::RectF(132, 6, 186, 58), 6, D2D1::ColorF(0, 0, 0, 0.8f), 3);
    DrawTextColored(dc, L"\x2764\xFE0F ok", g.TextFormat(12), 8, 64, g.textDim);
  };
  ASSERT_TRUE(shapes.CreatePopup(200, 260, 190, 84));
  shapes.Show();
  ASSERT_TRUE(qvtest::RenderAndRead(shapes, img));
  EXPECT_EQ(img.At(30, 30) >> 24, 0xFFu);
  EXPECT_EQ(img.At(96, 32), 0x80800000u);
  EXPECT_EQ(img.At(1, 1), 0u);  // outside the rounded corner
  int textPixels = 0;
  for (int y = 64; y < 84; ++y)
    for (int x = 0; x < 190; ++x)
      if (img.At(x, y) >> 24) ++textPixels;
  EXPECT_GT(textPixels, 10);
  // The two filled shapes alone cover about 5,400 pixels: some 3,010 for the rounded square and
  // 2,460 for the circle. The limit leaves wide room for differences at the edges.
  EXPECT_GT(CountVisible(img), 3000);
  EXPECT_TRUE(WritePng(img, dir + L"\\shapes.png"));
  std::wprintf(L"surface images in %ls (ui font %ls)\n", dir.c_str(), g.uiFont.c_str());
  text.Destroy();
  shapes.Destroy();
}

// A caption makes the client area smaller than the window, so buffers of the outer size and
// buffers of the client size are two different cases. Presenting must not resize the window in
// either of them.
TEST_F(SurfaceTest, FramedWindowKeepsItsSizeAndClientImage) {
  TestSurface w;
  w.paint = [](ID2D1DeviceContext* dc) {
    dc->FillRectangle(D2D1::RectF(0, 0, 1000, 1000), Gfx::Get().Brush(D2D1::ColorF(0, 0, 1, 1)));
  };
  ASSERT_TRUE(w.Create(L"Quorvane.TestFramed", L"framed", WS_POPUP | WS_CAPTION, WS_EX_NOACTIVATE, 300,
                       300, 200, 150));
  RECT client{};
  GetClientRect(w.hwnd, &client);
  RECT before{};
  GetWindowRect(w.hwnd, &before);
  // Without composition a framed window presents through a swap chain of its
  // own, which keeps a copy to read only when asked.
  KeepPresentedCopies(true);
  // Turns the copies off again on every way out, including a failed assertion.
  struct CopiesOff {
    ~CopiesOff() { KeepPresentedCopies(false); }
  } copiesOff;
  w.Show();
  PresentedImage img;
  // Buffers of the outer size: the part that fits the window from the client
  // origin shows, and the window keeps its size.
  ASSERT_TRUE(qvtest::RenderAndRead(w, img));
  EXPECT_GE(img.width, client.right);
  EXPECT_LT(img.width, w.width);
  RECT after{};
  GetWindowRect(w.hwnd, &after);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  // Width and height now name the client size, so the buffers match the visible area exactly. Blue
  // in both the first and the last pixel shows that the image is neither shifted nor cut.
  w.width = client.right;
  w.height = client.bottom;
  ASSERT_TRUE(qvtest::RenderAndRead(w, img));
  GetWindowRect(w.hwnd, &after);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
  EXPECT_EQ(img.width, client.right);
  EXPECT_EQ(img.height, client.bottom);
  EXPECT_EQ(img.At(0, 0), 0xFF0000FFu);
  EXPECT_EQ(img.At(img.width - 1, img.height - 1), 0xFF0000FFu);
  w.Destroy();
}

TEST_F(SurfaceTest, WindowMadeBeforeThePresenterGetsItsStyle) {
  if (CurrentPresenter() != PresenterKind::Layered) GTEST_SKIP() << "composition presenter";
  TestSurface w;
  ASSERT_TRUE(w.CreatePopup(0, 0, 6, 6));
  LONG_PTR ex = GetWindowLongPtrW(w.hwnd, GWL_EXSTYLE);
  // Puts the window in the state of one made with the composition style: layered removed,
  // no-redirection added. The next render has to swap the two before it can present.
  SetWindowLongPtrW(w.hwnd, GWL_EXSTYLE, (ex & ~WS_EX_LAYERED) | WS_EX_NOREDIRECTIONBITMAP);
  w.Show();
  PresentedImage img;
  ASSERT_TRUE(qvtest::RenderAndRead(w, img));
  ex = GetWindowLongPtrW(w.hwnd, GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_LAYERED);
  EXPECT_FALSE(ex & WS_EX_NOREDIRECTIONBITMAP);
  w.Destroy();
}

TEST_F(SurfaceTest, PresentedFrameReachesTheScreen) {
  // The layered presenter hands the texture's own device context to the
  // window: the screen shows what was drawn, and a frame drawn later replaces it.
  TestSurface w;
  D2D1_COLOR_F colour = D2D1::ColorF(1, 0, 0, 1);
  w.paint = [&](ID2D1DeviceContext* dc) {
    if (ID2D1SolidColorBrush* b = Gfx::Get().Brush(colour)) dc->FillRectangle(D2D1::RectF(0, 0, 60, 40), b);
  };
  ASSERT_TRUE(w.CreatePopup(300, 300, 60, 40));
  // Raised above other windows without activation, because the test reads the screen and a window
  // on top would hide the pixel.
  SetWindowPos(w.hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  w.Show();
  auto screenAt = [] {
    HDC screen = GetDC(nullptr);
    // The middle of the 60 by 40 window placed at (300, 300).
    COLORREF c = GetPixel(screen, 330, 320);
    ReleaseDC(nullptr, screen);
    return c;
  };
  // The second colour shows that a later frame replaces the first one. Blue is passed as 0 below
  // because neither colour has any.
  for (COLORREF want : {RGB(255, 0, 0), RGB(0, 255, 0)}) {
    colour = D2D1::ColorF(GetRValue(want) / 255.f, GetGValue(want) / 255.f, 0, 1);
    w.dirty = true;
    w.Render();
    // The screen may change a little after Render returns, so the pixel is polled while the
    // thread's messages keep being handled.
    EXPECT_TRUE(qvtest::WaitFor([&] {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      return screenAt() == want;
    }, 3000)) << std::hex << screenAt();
  }
  w.Destroy();
}
