// The thumbnail seam: the process's choice (the software stand-in only where
// DWM thumbnails are missing, as under Wine), the stand-in's pictures and its
// limits.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gfx/gfx.h"
#include "gfx/surface.h"
#include "dock/thumbnail.h"
#include "dock/thumbnail_fake.h"
#include "effects_support.h"
#include "support/test_support.h"

// The helpers effects_support.h declares for the effect tests.
namespace effects_test {

namespace {
// Googletest runs TearDown once, after the last test, and the two flags tell it which of the
// things EnsureGfx set up have to be undone.
class GfxEnvironment : public ::testing::Environment {
 public:
  // The graphics objects go before COM does, because COM interfaces must be released while the
  // apartment that made them still exists.
  void TearDown() override {
    if (inited) Gfx::Get().ReleaseAll();
    if (com) CoUninitialize();
  }
  bool inited = false;
  bool com = false;
};
// Registering hands ownership to googletest, which deletes the object. The pointer stays here so
// that EnsureGfx can set the flags, and it must not be deleted by hand.
GfxEnvironment* g_env =
    static_cast<GfxEnvironment*>(::testing::AddGlobalTestEnvironment(new GfxEnvironment));

// Fills the client area with the colour that MakeSolidWindow keeps in GWLP_USERDATA.
// PumpUntilPainted reads the same slot to know which colour to expect on screen.
LRESULT CALLBACK SolidProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    // BeginPaint validates the update region. Without it the system would go on producing
    // WM_PAINT.
    HDC dc = BeginPaint(hwnd, &ps);
    COLORREF c = static_cast<COLORREF>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    HBRUSH b = CreateSolidBrush(c);
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(dc, &rc, b);
    DeleteObject(b);
    EndPaint(hwnd, &ps);
    return 0;
  }
  // A non-zero answer says that the background is done, so no other colour appears before the fill
  // in WM_PAINT.
  if (msg == WM_ERASEBKGND) return 1;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}
}  // namespace

// May be called before every test. A successful CoInitializeEx needs exactly one CoUninitialize,
// so the flag stops further calls after the first success. If COM refuses, the flag stays false
// and TearDown leaves COM alone.
bool EnsureGfx() {
  if (!g_env->com) g_env->com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  g_env->inited = true;
  return Gfx::Get().Init();
}

