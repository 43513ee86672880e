// The identification windows: each display's number and label drawn on it
// for 2.8 s, click-through and never activated.
#include <algorithm>
#include <string>

#include "base/owners.h"
#include "settings/settings_window.h"

namespace {

constexpr UINT_PTR kIdentifyTimer = 1;
constexpr UINT kIdentifyMs = 2800;

void PaintIdentifyWindow(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  const int h = rc.bottom - rc.top;
  {
    UniqueBrush back(CreateSolidBrush(RGB(24, 24, 27)));
    FillRect(dc, &rc, back.get());
  }
  wchar_t buf[129] = L"";
  GetWindowTextW(hwnd, buf, 129);
  std::wstring text = buf, number = text, label;
  size_t nl = text.find(L'\n');
  if (nl != std::wstring::npos) {
    number = text.substr(0, nl);
    label = text.substr(nl + 1);
  }
  SetBkMode(dc, TRANSPARENT);
  {
    UniqueFont font(CreateFontW(-(h * 55 / 100), 0, 0, 0, FW_SEMIBOLD, FALSE, FALSE, FALSE,
                                DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Segoe UI"));
    HGDIOBJ old = SelectObject(dc, font.get());
    SetTextColor(dc, RGB(255, 255, 255));
    RECT r{rc.left, rc.top + h / 12, rc.right, rc.top + h * 70 / 100};
    DrawTextW(dc, number.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, old);
  }
  {
    UniqueFont font(CreateFontW(-(h * 9 / 100), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Segoe UI"));
    HGDIOBJ old = SelectObject(dc, font.get());
    SetTextColor(dc, RGB(170, 170, 176));
    RECT r{rc.left, rc.top + h * 72 / 100, rc.right, rc.bottom};
    DrawTextW(dc, label.c_str(), -1, &r, DT_CENTER | DT_TOP | DT_SINGLELINE);
    SelectObject(dc, old);
  }
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK IdentifyWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      PaintIdentifyWindow(hwnd);
      return 0;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_TIMER:
      DestroyWindow(hwnd);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void IdentifyScreens(const std::vector<DisplayInfo>& displays) {
  static bool registered = false;
  HINSTANCE inst = GetModuleHandleW(nullptr);
  if (!registered) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = IdentifyWndProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"Quorvane.Identify";
    registered = RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }
  int n = 0;
  for (const DisplayInfo& d : displays) {
    ++n;
    const int mw = d.rect.right - d.rect.left, mh = d.rect.bottom - d.rect.top;
    const int side = std::min(mw, mh) * 30 / 100;
    if (side <= 0) continue;
    std::wstring text = std::to_wstring(n) + L"\n" + d.label;
    HWND w = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                             L"Quorvane.Identify", text.c_str(), WS_POPUP,
                             d.rect.left + (mw - side) / 2, d.rect.top + (mh - side) / 2, side, side,
                             nullptr, nullptr, inst, nullptr);
    if (!w) continue;
    const int corner = std::min(mw, mh) * 30 / 600;
    UniqueRegion rgn(CreateRoundRectRgn(0, 0, side + 1, side + 1, corner, corner));
    // The window owns a region it took.
    if (rgn && SetWindowRgn(w, rgn.get(), FALSE)) rgn.release();
    ShowWindow(w, SW_SHOWNOACTIVATE);
    SetTimer(w, kIdentifyTimer, kIdentifyMs, nullptr);
  }
}
