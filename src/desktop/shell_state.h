// What the features read of the running shell, handed down by the shell so
// that no feature needs the shell's own headers.
#pragma once

struct WindowTracker;

// The shell's window tracker while the shell runs, null before and after.
WindowTracker* ShellTracker();
void SetShellTracker(WindowTracker* tracker);

// New docks and menu bars stay hidden until this time while the intro plays.
extern double IntroHoldUntil;
// No minimize effect before this time.
extern double MinimizeQuietUntil;
