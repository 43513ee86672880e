// The genie and scale effects: strips and frames as plain values, the
// animation's life with the recording thumbnails, and a snapshot genie drawn
// for real.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "gfx/gfx.h"
#include "gfx/surface.h"
#include "dock/genie.h"
#include "dock/thumbnail_fake.h"
#include "effects_support.h"

using namespace effects_test;

namespace {

// The numbers below derive from this pair. The window is 800 x 600 and the icon is 64 x 64, with
// its top 200 px below the window's bottom and its sides within the window's sides. Together they
// span 400,200 to 1200,1064, an area of 800 x 864, so a change to either rectangle moves the
// expected strip counts, sample points and areas in the later tests.
const RECT kFrom{400, 200, 1200, 800};   // an 800 x 600 window
const RECT kIcon{900, 1000, 964, 1064};  // its dock icon below

TEST(GenieGeometry, StripCountsFollowTheWindowHeight) {
  struct Case {
    int height, thumbs, snapshot;
  } cases[] = {{150, 32, 50}, {191, 32, 63}, {192, 32, 64}, {900, 140, 300},
               {143, 32, 48}, {144, 32, 48}, {1200, 140, 360}, {3000, 140, 360}};
  for (const Case& c : cases) {
    EXPECT_EQ(GenieThumbnailStrips(c.height), c.thumbs) << c.height;
    EXPECT_EQ(GenieSnapshotStrips(c.height), c.snapshot) << c.height;
  }
}

// Pins both ends of the effect: at 0 the strips cover the window exactly, at 1 they cover the
// icon. The fractions are positions in the window's picture and must run without a break to 1, or
// the last rows of the picture would be lost.
TEST(GenieGeometry, StripsRunFromTheWindowToTheIcon) {
  std::vector<GenieStrip> s;
  GenieStrips(0.f, 48, kFrom, kIcon, s);
  ASSERT_EQ(s.size(), 48u);
  EXPECT_FLOAT_EQ(s.front().top, 200);
  EXPECT_FLOAT_EQ(s.back().bottom, 800);
  for (const GenieStrip& g : s) {
    EXPECT_FLOAT_EQ(g.left, 400);
    EXPECT_FLOAT_EQ(g.right, 1200);
  }
  EXPECT_FLOAT_EQ(s[1].topFraction, 1.f / 48);
  EXPECT_FLOAT_EQ(s.back().bottomFraction, 1.f);

  GenieStrips(1.f, 48, kFrom, kIcon, s);
  EXPECT_NEAR(s.front().top, 1000, 1e-3);
  EXPECT_NEAR(s.back().bottom, 1064, 1e-3);
  for (const GenieStrip& g : s) {
    EXPECT_NEAR(g.left, 900, 1e-3);
    EXPECT_NEAR(g.right, 964, 1e-3);
  }
}

TEST(GenieGeometry, EdgesHoldUntilTheSlideBeginsWhileThePinchGrows) {
  std::vector<GenieStrip> s;
  // 0.35 itself still belongs to the holding phase; the check at 0.36 shows that the top and
  // bottom edges move just after it.
  for (float p : {0.1f, 0.2f, 0.35f}) {
    GenieStrips(p, 32, kFrom, kIcon, s);
    EXPECT_FLOAT_EQ(s.front().top, 200) << p;
    EXPECT_FLOAT_EQ(s.back().bottom, 800) << p;
  }
  GenieStrips(0.36f, 32, kFrom, kIcon, s);
  EXPECT_GT(s.front().top, 200);
  EXPECT_GT(s.back().bottom, 800);
  // The pinch is strongest near the icon: the bottom strip is narrower.
  GenieStrips(0.3f, 32, kFrom, kIcon, s);
  EXPECT_LT(s.back().right - s.back().left, s.front().right - s.front().left);
  // From 0.45 on the pinch is complete: a strip level with the icon's top is
  // as wide as the icon.
  RECT tall{400, 200, 1200, 1100};
  // With 900 strips over a 900 px window each strip is one pixel high at rest, so index 799 is the
  // strip that ends at y = 1000, the icon's top. The slide has already begun at 0.45, so that
  // strip may have shifted a little, which the tolerance of 2 px has room for.
  GenieStrips(0.45f, 900, tall, kIcon, s);
  const GenieStrip& level = s[static_cast<size_t>((1000 - 200) * 900 / 900) - 1];
  EXPECT_NEAR(level.right - level.left, 64, 2.0);
  // An icon above the window (a dock at the top) pinches towards the top.
  RECT high{900, 0, 964, 64};
  GenieStrips(0.3f, 32, kFrom, high, s);
  EXPECT_LT(s.front().right - s.front().left, s.back().right - s.back().left);
}

TEST(GenieGeometry, StripFramesTileWithoutGaps) {
  std::vector<GenieStrip> s;
  std::vector<GenieStripFrame> f;
  GenieStrips(0.6f, 100, kFrom, kIcon, s);
  // The frames are relative to the origin passed here, so a strip at screen x 400 lands at 0 and
  // the window's bottom, 800, lands at 600.
  GenieStripFrames(s, 400, 200, SIZE{800, 600}, f);
  ASSERT_EQ(f.size(), 100u);
  // Neighbours must share the same whole-pixel edge. If a strip's bottom and the next one's top
  // were rounded to different values, a line of background or an overlap would show between them.
  for (size_t i = 1; i < f.size(); ++i) EXPECT_EQ(f[i].destination.top, f[i - 1].destination.bottom);
  EXPECT_EQ(f[0].source.top, 0);
  EXPECT_EQ(f[99].source.bottom, 600);
  for (const GenieStripFrame& x : f) {
    // A source must keep at least one row even where a strip is thin, since an empty source
    // rectangle has no picture to stretch.
    EXPECT_GE(x.source.bottom, x.source.top + 1);
    EXPECT_EQ(x.source.right, 800);
  }
  GenieStrips(0.f, 4, kFrom, kIcon, s);
  GenieStripFrames(s, 400, 200, SIZE{800, 600}, f);
  EXPECT_EQ(f[0].destination.left, 0);
  EXPECT_EQ(f[0].destination.right, 800);
  EXPECT_EQ(f[3].destination.bottom, 600);
  EXPECT_TRUE(f[2].visible);
}

// Position and opacity both run linearly with progress. The left edge goes from 400 - 400 = 0 to
// 900 - 400 = 500, so 250 half way. The opacity goes from 255 to 153, which is 60 %, so 204 half
// way.
TEST(GenieGeometry, ScaleFramesShrinkAndFade) {
  POINT origin{400, 200};
  GenieScaleFrame a = ScaleFrameAt(0.f, kFrom, kIcon, origin);
  EXPECT_EQ(a.destination.left, 0);
  EXPECT_EQ(a.destination.bottom, 600);
  EXPECT_EQ(a.opacity, 255);
  GenieScaleFrame b = ScaleFrameAt(1.f, kFrom, kIcon, origin);
  EXPECT_EQ(b.destination.left, 500);
  EXPECT_EQ(b.destination.top, 800);
  EXPECT_EQ(b.destination.right, 564);
  EXPECT_EQ(b.opacity, 153);
  GenieScaleFrame m = ScaleFrameAt(0.5f, kFrom, kIcon, origin);
  EXPECT_EQ(m.destination.left, 250);
  EXPECT_EQ(m.opacity, 204);
}

// For an ordinary window rcNormalPosition is in workspace coordinates, so the work area's offset
// of 40 is added and a top of 100 becomes 140. A tool window's is in screen coordinates and stays
// as it is. A window that restores to maximized gets the work area. The 7 px wide case returns
// false, yet out still holds the shifted rectangle, as the second check requires.
TEST(GenieGeometry, RestoredRectangleFromPlacement) {
  RECT monitor{0, 0, 1920, 1080}, work{0, 40, 1920, 1040};
  struct Case {
    RECT normal;
    UINT flags;
    bool tool;
    RECT want;
    bool ok;
  } cases[] = {
      {{100, 100, 900, 700}, 0, false, {100, 140, 900, 740}, true},
      {{100, 100, 900, 700}, 0, true, {100, 100, 900, 700}, true},
      {{100, 100, 900, 700}, WPF_RESTORETOMAXIMIZED, false, {0, 40, 1920, 1040}, true},
      {{10, 10, 17, 300}, 0, false, {10, 50, 17, 340}, false},
  };
  for (const Case& c : cases) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    wp.rcNormalPosition = c.normal;
    wp.flags = c.flags;
    RECT out{};
    EXPECT_EQ(RestoredRectFromPlacement(wp, c.tool, monitor, work, out), c.ok);
    EXPECT_TRUE(EqualRect(&out, &c.want)) << out.left << "," << out.top << "," << out.right << ","
                                          << out.bottom;
  }
}