// Makes a borderless popup whose window size equals its client size, so a 320 by 240 window also
// has a 320 by 240 picture. The caller destroys it.
HWND MakeSolidWindow(const wchar_t* title, COLORREF colour, int x, int y, int w, int h, bool show) {
  HINSTANCE inst = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  // The first call registers the class and later calls find it, since registering the same name
  // twice fails.
  if (!GetClassInfoExW(inst, L"QvEffectsSolid", &wc)) {
    wc = WNDCLASSEXW{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &SolidProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"QvEffectsSolid";
    RegisterClassExW(&wc);
  }
  HWND hwnd = CreateWindowExW(0, L"QvEffectsSolid", title, WS_POPUP, x, y, w, h, nullptr, nullptr,
                              inst, nullptr);
  if (!hwnd) return nullptr;
  // The window was created without WS_VISIBLE, so it cannot paint before its colour is stored
  // here.
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
  if (show) {
    // Shown without taking the activation. UpdateWindow then sends WM_PAINT straight to the window
    // procedure, without waiting for a message loop.
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    UpdateWindow(hwnd);
  }
  return hwnd;
}

// Runs at least one pass, even for 0 ms. The signed difference in the loop condition survives the
// wrap of GetTickCount: with end at 5 and the clock at 0xFFFFFFFB it gives 10, so the loop goes
// on.
void PumpMessages(int ms) {
  DWORD end = GetTickCount() + static_cast<DWORD>(ms);
  do {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    Sleep(5);
  } while (static_cast<int>(end - GetTickCount()) > 0);
}

// Empties the queue first, then asks the predicate, and looks at the clock last. A condition that
// comes true in the final pass therefore still counts as success.
bool PumpMessagesUntil(const std::function<bool()>& pred, DWORD ms) {
  const ULONGLONG end = GetTickCount64() + qvtest::Deadline(ms);
  for (;;) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    if (pred()) return true;
    if (GetTickCount64() >= end) return false;
    // Sleeps until a message arrives or 5 ms pass, so a predicate that depends on something other
    // than messages is still asked again soon.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

// Compares real screen pixels, a few pixels in from each corner, with the window's own colour. For
// a 320 by 240 window at (700, 100) the points are (704, 104), (1015, 104), (704, 335) and (1015,
// 335). Returns false if a window is still unpainted at the deadline.
bool PumpUntilPainted(const std::vector<HWND>& windows) {
  auto painted = [](HWND w) {
    // A hidden window will never show its colour, so waiting for it would use up the whole time
    // limit.
    if (!IsWindowVisible(w)) return true;
    RECT r{};
    GetWindowRect(w, &r);
    const COLORREF colour = static_cast<COLORREF>(GetWindowLongPtrW(w, GWLP_USERDATA));
    const POINT corners[] = {{r.left + 4, r.top + 4}, {r.right - 5, r.top + 4},
                             {r.left + 4, r.bottom - 5}, {r.right - 5, r.bottom - 5}};
    HDC screen = GetDC(nullptr);
    bool seen = false, shown = false;
    for (POINT p : corners) {
      // If another window lies over this corner, the pixel there says nothing about w, so the next
      // corner is tried.
      if (WindowFromPoint(p) != w) continue;
      seen = true;
      shown = GetPixel(screen, p.x, p.y) == colour;
      break;
    }
    ReleaseDC(nullptr, screen);
    return !seen || shown;  // covered at every corner: nothing to look at
  };
  return PumpMessagesUntil([&] {
    for (HWND w : windows)
      if (!painted(w)) return false;
    return true;
  }, 5000);
}

// CreateDirectoryW fails when the directory already exists, which is the normal case after the
// first picture, so its result is ignored.
std::wstring PngPath(const std::wstring& name) {
  std::wstring dir = qvtest::BinDir() + L"\\..\\effects-png";
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir + L"\\" + name + L".png";
}

// Renders at once, without a frame loop. The return value depends on reading the pixels back; the
// PNG is a by-product for a person to look at.
bool RenderAndSave(SurfaceWindow& w, const std::wstring& name, PresentedImage& out) {
  w.dirty = true;
  w.Render();
  if (!ReadPresentedPixels(w, out)) return false;
  WritePng(out, PngPath(name));
  return true;
}

// Copies the primary screen at its own size. On failure out keeps what it held before, because it
// is filled only after the copy has succeeded.
bool GrabScreen(PresentedImage& out) {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  HDC screen = GetDC(nullptr);
  std::vector<uint32_t> pixels;
  const bool ok = CopyDcPixels(screen, RECT{0, 0, w, h}, w, h, SRCCOPY, pixels);
  ReleaseDC(nullptr, screen);
  if (!ok) return false;
  out.width = w;
  out.height = h;
  out.pixels = std::move(pixels);
  return true;
}

bool GrabScreenPng(const std::wstring& name, PresentedImage& out) {
  if (!GrabScreen(out)) return false;
  WritePng(out, PngPath(name));
  return true;
}

// Pixels are 0xAARRGGBB. For 0xFF00C800 the four helpers give red 0, green 200, blue 0 and alpha
// 255. Alpha needs no mask, as an unsigned shift brings in zeros.
int Red(uint32_t p) { return (p >> 16) & 0xFF; }
int Green(uint32_t p) { return (p >> 8) & 0xFF; }
int Blue(uint32_t p) { return p & 0xFF; }
int Alpha(uint32_t p) { return p >> 24; }

// A surface with no content of its own, so what a test reads from it comes from the thumbnail. Its
// styles keep it off the taskbar and stop it from taking the activation.
class PlainSurface : public SurfaceWindow {
 public:
  bool Make(int x, int y, int w, int h) {
    return Create(L"QvEffectsSurface", L"", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, x, y, w,
                  h);
  }
};

}  // namespace effects_test

using namespace effects_test;

namespace {

double g_fakeNow = 100.0;
double FakeClock() { return g_fakeNow; }

class ThumbnailTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes googletest skip the test body, so no test runs without a
  // graphics device.
  void SetUp() override { ASSERT_TRUE(EnsureGfx()); }
};

}  // namespace

