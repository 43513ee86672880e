// The frame loop shared by the shell and the notch process: sleep while
// nothing animates, else drain messages, animate, paint and wait one frame.
#pragma once
#include <functional>

struct FrameLoopHooks {
  // Shell only: a mouse or keyboard message arrived.
  std::function<void()> onInput;
  // Shell only: the genie's busy flag, and its step.
  std::function<bool()> effectBusy;
  std::function<void(double)> effectTick;
  // Where the loop records whether it is animating (the App's field).
  bool* animating = nullptr;
};

// Runs until WM_QUIT; returns its wParam.
int RunFrameLoop(const FrameLoopHooks& hooks);

// True for the mouse (0x0200..0x020E) and keyboard (0x0100..0x0109) messages.
bool IsInputMessage(unsigned msg);

// The next 1/60 s boundary after now, where the loop waits when the
// compositor does not pace it.
double NextFrameBoundary(double now);

// Waits for one composition frame: DwmFlush, or the next 1/60 s boundary when
// DwmFlush fails or returns at once. Input wakes the wait early.
void WaitForFrame();
