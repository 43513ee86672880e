// qvtools mode for the scrolling screenshot tests:
//   qvtools scroll-doc TITLE X Y PNG [SECONDS]
//                                       an application window of class
//                                       "QvToolsScrollDoc" whose 400 x 600
//                                       client area shows rows top ...
//                                       top + 599 of a 3000-row document;
//                                       each wheel notch down scrolls it by
//                                       40 rows (up by 40 for a notch up),
//                                       stopping at either end. Writes the
//                                       whole document to PNG first.
// Tests include this header too, to know what the document holds.
#pragma once
#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "capture/capture.h"

#include "qvtools_window.h"

namespace qvtools_scrolldoc {

constexpr int kWidth = 400;
constexpr int kView = 600;
constexpr int kRows = 3000;
constexpr int kRowsPerNotch = 40;

inline uint32_t Hash(uint32_t v) {
  v ^= v >> 16;
  v *= 0x7FEB352Du;
  v ^= v >> 15;
  v *= 0x846CA68Bu;
  v ^= v >> 16;
  return v;
}

// The colour of document pixel (x, row) as 0xRRGGBB: a colour of its own for
// each row (from a hash of the row and the seed), varied across the row so
// that every band has texture.
inline uint32_t DocColor(int x, int row, uint32_t seed = 0) {
  const uint32_t h = Hash(static_cast<uint32_t>(row) * 2654435761u + seed * 40503u + 1u);
  const uint32_t r = (h + static_cast<uint32_t>(x) * 3u) & 0xFF;
  const uint32_t g = ((h >> 8) + static_cast<uint32_t>(x) * 7u) & 0xFF;
  const uint32_t b = ((h >> 16) ^ (static_cast<uint32_t>(x) * 5u)) & 0xFF;
  return (r << 16) | (g << 8) | b;
}

// Rows top ... top + h - 1 of the document, w wide, as an opaque BGRA image.
inline Capture::Image DocImage(int w, int top, int h, uint32_t seed = 0) {
  Capture::Image img;
  img.width = w;
  img.height = h;
  img.pixels.resize(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.pixels[static_cast<size_t>(y) * w + x] = 0xFF000000u | DocColor(x, top + y, seed);
  return img;
}

struct DocState {
  int top = 0;
  int wheel = 0;  // turns not yet worth a notch
};

inline LRESULT CALLBACK DocProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = reinterpret_cast<DocState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_MOUSEWHEEL: {
      if (!s) return 0;
      s->wheel += GET_WHEEL_DELTA_WPARAM(wParam);
      const int notches = s->wheel / WHEEL_DELTA;
      s->wheel -= notches * WHEEL_DELTA;
      const int top = std::clamp(s->top - notches * kRowsPerNotch, 0, kRows - kView);
      if (top != s->top) {
        s->top = top;
        InvalidateRect(hwnd, nullptr, FALSE);
        UpdateWindow(hwnd);
      }
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      const Capture::Image view = DocImage(kWidth, s ? s->top : 0, kView);
      BITMAPINFO bi{};
      bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
      bi.bmiHeader.biWidth = kWidth;
      bi.bmiHeader.biHeight = -kView;  // top-down
      bi.bmiHeader.biPlanes = 1;
      bi.bmiHeader.biBitCount = 32;
      bi.bmiHeader.biCompression = BI_RGB;
      SetDIBitsToDevice(dc, 0, 0, kWidth, kView, 0, 0, 0, kView, view.pixels.data(), &bi,
                        DIB_RGB_COLORS);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return qvtools_window::PaintedDefault(hwnd, msg, wParam, lParam);
  }
}

// args: qvtools scroll-doc TITLE X Y PNG [SECONDS]
inline int ScrollDoc(const std::vector<std::wstring>& args) {
  const std::wstring& title = args[2];
  const int x = _wtoi(args[3].c_str()), y = _wtoi(args[4].c_str());
  const std::wstring& png = args[5];
  const DWORD seconds = args.size() > 6 ? static_cast<DWORD>(_wtoi(args[6].c_str())) : 120;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const bool written = Capture::SavePng(DocImage(kWidth, 0, kRows), png);
  CoUninitialize();
  if (!written) return 2;
  const wchar_t* cls = L"QvToolsScrollDoc";
  qvtools_window::RegisterToolClass(cls, DocProc);
  DocState state;
  HWND hwnd = qvtools_window::MakeAppWindow(cls, title, WS_POPUP, x, y, kWidth, kView);
  if (!hwnd) return 3;
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
  qvtools_window::Show(hwnd);
  return qvtools_window::RunFor(hwnd, seconds);
}

}  // namespace qvtools_scrolldoc
