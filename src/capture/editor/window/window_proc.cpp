// The editor window's message handling: every message is turned into plain
// values (client points, modifiers read once) for the keyboard, pointer and
// wheel code, which needs no window.
#include <windowsx.h>

#include <algorithm>

#include "base/util.h"
#include "capture/editor/shot_editor.h"

namespace {

EditorModifiers ModifiersNow() {
  EditorModifiers m;
  m.ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  m.shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  m.alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
  return m;
}

}  // namespace

LRESULT ShotEditor::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE:
      width = std::max(1, static_cast<int>(LOWORD(lParam)));
      height = std::max(1, static_cast<int>(HIWORD(lParam)));
      dirty = true;
      return 0;
    case WM_CLOSE: {
      // Closing destroys the window: never inside its own procedure, and
      // only while the owner still keeps this editor.
      std::weak_ptr<int> alive = life;
      PostToUi([this, alive] {
        if (!alive.expired()) Close();
      });
      return 0;
    }
    case WM_SETCURSOR: {
      if (LOWORD(lParam) != HTCLIENT) break;
      POINT p{};
      GetCursorPos(&p);
      ScreenToClient(hwnd, &p);
      SetCursor(LoadCursorW(nullptr, CursorAt(static_cast<float>(p.x), static_cast<float>(p.y))));
      return TRUE;
    }
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      const float sc = hwnd ? GetDpiForWindow(hwnd) / 96.f : s;
      info->ptMinTrackSize.x = static_cast<LONG>(1040 * sc);
      info->ptMinTrackSize.y = static_cast<LONG>(520 * sc);
      return 0;
    }
    case WM_KEYDOWN:
      OnKey(static_cast<UINT>(wParam), ModifiersNow());
      return 0;
    case WM_CHAR:
      if (textEditIndex < 0) break;
      OnChar(static_cast<wchar_t>(wParam));
      return 0;
    case WM_TIMER:
      if (wParam == 1) {
        if (textEditIndex >= 0) {
          caretVisible = !caretVisible;
          dirty = true;
        }
      } else if (wParam == 2) {
        KillTimer(hwnd, 2);
        toastText.clear();
        dirty = true;
      }
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      OnMouse(msg, wParam, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), ModifiersNow());
      return 0;
    case WM_CAPTURECHANGED:
      // Lost mid-drag (Alt+Tab, a dialog): the gesture ends as a release.
      OnMouse(msg, wParam, 0, 0, ModifiersNow());
      return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ScreenToClient(hwnd, &p);
      OnWheel(static_cast<float>(GET_WHEEL_DELTA_WPARAM(wParam)), msg == WM_MOUSEHWHEEL,
              static_cast<float>(p.x), static_cast<float>(p.y), ModifiersNow());
      return 0;
    }
    case WM_KILLFOCUS:
      return 0;
    default:
      break;
  }
  return DefaultProc(msg, wParam, lParam);
}
