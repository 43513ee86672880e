/*
 * Turns times into timeline positions and labels, keeps the sorted list of cuts, and plays frames
 * from a pull-style source. Show is the way to jump: it moves the cursor, seeks and reads until
 * the frame covering that time is found, whereas Tick only reads onward from where Show left the
 * source. Cuts are half-open and never touch once MergeCut has run, which lets playback skip one
 * with a single jump. Dragging goes through Press, Drag and Release, sharing dragMode.
 */
#include "capture/video_timeline.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>

const wchar_t* const kVideoHint =
    L"Espacio: reproducir \u00b7 I / O: marcar inicio y fin \u00b7 Supr: quitar selecci\u00f3n \u00b7 "
    L"\u2190 \u2192: cuadro a cuadro";

// A t of 754,000,000 is 75.4 s and gives "01:15.4" with tenths. From one hour on the tenths are
// dropped even when asked for.
std::wstring FormatTime(int64_t t, bool tenths) {
  if (t < 0) t = 0;
  const long long total = t / kVideoSecond;
  const long long h = total / 3600, m = (total / 60) % 60, s = total % 60;
  wchar_t buf[48];
  if (h > 0)
    swprintf(buf, 48, L"%lld:%02lld:%02lld", h, m, s);
  else if (tenths)
    swprintf(buf, 48, L"%02lld:%02lld.%lld", total / 60, s, static_cast<long long>((t / 1000000) % 10));
  else
    swprintf(buf, 48, L"%02lld:%02lld", total / 60, s);
  return buf;
}

// Picks the smallest step that leaves about 90 pixels per tick, with room for at least three. A
// 900-pixel track has room for 10, so 95 s gets a step of 10 (9.5 ticks), as 5 would need 19.
int TickStepSeconds(int trackWidth, double durationSeconds) {
  static const int steps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600};
  const double room = std::max(trackWidth / 90.0, 3.0);
  for (int s : steps)
    if (room >= durationSeconds / s) return s;
  return 600;
}

int64_t RemovedBefore(const std::vector<CutRange>& cuts, int64_t t) {
  int64_t r = 0;
  for (const CutRange& c : cuts) {
    if (c.end <= t)
      r += c.end - c.start;
    else if (c.start < t)
      r += t - c.start;
  }
  return r;
}

int CutAt(const std::vector<CutRange>& cuts, int64_t t) {
  for (size_t i = 0; i < cuts.size(); ++i)
    if (cuts[i].start <= t && t < cuts[i].end) return static_cast<int>(i);
  return -1;
}

// Sorting first means each range need only be compared with the last one kept. Adding [10, 20) to
// [0, 10) and [20, 30) leaves the single cut [0, 30), because touching ends count as joined.
std::vector<CutRange> MergeCut(std::vector<CutRange> cuts, int64_t a, int64_t b) {
  cuts.push_back(CutRange{a, b});
  std::sort(cuts.begin(), cuts.end(), [](const CutRange& x, const CutRange& y) {
    return x.start != y.start ? x.start < y.start : x.end < y.end;
  });
  std::vector<CutRange> out;
  for (const CutRange& c : cuts) {
    if (!out.empty() && c.start <= out.back().end)
      out.back().end = std::max(out.back().end, c.end);
    else
      out.push_back(c);
  }
  return out;
}

int64_t CutTotal(const std::vector<CutRange>& cuts) {
  int64_t total = 0;
  for (const CutRange& c : cuts) total += c.end - c.start;
  return total;
}

// A track without width counts as one pixel and a length of 0 as 1, so neither division can be by
// zero.
int TimeToX(int64_t t, int left, int right, int64_t duration) {
  const int span = right - left <= 0 ? 1 : right - left;
  const double d = duration > 0 ? static_cast<double>(duration) : 1.0;
  return left + static_cast<int>(static_cast<double>(t) / d * span);
}

// Positions outside the track are clamped, so a drag past the right edge gives duration itself;
// Show brings that back to duration - 1.
int64_t XToTime(int x, int left, int right, int64_t duration) {
  const int span = right - left <= 0 ? 1 : right - left;
  const double f = std::clamp(static_cast<double>(x - left) / span, 0.0, 1.0);
  return static_cast<int64_t>(f * static_cast<double>(duration));
}

int64_t TrueLength(int64_t container, int64_t lastEnd) {
  return lastEnd > 0 && lastEnd <= container + 2 * kVideoSecond ? lastEnd : container;
}

void VideoTimeline::Show(int64_t t) {
  t = std::clamp<int64_t>(t, 0, std::max<int64_t>(duration - 1, 0));
  // Set before the seek, so the cursor moves even when the source fails and the old frame stays
  // up.
  cursor = t;
  if (!source || !source->Seek(t)) return;
  VideoFrame got, f;
  bool any = false;
  // Reads on from wherever Seek landed until a frame ends after t. If the source runs out first,
  // the last frame read is shown; the bound keeps a bad source from looping for long.
  for (int i = 0; i < 400; ++i) {
    if (!source->Read(f)) break;
    got = std::move(f);
    f = VideoFrame{};
    any = true;
    if (t < got.time + got.duration) break;
  }
  if (any) frame = std::move(got);
}

void VideoTimeline::AddCut(int64_t a, int64_t b) {
  // Also rejects empty and reversed ranges, such as cutting up to a cursor at 0, before anything
  // reaches the undo list.
  if (b - a < kMinCut) return;
  undo.push_back(cuts);
  if (undo.size() > kVideoUndoSteps) undo.erase(undo.begin());
  cuts = MergeCut(std::move(cuts), a, b);
  unsaved = true;
  const int in = CutAt(cuts, cursor);
  // The cursor must not rest inside removed time: it goes to the cut's end, or just before its
  // start when the cut runs to the end of the video.
  if (in >= 0) {
    const CutRange c = cuts[static_cast<size_t>(in)];
    if (c.end < duration)
      Show(c.end);
    else
      Show(std::max<int64_t>(c.start - 1, 0));
  }
  ClearSelection();
  status = L"Recortado. Guarda una copia para aplicarlo.";
}

