// The video editor's model on a fake frame source: cuts and their merging,
// undo, the cursor after a cut, I and O, the drags, playback and the plain
// rules (times, ticks, x and time).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "capture/video_timeline.h"

namespace {

constexpr int64_t S = kVideoSecond;
constexpr int64_t D = kVideoSecond / 15;  // one frame at 15 fps

// 150 frames of D each, key frames every 15; frame k is k solid.
class FakeSource final : public FrameSource {
 public:
  int next = 0;
  int reads = 0;
  int failAt = -1;  // the frame index whose read fails
  bool Seek(int64_t t) override {
    next = static_cast<int>(t / D) / 15 * 15;
    return true;
  }
  bool Read(VideoFrame& f) override {
    ++reads;
    if (next >= 150 || next == failAt) return false;
    f.width = f.height = 1;
    f.pixels = {static_cast<uint32_t>(next)};
    f.time = next * D;
    f.duration = D;
    ++next;
    return true;
  }
};

struct Model {
  FakeSource src;
  VideoTimeline t;
  Model() {
    t.source = &src;
    t.duration = 10 * S;
    t.fps = 15;
    t.timelineLeft = 100;
    t.timelineRight = 1100;  // 100 pixels a second
  }
};

TEST(VideoCuts, MergeTouchingOverlappingAndNested) {
  struct Case {
    std::vector<CutRange> before;
    CutRange add;
    std::vector<CutRange> after;
  };
  const Case cases[] = {
      {{{2 * S, 3 * S}}, {3 * S, 4 * S}, {{2 * S, 4 * S}}},            // touching after
      {{{2 * S, 3 * S}}, {1 * S, 2 * S}, {{1 * S, 3 * S}}},            // touching before
      {{{2 * S, 4 * S}}, {3 * S, 6 * S}, {{2 * S, 6 * S}}},            // overlapping
      {{{2 * S, 8 * S}}, {3 * S, 4 * S}, {{2 * S, 8 * S}}},            // nested
      {{{1 * S, 2 * S}, {5 * S, 6 * S}}, {3 * S, 4 * S}, {{1 * S, 2 * S}, {3 * S, 4 * S}, {5 * S, 6 * S}}},
      {{{1 * S, 2 * S}, {5 * S, 6 * S}}, {2 * S, 5 * S}, {{1 * S, 6 * S}}},  // joins both
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MergeCut(c.before, c.add.start, c.add.end), c.after) << c.add.start << " " << c.add.end;
  }
}

TEST(VideoCuts, UnderATenthIsIgnoredWithoutAnUndoEntry) {
  Model m;
  m.t.Show(S / 20);  // 0.05 s
  m.t.Command(2, 0);
  EXPECT_TRUE(m.t.cuts.empty());
  EXPECT_TRUE(m.t.undo.empty());
  EXPECT_FALSE(m.t.unsaved);
  m.t.AddCut(S, S + kMinCut - 1);
  EXPECT_TRUE(m.t.cuts.empty());
  EXPECT_TRUE(m.t.undo.empty());
}

TEST(VideoCuts, SixtyOneCutsLeaveSixtyUndoSteps) {
  Model m;
  for (int i = 0; i < 61; ++i) m.t.AddCut(i * S / 7, i * S / 7 + S / 10 + 1);
  EXPECT_EQ(m.t.undo.size(), 60u);
  for (int i = 0; i < 60; ++i) m.t.Command(5, 0);
  EXPECT_TRUE(m.t.undo.empty());
  // The first state (no cuts) was dropped: the oldest one left holds one cut.
  EXPECT_EQ(m.t.cuts.size(), 1u);
}

TEST(VideoCuts, RestoreIsUndoableAndUndoMarksUnsaved) {
  Model m;
  m.t.AddCut(2 * S, 3 * S);
  m.t.unsaved = false;  // as after a save
  m.t.Command(6, 0);
  EXPECT_TRUE(m.t.cuts.empty());
  EXPECT_FALSE(m.t.unsaved);
  m.t.Command(5, 0);
  ASSERT_EQ(m.t.cuts.size(), 1u);
  EXPECT_TRUE(m.t.unsaved);
  m.t.Command(5, 0);  // back to no cuts
  EXPECT_TRUE(m.t.cuts.empty());
  EXPECT_FALSE(m.t.unsaved);
  m.t.Command(6, 0);  // nothing to restore: no undo entry
  EXPECT_TRUE(m.t.undo.empty());
}

TEST(VideoCuts, TheCursorLeavesARemovedRange) {
  {
    Model m;
    m.t.Show(4 * S);
    m.t.AddCut(3 * S, 5 * S);  // a middle cut: its end
    EXPECT_EQ(m.t.cursor, 5 * S);
    EXPECT_EQ(m.t.frame.pixels.at(0), 75u);
  }
  {
    Model m;
    m.t.Show(8 * S);
    m.t.Command(3, 0);  // everything after the cursor: just before the cut
    ASSERT_EQ(m.t.cuts.size(), 1u);
    EXPECT_EQ(m.t.cursor, 8 * S - 1);
  }
  {
    Model m;
    m.t.Show(8 * S);
    m.t.Command(2, 0);  // everything before: the cursor stays (the cut ends at it)
    EXPECT_EQ(m.t.cursor, 8 * S);
    EXPECT_EQ(m.t.status, L"Recortado. Guarda una copia para aplicarlo.");
  }
}