TEST(GenieWindowTest, RestoredRectangleOfAMinimizedWindow) {
  HWND w = MakeSolidWindow(L"placement", RGB(1, 2, 3), 300, 200, 640, 480, true);
  ASSERT_TRUE(w);
  ShowWindow(w, SW_MINIMIZE);
  RECT r{};
  // While minimized, the window's own rectangle is no longer its normal place, so the size checked
  // here has to come from its stored placement.
  ASSERT_TRUE(GetRestoredRect(w, &r));
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  GetMonitorInfoW(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &mi);
  EXPECT_EQ(r.left, 300 + mi.rcWork.left - mi.rcMonitor.left);
  EXPECT_EQ(r.right - r.left, 640);
  EXPECT_EQ(r.bottom - r.top, 480);
  DestroyWindow(w);
  EXPECT_FALSE(GetRestoredRect(w, &r));
  EXPECT_FALSE(GetRestoredRect(nullptr, &r));
}

// The animation with recording thumbnails and a hand-driven clock.
class GenieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureGfx());
    // Both hooks make the test deterministic: time stands at now until a test changes it, and
    // completions gather in posted until RunPosted is called. A Play therefore starts at 50.0
    // unless the test has moved the clock.
    genie.clockForTest = [this] { return now; };
    genie.postForTest = [this](std::function<void()> fn) { posted.push_back(std::move(fn)); };
    ASSERT_TRUE(genie.Create());
    target = MakeSolidWindow(L"objetivo", RGB(200, 30, 30), 400, 200, 800, 600, true);
    ASSERT_TRUE(target);
  }
  // The genie goes first, while the target window and the members its hooks capture still exist.
  // posted is declared after genie and so would be destroyed before it.
  void TearDown() override {
    genie.Destroy();
    if (target) DestroyWindow(target);
  }
  void RunPosted() {
    // The list is moved out before anything runs, so a completion that posts again adds to a fresh
    // list, left for the next RunPosted. Looping over posted itself would break once push_back
    // reallocates it. A moved-from vector has unspecified contents, hence the clear.
    auto list = std::move(posted);
    posted.clear();
    for (auto& f : list) f();
  }

  // Declared before genie, so it is destroyed after it: members go in reverse order, and the
  // recording thumbnails outlast their user.
  ScopedThumbnails thumbs;
  Genie genie;
  double now = 50.0;
  std::vector<std::function<void()>> posted;
  HWND target = nullptr;
};

