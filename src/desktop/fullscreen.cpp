#include "desktop/fullscreen.h"

#include <dwmapi.h>

#include "base/owners.h"
#include "desktop/window_tracker.h"

namespace {
bool StartsWith(const std::wstring& s, const wchar_t* prefix) {
  return s.rfind(prefix, 0) == 0;
}
bool Intersects(const RECT& a, const RECT& b) {
  RECT out;
  return IntersectRect(&out, &a, &b) != FALSE;
}
bool Contains(const RECT& outer, const RECT& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}
}  // namespace

int FullscreenVerdict(const ZWindowFacts& w, const RECT& monitorRect) {
  if (!w.visible || w.minimized || w.ownProcess) return -1;
  if (w.exStyle & (WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT)) return -1;
  if (w.cloaked) return -1;
  if (StartsWith(w.className, L"Notch") || StartsWith(w.className, L"Quorvane.Rec") ||
      w.className == L"Shell_TrayWnd" || w.className == L"Shell_SecondaryTrayWnd")
    return -1;
  if (!w.hasRect || !Intersects(w.rect, monitorRect)) return -1;
  // The desktop never counts; Wine's desktop window is "#32769".
  if (w.className == L"Progman" || w.className == L"WorkerW" || w.className == L"#32769") return 0;
  if (w.maximized && (w.style & WS_CAPTION) == WS_CAPTION) return 0;
  return Contains(w.rect, monitorRect) ? 1 : 0;
}

bool CoversRect(const ZWindowFacts& w, const RECT& tested) {
  if (!w.visible || w.minimized || w.ownProcess) return false;
  if (w.exStyle & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT)) return false;
  if (w.cloaked) return false;
  if (StartsWith(w.className, L"Notch") || w.className == L"#32768") return false;
  return w.hasRect && Intersects(w.rect, tested);
}

ZWindowFacts ReadZWindowFacts(HWND hwnd) {
  ZWindowFacts f;
  f.visible = IsWindowVisible(hwnd) != FALSE;
  f.minimized = IsIconic(hwnd) != FALSE;
  f.maximized = IsZoomed(hwnd) != FALSE;
  f.ownProcess = IsOwnWindow(hwnd);
  f.style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
  f.exStyle = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
  f.cloaked = IsCloaked(hwnd);
  f.className = WindowClass(hwnd);
  RECT r{};
  if (SUCCEEDED(DwmGetWindowAttribute(hwnd, DWMWA_EXTENDED_FRAME_BOUNDS, &r, sizeof(r))) &&
      r.right > r.left && r.bottom > r.top) {
    f.rect = r;
  } else {
    f.hasRect = GetWindowRect(hwnd, &r) != FALSE;
    f.rect = r;
  }
  return f;
}

BOOL CALLBACK FindFullscreenWindow(HWND hwnd, LPARAM lParam) {
  auto* search = reinterpret_cast<FullscreenSearch*>(lParam);
  // Cheap tests first: most windows are invisible.
  if (!IsWindowVisible(hwnd)) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == search->ownPid) return TRUE;
  int verdict = FullscreenVerdict(ReadZWindowFacts(hwnd), search->monitorRect);
  if (verdict < 0) return TRUE;
  search->result = verdict;
  return FALSE;
}

bool IsDisplayFullscreen(const RECT& monitorRect) {
  FullscreenSearch search;
  search.monitorRect = monitorRect;
  search.ownPid = GetCurrentProcessId();
  EnumWindows(FindFullscreenWindow, reinterpret_cast<LPARAM>(&search));
  return search.result == 1;
}

bool IsCoveredByOtherWindow(HWND hwnd) {
  if (!hwnd || !IsWindowVisible(hwnd)) return false;
  RECT tested{};
  if (!GetWindowRect(hwnd, &tested)) return false;
  UniqueRegion rgn(CreateRectRgn(0, 0, 0, 0));
  if (rgn) {
    if (GetWindowRgn(hwnd, rgn.get()) != ERROR) {
      RECT box{};
      if (GetRgnBox(rgn.get(), &box) != NULLREGION && box.right > box.left && box.bottom > box.top) {
        OffsetRect(&box, tested.left, tested.top);
        tested = box;
      }
    }
    rgn.reset();
  }
  for (HWND w = GetWindow(hwnd, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
    if (CoversRect(ReadZWindowFacts(w), tested)) return true;
  return false;
}
