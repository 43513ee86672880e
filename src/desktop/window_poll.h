// A stand-in for the system's window events where they do not arrive: two
// looks at the desktop's top-level windows, compared, give the notices the
// WinEvent hooks would have delivered (shown, hidden, minimized, restored,
// renamed, destroyed, a new foreground window).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// One visible top-level window of another process, as one look saw it.
struct PolledWindow {
  HWND hwnd = nullptr;
  bool minimized = false;
  std::wstring title;
};

// One look at the desktop.
struct PollPass {
  std::vector<PolledWindow> visible;  // other processes' visible top-level windows, z-order
  std::vector<HWND> alive;            // every top-level window, sorted
  HWND foreground = nullptr;          // GetForegroundWindow as it was
};

// One notice, in the terms of a WinEvent for the window itself
// (OBJID_WINDOW, CHILDID_SELF).
struct WindowNotice {
  DWORD event = 0;
  HWND hwnd = nullptr;
  bool operator==(const WindowNotice& o) const { return event == o.event && hwnd == o.hwnd; }
};

// What happened between two looks, in the order the system raises it: windows
// that went away (hidden, or destroyed when no longer alive), then per window
// of the new look in its order: shown, restored, minimized, renamed; the new
// foreground window last.
std::vector<WindowNotice> DiffPollPasses(const PollPass& last, const PollPass& now);

// Takes one look (cheap: one enumeration, and per visible window its
// process, minimized state and title, read without messages).
PollPass ReadPollPass();

// Whether the system itself raises window events for out-of-context hooks
// beyond a window's creation. Asked once per process (the first call probes,
// later calls repeat its answer).
bool SystemRaisesWindowEvents();