TEST_F(GenieTest, CompletionIsPostedExactlyOnceAndNeverRunInsideTickOrStop) {
  int done = 0;
  genie.Play(target, kFrom, kIcon, true, 0, 0.5, [&] { ++done; }, nullptr);
  ASSERT_TRUE(genie.IsBusy());
  EXPECT_TRUE(genie.IsBusyWith(target));
  EXPECT_FALSE(genie.IsBusyWith(reinterpret_cast<HWND>(0x1234)));
  EXPECT_EQ(genie.ThumbnailCount(), 100u);  // 600 / 6
  // The effect runs from 50.0 to 50.5, so these three ticks all fall before its end and must post
  // nothing.
  for (double t : {50.1, 50.3, 50.49}) {
    now = t;
    genie.Tick(t);
  }
  EXPECT_TRUE(posted.empty());
  genie.Tick(50.6);  // the last frame: completion posted, one tail frame
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_EQ(done, 0);
  EXPECT_TRUE(genie.IsBusy());
  genie.Tick(50.62);
  EXPECT_FALSE(genie.IsBusy());
  // Stop and a further tick on an idle genie must not post the completion again, so the count
  // stays at one.
  genie.Stop();
  genie.Tick(50.7);
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_EQ(done, 0);
  RunPosted();
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(thumbs.fake.live.empty());
  EXPECT_EQ(thumbs.fake.badCalls, 0);
}

