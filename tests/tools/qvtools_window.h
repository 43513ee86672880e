// The window skeleton the qvtools modes share: register a class, make an
// application popup of it, show it and pump messages until the seconds pass.
#pragma once
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace qvtools_window {

// A mode's "TITLE X Y W H [SECONDS]" after the mode's name (120 seconds
// when not given).
struct Placement {
  std::wstring title;
  int x = 0, y = 0, w = 0, h = 0;
  DWORD seconds = 120;
};

inline Placement ReadPlacement(const std::vector<std::wstring>& args) {
  Placement p;
  p.title = args[2];
  p.x = _wtoi(args[3].c_str());
  p.y = _wtoi(args[4].c_str());
  p.w = _wtoi(args[5].c_str());
  p.h = _wtoi(args[6].c_str());
  if (args.size() > 7) p.seconds = static_cast<DWORD>(_wtoi(args[7].c_str()));
  return p;
}

// Registers CLS for PROC with the arrow cursor, in this module.
inline void RegisterToolClass(const wchar_t* cls, WNDPROC proc) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = cls;
  RegisterClassExW(&wc);
}

// An application window (shown in the taskbar) of a registered class, not yet shown.
inline HWND MakeAppWindow(const wchar_t* cls, const std::wstring& title, DWORD style, int x, int y,
                          int w, int h) {
  return CreateWindowExW(WS_EX_APPWINDOW, cls, title.c_str(), style, x, y, w, h, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

inline void Show(HWND hwnd) {
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
}

// Dispatches this thread's messages until the seconds pass or WM_QUIT comes.
inline void PumpFor(DWORD seconds) {
  SetTimer(nullptr, 0, seconds * 1000, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && !msg.hwnd) break;
    DispatchMessageW(&msg);
  }
}

// What a window that paints all of its client area does with the rest: no
// background erase (the paint covers it), quit when destroyed, the default
// for everything else.
inline LRESULT PaintedDefault(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// Pumps for the seconds, then destroys the window if it is still there.
inline int RunFor(HWND hwnd, DWORD seconds) {
  PumpFor(seconds);
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  return 0;
}

}  // namespace qvtools_window
