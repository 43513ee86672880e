// Mission control: the grid, order, navigation and animation as plain values;
// the overlay with real windows through the software thumbnails; shortcuts.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "config/config.h"
#include "gfx/gfx.h"
#include "gfx/surface.h"
#include "dock/mission_control.h"
#include "dock/thumbnail_fake.h"
#include "support/test_support.h"
#include "effects_support.h"

using namespace effects_test;

namespace {

// Pixels within 24 of that colour in every channel.
int CountColour(const PresentedImage& img, int r, int g, int b) {
  int n = 0;
  for (uint32_t p : img.pixels)
    n += std::abs(Red(p) - r) < 24 && std::abs(Green(p) - g) < 24 && std::abs(Blue(p) - b) < 24;
  return n;
}

std::vector<SIZE> Sizes(int n, int w, int h) { return std::vector<SIZE>(static_cast<size_t>(n), SIZE{w, h}); }

TEST(MissionGridTest, FiveEqualWindowsTakeTheColumnsWithTheLargestScale) {
  std::vector<RectF> s = MissionGrid(Sizes(5, 800, 600), 1920, 1080, 1);
  ASSERT_EQ(s.size(), 5u);
  // Three columns (scale 0.688) beat two (0.429) and four (0.544).
  EXPECT_FLOAT_EQ(s[0].left, 67);
  EXPECT_FLOAT_EQ(s[0].top, 64);
  EXPECT_FLOAT_EQ(s[0].right, 618);
  EXPECT_FLOAT_EQ(s[0].bottom, 477);
  EXPECT_FLOAT_EQ(s[1].top, s[0].top);
  EXPECT_FLOAT_EQ(s[2].top, s[0].top);
  EXPECT_GT(s[3].top, s[0].bottom);
  EXPECT_FLOAT_EQ(s[3].top, s[4].top);
  // The short second row is centred.
  float mid = (s[3].left + s[4].right) / 2;
  EXPECT_NEAR(mid, 960, 1.0);
  for (const RectF& r : s) EXPECT_NEAR((r.right - r.left) / (r.bottom - r.top), 800.f / 600, 0.01);
}

TEST(MissionGridTest, ASmallWindowKeepsItsSizeCentredInTheCell) {
  std::vector<RectF> s = MissionGrid(Sizes(1, 300, 200), 1920, 1080, 1);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_FLOAT_EQ(s[0].left, 810);
  EXPECT_FLOAT_EQ(s[0].right, 1110);
  EXPECT_FLOAT_EQ(s[0].top, 404);  // the cell starts 64 px from the top
  EXPECT_FLOAT_EQ(s[0].bottom, 604);
  EXPECT_TRUE(MissionGrid({}, 1920, 1080, 1).empty());
}

TEST(MissionGridTest, OrderIsStableAndSafeWithAnInconsistentRelation) {
  auto R = [](float cx, float cy) { return RectF{cx - 50, cy - 50, cx + 50, cy + 50}; };
  struct Case {
    std::vector<RectF> rects;
    std::vector<size_t> want;
  } cases[] = {
      // Two rows: top row first, each row left to right.
      {{R(900, 700), R(100, 100), R(500, 110), R(100, 690)}, {1, 2, 3, 0}},
      // Equal places keep their order.
      {{R(300, 300), R(300, 300), R(300, 300)}, {0, 1, 2}},
      // A near B and B near C but A far above C: not a strict weak ordering.
      {{R(1000, 0), R(0, 100), R(500, 200)}, {1, 0, 2}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(MissionOrder(c.rects), c.want);
  // Many shuffled windows in a chain of near rows: still a permutation.
  std::vector<RectF> chain;
  for (int i = 0; i < 40; ++i) chain.push_back(R(static_cast<float>((i * 37) % 900), static_cast<float>(i * 61 % 1000)));
  std::vector<size_t> order = MissionOrder(chain);
  std::vector<bool> seen(chain.size());
  for (size_t i : order) seen.at(i) = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 40);
}

TEST(MissionGridTest, KeysMoveTheSelection) {
  std::vector<RectF> s = MissionGrid(Sizes(5, 800, 600), 1920, 1080, 1);
  struct Case {
    int from;
    UINT key;
    int want;
  } cases[] = {
      {-1, VK_RIGHT, 0}, {-1, VK_TAB, 0}, {0, VK_RIGHT, 1}, {4, VK_RIGHT, 0}, {0, VK_LEFT, 4},
      {-1, VK_LEFT, 3},  {-1, VK_UP, 0},  {-1, VK_DOWN, 0}, {0, VK_DOWN, 3},  {2, VK_DOWN, 4},
      {4, VK_UP, 1},     {3, VK_UP, 1},   {0, VK_UP, 0},    {3, VK_DOWN, 3},  {1, 'A', 1},
  };
  for (const Case& c : cases) EXPECT_EQ(MissionNavigate(c.from, c.key, s), c.want) << c.from << " " << c.key;
  EXPECT_EQ(MissionNavigate(-1, VK_RIGHT, {}), -1);
}

TEST(MissionGridTest, HitTestCountsTheLabelBand) {
  std::vector<RectF> s{{100, 100, 300, 250}, {400, 100, 600, 250}};
  EXPECT_EQ(MissionHitTest(s, 100, 100, 1), 0);
  EXPECT_EQ(MissionHitTest(s, 299, 200, 1), 0);
  EXPECT_EQ(MissionHitTest(s, 300, 200, 1), -1);
  EXPECT_EQ(MissionHitTest(s, 200, 270, 1), 0);   // the title under it
  EXPECT_EQ(MissionHitTest(s, 200, 276, 1), -1);
  EXPECT_EQ(MissionHitTest(s, 200, 300, 2), 0);   // 26 px at scale 2 is 52
  EXPECT_EQ(MissionHitTest(s, 500, 99, 1), -1);
  EXPECT_EQ(MissionHitTest(s, 500, 120, 1), 1);
}

TEST(MissionGridTest, OpeningAndClosingProgress) {
  EXPECT_FLOAT_EQ(MissionOpenProgress(0), 0);
  EXPECT_FLOAT_EQ(MissionOpenProgress(0.5f), 0.875f);
  EXPECT_FLOAT_EQ(MissionOpenProgress(1), 1);
  EXPECT_FLOAT_EQ(MissionOpenProgress(2), 1);
  EXPECT_FLOAT_EQ(MissionCloseProgress(0), 1);
  EXPECT_FLOAT_EQ(MissionCloseProgress(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(MissionCloseProgress(1), 0);
  RectF m = MissionLerp({0, 0, 100, 100}, {100, 200, 150, 250}, 0.5f);
  EXPECT_FLOAT_EQ(m.left, 50);
  EXPECT_FLOAT_EQ(m.bottom, 175);
  EXPECT_EQ(MissionControl::ShortcutName(0), L"Ctrl+\u2191");
  EXPECT_EQ(MissionControl::ShortcutName(4), L"Win+Alt+M");
  EXPECT_EQ(MissionControl::ShortcutName(3), L"");
}

// The overlay with real windows, drawn through the software thumbnails.
class MissionControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureGfx());
    MissionControl::SetClockForTest([this] { return now; });
    windows = {MakeSolidWindow(L"Rojo", RGB(210, 40, 40), 100, 120, 800, 600, true),
               MakeSolidWindow(L"Verde", RGB(40, 190, 60), 1000, 140, 800, 600, true),
               MakeSolidWindow(L"Azul \U0001F600 con un título bastante largo para el rótulo", RGB(40, 60, 210), 300, 420, 700, 500, true)};
    for (HWND w : windows) ASSERT_TRUE(w);
    MissionControl::SetWindowSource([this] { return windows; });
    PumpUntilPainted(windows);
  }
  void TearDown() override {
    MissionControl::Shutdown();
    MissionControl::SetWindowSource(nullptr);
    MissionControl::SetClockForTest(nullptr);
    for (HWND w : windows)
      if (IsWindow(w)) DestroyWindow(w);
  }
  void AnimateAll(double t) {
    now = t;
    for (SurfaceWindow* w : SurfaceWindow::All()) w->Animate(t, 1 / 60.f);
  }
  double now = 10.0;
  std::vector<HWND> windows;
};

TEST_F(MissionControlTest, OpensOverTheDisplayAndShowsTheWindowsInAGrid) {
  MissionControl::Open();
  ASSERT_TRUE(MissionControl::IsOpen());
  auto ov = MissionControl::Overlays();
  ASSERT_GE(ov.size(), 1u);
  EXPECT_TRUE(ov[0].visible);
  RECT rc{};
  GetWindowRect(ov[0].hwnd, &rc);
  EXPECT_TRUE(EqualRect(&rc, &ov[0].monitor));
  wchar_t cls[64] = {};
  GetClassNameW(ov[0].hwnd, cls, 64);
  EXPECT_STREQ(cls, L"Quorvane.MissionControl");
  // Sorted: the two upper windows left to right, then the lower one.
  ASSERT_EQ(ov[0].windows.size(), 3u);
  EXPECT_EQ(ov[0].windows[0], windows[0]);
  EXPECT_EQ(ov[0].windows[1], windows[1]);
  EXPECT_EQ(ov[0].windows[2], windows[2]);
  EXPECT_FLOAT_EQ(ov[0].progress, 0);
  AnimateAll(10.14);
  float half = MissionControl::Overlays()[0].progress;
  EXPECT_GT(half, 0.8f);
  EXPECT_LT(half, 1.f);
  AnimateAll(10.3);
  EXPECT_FLOAT_EQ(MissionControl::Overlays()[0].progress, 1);

  SurfaceWindow* o = MissionControl::OverlaySurface(0);
  ASSERT_NE(o, nullptr);
  SendMessageW(o->hwnd, WM_KEYDOWN, VK_RIGHT, 0);
  SendMessageW(o->hwnd, WM_KEYDOWN, VK_RIGHT, 0);
  SendMessageW(o->hwnd, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(MissionControl::Overlays()[0].selected, 2);
  PresentedImage img;
  ASSERT_TRUE(RenderAndSave(*o, L"mission_control", img));
  RectF slot0 = MissionControl::Overlays()[0].slots[0];
  uint32_t c0 = img.At(static_cast<int>((slot0.left + slot0.right) / 2), static_cast<int>((slot0.top + slot0.bottom) / 2));
  EXPECT_GT(Red(c0), 150);  // the red window's picture in its slot
  EXPECT_LT(Green(c0), 100);
  RectF slot2 = MissionControl::Overlays()[0].slots[2];
  uint32_t frame = img.At(static_cast<int>(slot2.left - 2), static_cast<int>((slot2.top + slot2.bottom) / 2));
  EXPECT_GT(Blue(frame), 200);  // the selection frame
  EXPECT_EQ(Alpha(img.At(5, 5)), static_cast<int>(std::lround(0.92 * 255)));

  SendMessageW(o->hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(MissionControl::IsClosing());
  AnimateAll(10.4);
  EXPECT_TRUE(MissionControl::IsOpen());
  AnimateAll(10.6);
  EXPECT_FALSE(MissionControl::IsOpen());
  ov = MissionControl::Overlays();
  EXPECT_FALSE(ov[0].visible);
  EXPECT_TRUE(ov[0].windows.empty());  // thumbnails only while open
}

TEST_F(MissionControlTest, AWindowWhoseThumbnailIsRefusedIsLeftOut) {
  // DWM there but refusing one window (not "not implemented"): no stand-in
  // picture for it, the others take the grid.
  ScopedThumbnails thumbs;
  thumbs.fake.refuse = [this](HWND, HWND src) { return src == windows[1]; };
  thumbs.fake.refusal = E_INVALIDARG;
  MissionControl::Open();
  auto ov = MissionControl::Overlays();
  ASSERT_GE(ov.size(), 1u);
  EXPECT_EQ(ov[0].windows, (std::vector<HWND>{windows[0], windows[2]}));
  MissionControl::Shutdown();
  EXPECT_TRUE(thumbs.fake.live.empty());
  EXPECT_EQ(thumbs.fake.badCalls, 0);
}

TEST_F(MissionControlTest, ClickingAThumbnailChoosesItsWindowAndEmptySpaceCloses) {
  MissionControl::Open();
  AnimateAll(10.3);
  SurfaceWindow* o = MissionControl::OverlaySurface(0);
  ASSERT_NE(o, nullptr);
  RectF slot1 = MissionControl::Overlays()[0].slots[1];
  LPARAM at = MAKELPARAM(static_cast<int>((slot1.left + slot1.right) / 2), static_cast<int>(slot1.bottom + 10));
  SendMessageW(o->hwnd, WM_MOUSEMOVE, 0, at);
  EXPECT_EQ(MissionControl::Overlays()[0].selected, 1);
  SendMessageW(o->hwnd, WM_LBUTTONUP, 0, at);
  EXPECT_TRUE(MissionControl::IsClosing());
  MissionControl::Toggle();  // ignored while closing
  EXPECT_TRUE(MissionControl::IsClosing());
  AnimateAll(10.6);
  EXPECT_FALSE(MissionControl::IsOpen());
  EXPECT_EQ(GetForegroundWindow(), windows[1]);

  now = 20;
  MissionControl::Open();
  AnimateAll(20.3);
  SendMessageW(o->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_TRUE(MissionControl::IsClosing());
  AnimateAll(20.6);
  EXPECT_FALSE(MissionControl::IsOpen());
}

TEST_F(MissionControlTest, ToggleDuringOpeningClosesFromTheGrid) {
  MissionControl::Toggle();
  ASSERT_TRUE(MissionControl::IsOpen());
  AnimateAll(10.05);
  MissionControl::Toggle();
  EXPECT_TRUE(MissionControl::IsClosing());
  AnimateAll(10.05);
  EXPECT_FLOAT_EQ(MissionControl::Overlays()[0].progress, 1);
  AnimateAll(10.3);
  EXPECT_FALSE(MissionControl::IsOpen());
}

TEST_F(MissionControlTest, ADisplayWithoutWindowsSaysSo) {
  MissionControl::SetWindowSource([] { return std::vector<HWND>{}; });
  MissionControl::Open();
  AnimateAll(10.3);
  SurfaceWindow* o = MissionControl::OverlaySurface(0);
  ASSERT_NE(o, nullptr);
  PresentedImage img;
  ASSERT_TRUE(RenderAndSave(*o, L"mission_control_empty", img));
  int bright = 0;
  for (int x = 700; x < 1220; ++x)
    for (int y = 520; y < 560; ++y) bright += Red(img.At(x, y)) > 150;
  EXPECT_GT(bright, 50);  // the message in white in the middle
}

TEST_F(MissionControlTest, ShowsOtherProgramsWindowsAndKeepsThemUnderTheOverlay) {
  std::wstring tools = qvtest::BinDir() + L"\\qvtools.exe";
  qvtest::Process a = qvtest::Start(tools, L"color-window \"Cian\" 00C8C8 200 300 700 500 30");
  qvtest::Process b = qvtest::Start(tools, L"color-window \"Naranja\" F08C00 1000 320 700 500 30");
  HWND wa = nullptr, wb = nullptr;
  ASSERT_TRUE(qvtest::WaitFor([&] {
    wa = qvtest::FindWindowOf(L"QvToolsColorWindow", a.pid);
    wb = qvtest::FindWindowOf(L"QvToolsColorWindow", b.pid);
    return wa && wb && IsWindowVisible(wa) && IsWindowVisible(wb);
  }, qvtest::kStartMs));
  // Both programs have painted their windows.
  PresentedImage shown;
  ASSERT_TRUE(PumpMessagesUntil([&] {
    return GrabScreen(shown) && CountColour(shown, 0, 200, 200) > 300000 &&
           CountColour(shown, 240, 140, 0) > 300000;
  }, qvtest::kStartMs));
  MissionControl::SetWindowSource([&] { return std::vector<HWND>{wa, wb}; });
  MissionControl::Open();
  AnimateAll(10.3);
  SurfaceWindow* o = MissionControl::OverlaySurface(0);
  ASSERT_NE(o, nullptr);
  auto ov = MissionControl::Overlays();
  ASSERT_EQ(ov[0].windows.size(), 2u);
  auto centre = [](const RectF& r) { return std::pair<int, int>{static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2)}; };
  PresentedImage img;
  ASSERT_TRUE(RenderAndSave(*o, L"mission_control_processes", img));
  auto [ax, ay] = centre(ov[0].slots[0]);
  auto [bx, by] = centre(ov[0].slots[1]);
  EXPECT_GT(Blue(img.At(ax, ay)), 150);
  EXPECT_LT(Red(img.At(ax, ay)), 60);
  EXPECT_GT(Red(img.At(bx, by)), 200);
  // Later frames, with the overlay over the windows, keep their pictures.
  PumpMessages(400);
  now = 11;
  ASSERT_TRUE(RenderAndSave(*o, L"mission_control_processes_later", img));
  EXPECT_GT(Blue(img.At(ax, ay)), 150);
  EXPECT_LT(Red(img.At(ax, ay)), 60);
  EXPECT_GT(Red(img.At(bx, by)), 200);
  MissionControl::Close();
  AnimateAll(11.5);
  PostMessageW(wa, WM_CLOSE, 0, 0);
  PostMessageW(wb, WM_CLOSE, 0, 0);
  EXPECT_EQ(a.Wait(5000), 0);
  EXPECT_EQ(b.Wait(5000), 0);
}

TEST_F(MissionControlTest, TheWallpaperFillsTheOverlayDimmed) {
  // A 960 x 400 wallpaper: left half yellow, right half purple.
  PresentedImage wall;
  wall.width = 960;
  wall.height = 400;
  wall.pixels.resize(static_cast<size_t>(960) * 400);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 960; ++x) wall.pixels[static_cast<size_t>(y) * 960 + x] = x < 480 ? 0xFFF0D020u : 0xFF8020C0u;
  std::wstring path = qvtest::NewTempDir(L"wallpaper") + L"\\wall.png";
  ASSERT_TRUE(WritePng(wall, path));
  MissionControl::SetWallpaperSourceForTest([&](const RECT&) { return path; });
  MissionControl::SetWindowSource([] { return std::vector<HWND>{}; });
  MissionControl::Open();
  AnimateAll(10.3);
  SurfaceWindow* o = MissionControl::OverlaySurface(0);
  ASSERT_NE(o, nullptr);
  PresentedImage img;
  ASSERT_TRUE(RenderAndSave(*o, L"mission_control_wallpaper", img));
  // Scaled to cover 1920 x 1080 (by 2.7, cropped at the sides), under
  // black at 0.28.
  uint32_t left = img.At(200, 100), right = img.At(1700, 100);
  EXPECT_NEAR(Red(left), 0xF0 * 0.72, 6);
  EXPECT_NEAR(Green(left), 0xD0 * 0.72, 6);
  EXPECT_NEAR(Blue(right), 0xC0 * 0.72, 6);
  EXPECT_NEAR(Red(right), 0x80 * 0.72, 6);
  EXPECT_EQ(Alpha(left), 255);
  MissionControl::Shutdown();
  MissionControl::SetWallpaperSourceForTest(nullptr);
  // A missing file gives the plain background.
  MissionControl::SetWallpaperSourceForTest([](const RECT&) { return std::wstring(L"C:\\no\\such.png"); });
  MissionControl::Open();
  AnimateAll(11.0);
  ASSERT_TRUE(RenderAndSave(*MissionControl::OverlaySurface(0), L"mission_control_nowallpaper", img));
  EXPECT_EQ(Alpha(img.At(200, 100)), static_cast<int>(std::lround(0.92 * 255)));
  MissionControl::SetWallpaperSourceForTest(nullptr);
}

// A window that counts the hot key.
int g_hotKeys = 0;
LRESULT CALLBACK HotKeyProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_HOTKEY && w == MissionControl::kHotKeyId) ++g_hotKeys;
  return DefWindowProcW(h, m, w, l);
}
HWND MakeMainWindow() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &HotKeyProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"QvEffectsHotKeyMain";
  RegisterClassW(&wc);
  return CreateWindowExW(0, L"QvEffectsHotKeyMain", L"", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

void SendChord(std::vector<WORD> keys) {
  std::vector<INPUT> in;
  for (WORD k : keys) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = k;
    in.push_back(i);
  }
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = *it;
    i.ki.dwFlags = KEYEVENTF_KEYUP;
    in.push_back(i);
  }
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