TEST_F(GenieTest, ARestoreWaitsThreeTailFrames) {
  int done = 0;
  genie.Play(target, kFrom, kIcon, false, 1, 0.5, [&] { ++done; }, nullptr);
  ASSERT_TRUE(genie.IsBusy());
  EXPECT_EQ(genie.ThumbnailCount(), 1u);
  genie.Tick(51.0);
  EXPECT_EQ(posted.size(), 1u);
  // The finishing tick sets the count to three and each later tick takes one off, so 51.01 and
  // 51.02 leave the genie busy and 51.03 ends it. A minimize has a single tail frame.
  EXPECT_EQ(genie.TailFrames(), 3);
  genie.Tick(51.01);
  genie.Tick(51.02);
  EXPECT_TRUE(genie.IsBusy());
  genie.Tick(51.03);
  EXPECT_FALSE(genie.IsBusy());
  EXPECT_EQ(posted.size(), 1u);
}

TEST_F(GenieTest, ANewPlayPostsTheRunningCompletion) {
  int first = 0, second = 0;
  genie.Play(target, kFrom, kIcon, true, 0, 0.5, [&] { ++first; }, nullptr);
  // Replacing a running effect must not lose its completion: it is posted at this point, while the
  // second one stays pending until Stop. The last Stop finds nothing running and posts nothing.
  genie.Play(target, kFrom, kIcon, false, 0, 0.5, [&] { ++second; }, nullptr);
  ASSERT_EQ(posted.size(), 1u);
  RunPosted();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  genie.Stop();
  RunPosted();
  EXPECT_EQ(second, 1);
  genie.Stop();
  EXPECT_TRUE(posted.empty());
}

// The four cases are an effect number that draws nothing, an empty start, a target rectangle of
// zero width (5 to 5) and a handle that is no window. Here the completion runs inside Play itself
// and nothing is posted, so a caller must be ready for it before Play returns.
TEST_F(GenieTest, NothingToPlayRunsTheCompletionAtOnce) {
  struct Case {
    int effect;
    RECT from, to;
    bool window;
  } cases[] = {{2, kFrom, kIcon, true},
               {0, RECT{0, 0, 0, 0}, kIcon, true},
               {1, kFrom, RECT{5, 5, 5, 9}, true},
               {0, kFrom, kIcon, false}};
  for (const Case& c : cases) {
    int done = 0;
    HWND w = c.window ? target : reinterpret_cast<HWND>(0x7777);
    genie.Play(w, c.from, c.to, false, c.effect, 0.5, [&] { ++done; }, nullptr);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(genie.IsBusy());
  }
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(thumbs.fake.Count(RecordingThumbnails::Kind::Register), 0);
}

TEST_F(GenieTest, NoThumbnailStopsAtOnceAndPostsTheCompletion) {
  // Unlike the cases with nothing to play, the effect gets as far as asking for thumbnails. Its
  // completion then takes the posted path and has not yet run when Play returns.
  thumbs.fake.refuse = [](HWND, HWND) { return true; };
  int done = 0;
  genie.Play(target, kFrom, kIcon, false, 0, 0.5, [&] { ++done; }, nullptr);
  EXPECT_FALSE(genie.IsBusy());
  EXPECT_EQ(done, 0);
  ASSERT_EQ(posted.size(), 1u);
  RunPosted();
  EXPECT_EQ(done, 1);
}