TEST(VideoCuts, RemoveWithoutASelectionExplains) {
  Model m;
  m.t.Command(4, 0);
  EXPECT_TRUE(m.t.cuts.empty());
  EXPECT_EQ(m.t.status, L"Arrastra sobre la l\u00ednea de tiempo para elegir un tramo (o usa I y O)");
}

TEST(VideoMarks, IAndO) {
  Model m;
  m.t.Show(3 * S);
  m.t.MarkIn();
  EXPECT_EQ(m.t.selStart, 3 * S);
  EXPECT_EQ(m.t.selEnd, 10 * S);  // no end yet: the video's end
  m.t.Show(6 * S);
  m.t.MarkOut();
  EXPECT_EQ(m.t.selStart, 3 * S);
  EXPECT_EQ(m.t.selEnd, 6 * S);
  m.t.Show(S);
  m.t.MarkOut();  // before the start: from 0
  EXPECT_EQ(m.t.selStart, 0);
  EXPECT_EQ(m.t.selEnd, S);
  m.t.Show(7 * S);
  m.t.MarkIn();  // past the end: to the video's end
  EXPECT_EQ(m.t.selStart, 7 * S);
  EXPECT_EQ(m.t.selEnd, 10 * S);
  m.t.Command(4, 0);
  ASSERT_EQ(m.t.cuts.size(), 1u);
  EXPECT_EQ(m.t.cuts[0], (CutRange{7 * S, 10 * S}));
  EXPECT_FALSE(m.t.HasSelection());
}

TEST(VideoDrags, SelectMoveTheHandlesAndClearAShortOne) {
  Model m;
  m.t.Press(300);  // 2 s
  EXPECT_EQ(m.t.dragMode, 1);
  EXPECT_EQ(m.t.cursor, 2 * S);
  m.t.Drag(304);  // within 5 pixels: still a press
  EXPECT_EQ(m.t.dragMode, 1);
  m.t.Drag(600);
  EXPECT_EQ(m.t.dragMode, 2);
  EXPECT_EQ(m.t.selStart, 2 * S);
  EXPECT_EQ(m.t.selEnd, 5 * S);
  m.t.Release();
  EXPECT_TRUE(m.t.HasSelection());
  m.t.Press(303);  // near the start's x
  EXPECT_EQ(m.t.dragMode, 3);
  m.t.Drag(900);  // past the end: held 0.1 s before it
  EXPECT_EQ(m.t.selStart, 5 * S - kMinCut);
  m.t.Release();
  EXPECT_TRUE(m.t.HasSelection());
  m.t.Press(603);  // 13 pixels from the start's x (590), 3 from the end's
  EXPECT_EQ(m.t.dragMode, 4);
  m.t.Drag(0);  // before the start: held 0.1 s after it
  EXPECT_EQ(m.t.selEnd, 5 * S);
  EXPECT_EQ(m.t.cursor, 5 * S);
  m.t.Release();
  EXPECT_TRUE(m.t.HasSelection());
  // A drag of under 0.1 s is cleared on release.
  m.t.ClearSelection();
  m.t.Press(700);
  m.t.Drag(706);
  EXPECT_EQ(m.t.dragMode, 2);
  m.t.Release();
  EXPECT_FALSE(m.t.HasSelection());
  EXPECT_EQ(m.t.dragMode, 0);
}

TEST(VideoPlayback, StartsOverAtTheEndAndSkipsACut) {
  {
    Model m;
    m.t.Show(10 * S - S / 20);
    m.t.SetPlaying(true, 1000);
    EXPECT_TRUE(m.t.playing);
    EXPECT_EQ(m.t.cursor, 0);
    EXPECT_EQ(m.t.playStartPos, 0);
    EXPECT_EQ(m.t.playStartTick, 1000u);
  }
  {
    Model m;
    m.t.AddCut(2 * S, 4 * S);
    m.t.Show(3 * S);
    m.t.SetPlaying(true, 0);
    EXPECT_EQ(m.t.cursor, 4 * S);
  }
  {
    Model m;
    m.t.AddCut(2 * S, 10 * S);
    m.t.Show(3 * S);
    m.t.SetPlaying(true, 0);  // the cut reaches the end: from 0
    EXPECT_EQ(m.t.cursor, 0);
  }
}