TEST(MissionShortcutTest, HotKeysArriveAndATakenKeyIsReported) {
  HWND main = MakeMainWindow();
  ASSERT_TRUE(main);
  g_hotKeys = 0;
  ASSERT_TRUE(MissionControl::RegisterShortcut(main, 0));
  SendChord({VK_CONTROL, VK_UP});
  PumpMessagesUntil([] { return g_hotKeys >= 1; }, 200);
  EXPECT_EQ(g_hotKeys, 1);
  ASSERT_TRUE(MissionControl::RegisterShortcut(main, 2));
  SendChord({VK_F3});
  PumpMessagesUntil([] { return g_hotKeys >= 2; }, 200);
  EXPECT_EQ(g_hotKeys, 2);
  SendChord({VK_CONTROL, VK_UP});  // no longer ours
  PumpMessages(100);
  EXPECT_EQ(g_hotKeys, 2);

  // Someone else holds Ctrl+Alt+Up.
  HWND other = MakeMainWindow();
  ASSERT_TRUE(RegisterHotKey(other, 7, MOD_NOREPEAT | MOD_CONTROL | MOD_ALT, VK_UP));
  EXPECT_FALSE(MissionControl::RegisterShortcut(main, 1));
  UnregisterHotKey(other, 7);

  // Win+Alt+M: a hook thread that really runs; F3 replaces it.
  EXPECT_TRUE(MissionControl::RegisterShortcut(main, 4));
  EXPECT_TRUE(MissionControl::HookRunning());
  SendChord({VK_LWIN, VK_MENU, 'M'});  // injected: the hook lets it pass by design
  PumpMessages(100);
  EXPECT_EQ(g_hotKeys, 2);
  EXPECT_TRUE(MissionControl::RegisterShortcut(main, 2));
  EXPECT_FALSE(MissionControl::HookRunning());
  EXPECT_TRUE(MissionControl::RegisterShortcut(main, 3));
  SendChord({VK_F3});
  PumpMessages(100);
  EXPECT_EQ(g_hotKeys, 2);
  MissionControl::Shutdown();
  DestroyWindow(other);
  DestroyWindow(main);
}

}  // namespace

