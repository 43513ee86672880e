// Tracking of the desktop's application windows: the list a taskbar would
// show, the foreground window, minimizing, attention requests and moves.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/owners.h"
#include "desktop/app_identity.h"
#include "desktop/window_poll.h"

struct WindowInfo {
  HWND hwnd = nullptr;
  std::wstring title;
  AppIdentity identity;
  bool minimized = false;
  HMONITOR monitor = nullptr;  // of the restored position while minimised
  RECT rect{};                 // last window rectangle while not minimised
  RECT frame{};                // last extended frame bounds, else rect
  uint64_t activation = 0;     // 0: never activated while tracked
};

// What a rescan reads of one collected window.
struct ScannedWindow {
  HWND hwnd = nullptr;
  std::wstring title;
  bool minimized = false;
  HMONITOR monitor = nullptr;
};

// The window system calls a rescan makes for its records, replaceable in tests.
struct ScanReader {
  std::function<AppIdentity(HWND)> identify;
  // Refreshes rect and frame of a record that is not minimised.
  std::function<void(WindowInfo&)> refreshRects;
};

// Merges a fresh collection into the records (kept records in their old
// order, new ones after them in collection order). Returns whether anything
// changed.
bool MergeScan(std::vector<WindowInfo>& records, const std::vector<ScannedWindow>& collected,
               HWND foreground, uint64_t& activationCounter, const ScanReader& reader);

class WindowTracker {
 public:
  std::function<void()> onChanged;
  std::function<void(HWND)> onForeground;
  std::function<void(HWND)> onMinimizeStart;
  std::function<void(HWND)> onMinimizeEnd;
  std::function<void(HWND)> onAttention;
  std::function<void(HWND)> onMoved;
  std::function<void(HWND)> onTaskbarShown;

  HWND hwnd = nullptr;
  UINT shellHookMsg = 0;
  std::vector<UniqueWinEventHook> hooks;
  std::vector<WindowInfo> windows;
  uint64_t activationCounter = 0;
  HWND foreground = nullptr;
  bool scanning = false;
  // A plain handle, freed by DropLocationHook: tests drop it themselves to
  // stand in for another program in front before theirs.
  HWINEVENTHOOK locationHook = nullptr;
  DWORD locationPid = 0;
  // Where the system raises no window events for other programs (Wine), a
  // look at the windows every kPollMs stands in for them; the hooks stay, for
  // what programs raise themselves.
  bool polling = false;
  PollPass lastPass;

  static constexpr UINT_PTR kRescanTimer = 0xD0C1;
  static constexpr UINT_PTR kPollTimer = 0xD0C2;
  static constexpr UINT kPollMs = 500;

  // Polls when the system raises no window events (SystemRaisesWindowEvents).
  void Start(HWND mainWindow);
  // The same with the choice given: tests of either source.
  void Start(HWND mainWindow, bool poll);
  void Stop();
  // Sees every message of the main window first; true when it handled one.
  bool HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void ScheduleRescan();
  void RescanNow();
  void Rescan();
  const WindowInfo* Find(HWND hwnd) const;
  bool RestoreRect(HWND hwnd, RECT* rect) const;
  bool FrameRect(HWND hwnd, RECT* rect) const;
  std::vector<WindowInfo> WindowsOfApp(const std::wstring& appKey) const;
  std::wstring ForegroundAppKey() const;
  bool Running() const { return hwnd != nullptr; }

  static bool IsAppWindow(HWND hwnd);

  // One WinEvent, as the system hook delivers it.
  void OnEvent(DWORD event, HWND hwnd, LONG idObject, LONG idChild);
  // One WinEvent from the hooks: while polling, a minimize start or end that
  // the poll has already reported is not reported again (and the poll does
  // not report again what the hook did).
  void OnHookEvent(DWORD event, HWND hwnd, LONG idObject, LONG idChild);
  // One look at the windows: the notices since the last look, through OnEvent.
  void Poll();

 private:
  WindowInfo* FindMutable(HWND hwnd);
  // The one place the foreground changes: stamp, location hook, rectangles,
  // and the callback.
  void ForegroundChanged(HWND root);
  void MoveLocationHook(HWND root);
  void RefreshRects(HWND hwnd);
};

// The facts IsAppWindow decides on, read from one window.
struct AppWindowFacts {
  bool visible = false;
  bool ownProcess = false;
  DWORD exStyle = 0;
  bool hasOwner = false;
  bool cloaked = false;
  std::wstring className;
  bool hasTitle = false;
};
bool IsAppWindowFacts(const AppWindowFacts& facts);
// WS_EX_TOOLWINDOW without WS_EX_APPWINDOW, and no caption bits.
bool IsToolPopupStyles(DWORD style, DWORD exStyle);

bool IsOwnWindow(HWND hwnd);
bool IsToolPopup(HWND hwnd);
bool IsCloaked(HWND hwnd);
std::wstring WindowTitle(HWND hwnd);
std::wstring WindowClass(HWND hwnd);
HMONITOR WindowMonitor(HWND hwnd);
// False when GetWindowRect fails or the window is below 9 × 9.
bool WindowFrameRect(HWND hwnd, RECT* rect, RECT* frame);
void ActivateWindow(HWND hwnd);

// "%p [class] exe pid=%lu \"title\"", "(null)" for a null window.
std::wstring DescribeWindow(HWND hwnd);
// A title cut to 60 characters plus "…" when longer.
std::wstring ShortTitle(const std::wstring& title);