void VideoTimeline::Command(int id, uint64_t now) {
  switch (id) {
    case 1:
      SetPlaying(!playing, now);
      break;
    case 2:
      AddCut(0, cursor);
      break;
    case 3:
      AddCut(cursor, duration);
      break;
    case 4:
      if (!HasSelection())
        status = L"Arrastra sobre la l\u00ednea de tiempo para elegir un tramo (o usa I y O)";
      else
        AddCut(selStart, selEnd);
      break;
    case 5:
      if (!undo.empty()) {
        cuts = std::move(undo.back());
        undo.pop_back();
        unsaved = !cuts.empty();
        status.clear();
      }
      break;
    case 6:
      if (!cuts.empty()) {
        // Clearing is itself undoable: command 5 brings the whole list back.
        undo.push_back(cuts);
        if (undo.size() > kVideoUndoSteps) undo.erase(undo.begin());
        cuts.clear();
        unsaved = false;
        status.clear();
      }
      break;
    default:
      break;
  }
}

void VideoTimeline::SetPlaying(bool on, uint64_t now) {
  if (on == playing) return;
  if (on) {
    // Starting within 0.1 s of the end plays from the beginning.
    if (cursor >= duration - kMinCut) Show(0);
    const int in = CutAt(cuts, cursor);
    if (in >= 0) {
      const int64_t end = cuts[static_cast<size_t>(in)].end;
      Show(end >= duration ? 0 : end);
    }
    // Seeks again even if the cursor has not moved, because Tick reads frames in sequence and
    // needs the source to stand just after the frame on screen.
    Show(cursor);
    playStartPos = cursor;
    playStartTick = now;
  }
  playing = on;
}

void VideoTimeline::Tick(uint64_t now) {
  if (!playing) return;
  // The tick clock counts milliseconds and positions are in 100-ns units: 250 ticks add 2,500,000.
  int64_t p = playStartPos + static_cast<int64_t>(now - playStartTick) * 10000;
  const int in = CutAt(cuts, p);
  if (in >= 0) {
    p = cuts[static_cast<size_t>(in)].end;
    if (p >= duration) {
      SetPlaying(false, now);
      return;
    }
    // The clock is anchored anew at the cut's end; otherwise the next tick would compute a
    // position from the old start and fall back into the cut.
    Show(p);
    playStartPos = p;
    playStartTick = now;
  }
  if (p >= duration) {
    SetPlaying(false, now);
    cursor = duration - 1;
    return;
  }
  // The frame on screen still covers p, so nothing is read.
  if (!frame.pixels.empty() && frame.time <= p && p < frame.time + frame.duration) {
    cursor = p;
    return;
  }
  VideoFrame last, f;
  int read = 0;
  // Catches up by at most 12 frames a tick. If that is not enough, the last one is shown and the
  // next tick goes on from there.
  for (int i = 0; i < 12; ++i) {
    if (!source || !source->Read(f)) {
      if (read > 0) frame = std::move(last);
      cursor = duration - 1;
      SetPlaying(false, now);
      return;
    }
    last = std::move(f);
    f = VideoFrame{};
    ++read;
    if (p < last.time + last.duration) break;
  }
  frame = std::move(last);
  // When decoding lags behind, the cursor stops at the end of the frame shown instead of running
  // ahead of the picture.
  cursor = std::min(p, frame.time + frame.duration);
}

void VideoTimeline::MarkIn() {
  selStart = cursor;
  // With no end marked, or one at or before the new start, the selection reaches to the end of the
  // video.
  if (selStart >= selEnd) selEnd = duration;
}

void VideoTimeline::MarkOut() {
  selEnd = cursor;
  if (selStart < 0 || selStart >= selEnd) selStart = 0;
}

void VideoTimeline::StepBy(int64_t delta) {
  playing = false;
  Show(cursor + delta);
}

void VideoTimeline::Home() {
  playing = false;
  Show(0);
}

void VideoTimeline::End() {
  playing = false;
  Show(duration - 1);
}

void VideoTimeline::Press(int x) {
  playing = false;
  // The start handle is tested first, so it wins when both are within reach.
  if (HasSelection() && std::abs(x - TimeX(selStart)) < 7) {
    dragMode = 3;
  } else if (HasSelection() && std::abs(x - TimeX(selEnd)) < 7) {
    dragMode = 4;
  } else {
    dragMode = 1;
    pressX = x;
    dragAnchor = XTime(x);
    Show(dragAnchor);
  }
}

void VideoTimeline::Drag(int x) {
  if (dragMode == 0) return;
  int64_t t = XTime(x);
  // Moves of up to 5 pixels still count as a click, which leaves an existing selection alone.
  if (dragMode == 1 && std::abs(x - pressX) > 5) dragMode = 2;
  if (dragMode == 2) {
    selStart = std::min(dragAnchor, t);
    selEnd = std::max(dragAnchor, t);
  } else if (dragMode == 3) {
    t = std::min(t, selEnd - kMinCut);
    selStart = t;
  } else if (dragMode == 4) {
    t = std::max(t, selStart + kMinCut);
    selEnd = t;
  }
  Show(t);
}

void VideoTimeline::Release() {
  if (dragMode == 0) return;
  // Drops a selection shorter than 0.1 s, which AddCut would ignore anyway.
  if (selEnd - selStart < kMinCut) ClearSelection();
  dragMode = 0;
}
