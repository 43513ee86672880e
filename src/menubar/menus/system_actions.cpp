#include "menubar/menus/system_actions.h"

#include <memory>

#include "base/log.h"
#include "base/owners.h"
#include "base/util.h"
#include "desktop/app_identity.h"
#include "ui/intro.h"

namespace {

DWORD EnableShutdownPrivilegeNow() {
  UniqueHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put()))
    return GetLastError();
  TOKEN_PRIVILEGES tp{};
  tp.PrivilegeCount = 1;
  tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  DWORD error = 0;
  if (!LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &tp.Privileges[0].Luid)) {
    error = GetLastError();
  } else {
    // Succeeds also when the privilege is not held at all; that shows only in
    // the last error.
    const BOOL ok = AdjustTokenPrivileges(token.get(), FALSE, &tp, 0, nullptr, nullptr);
    error = GetLastError();
    if (ok && error != ERROR_NOT_ALL_ASSIGNED) error = 0;
  }
  return error;
}

std::function<DWORD()> FindSuspendNow() {
  UniqueLibrary lib(LoadLibraryW(L"powrprof.dll"));
  if (!lib) return {};
  using SuspendFn = BOOLEAN(WINAPI*)(BOOLEAN hibernate, BOOLEAN force, BOOLEAN wakeupEventsDisabled);
  auto fn = reinterpret_cast<SuspendFn>(reinterpret_cast<void*>(GetProcAddress(lib.get(), "SetSuspendState")));
  if (!fn) return {};
  // The library stays loaded while any copy of the call is alive.
  auto held = std::make_shared<UniqueLibrary>(std::move(lib));
  return [fn, held]() -> DWORD { return fn(FALSE, FALSE, FALSE) ? 0 : GetLastError(); };
}

SystemCalls& Calls() {
  static SystemCalls calls = RealSystemCalls();
  return calls;
}

void Farewell(std::function<void()> action, int variant) {
  SystemCalls& c = Calls();
  if (c.farewell)
    c.farewell(std::move(action), variant);
  else if (action)
    action();
}

bool Confirm(const std::wstring& question) { return Calls().confirm && Calls().confirm(question); }

}  // namespace

SystemCalls RealSystemCalls() {
  SystemCalls c;
  c.confirm = [](const std::wstring& q) { return ConfirmYesNo(q); };
  c.farewell = [](std::function<void()> action, int variant) { ShowFarewell(std::move(action), variant); };
  c.launch = [](const std::wstring& file, const std::wstring& params) { LaunchAsync(file, params, L""); };
  c.enableShutdownPrivilege = &EnableShutdownPrivilegeNow;
  c.findSuspend = &FindSuspendNow;
  c.lockWorkStation = []() -> DWORD { return LockWorkStation() ? 0 : GetLastError(); };
  c.logOff = []() -> DWORD { return ExitWindowsEx(EWX_LOGOFF, 0) ? 0 : GetLastError(); };
  return c;
}

SystemCalls SetSystemCalls(SystemCalls calls) {
  SystemCalls previous = std::move(Calls());
  Calls() = std::move(calls);
  return previous;
}

namespace SystemActions {

void Suspend() {
  SystemCalls& c = Calls();
  std::function<DWORD()> suspend = c.findSuspend ? c.findSuspend() : nullptr;
  if (!suspend) {
    Log(L"menubar: sleep is not available (no SetSuspendState in powrprof.dll)");
    return;
  }
  // A normal user holds the privilege disabled; without it the call fails.
  if (DWORD e = c.enableShutdownPrivilege ? c.enableShutdownPrivilege() : 0)
    Log(L"menubar: cannot enable the shutdown privilege (error %lu)", e);
  if (DWORD e = suspend()) Log(L"menubar: sleep failed (error %lu)", e);
}

void Restart() {
  if (!Confirm(L"¿Seguro que quieres reiniciar el equipo ahora?")) return;
  Farewell([] {
    if (Calls().launch) Calls().launch(L"shutdown.exe", L"/r /t 0");
  }, 0);
}

void ShutDown() {
  if (!Confirm(L"¿Seguro que quieres apagar el equipo ahora?")) return;
  Farewell([] {
    if (Calls().launch) Calls().launch(L"shutdown.exe", L"/s /t 0");
  }, 0);
}

void Lock() {
  Farewell([] {
    if (!Calls().lockWorkStation) return;
    if (DWORD e = Calls().lockWorkStation()) Log(L"menubar: cannot lock the workstation (error %lu)", e);
  }, 1);
}

void SignOut() {
  if (!Confirm(L"¿Seguro que quieres cerrar la sesión?")) return;
  Farewell([] {
    if (!Calls().logOff) return;
    if (DWORD e = Calls().logOff()) Log(L"menubar: cannot sign out (error %lu)", e);
  }, 1);
}

}  // namespace SystemActions