namespace {

// Runs xdotool on the X display Wine draws on: its keys are real (not marked
// injected), as a user's typing is. Wine gives no handle for a Unix program,
// so the caller waits by pumping.
bool RunXdotool(const std::wstring& args) {
  std::wstring cmd = L"/usr/bin/xdotool " + args;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(L"/usr/bin/xdotool", cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &si, &pi))
    return false;
  if (pi.hThread) CloseHandle(pi.hThread);
  if (pi.hProcess) CloseHandle(pi.hProcess);
  return true;
}

TEST(MissionShortcutTest, WinAltMFromTheKeyboardTogglesOncePerPress) {
  HWND main = MakeMainWindow();
  ASSERT_TRUE(main);
  g_hotKeys = 0;
  // X sends keys to the window with the focus: one of ours, as a user's
  // window would be.
  HWND focus = MakeSolidWindow(L"Foco", RGB(90, 90, 90), 700, 400, 500, 300, true);
  SetForegroundWindow(focus);
  SetCursorPos(950, 550);
  // X has given it the focus.
  PumpMessagesUntil([&] { return GetFocus() == focus && GetForegroundWindow() == focus; }, 1000);
  ASSERT_TRUE(MissionControl::RegisterShortcut(main, 4));
  ASSERT_TRUE(RunXdotool(L"key super+alt+m"));
  PumpMessagesUntil([] { return g_hotKeys >= 1; }, 600);
  PumpMessages(100);  // room for a wrong second toggle
  EXPECT_EQ(g_hotKeys, 1);
  // Pressed and held, then released in another order: one toggle.
  ASSERT_TRUE(RunXdotool(L"keydown super+alt+m keydown m keydown m keyup m keyup alt keyup super"));
  PumpMessagesUntil([] { return g_hotKeys >= 2; }, 600);
  PumpMessages(300);  // room for a wrong toggle on the repeats or the releases
  EXPECT_EQ(g_hotKeys, 2);
  // Without the Windows key nothing happens.
  ASSERT_TRUE(RunXdotool(L"key alt+m"));
  PumpMessages(400);
  EXPECT_EQ(g_hotKeys, 2);
  RunXdotool(L"keyup m keyup alt keyup super");
  PumpMessages(100);
  MissionControl::Shutdown();
  EXPECT_FALSE(MissionControl::HookRunning());
  DestroyWindow(focus);
  DestroyWindow(main);
}

}  // namespace