TEST_F(GenieTest, ShortDurationsPlayForATenthOfASecond) {
  genie.Play(target, kFrom, kIcon, true, 1, 0.05, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(genie.Duration(), 0.1);
  // 0.08 s is past the requested 0.05 but short of the 0.1 minimum, so the effect must still be
  // under way; at 50.1 it enters its single tail frame. The null completion must be accepted too.
  genie.Tick(50.08);
  EXPECT_EQ(genie.TailFrames(), 0);
  genie.Tick(50.1);
  EXPECT_EQ(genie.TailFrames(), 1);
}

TEST_F(GenieTest, FirstFrameSetsSourcesAndLaterFramesSendOnlyChangedStrips) {
  genie.Play(target, kFrom, kIcon, true, 0, 0.5, nullptr, nullptr);
  ASSERT_EQ(genie.ThumbnailCount(), 100u);
  int updates = thumbs.fake.Count(RecordingThumbnails::Kind::Update);
  EXPECT_EQ(updates, 100);
  const DWORD all = DWM_TNP_RECTDESTINATION | DWM_TNP_RECTSOURCE | DWM_TNP_OPACITY |
                    DWM_TNP_VISIBLE | DWM_TNP_SOURCECLIENTAREAONLY;
  for (const auto& c : thumbs.fake.calls) {
    if (c.kind == RecordingThumbnails::Kind::Update) {
      EXPECT_EQ(c.props.dwFlags, all);
    }
  }
  // Forgets the first frame's 100 updates, so the counts below cover just the later frames. Source
  // and opacity stay the same between strip frames, so a changed strip carries its destination and
  // visibility alone.
  thumbs.fake.ClearCalls();
  genie.ApplyFrame(0.f);  // unchanged: nothing is sent
  EXPECT_EQ(thumbs.fake.Count(RecordingThumbnails::Kind::Update), 0);
  genie.ApplyFrame(0.2f);  // the pinch moves some strips' sides only
  int changed = thumbs.fake.Count(RecordingThumbnails::Kind::Update);
  EXPECT_GT(changed, 0);
  EXPECT_LE(changed, 100);
  for (const auto& c : thumbs.fake.calls) {
    if (c.kind == RecordingThumbnails::Kind::Update) {
      EXPECT_EQ(c.props.dwFlags, static_cast<DWORD>(DWM_TNP_RECTDESTINATION | DWM_TNP_VISIBLE));
    }
  }
  genie.Stop();
  EXPECT_TRUE(thumbs.fake.live.empty());
}

TEST_F(GenieTest, TooSmallCaptureFallsBackToThumbnailsAndLeavesNoneBehind) {
  RECT tiny{400, 200, 410, 210};
  genie.Play(target, kFrom, kIcon, true, 0, 0.5, nullptr, &tiny);
  EXPECT_FALSE(genie.UsingSnapshot());
  EXPECT_EQ(genie.ThumbnailCount(), 100u);
  genie.Stop();
  EXPECT_TRUE(thumbs.fake.live.empty());
}

TEST_F(GenieTest, CaptureShowsTheGenieWindowOnlyWithARegisteredThumbnail) {
  thumbs.fake.refuse = [](HWND, HWND) { return true; };
  ASSERT_TRUE(genie.Capture(target, kFrom, kFrom));
  EXPECT_FALSE(IsWindowVisible(genie.Window()));
  EXPECT_EQ(genie.ThumbnailCount(), 0u);
  EXPECT_EQ(genie.SnapshotCount(), 1u);

  thumbs.fake.refuse = nullptr;
  ASSERT_TRUE(genie.Capture(target, kFrom, kFrom));
  EXPECT_TRUE(IsWindowVisible(genie.Window()));
  EXPECT_EQ(genie.ThumbnailCount(), 1u);  // kept, so that Stop frees it
  EXPECT_EQ(genie.SnapshotCount(), 1u);   // the window's older one replaced
  genie.Stop();
  EXPECT_TRUE(thumbs.fake.live.empty());
  EXPECT_FALSE(IsWindowVisible(genie.Window()));
}

TEST_F(GenieTest, AtMostFourSnapshotsAreKept) {
  std::vector<HWND> extra;
  for (int i = 0; i < 5; ++i) {
    HWND w = MakeSolidWindow(L"x", RGB(10, 10, 10), 0, 0, 100, 100, false);
    extra.push_back(w);
    // Gives each capture its own time, 51 to 55, so that which snapshot is the oldest is
    // unambiguous.
    now += 1;
    ASSERT_TRUE(genie.Capture(w, RECT{0, 0, 100, 100}, RECT{0, 0, 100, 100}));
  }
  EXPECT_EQ(genie.SnapshotCount(), 4u);
  EXPECT_EQ(genie.FindSnapshot(extra[0]), nullptr);  // the oldest went
  EXPECT_NE(genie.FindSnapshot(extra[4]), nullptr);
  genie.DropSnapshot(extra[4]);
  EXPECT_EQ(genie.FindSnapshot(extra[4]), nullptr);
  DestroyWindow(extra[3]);
  EXPECT_EQ(genie.FindSnapshot(extra[3]), nullptr);
  // Four were kept; one was dropped by name and one went with its destroyed window, which leaves
  // two.
  EXPECT_EQ(genie.SnapshotCount(), 2u);
  genie.Stop();
  for (HWND w : extra) DestroyWindow(w);
}

TEST_F(GenieTest, ARestoreAfterADeviceChangePlaysWithThumbnails) {
  ASSERT_TRUE(genie.Capture(target, kFrom, kFrom));
  ASSERT_NE(genie.FindSnapshot(target), nullptr);
  genie.Stop();
  // A snapshot belongs to the device generation it was made under, so a higher number makes it
  // unusable: Play discards it and falls back to thumbnails. The counter is shared through
  // Gfx::Get(), so it is put back straight after Play for the tests that follow.
  Gfx::Get().generation += 1;  // as a new device would
  genie.Play(target, kFrom, kIcon, false, 0, 0.5, nullptr, nullptr);
  Gfx::Get().generation -= 1;
  EXPECT_FALSE(genie.UsingSnapshot());
  EXPECT_EQ(genie.ThumbnailCount(), 100u);
  EXPECT_EQ(genie.SnapshotCount(), 0u);
  genie.Stop();
}

TEST_F(GenieTest, SnapshotGenieDrawsTheWindowInStrips) {
  // As under Wine: no thumbnail, so the genie window stays hidden and the
  // capture sees the window itself.
  thumbs.fake.refuse = [](HWND, HWND) { return true; };
  PumpUntilPainted({target});
  genie.Play(target, kFrom, kIcon, true, 0, 0.5, nullptr, &kFrom);
  ASSERT_TRUE(genie.UsingSnapshot());
  GenieSurface* surface = genie.Surface();
  ASSERT_NE(surface, nullptr);
  EXPECT_TRUE(IsWindowVisible(surface->hwnd));
  EXPECT_EQ(surface->strips.size(), 200u);  // 600 / 3
  RECT area = genie.Area();
  EXPECT_EQ(area.left, 400);
  EXPECT_EQ(area.bottom, 1064);
  // The snapshot has been taken by now, so hiding the window shows that the strips are drawn from
  // it and not from the live window.
  ShowWindow(target, SW_HIDE);
  now = 50.3;
  genie.Tick(now);  // p = 0.6: on its way
  PresentedImage img;
  ASSERT_TRUE(RenderAndSave(*surface, L"genie_p60", img));
  EXPECT_EQ(img.width, 800);
  // The strip level with the icon is about as wide as the icon, in red.
  uint32_t mid = img.At(532, img.height - 70);
  // The sample is 532 = 932 - 400, the icon's centre, and 864 - 70 = 794, which is y 994 on the
  // screen, just above the icon's top.
  EXPECT_GT(Red(mid), 150);
  EXPECT_EQ(Alpha(img.At(2, img.height - 70)), 0);  // the sides have narrowed
  genie.Tick(50.31);
  genie.Tick(50.32);  // third tick: the capture's thumbnail goes
  EXPECT_EQ(genie.ThumbnailCount(), 0u);
  genie.Tick(50.6);
  genie.Tick(50.61);
  EXPECT_FALSE(genie.IsBusy());
  EXPECT_FALSE(IsWindowVisible(surface->hwnd));
  // The snapshot stays for the restore.
  EXPECT_NE(genie.FindSnapshot(target), nullptr);
  // No capture rectangle is passed this time, so the restore can use a snapshot only because the
  // minimize left one.
  genie.Play(target, kFrom, kIcon, false, 0, 0.5, nullptr, nullptr);
  EXPECT_TRUE(genie.UsingSnapshot());
  genie.Stop();
  EXPECT_EQ(genie.FindSnapshot(target), nullptr);  // used up by the restore
}

}  // namespace

