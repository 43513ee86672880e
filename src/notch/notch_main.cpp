#include "notch/notch_main.h"

#include <windows.h>

#include "config/config.h"
#include "gfx/frame_loop.h"
#include "base/log.h"
#include "base/util.h"

namespace {
constexpr UINT kMsgNotchQuit = 0x8029;

LRESULT CALLBACK NotchMainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case kMsgNotchQuit:
      PostQuitMessage(0);
      return 0;
    case kMsgRunClosure:
      RunPostedClosure(lParam);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}
}  // namespace

// The notch hub's process: for now its main window, its single-instance
// mutex and the announcement to the shell.
int NotchMain(const std::wstring& commandLine) {
  HANDLE mutex = CreateMutexW(nullptr, TRUE, L"Local\\Notch.Shell");
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    if (commandLine.find(L"--quit") != std::wstring::npos)
      if (HWND main = FindWindowW(L"Notch.Main", nullptr)) PostMessageW(main, kMsgNotchQuit, 0, 0);
    if (mutex) CloseHandle(mutex);
    return 0;
  }
  g_config.Load();
  LogInit(L"notch");
  SetLogging(g_config.Logging != 0);
  Log(L"notch: start");

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = NotchMainProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"Notch.Main";
  RegisterClassExW(&wc);
  HWND main = CreateWindowExW(WS_EX_TOOLWINDOW, L"Notch.Main", L"Notch", WS_POPUP, 0, 0, 0, 0,
                              nullptr, nullptr, wc.hInstance, nullptr);
  if (!main) {
    if (mutex) CloseHandle(mutex);
    return 3;
  }
  SetNotchMainWindow(main);
  if (HWND shell = FindWindowW(L"Quorvane.Main", nullptr)) {
    COPYDATASTRUCT cds{11, 0, nullptr};
    DWORD_PTR result = 0;
    SendMessageTimeoutW(shell, WM_COPYDATA, reinterpret_cast<WPARAM>(main),
                        reinterpret_cast<LPARAM>(&cds), SMTO_ABORTIFHUNG, 2000, &result);
  }

  FrameLoopHooks hooks;
  int code = RunFrameLoop(hooks);

  SetNotchMainWindow(nullptr);
  DestroyWindow(main);
  Log(L"notch: exit code=%d", code);
  if (mutex) {
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  }
  return code;
}