namespace {

// ---- Mission control in the real shell ----

// A shell of its own folder, with the settings written for it and the user's
// settings.ini put back afterwards.
class ShellMissionControl : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureGfx());
    qvtest::KillAllQuorvane();
    settings = Config::SettingsPath();
    had = qvtest::FileExists(settings);
    if (had) saved = qvtest::ReadFileBytes(settings);
    dir = qvtest::NewTempDir(L"mission");
    exe = qvtest::CopyFromBin(L"Quorvane.exe", dir);
    std::wstring tools = qvtest::BinDir() + L"\\qvtools.exe";
    cyan.emplace(qvtest::Start(tools, L"color-window \"Cian\" 00C8C8 150 250 700 500 60"));
    orange.emplace(qvtest::Start(tools, L"color-window \"Naranja\" F08C00 1050 260 700 500 60"));
    ASSERT_TRUE(qvtest::WaitFor([&] {
      return qvtest::FindWindowOf(L"QvToolsColorWindow", cyan->pid) &&
             qvtest::FindWindowOf(L"QvToolsColorWindow", orange->pid);
    }, qvtest::kStartMs));
  }
  void TearDown() override {
    if (main) PostMessageW(main, WM_QUIT, 0, 0);
    if (shell) {
      EXPECT_EQ(shell->Wait(20000), 0);
    }
    shell.reset();
    qvtest::KillAllQuorvane();
    for (auto* p : {&cyan, &orange}) {
      if (!*p) continue;
      if (HWND w = qvtest::FindWindowOf(L"QvToolsColorWindow", (*p)->pid)) PostMessageW(w, WM_CLOSE, 0, 0);
      (*p)->Wait(5000);
      p->reset();
    }
    if (had)
      qvtest::WriteFileBytes(settings, saved);
    else
      DeleteFileW(settings.c_str());
    qvtest::RemoveTree(dir);
  }
  void StartShell(int key) {
    qvtest::WriteFileBytes(settings, std::string("\xFF\xFE", 2));
    WritePrivateProfileStringW(L"General", L"MissionControlKey", std::to_wstring(key).c_str(), settings.c_str());
    WritePrivateProfileStringW(L"General", L"ShowIntro", L"0", settings.c_str());
    shell.emplace(qvtest::Start(exe, L"--no-watchdog"));
    ASSERT_TRUE(qvtest::WaitFor([&] { return (main = qvtest::FindWindowOf(L"Quorvane.Main", shell->pid)) != nullptr; }, qvtest::kStartMs));
    // The tracker's first scan has listed both windows, and the shell has
    // gone on to its docks (after its shortcut is registered).
    ASSERT_TRUE(PumpMessagesUntil([&] {
      const std::string log = Log();
      return log.find("\"Cian\"") != std::string::npos && log.find("\"Naranja\"") != std::string::npos &&
             log.find("dock: created on") != std::string::npos;
    }, qvtest::kStartMs)) << Log();
  }
  HWND Overlay() {
    HWND o = qvtest::FindWindowOf(L"Quorvane.MissionControl", shell->pid);
    return o && IsWindowVisible(o) ? o : nullptr;
  }
  std::string Log() { return qvtest::ReadFileBytes(dir + L"\\Quorvane.log"); }
  // Until the overlay has the keyboard the shell asked Wine to give it: a
  // key sent while the focus still moves can be lost (Wine lines its key
  // state up with the X server's when the focus moves).
  void WaitForOverlayFocus() {
    PumpMessagesUntil([] {
      wchar_t cls[64] = {};
      GetClassNameW(GetForegroundWindow(), cls, 64);
      return wcscmp(cls, L"Quorvane.MissionControl") == 0;
    }, 5000);
  }

  std::wstring settings, dir, exe;
  bool had = false;
  std::string saved;
  std::optional<qvtest::Process> cyan, orange, shell;
  HWND main = nullptr;
};