TEST_F(ThumbnailTest, WhereDwmRefusesTheStandInRegistersIntoSurfacesOnly) {
  // Under Wine DWM answers E_NOTIMPL: the registration still succeeds, through
  // the stand-in, for one of our surfaces; a plain window is refused.
  PlainSurface dest;
  ASSERT_TRUE(dest.Make(40, 40, 300, 200));
  HWND src = MakeSolidWindow(L"source", RGB(0, 200, 0), 700, 100, 320, 240, true);
  ASSERT_TRUE(src);
  HTHUMBNAIL t = RegisterThumbnail(dest.hwnd, src);
  ASSERT_TRUE(t);
  SIZE size{};
  EXPECT_TRUE(ThumbnailSourceSize(t, size));
  EXPECT_EQ(size.cx, 320);
  EXPECT_EQ(size.cy, 240);
  // Minimized, it answers its restored size, as DWM does.
  ShowWindow(src, SW_MINIMIZE);
  ASSERT_TRUE(ThumbnailSourceSize(t, size));
  EXPECT_EQ(size.cx, 320);
  EXPECT_EQ(size.cy, 240);
  ShowWindow(src, SW_RESTORE);
  // UnregisterThumbnail sets the caller's variable to null, so the old handle has to be kept aside
  // for the query below.
  HTHUMBNAIL copy = t;
  UnregisterThumbnail(t);
  EXPECT_EQ(t, nullptr);
  // A size query for a freed handle answers an error (it never reaches DWM).
  SIZE after{};
  EXPECT_HRESULT_FAILED(Thumbnails().QuerySourceSize(copy, &after));
  EXPECT_FALSE(ThumbnailSourceSize(nullptr, after));

  HWND plain = MakeSolidWindow(L"plain", RGB(0, 0, 0), 10, 10, 50, 50, false);
  HTHUMBNAIL none = RegisterThumbnail(plain, src);
  // The refusal is certain only where there is no composition device. Elsewhere either answer is
  // accepted, and the UnregisterThumbnail below takes a null handle as well as a live one.
  if (!Gfx::Get().compDevice) {
    EXPECT_EQ(none, nullptr);
  }
  UnregisterThumbnail(none);
  EXPECT_EQ(RegisterThumbnail(dest.hwnd, nullptr), nullptr);
  DestroyWindow(plain);
  DestroyWindow(src);
  dest.Destroy();
}