TEST(VideoPlayback, TickCoversTrailsAndStops) {
  Model m;
  m.t.Show(0);
  m.t.SetPlaying(true, 0);
  // Within the frame on screen: only the cursor moves.
  int reads = m.src.reads;
  m.t.Tick(30);
  EXPECT_EQ(m.t.cursor, 30 * 10000);
  EXPECT_EQ(m.src.reads, reads);
  // Half a second later: frames read up to the one covering it.
  m.t.Tick(500);
  EXPECT_EQ(m.t.cursor, S / 2);
  EXPECT_EQ(m.t.frame.pixels.at(0), 7u);
  EXPECT_EQ(m.src.reads - reads, 7);
  // 5 s on: 12 reads at most, the cursor trails at the last frame's end.
  reads = m.src.reads;
  m.t.Tick(6000);
  EXPECT_EQ(m.src.reads - reads, 12);
  EXPECT_EQ(m.t.frame.pixels.at(0), 19u);
  EXPECT_EQ(m.t.cursor, 20 * D);
  EXPECT_TRUE(m.t.playing);
  // A failed first read ends playback at the end.
  m.src.failAt = m.src.next;
  m.t.Tick(6100);
  EXPECT_FALSE(m.t.playing);
  EXPECT_EQ(m.t.cursor, 10 * S - 1);
}

TEST(VideoPlayback, ALaterFailedReadShowsTheLastFrame) {
  Model m;
  m.t.Show(0);
  m.t.SetPlaying(true, 0);
  m.src.failAt = 5;
  m.t.Tick(1000);
  EXPECT_FALSE(m.t.playing);
  EXPECT_EQ(m.t.frame.pixels.at(0), 4u);
  EXPECT_EQ(m.t.cursor, 10 * S - 1);
}

TEST(VideoPlayback, TickJumpsOverACutAndStopsAtTheEnd) {
  Model m;
  m.t.AddCut(S, 2 * S);
  m.t.Show(0);
  m.t.SetPlaying(true, 0);
  m.t.Tick(1500);  // inside the cut: to its end, the clock restarts there
  EXPECT_EQ(m.t.cursor, 2 * S);
  EXPECT_EQ(m.t.playStartPos, 2 * S);
  EXPECT_EQ(m.t.playStartTick, 1500u);
  m.t.Tick(1500 + 9000);
  EXPECT_FALSE(m.t.playing);
  EXPECT_EQ(m.t.cursor, 10 * S - 1);
}

TEST(VideoRules, TimeAndX) {
  EXPECT_EQ(TimeToX(5 * S, 100, 1100, 10 * S), 600);
  EXPECT_EQ(XToTime(600, 100, 1100, 10 * S), 5 * S);
  EXPECT_EQ(XToTime(0, 100, 1100, 10 * S), 0);          // clamped
  EXPECT_EQ(XToTime(5000, 100, 1100, 10 * S), 10 * S);  // clamped
  // A timeline of no width counts as one pixel.
  EXPECT_EQ(TimeToX(5 * S, 100, 100, 10 * S), 100);
  EXPECT_EQ(TimeToX(10 * S, 100, 50, 10 * S), 101);
  EXPECT_EQ(XToTime(101, 100, 90, 10 * S), 10 * S);
  EXPECT_EQ(XToTime(100, 100, 90, 10 * S), 0);
}

TEST(VideoRules, FormatTime) {
  struct Case {
    int64_t t;
    bool tenths;
    const wchar_t* text;
  };
  const Case cases[] = {
      {0, true, L"00:00.0"},        {-5, true, L"00:00.0"},          {65 * S + 3 * S / 10, true, L"01:05.3"},
      {65 * S, false, L"01:05"},     {3600 * S, true, L"1:00:00"},    {3725 * S + S / 2, false, L"1:02:05"},
      {59 * 60 * S + 59 * S + 9 * S / 10, true, L"59:59.9"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatTime(c.t, c.tenths), c.text) << c.t;
}

TEST(VideoRules, TickStep) {
  EXPECT_EQ(TickStepSeconds(900, 10), 1);    // room 10
  EXPECT_EQ(TickStepSeconds(900, 11), 2);
  EXPECT_EQ(TickStepSeconds(100, 10), 5);    // room 3 (the floor)
  EXPECT_EQ(TickStepSeconds(900, 600), 60);
  EXPECT_EQ(TickStepSeconds(900, 100000), 600);
}

TEST(VideoRules, RemovedBefore) {
  const std::vector<CutRange> cuts = {{S, 2 * S}, {4 * S, 6 * S}};
  EXPECT_EQ(RemovedBefore(cuts, S / 2), 0);
  EXPECT_EQ(RemovedBefore(cuts, 2 * S), S);      // a cut ending at t counts whole
  EXPECT_EQ(RemovedBefore(cuts, 5 * S), 2 * S);  // part of the second
  EXPECT_EQ(RemovedBefore(cuts, 9 * S), 3 * S);
  EXPECT_EQ(CutAt(cuts, 4 * S), 1);
  EXPECT_EQ(CutAt(cuts, 6 * S), -1);
}

TEST(VideoRules, TrueLength) {
  EXPECT_EQ(TrueLength(10 * S, 0), 10 * S);                // nothing read near the end
  EXPECT_EQ(TrueLength(10 * S, 9 * S), 9 * S);             // shorter
  EXPECT_EQ(TrueLength(10 * S, 12 * S), 12 * S);           // up to 2 s longer
  EXPECT_EQ(TrueLength(10 * S, 12 * S + 1), 10 * S);       // more: the container
}

}  // namespace
