// The main menu's power and session entries: sleep, restart, shut down, lock
// and sign out, with their confirmation questions and the farewell. What they
// hand to the system goes through one replaceable set of calls, so tests run
// the entries without logging off or shutting down the machine they run on,
// and without a modal question blocking them.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

struct SystemCalls {
  // Asks a yes/no question; true on yes.
  std::function<bool(const std::wstring& question)> confirm;
  // Plays the farewell on every display and runs the action at its end.
  std::function<void(std::function<void()> action, int variant)> farewell;
  // Starts a program with parameters (detached).
  std::function<void(const std::wstring& file, const std::wstring& params)> launch;
  // Enables the shutdown privilege in the process token: 0, else the error.
  std::function<DWORD()> enableShutdownPrivilege;
  // powrprof's SetSuspendState (no hibernation, no force, wake events
  // allowed); empty when the library or the export is missing. The call
  // answers 0, else the error.
  std::function<std::function<DWORD()>()> findSuspend;
  std::function<DWORD()> lockWorkStation;
  std::function<DWORD()> logOff;  // ExitWindowsEx(EWX_LOGOFF, 0)
};

// The real calls.
SystemCalls RealSystemCalls();
// Replaces the calls the entries use (tests); returns the previous set.
SystemCalls SetSystemCalls(SystemCalls calls);

namespace SystemActions {
void Suspend();
void Restart();
void ShutDown();
void Lock();
void SignOut();
}  // namespace SystemActions