TEST_F(ThumbnailTest, StandInDrawsTheSourcePixelsAfterPaint) {
  SoftThumbnails& soft = SoftThumbnailInstance();
  PlainSurface dest;
  ASSERT_TRUE(dest.Make(40, 500, 300, 200));
  HWND src = MakeSolidWindow(L"green", RGB(0, 200, 0), 700, 100, 320, 240, true);
  // Register copies the source from the screen at once, so the green has to be there before the
  // call.
  PumpUntilPainted({src});
  HTHUMBNAIL t = nullptr;
  ASSERT_HRESULT_SUCCEEDED(soft.Register(dest.hwnd, src, &t));
  DWM_THUMBNAIL_PROPERTIES p{};
  // The flags name the fields that count in this call. The destination spans 160 by 120, the same
  // 4:3 shape as the 320 by 240 source. Its centre is (100, 80), while the points (5, 5) and (250,
  // 180) read further down lie outside it.
  p.dwFlags = DWM_TNP_RECTDESTINATION | DWM_TNP_OPACITY | DWM_TNP_VISIBLE;
  p.rcDestination = RECT{20, 20, 180, 140};
  p.opacity = 255;
  p.fVisible = TRUE;
  ASSERT_HRESULT_SUCCEEDED(soft.UpdateProperties(t, p));
  // Changing the properties must mark the destination dirty by itself, or the new picture would
  // wait for some other reason to draw.
  EXPECT_TRUE(dest.dirty);
  ShowWindow(dest.hwnd, SW_SHOWNOACTIVATE);
  PresentedImage img;
  ASSERT_TRUE(RenderAndSave(dest, L"thumbnail_standin", img));
  uint32_t inside = img.At(100, 80);
  EXPECT_EQ(Alpha(inside), 255);
  EXPECT_GT(Green(inside), 150);
  EXPECT_LT(Red(inside), 60);
  EXPECT_EQ(Alpha(img.At(5, 5)), 0);     // outside the destination
  EXPECT_EQ(Alpha(img.At(250, 180)), 0);

  // Hidden: nothing is drawn.
  p.dwFlags = DWM_TNP_VISIBLE;
  // Only the visible flag is passed this time, so the destination and opacity fields of p are not
  // applied again.
  p.fVisible = FALSE;
  soft.UpdateProperties(t, p);
  dest.dirty = true;
  dest.Render();
  ASSERT_TRUE(ReadPresentedPixels(dest, img));
  EXPECT_EQ(Alpha(img.At(100, 80)), 0);
  EXPECT_HRESULT_SUCCEEDED(soft.Unregister(t));
  // The first call ended the handle, so a second one must report failure.
  EXPECT_HRESULT_FAILED(soft.Unregister(t));
  DestroyWindow(src);
  dest.Destroy();
}

TEST_F(ThumbnailTest, StandInCopiesAtMostEveryQuarterSecond) {
  SoftThumbnails& soft = SoftThumbnailInstance();
  // Installed before Register, so that the first copy is already stamped with the fake time.
  soft.SetClockForTest(&FakeClock);
  PlainSurface dest;
  ASSERT_TRUE(dest.Make(40, 500, 200, 150));
  HWND src = MakeSolidWindow(L"blue", RGB(0, 0, 220), 700, 100, 200, 150, true);
  PumpUntilPainted({src});
  HTHUMBNAIL t = nullptr;
  g_fakeNow = 100.0;
  int before = soft.CaptureCount();
  // The first copy is taken at once, before the destination may cover it.
  ASSERT_HRESULT_SUCCEEDED(soft.Register(dest.hwnd, src, &t));
  EXPECT_EQ(soft.CaptureCount(), before + 1);
  DWM_THUMBNAIL_PROPERTIES p{};
  p.dwFlags = DWM_TNP_RECTDESTINATION;
  p.rcDestination = RECT{0, 0, 100, 75};
  soft.UpdateProperties(t, p);
  ShowWindow(dest.hwnd, SW_SHOWNOACTIVATE);
  PresentedImage img;
  // The copy from time 100.0 is at most 0.2 s old in these three frames, so all of them reuse it.
  // At 100.3 it is older than a quarter of a second, and the next frame takes a new one.
  for (double now : {100.0, 100.1, 100.2}) {
    g_fakeNow = now;
    dest.dirty = true;
    dest.Render();
  }
  EXPECT_EQ(soft.CaptureCount(), before + 1);
  g_fakeNow = 100.3;
  dest.dirty = true;
  dest.Render();
  EXPECT_EQ(soft.CaptureCount(), before + 2);
  // Moved over its source, the destination keeps the last copy.
  dest.SetPos(650, 80, 200, 150);
  // The last copy is 0.5 s old, so a new one would be due. But the destination now spans 650 to
  // 850 by 80 to 230 and overlaps the source at 700 to 900 by 100 to 250, and a screen copy would
  // pick up the destination itself.
  g_fakeNow = 100.8;
  dest.dirty = true;
  dest.Render();
  EXPECT_EQ(soft.CaptureCount(), before + 2);
  dest.SetPos(40, 500, 200, 150);
  ASSERT_TRUE(ReadPresentedPixels(dest, img));
  EXPECT_GT(Blue(img.At(50, 40)), 150);

  // A hidden source is not copied again: the last picture stays.
  ShowWindow(src, SW_HIDE);
  // The copy is 0.7 s old and the destination no longer covers the source, so the hidden state
  // alone holds back a new copy.
  g_fakeNow = 101.0;
  dest.dirty = true;
  dest.Render();
  EXPECT_EQ(soft.CaptureCount(), before + 2);
  ASSERT_TRUE(ReadPresentedPixels(dest, img));
  EXPECT_GT(Blue(img.At(50, 40)), 150);
  soft.Unregister(t);
  soft.SetClockForTest(nullptr);
  DestroyWindow(src);
  dest.Destroy();
}

