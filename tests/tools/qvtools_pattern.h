// qvtools mode for the capture tests:
//   qvtools pattern-window TITLE X Y W H [SECONDS]
//                                       an application window of class
//                                       "QvToolsPatternWindow" whose client
//                                       pixel (x, y) has the colour
//                                       PatternColor(x, y); ends when closed
// Tests include this header too, to know what each pixel should be.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qvtools_window.h"

namespace qvtools_pattern {

// The colour of client pixel (x, y) as 0xRRGGBB: red and green follow x and y
// pixel by pixel, blue tells the 256-pixel tiles apart, so that no two pixels
// of a window up to 4096 x 4096 share a colour.
inline uint32_t PatternColor(int x, int y) {
  const uint32_t r = static_cast<uint32_t>(x) & 0xFF;
  const uint32_t g = static_cast<uint32_t>(y) & 0xFF;
  const uint32_t b = (((static_cast<uint32_t>(x) >> 8) & 0xF) << 4) | ((static_cast<uint32_t>(y) >> 8) & 0xF);
  return (r << 16) | (g << 8) | b;
}

inline LRESULT CALLBACK PatternProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT rc;
      GetClientRect(hwnd, &rc);
      const int w = rc.right, h = rc.bottom;
      if (w > 0 && h > 0) {
        std::vector<uint32_t> rows(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) rows[static_cast<size_t>(y) * w + x] = PatternColor(x, y);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;  // top-down
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, 0, 0, w, h, 0, 0, 0, h, rows.data(), &bi, DIB_RGB_COLORS);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return qvtools_window::PaintedDefault(hwnd, msg, wParam, lParam);
  }
}

// args: qvtools pattern-window TITLE X Y W H [SECONDS]
inline int PatternWindow(const std::vector<std::wstring>& args) {
  const qvtools_window::Placement at = qvtools_window::ReadPlacement(args);
  const wchar_t* cls = L"QvToolsPatternWindow";
  qvtools_window::RegisterToolClass(cls, PatternProc);
  HWND hwnd = qvtools_window::MakeAppWindow(cls, at.title, WS_POPUP, at.x, at.y, at.w, at.h);
  if (!hwnd) return 3;
  qvtools_window::Show(hwnd);
  return qvtools_window::RunFor(hwnd, at.seconds);
}

}  // namespace qvtools_pattern