namespace {

// Without DWM thumbnails (Wine) the genie window cannot show the scale
// effect: the surface hosts the software thumbnail instead.
TEST(GenieStandInTest, ScaleEffectDrawsThroughTheSurface) {
  ASSERT_TRUE(EnsureGfx());
  Genie genie;
  double now = 5.0;
  std::vector<std::function<void()>> posted;
  genie.clockForTest = [&] { return now; };
  genie.postForTest = [&](std::function<void()> fn) { posted.push_back(std::move(fn)); };
  ASSERT_TRUE(genie.Create());
  HWND target = MakeSolidWindow(L"escala", RGB(30, 160, 220), 400, 200, 800, 600, true);
  PumpUntilPainted({target});
  genie.Play(target, kFrom, kIcon, true, 1, 0.5, nullptr, nullptr);
  ASSERT_TRUE(genie.IsBusy());
  ASSERT_EQ(genie.ThumbnailCount(), 1u);
  GenieSurface* surface = genie.Surface();
  ASSERT_NE(surface, nullptr);
  // With a composition device the picture does not have to pass through the surface, so the window
  // and pixel checks apply only without one.
  bool composited = Gfx::Get().compDevice != nullptr;
  if (!composited) {
    EXPECT_TRUE(IsWindowVisible(surface->hwnd));
    EXPECT_FALSE(IsWindowVisible(genie.Window()));
  }
  ShowWindow(target, SW_HIDE);
  genie.Tick(5.25);  // p = 0.5: half way, at 80 % opacity
  if (!composited) {
    PresentedImage img;
    ASSERT_TRUE(RenderAndSave(*surface, L"genie_scale_p50", img));
    // Half way from (0,0)-(800,600) to (500,800)-(564,864) in the area.
    uint32_t mid = img.At(300, 500);
    // Half way the rectangle is (250,400)-(682,732), so (300,500) lies inside it and the two
    // points at y = 100 lie above it. 204 is 80 % of 255.
    EXPECT_NEAR(Alpha(mid), 204, 3);
    EXPECT_EQ(Alpha(img.At(100, 100)), 0);
    EXPECT_EQ(Alpha(img.At(600, 100)), 0);
  }
  genie.Tick(5.6);
  genie.Tick(5.61);
  EXPECT_FALSE(genie.IsBusy());
  EXPECT_FALSE(IsWindowVisible(surface->hwnd));
  EXPECT_EQ(genie.ThumbnailCount(), 0u);
  // genie is declared before now and posted, so at the end of the scope those two would go first.
  // Destroying it here keeps the variables its hooks refer to alive until it has finished.
  genie.Destroy();
  DestroyWindow(target);
}

}  // namespace