TEST_F(ThumbnailTest, StandInShowsANeutralTileForAWindowNeverSeen) {
  SoftThumbnails& soft = SoftThumbnailInstance();
  PlainSurface dest;
  ASSERT_TRUE(dest.Make(40, 500, 260, 160));
  // Created hidden and never shown, so there is no moment at which its pixels could have been
  // copied.
  HWND src = MakeSolidWindow(L"Ventana oculta", RGB(220, 0, 0), 700, 100, 200, 150, false);
  HTHUMBNAIL t = nullptr;
  ASSERT_HRESULT_SUCCEEDED(soft.Register(dest.hwnd, src, &t));
  DWM_THUMBNAIL_PROPERTIES p{};
  p.dwFlags = DWM_TNP_RECTDESTINATION;
  p.rcDestination = RECT{10, 10, 250, 150};
  soft.UpdateProperties(t, p);
  ShowWindow(dest.hwnd, SW_SHOWNOACTIVATE);
  PresentedImage img;
  ASSERT_TRUE(RenderAndSave(dest, L"thumbnail_tile", img));
  uint32_t c = img.At(30, 30);
  // The point (30, 30) lies inside the tile, which must be visible there. A red below 200 rules
  // out the window's own 220.
  EXPECT_GT(Alpha(c), 60);
  EXPECT_LT(Red(c), 200);  // not the window's red: it was never on screen
  EXPECT_EQ(Alpha(img.At(3, 3)), 0);
  soft.Unregister(t);
  DestroyWindow(src);
  dest.Destroy();
}

TEST(ThumbnailFake, RecordsCallsAndRefusesOnRequest) {
  ScopedThumbnails scope;
  HWND a = reinterpret_cast<HWND>(0x10), b = reinterpret_cast<HWND>(0x20);
  scope.fake.refuse = [b](HWND, HWND src) { return src == b; };
  HTHUMBNAIL t = RegisterThumbnail(a, a);
  EXPECT_TRUE(t);
  EXPECT_EQ(RegisterThumbnail(a, b), nullptr);
  SIZE s{};
  EXPECT_TRUE(ThumbnailSourceSize(t, s));
  EXPECT_EQ(s.cx, 800);
  UnregisterThumbnail(t);
  // UnregisterThumbnail has set t to null, so the wrapper answers by itself. That is why the query
  // count below is 1 and not 2.
  EXPECT_FALSE(ThumbnailSourceSize(t, s));  // null: not even asked
  // The refused attempt is recorded too: one success and one refusal make 2.
  EXPECT_EQ(scope.fake.Count(RecordingThumbnails::Kind::Register), 2);
  EXPECT_EQ(scope.fake.Count(RecordingThumbnails::Kind::Query), 1);
  EXPECT_EQ(scope.fake.badCalls, 0);
  EXPECT_TRUE(scope.fake.live.empty());
}