TEST_F(ShellMissionControl, CtrlUpOpensItWithTheWindowsAndEscClosesIt) {
  StartShell(0);
  SetCursorPos(960, 540);
  SendChord({VK_CONTROL, VK_UP});
  ASSERT_TRUE(qvtest::WaitFor([&] { return Overlay() != nullptr; }, qvtest::kStartMs)) << Log();
  // The overlay fades in and its windows fly to their slots: look until the
  // picture below holds (or the deadline), then check the last look.
  PresentedImage screen;
  PumpMessagesUntil([&] {
    if (!GrabScreen(screen)) return false;
    const uint32_t c = screen.At(20, 40);
    return Red(c) < 40 && Blue(c) < 45 && std::abs(CountColour(screen, 0, 200, 200) - 350000) <= 10000 &&
           std::abs(CountColour(screen, 240, 140, 0) - 350000) <= 10000 && Blue(screen.At(497, 504)) > 150;
  }, 5000);
  ASSERT_TRUE(GrabScreen(screen));
  WritePng(screen, qvtest::BinDir() + L"\\..\\effects-png\\shell_mission_control.png");
  EXPECT_NE(Log().find("mission control: 2 windows on 1 screens"), std::string::npos) << Log();
  // The dimmed background over the whole display, and both windows in the
  // grid at their own size (two columns leave them unscaled).
  // (Below the menu bar: under Wine a topmost surface that paints again
  // rises above the overlay on screen, whatever the window order says.)
  uint32_t corner = screen.At(20, 40);
  EXPECT_LT(Red(corner), 40);
  EXPECT_LT(Blue(corner), 45);
  EXPECT_NEAR(CountColour(screen, 0, 200, 200), 350000, 10000);
  EXPECT_NEAR(CountColour(screen, 240, 140, 0), 350000, 10000);
  EXPECT_GT(Blue(screen.At(497, 504)), 150);  // the first slot's centre
  // Esc goes to the window with the keyboard: the overlay.
  WaitForOverlayFocus();
  // Pressed again as a person would if nothing happened: Wine now and then
  // loses a key sent while the focus is still moving on a loaded machine.
  for (int attempt = 0; attempt < 3 && Overlay() != nullptr; ++attempt) {
    SendChord({VK_ESCAPE});
    qvtest::WaitFor([&] { return Overlay() == nullptr; }, 3000);
  }
  // Its fade-out ends it; a loaded machine may take long over that.
  EXPECT_TRUE(qvtest::WaitFor([&] { return Overlay() == nullptr; }, qvtest::kStartMs));
}

TEST_F(ShellMissionControl, F3TogglesIt) {
  StartShell(2);
  SendChord({VK_F3});
  ASSERT_TRUE(qvtest::WaitFor([&] { return Overlay() != nullptr; }, qvtest::kStartMs)) << Log();
  // Open with its windows gathered before the second press.
  ASSERT_TRUE(PumpMessagesUntil([&] { return Log().find("mission control: 2 windows") != std::string::npos; },
                                5000)) << Log();
  WaitForOverlayFocus();
  // The first press is let go, so that the second is a new press and not a
  // repeat (the hot key is registered without repeats).
  PumpMessagesUntil([] { return (GetAsyncKeyState(VK_F3) & 0x8000) == 0; }, 2000);
  SendChord({VK_F3});
  EXPECT_TRUE(qvtest::WaitFor([&] { return Overlay() == nullptr; }, qvtest::kStartMs));
}

}  // namespace
