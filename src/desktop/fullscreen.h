// Whether a full-screen program covers a display, and whether another window
// covers one of ours.
#pragma once
#include <windows.h>

#include <string>

// What the checks read of one top-level window.
struct ZWindowFacts {
  bool visible = true;
  bool minimized = false;
  bool maximized = false;
  bool ownProcess = false;
  DWORD style = 0;
  DWORD exStyle = 0;
  bool cloaked = false;
  std::wstring className;
  bool hasRect = true;
  RECT rect{};  // extended frame bounds, else the window rectangle
};

// The verdict of one window in the walk from the top of the z-order down:
// -1 it is skipped, 0 it decides "not full screen", 1 "full screen".
int FullscreenVerdict(const ZWindowFacts& w, const RECT& monitorRect);
// Whether a window above one of ours covers the tested rectangle.
bool CoversRect(const ZWindowFacts& w, const RECT& tested);

// The search record of the full-screen walk.
struct FullscreenSearch {
  RECT monitorRect{};
  DWORD ownPid = 0;
  int result = -1;
};
// EnumWindows callback; lParam is a FullscreenSearch.
BOOL CALLBACK FindFullscreenWindow(HWND hwnd, LPARAM lParam);
bool IsDisplayFullscreen(const RECT& monitorRect);
bool IsCoveredByOtherWindow(HWND hwnd);

ZWindowFacts ReadZWindowFacts(HWND hwnd);