// The choice between DWM and the stand-in, with a recording fake for each.
TEST(ThumbnailChoice, TheStandInOnlyWhereDwmAnswersNotImplemented) {
  using Kind = RecordingThumbnails::Kind;
  using Choice = ChoosingThumbnails::Choice;
  HWND dest = reinterpret_cast<HWND>(0x10), a = reinterpret_cast<HWND>(0x20), b = reinterpret_cast<HWND>(0x30);

  // DWM missing: its first answer sends this and every later registration
  // to the stand-in, and DWM is not asked again.
  {
    RecordingThumbnails dwm, soft;
    dwm.refuse = [](HWND, HWND) { return true; };
    ChoosingThumbnails api(dwm, soft);
    HTHUMBNAIL t1 = nullptr, t2 = nullptr;
    EXPECT_EQ(api.Register(dest, a, &t1), S_OK);
    EXPECT_EQ(api.Register(dest, b, &t2), S_OK);
    EXPECT_TRUE(t1 && t2 && t1 != t2);
    EXPECT_EQ(api.choice(), Choice::Soft);
    EXPECT_EQ(dwm.Count(Kind::Register), 1);
    EXPECT_EQ(soft.Count(Kind::Register), 2);
    SIZE size{};
    EXPECT_EQ(api.QuerySourceSize(t1, &size), S_OK);
    EXPECT_EQ(soft.Count(Kind::Query), 1);
    EXPECT_EQ(api.Unregister(t1), S_OK);
    EXPECT_EQ(api.Unregister(t2), S_OK);
    EXPECT_TRUE(soft.live.empty());
    EXPECT_EQ(dwm.badCalls + soft.badCalls, 0);
  }

  // DWM there but refusing this window: the failure goes back to the caller
  // as it is, and the stand-in never steps in.
  for (HRESULT refusal : {E_INVALIDARG, E_FAIL, E_ACCESSDENIED, static_cast<HRESULT>(0x80263001)}) {
    RecordingThumbnails dwm, soft;
    dwm.refuse = [a](HWND, HWND src) { return src == a; };
    dwm.refusal = refusal;
    ChoosingThumbnails api(dwm, soft);
    // Starts as a non-null value, so the null check below proves that Register clears the handle
    // on failure.
    HTHUMBNAIL t = reinterpret_cast<HTHUMBNAIL>(1);
    EXPECT_EQ(api.Register(dest, a, &t), refusal);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(api.choice(), Choice::Dwm);
    EXPECT_EQ(soft.Count(Kind::Register), 0);
    // Another window still gets its DWM thumbnail.
    EXPECT_EQ(api.Register(dest, b, &t), S_OK);
    EXPECT_EQ(dwm.LiveFor(b), 1);
    EXPECT_EQ(api.Unregister(t), S_OK);
  }

  // Decided once: after DWM has answered, a later "not implemented" is a
  // failure like any other.
  {
    RecordingThumbnails dwm, soft;
    ChoosingThumbnails api(dwm, soft);
    HTHUMBNAIL t = nullptr;
    EXPECT_EQ(api.Register(dest, a, &t), S_OK);
    // DWM has already succeeded once, so this E_NOTIMPL comes too late to change the choice.
    dwm.refuse = [](HWND, HWND) { return true; };
    HTHUMBNAIL u = nullptr;
    EXPECT_EQ(api.Register(dest, b, &u), E_NOTIMPL);
    EXPECT_EQ(u, nullptr);
    EXPECT_EQ(api.choice(), Choice::Dwm);
    EXPECT_EQ(soft.Count(Kind::Register), 0);
    EXPECT_EQ(api.Unregister(t), S_OK);
    EXPECT_TRUE(dwm.live.empty());
  }
}

// ---- The dock's minimized items ----

#include <memory>

#include "config/config.h"
#include "support/desktop_support.h"
#include "base/util.h"
#include "desktop/window_tracker.h"
#include "dock/dock.h"
#include "dock_test_support.h"

namespace {

// A real dock following a real tracker, with the recording thumbnails.
class DockThumbnailTest : public docktest::RealDockTest {
 protected:
  DockThumbnailTest() : RealDockTest(L"QvThumbTestMain") {}
  void SetUp() override {
    ASSERT_TRUE(EnsureGfx());
    // The tests change the global options, so a full copy is kept for TearDown.
    saved_ = g_config;
    g_config.ResetToDefaults();
    g_config.Pinned.clear();
    // A fatal assertion inside StartShell only leaves StartShell. The macro passes the failure on
    // and stops SetUp as well.
    ASSERT_NO_FATAL_FAILURE(StartShell());
  }
  // The shell stops first, so the options do not change under a running dock.
  void TearDown() override {
    StopShell();
    g_config = saved_;
  }
  // An item that is fading out stays in the list with a target opacity of 0. With live set it no
  // longer counts; with live false it counts until it is removed.
  bool HasMinimizedItem(HWND w, bool live = true) {
    for (const DockItem& i : dock_->items)
      if (i.kind == DockItemKind::MinimizedWindow && i.window == w && (!live || i.targetOpacity > 0)) return true;
    return false;
  }

