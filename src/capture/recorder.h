// The screen recorder: films a rectangle of the screen into a video file in
// Videos\Capturas at 15 frames a second, with a red ring around the area and
// a small bar showing the time and a stop button.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/unique_handle.h"
#include "capture/video_sink.h"
#include "gfx/toast_image.h"

// The end of a recording, on the UI thread: the kept file (empty when none),
// a 96 x 96 thumbnail of the first frame or null, the length in seconds and
// an error text (empty, or a sentence for the user; a kept file can come
// with one when the recording stopped early).
using RecordCallback = std::function<void(const std::wstring& path, std::shared_ptr<ToastImage> thumbnail,
                                          double seconds, const std::wstring& error)>;

// The clock frames are paced and stamped on: a counter and its ticks per
// second. Empty members are the performance counter.
struct RecorderClock {
  std::function<int64_t()> counter;
  int64_t frequency = 0;
};

namespace RecorderRules {

// The frame size of a selection: each side rounded down to even; false when
// either is below 64.
bool FrameSize(const RECT& selection, int32_t& width, int32_t& height);

// width × height × fps × 0.09 bits per second, within 600 000 … 8 000 000.
uint32_t Bitrate(int32_t width, int32_t height, int32_t fps);

// Where the 196 × 42 bar goes for a recorded rect on a monitor: centred under
// it, above it when there is no room below, inside its bottom when there is
// none above either; within the monitor's sides.
POINT BarPosition(const RECT& rect, const RECT& monitor);

// A counter difference in 100-ns units, without overflow for any counter
// rate and any length up to centuries: q × 10⁷ + r × 10⁷ / f.
int64_t CounterTo100ns(int64_t delta, int64_t frequency);

// A frame's sample time: the elapsed time, or just after the previous one
// when the clock did not move on (times strictly increase).
int64_t SampleTime(int64_t elapsed, int64_t previous);

// The wait before the next frame in milliseconds (0: go on at once): frame n
// is due at n × d; elapsed counts from the start (100-ns units).
DWORD PacingWait(int64_t framesWritten, int64_t frameDuration, int64_t elapsed);

// The end of a recording once the writer is finalized: the frames written,
// the error so far, Finalize's result and the seconds the clock gave.
struct Outcome {
  double seconds = 0;  // 0: nothing is kept
  std::wstring error;
  bool finalizeFailed = false;  // to be logged
};
Outcome Finish(int64_t framesWritten, const std::wstring& errorSoFar, HRESULT finalizeHr,
               double clockSeconds);

// The error text for a sink that could not begin.
std::wstring BeginError(SinkBegin status);

// "Grabación YYYY-MM-DD HHMMSS" for the given local time.
std::wstring Stem(const SYSTEMTIME& t);

// The bar's time text: "%02u:%02u" of the milliseconds since the start.
std::wstring ElapsedText(uint64_t milliseconds);

}  // namespace RecorderRules

class Recorder {
 public:
  struct Impl;

  Recorder() = default;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;
  // Asks a running recording to stop; the thread keeps its own reference
  // and finishes the file.
  ~Recorder();

  // Starts recording rect (screen coordinates). False, with the callback
  // never called, when a recording runs, the frame would be under 64 pixels
  // on a side, there is no Videos folder, or the thread cannot start.
  bool Start(RECT rect, RecordCallback callback);
  // Asks the recording to end; the end comes through the callback.
  void Stop();
  bool IsRecording() const;
  // Stops the recording and waits up to ms for its file to be finished,
  // then removes its windows without calling the callback (for the process's
  // end, when the UI thread pumps no more). True when nothing runs any more.
  bool StopAndWait(DWORD ms);

  // The recording bar and ring of the current recording (null when none or
  // not made), and the bar's stop button in bar pixels.
  HWND BarWindow() const;
  HWND FrameWindow() const;
  static RECT StopButton();

  // ---- Seams; empty members are the real thing ----
  // Makes the sink of each recording.
  std::function<std::unique_ptr<VideoSink>()> sinkFactory;
  RecorderClock clock;
  // The folder recordings go to and the local time their names come from.
  std::function<std::wstring()> folder;
  std::function<SYSTEMTIME()> localTime;
  // Makes the recording thread fail to start.
  bool failThreadForTest = false;

 private:
  std::shared_ptr<Impl> impl_;
};