// ---- The genie in the real shell ----

#include <optional>

#include "config/config.h"
#include "support/test_support.h"

namespace {

TEST(ShellGenieTest, AMinimizedWindowPoursIntoTheDock) {
  ASSERT_TRUE(EnsureGfx());
  qvtest::KillAllQuorvane();
  // The settings file is the user's own, not one in the temporary folder, so its bytes are kept,
  // or the fact that there was none, and restored at the end.
  std::wstring settings = Config::SettingsPath();
  bool had = qvtest::FileExists(settings);
  std::string saved = had ? qvtest::ReadFileBytes(settings) : std::string();
  std::wstring dir = qvtest::NewTempDir(L"genie");
  std::wstring exe = qvtest::CopyFromBin(L"Quorvane.exe", dir);
  // The file is cut down to a UTF-16 byte order mark, which makes WritePrivateProfileStringW keep
  // it as Unicode. Earlier settings are gone as well, so the shell starts with just the values
  // written below.
  qvtest::WriteFileBytes(settings, std::string("\xFF\xFE", 2));
  WritePrivateProfileStringW(L"General", L"ShowIntro", L"0", settings.c_str());
  // The slowest effect, so a loaded machine still shows frames on the way.
  WritePrivateProfileStringW(L"Dock", L"GenieDuration", L"2000", settings.c_str());
  {
    qvtest::Process app = qvtest::Start(qvtest::BinDir() + L"\\qvtools.exe",
                                        L"color-window \"Genio\" D02060 500 150 800 600 60");
    HWND window = nullptr;
    ASSERT_TRUE(qvtest::WaitFor([&] { return (window = qvtest::FindWindowOf(L"QvToolsColorWindow", app.pid)) != nullptr; }, qvtest::kStartMs));
    qvtest::Process shell = qvtest::Start(exe, L"--no-watchdog");
    HWND main = nullptr;
    ASSERT_TRUE(qvtest::WaitFor([&] { return (main = qvtest::FindWindowOf(L"Quorvane.Main", shell.pid)) != nullptr; }, qvtest::kStartMs));
    // The window has painted (the genie pours its picture), the dock is up
    // and the tracker has listed the window (the shell then knows where the
    // minimized window pours to).
    ASSERT_TRUE(PumpMessagesUntil([] {
      // (900,450) is the centre of the tool's window: 500 + 800 / 2 and 150 + 600 / 2.
      HDC screen = GetDC(nullptr);
      const COLORREF seen = GetPixel(screen, 900, 450);
      ReleaseDC(nullptr, screen);
      return seen == RGB(0xD0, 0x20, 0x60);
    }, qvtest::kStartMs)) << "the window painted";
    const std::wstring log = dir + L"\\Quorvane.log";
    ASSERT_TRUE(PumpMessagesUntil([&] {
      const std::string text = qvtest::ReadFileBytes(log);
      return text.find("dock: created on") != std::string::npos &&
             text.find("\"Genio\"") != std::string::npos;
    }, qvtest::kStartMs)) << qvtest::ReadFileBytes(log);
    PostMessageW(window, WM_APP + 2, 0, 0);
    HWND surface = nullptr;
    bool seen = qvtest::WaitFor([&] {
      surface = qvtest::FindWindowOf(L"Quorvane.GenieSurface", shell.pid);
      return surface && IsWindowVisible(surface);
    }, qvtest::kStartMs);
    const std::string text = qvtest::ReadFileBytes(log);
    EXPECT_TRUE(seen) << text;
    EXPECT_NE(text.find("genie from 500,150,1300,750 to "), std::string::npos) << text;
    if (seen) {
      // The window's picture on its way below the window's place (without a
      // window manager Wine leaves the minimized window itself on screen),
      // narrower than the window. The edges start to move after a third of
      // the effect, so look a few times.
      // Keep the fullest frame seen: how many frames a loaded machine draws varies.
      // Frames are grabbed as fast as the screen copy allows and only the
      // fullest one is saved, so a loaded machine still samples the middle
      // of the effect.
      int pink = 0, widest = 0;
      PresentedImage fullest;
      const ULONGLONG until = GetTickCount64() + qvtest::Deadline(8000);
      while (GetTickCount64() < until && pink < 5000 && IsWindowVisible(surface)) {
        PumpMessages(10);
        PresentedImage img;
        ASSERT_TRUE(GrabScreen(img));
        int framePink = 0, frameWidest = 0;
        // The rows start below the window's bottom edge at 750, so a minimized window left on the
        // screen adds nothing to the count.
        for (int y = 760; y < 1000; ++y) {
          int row = 0;
          for (int x = 0; x < img.width; ++x) {
            uint32_t p = img.At(x, y);
            // The window's colour is 208, 32, 96. The wide limits let it through after scaling and
            // blending while shutting out greys, whose three channels are alike.
            row += Red(p) > 180 && ((p >> 8) & 0xFF) < 70 && (p & 0xFF) > 70;
          }
          framePink += row;
          frameWidest = std::max(frameWidest, row);
        }
        if (framePink > pink) {
          pink = framePink;
          widest = frameWidest;
          fullest = std::move(img);
        }
      }
      // The width stays 0 if no frame held a matching pixel, and then there is no picture to
      // write.
      if (fullest.width) WritePng(fullest, PngPath(L"shell_genie"));
      EXPECT_GT(pink, 5000);
      EXPECT_LT(widest, 800);
    }
    EXPECT_TRUE(qvtest::WaitFor([&] { return !IsWindowVisible(surface); }, 5000));
    EXPECT_TRUE(IsIconic(window));
    PresentedImage after;
    GrabScreenPng(L"shell_dock_minimized", after);

    // WM_QUIT ends the shell's message loop with exit code 0, which the wait checks, so the shell
    // leaves by its normal way out rather than being killed.
    PostMessageW(main, WM_QUIT, 0, 0);
    EXPECT_EQ(shell.Wait(20000), 0);
    PostMessageW(window, WM_CLOSE, 0, 0);
    app.Wait(5000);
  }
  // No shell may be running when the settings are put back, or it could write over them. The
  // copied program also has to have ended before its folder is removed, as Windows does not delete
  // a running executable.
  qvtest::KillAllQuorvane();
  if (had)
    qvtest::WriteFileBytes(settings, saved);
  else
    DeleteFileW(settings.c_str());
  qvtest::RemoveTree(dir);
}

}  // namespace
