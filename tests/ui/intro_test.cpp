// The intro and farewell as real windows with synthetic frame times: one
// window per display, sizes, the returned hold time, the end of each effect,
// the farewell's action and black hold, click-through, and their frames.
#include <gtest/gtest.h>

#include <memory>

#include "ui/intro.h"
#include "support/popup_ui_env.h"

namespace {

using popuptest::Pump;
using popuptest::PumpUntil;

const std::vector<RECT> kTwoDisplays = {RECT{0, 0, 1920, 1080}, RECT{0, 0, 1280, 1024}};

// Runs the closures posted so far without animating the effect windows:
// posts one more and dispatches until it has run (they run in order).
void RunPosted() {
  auto done = std::make_shared<bool>(false);
  PostToUi([done] { *done = true; });
  const ULONGLONG end = GetTickCount64() + qvtest::Deadline(5000);
  while (!*done && GetTickCount64() < end) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (!*done) Sleep(2);
  }
}

class IntroTest : public popuptest::UiSuite {
 protected:
  void TearDown() override {
    DestroyIntro();
    DestroyFarewell();
    RunPosted();
  }
};

TEST_F(IntroTest, OneWindowPerDisplayOnePixelShort) {
  IntroOptions o;
  o.speed = 2;
  double before = NowSeconds();
  double hold = ShowIntroOn(kTwoDisplays, o);
  double after = NowSeconds();
  auto& list = IntroWindows();
  ASSERT_EQ(list.size(), 2u);
  double start = list[0]->start;
  EXPECT_EQ(list[1]->start, start);
  EXPECT_GE(start, before);
  EXPECT_LE(start, after);
  EXPECT_NEAR(hold, start + 3.8 / 1.8, 1e-4);
  for (size_t i = 0; i < 2; ++i) {
    RECT r;
    GetWindowRect(list[i]->hwnd, &r);
    EXPECT_EQ(r.right - r.left, kTwoDisplays[i].right - kTwoDisplays[i].left);
    EXPECT_EQ(r.bottom - r.top, kTwoDisplays[i].bottom - kTwoDisplays[i].top - 1);
    EXPECT_TRUE(IsWindowVisible(list[i]->hwnd));
    wchar_t cls[64];
    GetClassNameW(list[i]->hwnd, cls, 64);
    EXPECT_STREQ(cls, L"Quorvane.Intro");
    LONG_PTR ex = GetWindowLongPtrW(list[i]->hwnd, GWL_EXSTYLE);
    EXPECT_TRUE(ex & WS_EX_TRANSPARENT);
    EXPECT_TRUE(ex & WS_EX_NOACTIVATE);
    EXPECT_TRUE(ex & WS_EX_TOPMOST);
  }
  // A second intro replaces the first.
  HWND old = list[0]->hwnd;
  ShowIntroOn({kTwoDisplays[0]}, IntroOptions{});
  EXPECT_EQ(IntroWindows().size(), 1u);
  EXPECT_FALSE(IsWindow(old));
}

TEST_F(IntroTest, NoDisplayNoHold) {
  EXPECT_EQ(ShowIntroOn({}, IntroOptions{}), 0.0);
  EXPECT_TRUE(IntroWindows().empty());
}

TEST_F(IntroTest, TheRealDisplaysGetAnIntro) {
  std::vector<RECT> rects = EffectMonitorRects();
  ASSERT_FALSE(rects.empty());
  double hold = ShowIntro();
  EXPECT_GT(hold, NowSeconds());
  EXPECT_EQ(IntroWindows().size(), rects.size());
}

TEST_F(IntroTest, IntroEndsAtItsTimeAndIsDeletedWhenAllAreDone) {
  IntroOptions o;
  o.speed = 2;
  ShowIntroOn(kTwoDisplays, o);
  auto& list = IntroWindows();
  double start = list[0]->start;
  EXPECT_TRUE(list[0]->Animate(start + 4.79 / 1.8, 0.016f));
  EXPECT_FALSE(list[0]->Animate(start + 4.81 / 1.8, 0.016f));
  EXPECT_TRUE(list[0]->done);
  EXPECT_FALSE(IsWindowVisible(list[0]->hwnd));
  RunPosted();
  EXPECT_EQ(IntroWindows().size(), 2u);  // the other one still plays
  EXPECT_TRUE(IntroWindows()[1]->Animate(start + 1.0, 0.016f));
  EXPECT_FALSE(IntroWindows()[1]->Animate(start + 3.0, 0.016f));
  RunPosted();
  EXPECT_TRUE(IntroWindows().empty());
}

