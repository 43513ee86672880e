// The dock's frame steps with synthetic time: fades, bounces, attention,
// magnification easing, the autohide rule and slide.
#include <gtest/gtest.h>

#include <cmath>

#include "dock/dock_anim.h"

namespace {

// One frame is about 0.0167 s, so the 0.02 s tolerances below allow a change to be seen one frame
// late and no more.
constexpr float kFrame = 1.f / 60;

// A stall of 0.2 s counts as 0.05 s, and a clock that runs backwards counts as no time at all.
TEST(DockAnim, FrameStepIsClamped) {
  EXPECT_FLOAT_EQ(ClampFrameStep(0.2f), 0.05f);
  EXPECT_FLOAT_EQ(ClampFrameStep(-0.1f), 0);
  EXPECT_FLOAT_EQ(ClampFrameStep(0.016f), 0.016f);
}

TEST(DockAnim, FadeTakesAFifthOfASecondAndNeverOvershoots) {
  DockItem item;
  item.opacity = 0;
  item.targetOpacity = 1;
  // The step reports whether the item still moves. Each one adds 0.05 / 0.22, about 0.227, so five
  // would reach 1.136 and the last is cut to exactly 1; after that the step returns false.
  EXPECT_TRUE(StepDockItem(item, 0, 0.05f, 48));
  EXPECT_NEAR(item.opacity, 0.05f / 0.22f, 1e-6);
  for (int i = 0; i < 4; ++i) StepDockItem(item, 0, 0.05f, 48);
  EXPECT_FLOAT_EQ(item.opacity, 1);
  EXPECT_FALSE(StepDockItem(item, 0, 0.05f, 48));
  item.targetOpacity = 0;
  for (int i = 0; i < 5; ++i) StepDockItem(item, 0, 0.05f, 48);
  EXPECT_FLOAT_EQ(item.opacity, 0);
}

// Runs the bounce at 60 frames a second from t0 until it stops or `until`;
// calls onFrame(now) before each step. Returns when it stopped (or -1).
template <typename F>
double RunBounce(DockItem& item, double t0, double until, F onFrame) {
  // onFrame runs before the step, so what it changes at `now` already counts in that frame's step.
  // A negative bounceStart is the mark that no bounce runs.
  for (double now = t0; now < until; now += kFrame) {
    onFrame(now);
    StepDockItem(item, now, kFrame, 48);
    if (item.bounceStart < 0) return now;
  }
  return -1;
}

TEST(DockAnim, LaunchBounceEndsWithThePeriodInWhichTheAppRan) {
  DockItem item;
  item.opacity = 1;
  item.launching = true;
  item.launchTime = 100;
  item.bounceStart = 100;
  // The app runs from 100.3, in the middle of the first hop. The hop is still finished, so the
  // stop comes near 100.62 and the offset is back at 0 instead of jumping there.
  double stop = RunBounce(item, 100, 130, [&](double now) {
    if (now >= 100.3) item.running = true;
  });
  EXPECT_FALSE(item.launching);
  EXPECT_NEAR(stop, 100.62, 0.02);
  EXPECT_EQ(item.bounceOffset, 0);

  // An app that never opens a window bounces for ten seconds and stops at
  // the next period end.
  DockItem never = item;
  // The copy brings along the finished state of the first item, so running, launching and both
  // start times have to be set again.
  never.running = false;
  never.launching = true;
  never.launchTime = 200;
  never.bounceStart = 200;
  stop = RunBounce(never, 200, 230, [](double) {});
  // With a period of 0.62 s, 10 / 0.62 is 16.1, rounded up to 17 periods: the stop would come
  // 10.54 s after the launch.
  double periods = std::ceil(10 / kBouncePeriod);
  EXPECT_NEAR(stop, 200 + periods * kBouncePeriod, 0.02);
}

TEST(DockAnim, AttentionBouncesThreeTimesAndStopsAtThePeriodEnd) {
  DockItem item;
  item.opacity = 1;
  item.attention = true;
  item.attentionUntil = 10 + kAttentionSeconds;
  item.bounceStart = 10;
  double stop = RunBounce(item, 10, 20, [](double) {});
  // The end of the attention time has to fall on a period end, otherwise the bounce would run on
  // past it and miss this tolerance.
  EXPECT_NEAR(stop, 10 + kAttentionSeconds, 0.02);
  EXPECT_FALSE(item.attention);

  // Coming to the foreground mid-bounce ends it at the end of that period.
  DockItem early;
  early.opacity = 1;
  early.attention = true;
  early.attentionUntil = 10 + kAttentionSeconds;
  early.bounceStart = 10;
  stop = RunBounce(early, 10, 20, [&](double now) {
    // 10.7 lies in the second period, so that one is completed and the third never starts.
    if (now >= 10.7) {
      early.attention = false;
      early.attentionUntil = 0;
    }
  });
  EXPECT_NEAR(stop, 10 + 2 * kBouncePeriod, 0.02);
}

TEST(DockAnim, BounceHeightPeaksJustBeforeTheMiddle) {
  float best = 0;
  double at = 0;
  // A scan in steps of a millisecond; the strict comparison keeps the earliest of equal heights.
  // For a 48 pixel icon the peak is about 24.5 pixels.
  for (double u = 0; u < kBouncePeriod; u += 0.001) {
    float h = BounceHeight(u, 48);
    if (h > best) best = h, at = u;
  }
  EXPECT_NEAR(best / 48, 0.51, 0.01);
  EXPECT_LT(at, kBouncePeriod / 2);
  EXPECT_NEAR(BounceHeight(0, 48), 0, 1e-4);
}

TEST(DockAnim, MagnificationEasesAndSnaps) {
  float m = 0;
  m = StepMagnify(m, 1, 0.05f);
  // The rest of the way shrinks by a factor e every 0.05 s, so the first step covers about 0.632
  // of it. Easing alone only approaches the target, hence the exact comparison with 1 after twenty
  // more steps.
  EXPECT_NEAR(m, 1 - std::exp(-1.f), 1e-5);
  for (int i = 0; i < 20; ++i) m = StepMagnify(m, 1, 0.05f);
  EXPECT_EQ(m, 1);
  EXPECT_EQ(StepMagnify(0.5f, 0.5f, 0.05f), 0.5f);
  // A step of no time leaves the value alone even though the target is elsewhere.
  EXPECT_EQ(StepMagnify(0.5f, 0, 0), 0.5f);
}

// The base case for the rules: autohide on with a delay of one second and all other fields at
// their defaults. Each check starts from a fresh one, so conditions set earlier do not carry over.
DockShowInput Shown(double now) {
  DockShowInput in;
  in.now = now;
  in.autohide = true;
  in.autohideDelayMs = 1000;
  return in;
}

TEST(DockAnim, ShouldShowRules) {
  DockShowInput in = Shown(50);
  in.introEnd = 60;
  in.autohide = false;
  EXPECT_FALSE(ShouldShowDock(in));  // the intro comes first
  in.now = 61;
  EXPECT_TRUE(ShouldShowDock(in));
  in = Shown(50);
  EXPECT_FALSE(ShouldShowDock(in));  // no pointer history: hide at once
  in.pointerInside = true;
  EXPECT_TRUE(ShouldShowDock(in));
  in = Shown(50);
  in.dragging = true;
  EXPECT_TRUE(ShouldShowDock(in));
  in = Shown(50);
  in.showUntil = 50.5;
  EXPECT_TRUE(ShouldShowDock(in));
  in = Shown(50);
  // An open menu alone does not hold the dock; popupOpen does.
  in.menuOpen = true;
  EXPECT_FALSE(ShouldShowDock(in));
  in.popupOpen = true;
  EXPECT_TRUE(ShouldShowDock(in));
  in = Shown(50);
  in.anyAttention = true;
  EXPECT_TRUE(ShouldShowDock(in));
  in = Shown(50);
  // Left 0.8 s ago is within the delay of 1 s, left 1.1 s ago is past it.
  in.leaveTime = 49.2;
  EXPECT_TRUE(ShouldShowDock(in));
  in.leaveTime = 48.9;
  EXPECT_FALSE(ShouldShowDock(in));
}

TEST(DockAnim, AutohideSlidesOutAfterTheDelay) {
  // The pointer leaves at t = 10; delay 1000 ms.
  float hidden = 0;
  double started = -1, done = -1;
  for (double now = 10; now < 13; now += kFrame) {
    DockShowInput in = Shown(now);
    in.leaveTime = 10;
    float target = ShouldShowDock(in) ? 0.f : 1.f;
    // An introEnd of 0 lies far in the past, so the ordinary slide speed applies: 0.2 s, about
    // twelve frames.
    hidden = StepHidden(hidden, target, kFrame, now, 0);
    if (hidden > 0 && started < 0) started = now;
    if (hidden >= 1 && done < 0) done = now;
  }
  EXPECT_NEAR(started, 11, 0.02);
  EXPECT_NEAR(done - started, 0.2, 0.03);
}

TEST(DockAnim, FirstSlideInAfterTheIntroIsSlower) {
  float hidden = 1;
  double done = -1;
  const double introEnd = 5;
  for (double now = 4; now < 8; now += kFrame) {
    DockShowInput in = Shown(now);
    in.autohide = false;
    in.introEnd = introEnd;
    // Until introEnd the rule answers "hide", which keeps the value at exactly 1. The first slide
    // after it takes 0.7 s.
    hidden = StepHidden(hidden, ShouldShowDock(in) ? 0.f : 1.f, kFrame, now, introEnd);
    if (now < introEnd) {
      EXPECT_EQ(hidden, 1);
    }
    if (hidden <= 0 && done < 0) done = now;
  }
  EXPECT_NEAR(done - introEnd, 0.7, 0.03);
  // Later slides take 0.2 s.
  EXPECT_NEAR(StepHidden(0, 1, 0.05f, 100, introEnd), 0.25f, 1e-6);
}

// An effect of 2000 ms is held for 2.2 s, 0.2 s beyond its end. One of 500 ms gets 1.2 s, more
// than that margin alone would give.
TEST(DockAnim, MinimizeHoldCoversTheWholeEffect) {
  EXPECT_DOUBLE_EQ(MinimizeHoldSeconds(500), 1.2);
  EXPECT_DOUBLE_EQ(MinimizeHoldSeconds(2000), 2.2);
}

}  // namespace
