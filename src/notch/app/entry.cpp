#include "notch/app/entry.h"

#include <ole2.h>

#include "base/log.h"
#include "base/unique_handle.h"
#include "base/util.h"
#include "base/version.h"
#include "config/config.h"
#include "gfx/frame_loop.h"
#include "notch/app/notch_app.h"

void SendNotchRequest(HWND notch, const NotchRequest& request) {
  if (!request.copy) {
    PostMessageW(notch, request.message, 0, 0);
    return;
  }
  COPYDATASTRUCT cds{};
  cds.dwData = request.code;
  cds.cbData = static_cast<DWORD>((request.path.size() + 1) * sizeof(wchar_t));
  cds.lpData = const_cast<wchar_t*>(request.path.c_str());
  DWORD_PTR result = 0;
  SendMessageTimeoutW(notch, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_ABORTIFHUNG,
                      3000, &result);
}

int NotchMain(const std::wstring& commandLine) {
  NotchSwitches switches = ParseNotchSwitches(commandLine);
  HANDLE created = CreateMutexW(nullptr, TRUE, L"Local\\Notch.Shell");
  bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  UniqueHandle mutex(created);
  if (existed) {
    // One notch per session: a second start only forwards its request.
    if (HWND notch = FindWindowW(L"Notch.Main", nullptr))
      SendNotchRequest(notch, ForwardRequest(switches));
    return 0;
  }
  if (switches.quit) return 0;  // a quit request never starts a notch

  SetUnhandledExceptionFilter(notch::NotchCrashFilter);
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  bool ole = SUCCEEDED(OleInitialize(nullptr));
  g_config.Load();
  LogInit(L"notch");
  SetLogging(NotchLoggingWanted(g_config.Logging != 0));
  Log(L"===== Notch %ls start", kVersionText);

  int code = 3;
  {
    notch::App app;
    app.loginRequested = switches.gmailLogin || switches.googleLogin;
    app.loginGmail = switches.gmailLogin;
    app.demoPending = switches.test;
    notch::g_app = &app;
    if (app.Init()) {
      FrameLoopHooks hooks;
      hooks.animating = &app.animating;
      code = RunFrameLoop(hooks);
    }
    app.Shutdown();
    notch::g_app = nullptr;
  }
  Log(L"notch exit code=%d", code);
  if (ole) OleUninitialize();
  if (mutex) ReleaseMutex(mutex.get());
  return code;
}