// The destruction an ended intro posts belongs to that intro: an intro shown
// before it runs (the settings window's preview) keeps playing.
TEST_F(IntroTest, AnIntroShownAfterTheEndOfAnotherIsKept) {
  ShowIntroOn({kTwoDisplays[0]}, IntroOptions{});
  double start = IntroWindows()[0]->start;
  EXPECT_FALSE(IntroWindows()[0]->Animate(start + 5.0, 0.016f));  // ended: its destruction is posted
  ShowIntroOn(kTwoDisplays, IntroOptions{});
  ASSERT_EQ(IntroWindows().size(), 2u);
  HWND second = IntroWindows()[0]->hwnd;
  RunPosted();
  ASSERT_EQ(IntroWindows().size(), 2u) << "the second intro was destroyed by the first one's end";
  EXPECT_EQ(IntroWindows()[0]->hwnd, second);
  EXPECT_TRUE(IsWindowVisible(second));
  // Its own end still destroys it.
  double again = IntroWindows()[0]->start;
  for (auto& w : IntroWindows()) EXPECT_FALSE(w->Animate(again + 5.0, 0.016f));
  RunPosted();
  EXPECT_TRUE(IntroWindows().empty());
}

TEST_F(IntroTest, EffectWindowsLetClicksThroughAndNeverActivate) {
  HWND fg = GetForegroundWindow();
  ShowIntroOn({RECT{0, 0, 1920, 1080}}, IntroOptions{});
  ShowFarewellOn({RECT{0, 0, 1920, 1080}}, IntroOptions{}, nullptr, 1);
  PumpUntil([] {
    return !IntroWindows().empty() && IsWindowVisible(IntroWindows()[0]->hwnd) && !FarewellWindows().empty() &&
           IsWindowVisible(FarewellWindows()[0]->hwnd);
  }, 1000);
  HWND under = WindowFromPoint(POINT{960, 540});
  EXPECT_NE(under, IntroWindows()[0]->hwnd);
  EXPECT_NE(under, FarewellWindows()[0]->hwnd);
  EXPECT_EQ(SendMessageW(IntroWindows()[0]->hwnd, WM_NCHITTEST, 0, MAKELPARAM(960, 540)), HTTRANSPARENT);
  EXPECT_EQ(SendMessageW(FarewellWindows()[0]->hwnd, WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
  EXPECT_EQ(GetForegroundWindow(), fg);
}

TEST_F(IntroTest, FarewellCoversTheDisplaysAndRunsItsActionAtTheEnd) {
  int runs = 0;
  IntroOptions o;
  ShowFarewellOn(kTwoDisplays, o, [&] { ++runs; }, 0);
  auto& list = FarewellWindows();
  ASSERT_EQ(list.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    RECT r;
    GetWindowRect(list[i]->hwnd, &r);
    EXPECT_EQ(r.bottom - r.top, kTwoDisplays[i].bottom - kTwoDisplays[i].top);
    EXPECT_EQ(r.right - r.left, kTwoDisplays[i].right - kTwoDisplays[i].left);
    wchar_t cls[64];
    GetClassNameW(list[i]->hwnd, cls, 64);
    EXPECT_STREQ(cls, L"Quorvane.Farewell");
    EXPECT_FALSE(list[i]->noAction);
    EXPECT_FLOAT_EQ(list[i]->speed, 1.f);
  }
  EXPECT_TRUE(static_cast<bool>(list[0]->action));  // the first window holds it
  EXPECT_FALSE(static_cast<bool>(list[1]->action));
  double start = list[0]->start;
  EXPECT_TRUE(list[0]->Animate(start + 4.49, 0.016f));
  RunPosted();
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(list[0]->Animate(start + 4.51, 0.016f));
  EXPECT_FALSE(list[1]->Animate(start + 4.51, 0.016f));
  EXPECT_TRUE(list[0]->done);
  RunPosted();
  EXPECT_EQ(runs, 1);
  // Restart and shut-down keep the screens black for 8 s.
  EXPECT_EQ(list[0]->holdMs, 8000u);
  EXPECT_TRUE(IsWindowVisible(list[0]->hwnd));
  EXPECT_FALSE(list[0]->Animate(start + 10, 0.016f));
  RunPosted();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(FarewellWindows().size(), 2u);
}

TEST_F(IntroTest, LockFarewellHoldsBlackFor1200msThenGoes) {
  int runs = 0;
  IntroOptions o;
  o.speed = 1;
  ShowFarewellOn({kTwoDisplays[0]}, o, [&] { ++runs; }, 1);
  auto& list = FarewellWindows();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_FLOAT_EQ(list[0]->speed, 1.35f * 2.4f);
  double start = list[0]->start;
  EXPECT_TRUE(list[0]->Animate(start + 4.49 / (1.35 * 2.4), 0.016f));
  EXPECT_FALSE(list[0]->Animate(start + 4.51 / (1.35 * 2.4), 0.016f));
  EXPECT_EQ(list[0]->holdMs, 1200u);
  ULONGLONG ended = GetTickCount64();
  RunPosted();
  EXPECT_EQ(runs, 1);
  ASSERT_TRUE(PumpUntil([] { return FarewellWindows().empty(); }, 3000));
  EXPECT_GE(GetTickCount64() - ended, 1100u);
}

TEST_F(IntroTest, PreviewFarewellWithoutActionHolds1200ms) {
  ShowFarewellOn({kTwoDisplays[0]}, IntroOptions{}, nullptr, 0);
  auto& list = FarewellWindows();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(list[0]->noAction);
  list[0]->Animate(list[0]->start + 5.0, 0.016f);
  EXPECT_EQ(list[0]->holdMs, 1200u);
}

TEST_F(IntroTest, SecondFarewellRunsItsActionAtOnce) {
  int first = 0, second = 0;
  ShowFarewellOn({kTwoDisplays[0]}, IntroOptions{}, [&] { ++first; }, 0);
  ASSERT_EQ(FarewellWindows().size(), 1u);
  ShowFarewellOn({kTwoDisplays[0]}, IntroOptions{}, [&] { ++second; }, 1);
  EXPECT_EQ(second, 1);  // "Bloquear pantalla" must still lock
  EXPECT_EQ(first, 0);
  EXPECT_EQ(FarewellWindows().size(), 1u);
  ShowFarewellOn({kTwoDisplays[0]}, IntroOptions{}, nullptr, 1);  // a preview: nothing to do
  EXPECT_EQ(FarewellWindows().size(), 1u);
}

TEST_F(IntroTest, FarewellWithoutDisplaysRunsTheActionAtOnce) {
  int runs = 0;
  ShowFarewellOn({}, IntroOptions{}, [&] { ++runs; }, 0);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(FarewellWindows().empty());
}

// Frames drawn at chosen times, written as PNG and checked at a few pixels.
TEST_F(IntroTest, Frames) {
  const RECT display{0, 0, 960, 540};
  ShowIntroOn({display}, IntroOptions{});
  IntroWindow& intro = *IntroWindows()[0];
  const int W = intro.width, H = intro.height;
  ASSERT_EQ(H, 539);
  auto frame = [&](FxWindow& w, double t, const wchar_t* name, PresentedImage& img) {
    w.Animate(w.start + t, 0.016f);
    w.dirty = true;
    w.Render();
    ASSERT_TRUE(popuptest::Snapshot(w, name, &img));
  };
  PresentedImage img;
  frame(intro, 1.0, L"intro_1.0s", img);
  // The bottom-right tile rests right of and below the centre in 255, 185, 0
  // (the shine is still over the left tiles).
  Fx::Scene sc = Fx::IntroScene(1.0f, static_cast<float>(W), static_cast<float>(H));
  uint32_t p = img.At(static_cast<int>(sc.tiles[3].left + sc.S * 0.5f),
                      static_cast<int>(sc.tiles[3].top + sc.S * 0.5f));
  EXPECT_EQ(p, 0xFFFFB900u);
  // The dimmed screen around it: black at 0.42.
  EXPECT_NEAR(static_cast<int>(img.At(20, H / 2) >> 24), 107, 2);
  frame(intro, 1.55, L"intro_1.55s", img);
  frame(intro, 2.8, L"intro_2.8s", img);
  frame(intro, 3.75, L"intro_3.75s", img);
  // The edge light along the top edge, in Windows blue.
  p = img.At(W / 2, 1);
  EXPECT_GT(p >> 24, 150u);
  EXPECT_GT(static_cast<int>(p & 0xFF), static_cast<int>((p >> 16) & 0xFF));

  IntroOptions one;
  one.tiles = 1;
  one.tileColor = 0x20C040;
  ShowFarewellOn({display}, one, nullptr, 0);
  FarewellWindow& bye = *FarewellWindows()[0];
  frame(bye, 1.2, L"farewell_1.2s", img);
  frame(bye, 2.5, L"farewell_2.5s", img);
  Fx::Scene fs = Fx::FarewellScene(2.5f, 960.f, 540.f);
  // One colour: every tile in 0x20C040.
  for (int i = 0; i < 4; ++i) {
    uint32_t q = img.At(static_cast<int>(fs.tiles[i].left + fs.S * 0.5f),
                        static_cast<int>(fs.tiles[i].top + fs.S * 0.5f));
    EXPECT_NEAR(static_cast<int>((q >> 8) & 0xFF), 0xC0, 50) << i;
    EXPECT_LT(static_cast<int>((q >> 16) & 0xFF), 0x80) << i;
  }
  frame(bye, 5.0, L"farewell_end", img);
  EXPECT_EQ(img.At(480, 270), 0xFF000000u);  // black once done
  EXPECT_EQ(img.At(5, 5), 0xFF000000u);
}

}  // namespace
