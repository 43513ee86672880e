#include "notch/notifications/windows_popups.h"

#include <cwctype>

#include "base/log.h"
#include "base/owners.h"
#include "base/util.h"
#include "config/config.h"
#include "desktop/app_identity.h"

namespace {

constexpr double kSuppressSeconds = 9.0;
constexpr double kRecentPopupSeconds = 4.0;

struct PopupWatch {
  std::function<void()> callback;
  UniqueWinEventHook permanent;
  HWND lastPopup = nullptr;
  double lastSeen = 0;
  double deadline = 0;
  UniqueWinEventHook suppressUncloak;
  UniqueWinEventHook suppressMove;
};

PopupWatch& Watch() {
  static PopupWatch watch;
  return watch;
}

void RemoveSuppressHooks() {
  PopupWatch& w = Watch();
  w.suppressUncloak.reset();
  w.suppressMove.reset();
}

void CALLBACK PermanentProc(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG, DWORD, DWORD) {
  if (object != OBJID_WINDOW || !hwnd || !IsToastPopup(hwnd)) return;
  PopupWatch& w = Watch();
  w.lastPopup = hwnd;
  w.lastSeen = NowSeconds();
  RECT r{};
  GetWindowRect(hwnd, &r);
  Log(L"notch: native toast popup appeared %ldx%ld", r.right - r.left, r.bottom - r.top);
  if (w.callback) w.callback();
}

void CALLBACK SuppressProc(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG, DWORD, DWORD) {
  if (object != OBJID_WINDOW || !hwnd) return;
  if (NowSeconds() > Watch().deadline) {
    RemoveSuppressHooks();
    return;
  }
  if (IsToastPopup(hwnd)) MoveToastPopupAway(hwnd);
}

BOOL CALLBACK HideVisiblePopup(HWND hwnd, LPARAM) {
  if (IsWindowVisible(hwnd) && IsToastPopup(hwnd)) MoveToastPopupAway(hwnd);
  return TRUE;
}

bool EndsWithFolded(const std::wstring& text, const std::wstring& suffix) {
  if (text.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    if (towlower(text[text.size() - suffix.size() + i]) != towlower(suffix[i])) return false;
  }
  return true;
}

// The class and the rectangle of a popup not yet moved away (the start menu
// and search are taller or wider).
bool ShapeFits(const std::wstring& className, const RECT& rect) {
  if (className != L"Windows.UI.Core.CoreWindow") return false;
  long width = rect.right - rect.left, height = rect.bottom - rect.top;
  return rect.left >= -20000 && height <= 700 && width >= 250 && width <= 560;
}

}  // namespace

bool IsToastPopupFacts(const std::wstring& className, const RECT& rect, const std::wstring& imagePath) {
  return ShapeFits(className, rect) && EndsWithFolded(imagePath, L"shellexperiencehost.exe");
}

bool IsToastPopup(HWND window) {
  if (!window || !IsWindow(window)) return false;
  wchar_t cls[64] = {};
  GetClassNameW(window, cls, 64);
  RECT rect{};
  if (!GetWindowRect(window, &rect)) return false;
  // The process is asked last: most windows fail the cheaper tests.
  if (!ShapeFits(cls, rect)) return false;
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return IsToastPopupFacts(cls, rect, ProcessImagePath(pid));
}

void MoveToastPopupAway(HWND window) {
  SetWindowPos(window, nullptr, -32000, -32000, 0, 0,
               SWP_ASYNCWINDOWPOS | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE);
}

void WatchToastPopups(std::function<void()> onPopup) {
  PopupWatch& w = Watch();
  w.callback = std::move(onPopup);
  if (!w.permanent)
    w.permanent.reset(SetWinEventHook(EVENT_OBJECT_UNCLOAKED, EVENT_OBJECT_UNCLOAKED, nullptr, PermanentProc, 0,
                                      0, WINEVENT_OUTOFCONTEXT));
}

void SuppressToastPopups() {
  if (!g_config.NotchHideNative) return;
  PopupWatch& w = Watch();
  double now = NowSeconds();
  // A handle remembered from a while ago may belong to another window by
  // now: it is checked again before it is moved.
  if (w.lastPopup && now - w.lastSeen <= kRecentPopupSeconds && IsToastPopup(w.lastPopup))
    MoveToastPopupAway(w.lastPopup);
  w.deadline = now + kSuppressSeconds;
  EnumWindows(HideVisiblePopup, 0);
  if (!w.suppressUncloak)
    w.suppressUncloak.reset(SetWinEventHook(EVENT_OBJECT_UNCLOAKED, EVENT_OBJECT_UNCLOAKED, nullptr,
                                            SuppressProc, 0, 0, WINEVENT_OUTOFCONTEXT));
  if (!w.suppressMove)
    w.suppressMove.reset(SetWinEventHook(EVENT_OBJECT_LOCATIONCHANGE, EVENT_OBJECT_LOCATIONCHANGE, nullptr,
                                         SuppressProc, 0, 0, WINEVENT_OUTOFCONTEXT));
}

void ToastPopupUpkeep() {
  PopupWatch& w = Watch();
  if ((w.suppressUncloak || w.suppressMove) && NowSeconds() > w.deadline) RemoveSuppressHooks();
}

void StopToastPopupWatch() {
  PopupWatch& w = Watch();
  RemoveSuppressHooks();
  w.permanent.reset();
  w.callback = nullptr;
  w.lastPopup = nullptr;
}

bool ToastPopupsSuppressing() {
  PopupWatch& w = Watch();
  return w.suppressUncloak || w.suppressMove;
}
