// The window skeleton the qvtools modes share: register a class, make an
// application popup of it, show it and pump messages until the seconds pass.
#pragma once
#include <windows.h>

#include <string>

namespace qvtools_window {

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

// Pumps for the seconds, then destroys the window if it is still there.
inline int RunFor(HWND hwnd, DWORD seconds) {
  PumpFor(seconds);
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  return 0;
}

}  // namespace qvtools_window
