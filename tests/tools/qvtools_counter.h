// qvtools mode for the recorder's tests:
//   qvtools counter-window TITLE X Y W H [SECONDS]
//                                       an application window of class
//                                       "QvToolsCounterWindow" that fills its
//                                       client area with the next of
//                                       kCounterColors 30 times a second;
//                                       ends when closed
// Tests include this header too, to read a frame back as a counter step.
#pragma once
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace qvtools_counter {

// The eight colours, 0xRRGGBB, far enough apart that a filtered or rounded
// read still tells them apart.
inline constexpr uint32_t kCounterColors[8] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00,
                                               0xFF00FF, 0x00FFFF, 0xFFFFFF, 0x808080};

// Which colour 0xRRGGBB is (each channel within 40), or −1 for none.
inline int CounterIndex(uint32_t rgb) {
  for (int i = 0; i < 8; ++i) {
    const uint32_t c = kCounterColors[i];
    bool close = true;
    for (int shift = 0; shift < 24; shift += 8) {
      const int a = static_cast<int>((rgb >> shift) & 0xFF), b = static_cast<int>((c >> shift) & 0xFF);
      if (std::abs(a - b) > 40) close = false;
    }
    if (close) return i;
  }
  return -1;
}

inline int g_step = 0;

inline LRESULT CALLBACK CounterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_TIMER:
      g_step = (g_step + 1) % 8;
      InvalidateRect(hwnd, nullptr, FALSE);
      UpdateWindow(hwnd);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT rc;
      GetClientRect(hwnd, &rc);
      const uint32_t c = kCounterColors[g_step];
      HBRUSH brush = CreateSolidBrush(RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
      FillRect(dc, &rc, brush);
      DeleteObject(brush);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// args: qvtools counter-window TITLE X Y W H [SECONDS]
inline int CounterWindow(const std::vector<std::wstring>& args) {
  const std::wstring& title = args[2];
  const int x = _wtoi(args[3].c_str()), y = _wtoi(args[4].c_str());
  const int w = _wtoi(args[5].c_str()), h = _wtoi(args[6].c_str());
  const DWORD seconds = args.size() > 7 ? static_cast<DWORD>(_wtoi(args[7].c_str())) : 120;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = CounterProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"QvToolsCounterWindow";
  RegisterClassExW(&wc);
  HWND hwnd = CreateWindowExW(WS_EX_APPWINDOW, wc.lpszClassName, title.c_str(), WS_POPUP, x, y, w, h,
                              nullptr, nullptr, wc.hInstance, nullptr);
  if (!hwnd) return 3;
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
  SetTimer(hwnd, 1, 33, nullptr);  // 30 steps a second
  SetTimer(nullptr, 0, seconds * 1000, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && !msg.hwnd) break;
    DispatchMessageW(&msg);
  }
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  return 0;
}

}  // namespace qvtools_counter