  // As a member it exists before SetUp and until after TearDown, so the dock registers and
  // releases all its thumbnails with the same fake.
  ScopedThumbnails thumbs;
  Config saved_;
};

TEST_F(DockThumbnailTest, OneThumbnailPerMinimizedWindowKeptUntilItsItemIsGone) {
  MakeDock();
  desk::Helper app;
  ASSERT_TRUE(desk::StartHelper(app, L"app-window Miniatura 60", L"QvApp"));
  ASSERT_TRUE(desk::PumpUntil([&] { return tracker_.Find(app.window) != nullptr; }, 5000));
  EXPECT_EQ(thumbs.fake.Count(RecordingThumbnails::Kind::Register), 0);
  desk::Command(app.window, desk::kAppMinimize);
  ASSERT_TRUE(desk::PumpUntil([&] { return HasMinimizedItem(app.window); }, 5000));
  Settle();
  EXPECT_EQ(thumbs.fake.Count(RecordingThumbnails::Kind::Register), 1);
  EXPECT_EQ(thumbs.fake.LiveFor(app.window), 1);
  ASSERT_FALSE(thumbs.fake.live.empty());
  // The live entry holds the destination window first, so this checks that the thumbnail goes into
  // the dock's own window.
  EXPECT_EQ(thumbs.fake.live.begin()->second.first, dock_->hwnd);
  // Rebuilds hand the same thumbnail on.
  dock_->Rebuild();
  dock_->Rebuild();
  Settle(5);
  EXPECT_EQ(thumbs.fake.Count(RecordingThumbnails::Kind::Register), 1);
  EXPECT_GT(thumbs.fake.Count(RecordingThumbnails::Kind::Update), 0);
  // Restored: the item fades out with its thumbnail, which goes with it.
  desk::Command(app.window, desk::kAppRestore);
  ASSERT_TRUE(desk::PumpUntil([&] { return !HasMinimizedItem(app.window); }, 5000));
  // One short step may or may not finish the fade. Either way the thumbnail must be alive exactly
  // as long as the item, which the next line checks without assuming the speed of the fade.
  dock_->Animate(NowSeconds(), 0.01f);
  EXPECT_EQ(thumbs.fake.LiveFor(app.window), HasMinimizedItem(app.window, false) ? 1 : 0);
  Settle();
  EXPECT_FALSE(HasMinimizedItem(app.window, false));
  EXPECT_EQ(thumbs.fake.LiveFor(app.window), 0);
  EXPECT_EQ(thumbs.fake.badCalls, 0);
}

TEST_F(DockThumbnailTest, NoneWhenMinimizedThumbnailsAreOffAndNoneLeftWithTheDock) {
  // Set before MakeDock, so the dock starts with the option off.
  g_config.MinimizedThumbs = 0;
  MakeDock();
  desk::Helper app;
  ASSERT_TRUE(desk::StartHelper(app, L"app-window SinMiniatura 60", L"QvApp"));
  ASSERT_TRUE(desk::PumpUntil([&] { return tracker_.Find(app.window) != nullptr; }, 5000));
  desk::Command(app.window, desk::kAppMinimize);
  ASSERT_TRUE(desk::PumpUntil([&] { return HasMinimizedItem(app.window); }, 5000));
  Settle();
  EXPECT_EQ(thumbs.fake.Count(RecordingThumbnails::Kind::Register), 0);
  // Switched on: the next rebuild registers it; deleting the dock frees it.
  dock_->config.MinimizedThumbs = 1;
  dock_->Rebuild();
  EXPECT_EQ(thumbs.fake.LiveFor(app.window), 1);
  DropDock();
  EXPECT_TRUE(thumbs.fake.live.empty());
  EXPECT_EQ(thumbs.fake.badCalls, 0);
}

}  // namespace
