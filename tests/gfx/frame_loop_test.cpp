/*
 * Drives the frame loop on the test's own thread and checks when it wakes, how it paces frames,
 * which messages it reports as input and how it ends. Surfaces join the loop by existing, and the
 * loop calls their Animate. Each test posts something before the loop starts or sets a timer,
 * because an idle loop waits for a message. The code given to PostQuitMessage comes back from
 * RunFrameLoop and shows which condition ended it.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <vector>

#include "gfx/frame_loop.h"
#include "gfx/surface.h"
#include "base/util.h"

namespace {

TEST(FrameLoop, InputMessagesAndBoundaries) {
  // These values are the edges of the mouse and keyboard ranges, and the list below has their
  // neighbours just outside: 0x020E counts, 0x020F does not.
  for (unsigned m : {0x0200u, 0x0201u, 0x020Eu, 0x0100u, 0x0109u}) EXPECT_TRUE(IsInputMessage(m)) << m;
  for (unsigned m : {0x01FFu, 0x020Fu, 0x00FFu, 0x010Au, unsigned(WM_TIMER), 0x8007u})
    EXPECT_FALSE(IsInputMessage(m)) << m;
  EXPECT_DOUBLE_EQ(NextFrameBoundary(0.0), 1.0 / 60.0);
  // 0.5 is exactly 30/60, already a boundary, and the answer is the next one. The result must be
  // strictly later than the input, or the loop would not wait at all.
  EXPECT_DOUBLE_EQ(NextFrameBoundary(0.5), 31.0 / 60.0);
  double t = 100.0 + 0.5 / 60.0;
  EXPECT_GT(NextFrameBoundary(t), t);
  EXPECT_LE(NextFrameBoundary(t) - t, 1.0 / 60.0);
}

// A surface that animates for a while, then ends the loop.
struct Counter : SurfaceWindow {
  int frames = 0;
  int quitAfter = 0;
  double until = 0;
  std::vector<float> steps;
  std::function<void(Counter&)> onFrame;
  bool Animate(double now, float dt) override {
    ++frames;
    steps.push_back(dt);
    if (onFrame) onFrame(*this);
    // Code 7 means the frame count was reached, 8 that the time was up.
    if (quitAfter && frames == quitAfter) PostQuitMessage(7);
    if (until && now >= until) PostQuitMessage(8);
    return true;
  }
};

TEST(FrameLoop, ReturnsTheQuitCodeAndNeverSpins) {
  Counter c;
  c.until = NowSeconds() + 0.3;
  PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);  // wake the idle loop once
  EXPECT_EQ(RunFrameLoop({}), 8);
  // Paced to about 60 frames a second where the compositor does not wait.
  EXPECT_GT(c.frames, 3);
  // 0.3 s at 60 frames a second is about 18 frames. The bounds leave room for slow machines, while
  // a loop that spins would go far past 40.
  EXPECT_LT(c.frames, 40);
}

TEST(FrameLoop, FirstStepAfterAnIdleWaitIsSmall) {
  Counter c;
  c.quitAfter = 2;
  bool animating = false;
  FrameLoopHooks hooks;
  hooks.animating = &animating;
  // The loop starts idle (nothing dirty): it waits until something arrives.
  UINT_PTR timer = SetTimer(nullptr, 0, 300, nullptr);
  // The timer wakes the loop after about 0.3 s. A step counted from before the wait would be about
  // that long and fail the 0.1 limit.
  EXPECT_EQ(RunFrameLoop(hooks), 7);
  KillTimer(nullptr, timer);
  ASSERT_GE(c.steps.size(), 1u);
  EXPECT_LT(c.steps[0], 0.1f) << "the step counts from the wake-up, not from before the wait";
}

TEST(FrameLoop, AnimateMayCreateAndDestroySurfaces) {
  auto victim = std::make_unique<Counter>();
  std::vector<std::unique_ptr<Counter>> born;
  Counter killer;
  killer.quitAfter = 5;
  PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
  killer.onFrame = [&](Counter& self) {
    // Destroys another surface while the loop is in the middle of its pass over them.
    if (self.frames == 1) victim.reset();
    if (self.frames <= 3) born.push_back(std::make_unique<Counter>());
  };
  EXPECT_EQ(RunFrameLoop({}), 7);
  EXPECT_EQ(born.size(), 3u);
  EXPECT_GT(born.front()->frames, 0) << "new surfaces animate from the next pass";
}

TEST(FrameLoop, OnlyMouseAndKeyboardCountAsInput) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"QvTest.Input";
  RegisterClassW(&wc);
  HWND h = CreateWindowExW(0, L"QvTest.Input", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                           wc.hInstance, nullptr);
  int inputs = 0;
  FrameLoopHooks hooks;
  hooks.onInput = [&] { ++inputs; };
  PostMessageW(h, WM_KEYDOWN, 'A', 0);
  PostMessageW(h, WM_TIMER, 1, 0);
  PostMessageW(h, 0x8007, 0, 0);
  PostMessageW(h, WM_MOUSEMOVE, 0, 0);
  PostMessageW(h, WM_USER + 5, 0, 0);
  // WM_QUIT is delivered only once the posted messages are used up, so every message above, and
  // the WM_CHAR, is handled first.
  PostQuitMessage(0);
  EXPECT_EQ(RunFrameLoop(hooks), 0);
  // WM_KEYDOWN, the WM_CHAR its translation posts, and WM_MOUSEMOVE.
  EXPECT_EQ(inputs, 3);
  DestroyWindow(h);
}

TEST(FrameLoop, EffectTickSeedsAnotherFrame) {
  int ticks = 0;
  FrameLoopHooks hooks;
  // There is no surface here, so the busy hook alone has to keep the loop going after the single
  // WM_NULL.
  hooks.effectBusy = [&] { return ticks < 3; };
  hooks.effectTick = [&](double) {
    if (++ticks == 3) PostQuitMessage(5);
  };
  PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
  EXPECT_EQ(RunFrameLoop(hooks), 5);
  EXPECT_EQ(ticks, 3);
}

}  // namespace
