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

#include "qvtools_window.h"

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
    default:
      return qvtools_window::PaintedDefault(hwnd, msg, wParam, lParam);
  }
}

// args: qvtools counter-window TITLE X Y W H [SECONDS]
inline int CounterWindow(const std::vector<std::wstring>& args) {
  const qvtools_window::Placement at = qvtools_window::ReadPlacement(args);
  const wchar_t* cls = L"QvToolsCounterWindow";
  qvtools_window::RegisterToolClass(cls, CounterProc);
  HWND hwnd = qvtools_window::MakeAppWindow(cls, at.title, WS_POPUP, at.x, at.y, at.w, at.h);
  if (!hwnd) return 3;
  qvtools_window::Show(hwnd);
  SetTimer(hwnd, 1, 33, nullptr);  // 30 steps a second
  return qvtools_window::RunFor(hwnd, at.seconds);
}

}  // namespace qvtools_counter
