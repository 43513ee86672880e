// The video editor's model, free of windows: the removed ranges (cuts) with
// their undo list, the selection, the play cursor, the timeline drags and
// playback over a frame source. The editor window drives it and draws it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "capture/video_reader.h"

// A removed range [start, end) in 100-ns units; start < end.
struct CutRange {
  int64_t start = 0;
  int64_t end = 0;
  bool operator==(const CutRange&) const = default;
};

constexpr int64_t kVideoSecond = 10000000;
// Ranges shorter than this are ignored; the selection's handles stay this
// far apart.
constexpr int64_t kMinCut = 1000000;
constexpr size_t kVideoUndoSteps = 60;

// Where frames come from: the editor's reader, or a fake in tests.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  virtual bool Seek(int64_t time) = 0;
  virtual bool Read(VideoFrame& frame) = 0;
};

// "mm:ss.t" (tenths) or "mm:ss"; from one hour on "h:mm:ss". Below 0 is 0.
std::wstring FormatTime(int64_t t, bool tenths);
// The ticks' step in seconds for a track width (pixels) and a length.
int TickStepSeconds(int trackWidth, double durationSeconds);
// The time removed before t: whole cuts that end at or before t, plus the
// part before t of a cut that holds t.
int64_t RemovedBefore(const std::vector<CutRange>& cuts, int64_t t);
// The cut holding t (start <= t < end), or -1.
int CutAt(const std::vector<CutRange>& cuts, int64_t t);
// Adds [a, b) to sorted cuts, merging ranges that touch or overlap.
std::vector<CutRange> MergeCut(std::vector<CutRange> cuts, int64_t a, int64_t b);
// The sum of the cuts' lengths.
int64_t CutTotal(const std::vector<CutRange>& cuts);
// Timeline x of a time and back, over [left, right] and a length.
int TimeToX(int64_t t, int left, int right, int64_t duration);
int64_t XToTime(int x, int left, int right, int64_t duration);
// The length of a video from its container's c and the end g of the last
// frame read near its end (0 when none): g when 0 < g <= c + 2 s, else c.
int64_t TrueLength(int64_t container, int64_t lastEnd);

// The hint and status texts.
extern const wchar_t* const kVideoHint;

class VideoTimeline {
 public:
  // Set by the owner.
  FrameSource* source = nullptr;
  int64_t duration = 0;  // > 0
  int32_t fps = 15;

  VideoFrame frame;       // on screen; empty pixels: none
  int64_t cursor = 0;
  int64_t selStart = -1, selEnd = -1;
  std::vector<CutRange> cuts;
  std::vector<std::vector<CutRange>> undo;
  bool playing = false;
  bool saving = false;
  bool unsaved = false;
  std::wstring status;
  int64_t playStartPos = 0;
  uint64_t playStartTick = 0;
  int dragMode = 0;  // 0 none, 1 pressed, 2 selecting, 3 start, 4 end
  int pressX = 0;
  int64_t dragAnchor = 0;
  int timelineLeft = 0, timelineRight = 1;  // set by the layout

  bool HasSelection() const { return selStart >= 0 && selStart < selEnd; }
  void ClearSelection() { selStart = selEnd = -1; }
  int64_t Step(bool shift) const { return shift ? kVideoSecond : kVideoSecond / (fps > 0 ? fps : 15); }

  // Moves the cursor to t (clamped) and puts the frame for it on screen.
  void Show(int64_t t);
  void AddCut(int64_t a, int64_t b);
  // Commands 1 to 6 (7, the save, is the editor's); now is the tick clock.
  void Command(int id, uint64_t now);
  void SetPlaying(bool on, uint64_t now);
  void Tick(uint64_t now);

  // Keys.
  void MarkIn();
  void MarkOut();
  void StepBy(int64_t delta);  // stops playing
  void Home();
  void End();

  int TimeX(int64_t t) const { return TimeToX(t, timelineLeft, timelineRight, duration); }
  int64_t XTime(int x) const { return XToTime(x, timelineLeft, timelineRight, duration); }
  // A press on the timeline at x; a move while dragging; the release.
  void Press(int x);
  void Drag(int x);
  void Release();
};
