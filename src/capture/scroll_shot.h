// The scrolling ("long") screenshot: a worker grabs a rectangle of the
// screen, turns the mouse wheel over it, finds how far the content moved and
// appends the new rows, until the view stops, cannot be aligned, grows too
// tall or the user holds Esc; the result lands as a PNG file in the
// screenshots folder.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "capture/capture.h"

// Everything the worker needs from the desktop, so that it can run over a
// synthetic document in tests.
class ScrollEnv {
 public:
  virtual ~ScrollEnv() = default;
  // Grabs the screen rectangle (no cursor, alpha 255); false when it fails.
  virtual bool Grab(const RECT& rect, Capture::Image& out) = 0;
  // Puts the pointer on the rectangle's centre and turns the wheel down by
  // the given number of notches there.
  virtual void Wheel(const RECT& rect, int notches) = 0;
  virtual void Sleep(DWORD ms) = 0;
  // True while Esc is held down.
  virtual bool EscDown() = 0;
};

namespace ScrollShot {

// The largest stitched height and size in bytes; both are checked before each
// step, so the result may pass them by at most one step.
constexpr int64_t kMaxRows = 29999;
constexpr int64_t kMaxBytes = 629145599;  // 600 MiB - 1

// True when a stitch of rows x width pixels has reached a limit.
bool PastLimits(int64_t rows, int64_t width);

// Starts the worker on rect (screen coordinates); it calls back once on the
// UI thread. When no thread can be made the callback runs at once with
// "No se pudo iniciar la captura".
void Start(const RECT& rect, ShotCallback callback);

// Tests: makes the worker's thread fail to start while set.
void FailThreadsForTest(bool fail);

// The desktop itself: GDI grabs, SetCursorPos and mouse_event, Sleep and
// GetAsyncKeyState.
std::unique_ptr<ScrollEnv> MakeRealEnv();

// A grab without cursor, like Capture::Grab.
bool GrabRect(const RECT& rect, Capture::Image& out);

// One scroll step: n notches down, then grabs until two grabs 90 ms apart
// differ by less than 0.4 on average (at most 14 tries). False when a grab
// fails.
bool ScrollAndGrab(ScrollEnv& env, const RECT& rect, int notches, Capture::Image& out);

// |dR| + |dG| + |dB| of two BGRA pixels; alpha is ignored.
int PixelDiff(uint32_t p, uint32_t q);

// The mean PixelDiff over every 3rd row and 5th column; 1e9 for images of
// different sizes, 0 when nothing was sampled.
double MeanPixelDiff(const Capture::Image& a, const Capture::Image& b);

// How many rows the content moved up from previous to current, or -1 when
// no textured band of current could be found in previous.
int FindScrollOffset(const Capture::Image& previous, const Capture::Image& current);

// The capacity the stitched pixels are given when `needed` pixels must fit
// and `held` are there: never less than needed, and ahead of it by at most a
// quarter of what is held, so that a reallocation of a large image never
// makes room for much more than it keeps.
size_t StitchCapacity(size_t held, size_t needed);

// Appends the last `rows` rows of `from` (same width) to `stitched`.
void AppendRows(Capture::Image& stitched, const Capture::Image& from, int rows);

// What the steps produced: the stitched image (empty when nothing is to be
// saved) and the note for the user (empty on a normal end).
struct Stitch {
  Capture::Image image;
  std::wstring message;
};

// The scrolling and stitching, from the first grab to the last step.
Stitch Run(ScrollEnv& env, const RECT& rect);

// "Captura larga YYYY-MM-DD HHMMSS" for the given local time.
std::wstring LongStem(const SYSTEMTIME& t);

using Result = Capture::ShotOutcome;

// Saves a stitch in folder under a reserved "Captura larga ..." name (COM
// must be initialised). Nothing to save keeps the stitch's note; an empty
// folder or a failed write gives "No se pudo guardar la captura" and no
// path; a normal end gets "Captura larga de W × H".
Result Save(const Stitch& stitch, const std::wstring& folder, const SYSTEMTIME& now);

}  // namespace ScrollShot
