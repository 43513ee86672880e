// The dock's per-frame steps on plain values: fades, bounces, the
// magnification easing, the autohide slide and the rule that decides whether
// the dock is shown.
#pragma once
#include <cstdint>

#include "dock/dock_model.h"

// Length of one bounce.
constexpr double kBouncePeriod = 0.62;
// Attention requests bounce three times.
constexpr double kAttentionSeconds = 3 * kBouncePeriod;
// A full fade in or out.
constexpr float kFadeSeconds = 0.22f;

// The frame step the animations use: dt clamped to [0, 0.05].
float ClampFrameStep(float dt);

// Fade, end of the launch wait and bounce of one item. Returns whether the
// item changed.
bool StepDockItem(DockItem& item, double now, float step, float baseSize);

// Bounce height at u seconds into a bounce.
float BounceHeight(double u, float baseSize);

// Magnification eased toward target (0 or 1), snapping when within 0.001.
float StepMagnify(float magnify, float target, float step);

// The autohide slide fraction moved toward target; slower during the first
// slide-in after the intro.
float StepHidden(float hidden, float target, float step, double now, double introEnd);

struct DockShowInput {
  double now = 0;
  double introEnd = 0;  // docks stay hidden until then
  bool autohide = false;
  bool pointerInside = false;
  bool dragging = false;
  double showUntil = 0;
  bool menuOpen = false;   // a dock menu was opened
  bool popupOpen = false;  // a popup menu is on screen
  bool anyAttention = false;
  double leaveTime = 0;
  int32_t autohideDelayMs = 0;
};
// Whether the dock is to be shown now.
bool ShouldShowDock(const DockShowInput& in);

// How long an autohidden dock stays shown for a window minimizing into it:
// long enough for the whole effect.
double MinimizeHoldSeconds(int32_t genieDurationMs);
