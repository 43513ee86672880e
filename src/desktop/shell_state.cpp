#include "desktop/shell_state.h"

namespace {
WindowTracker* g_tracker = nullptr;
}  // namespace

WindowTracker* ShellTracker() { return g_tracker; }
void SetShellTracker(WindowTracker* tracker) { g_tracker = tracker; }

double IntroHoldUntil = 0;
double MinimizeQuietUntil = 0;
