// qvtools modes of the notification tests: Windows' toast popup (run from a
// copy named ShellExperienceHost.exe) and a per-user notification service
// stand-in that really starts.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace qvtools_notif {

// Messages the popup obeys: come back on screen and raise the event.
constexpr UINT kPopupReshow = WM_APP + 40;  // EVENT_OBJECT_UNCLOAKED
constexpr UINT kPopupMoved = WM_APP + 41;   // EVENT_OBJECT_LOCATIONCHANGE

inline void PopupBack(HWND hwnd) {
  SetWindowPos(hwnd, nullptr, 1400, 900, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

inline LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kPopupReshow || msg == kPopupMoved) {
    PopupBack(hwnd);
    NotifyWinEvent(msg == kPopupReshow ? EVENT_OBJECT_UNCLOAKED : EVENT_OBJECT_LOCATIONCHANGE, hwnd,
                   OBJID_WINDOW, CHILDID_SELF);
    return 0;
  }
  if (msg == WM_CLOSE) {
    DestroyWindow(hwnd);
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// toast-popup W H [seconds]: a "Windows.UI.Core.CoreWindow" of that size that
// appears (uncloaks) at once.
inline int ToastPopup(const std::vector<std::wstring>& args) {
  int w = _wtoi(args[2].c_str()), h = _wtoi(args[3].c_str());
  DWORD seconds = args.size() > 4 ? _wtoi(args[4].c_str()) : 120;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = PopupProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"Windows.UI.Core.CoreWindow";
  RegisterClassExW(&wc);
  HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, wc.lpszClassName, L"Nueva notificación",
                              WS_POPUP | WS_VISIBLE, 1400, 900, w, h, nullptr, nullptr, wc.hInstance, nullptr);
  if (!hwnd) return 3;
  NotifyWinEvent(EVENT_OBJECT_UNCLOAKED, hwnd, OBJID_WINDOW, CHILDID_SELF);
  ULONGLONG end = GetTickCount64() + seconds * 1000ull;
  MSG msg;
  while (GetTickCount64() < end) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return 0;
      DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return 0;
}

inline HANDLE& WpnStop() {
  static HANDLE h = nullptr;
  return h;
}
inline SERVICE_STATUS_HANDLE& WpnStatus() {
  static SERVICE_STATUS_HANDLE h = nullptr;
  return h;
}
inline std::wstring& WpnName() {
  static std::wstring name;
  return name;
}

inline void WpnReport(DWORD state) {
  SERVICE_STATUS st{};
  st.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  st.dwCurrentState = state;
  st.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
  SetServiceStatus(WpnStatus(), &st);
}

inline DWORD WINAPI WpnHandler(DWORD control, DWORD, void*, void*) {
  if (control == SERVICE_CONTROL_STOP) {
    WpnReport(SERVICE_STOP_PENDING);
    SetEvent(WpnStop());
  }
  return NO_ERROR;
}

inline void WINAPI WpnMain(DWORD, LPWSTR*) {
  WpnStatus() = RegisterServiceCtrlHandlerExW(WpnName().c_str(), WpnHandler, nullptr);
  if (!WpnStatus()) return;
  WpnReport(SERVICE_RUNNING);
  WaitForSingleObject(WpnStop(), INFINITE);
  WpnReport(SERVICE_STOPPED);
}

// wpn-service NAME: the service process of a stand-in for Windows'
// notification user service.
inline int WpnService(const std::vector<std::wstring>& args) {
  WpnName() = args[2];
  WpnStop() = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SERVICE_TABLE_ENTRYW table[] = {{WpnName().data(), WpnMain}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcherW(table) ? 0 : 3;
}

}  // namespace qvtools_notif
