// The roles of Quorvane.exe and the watchdog that keeps the shell running.
#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Set only by "--shell": the shell was started by a watchdog.
extern bool startedByWatchdog;

enum class Role { ListMonitors, Notch, Shell, ShellNoWatchdog, RestoreTaskbar, ForceClose, Watchdog };

// Switches are plain case-sensitive substrings anywhere in the command line,
// tested in a fixed order; the first one present decides.
Role ChooseRole(const wchar_t* commandLine);

// What the watchdog does after the shell ended with a code.
struct WatchdogStep {
  bool restart = false;         // start the shell again
  bool restoreTaskbar = false;  // abnormal exit: bring the taskbar back first
  DWORD delayMs = 0;            // wait before the restart
};
// abnormalExits holds the GetTickCount64 times of earlier abnormal exits; it
// is updated for an abnormal code.
WatchdogStep DecideAfterExit(DWORD code, uint64_t nowTick, std::vector<uint64_t>& abnormalExits);

struct WatchdogHooks {
  std::function<void()> restoreTaskbar;
  std::function<void(DWORD)> sleep;
  std::function<uint64_t()> tick;
};
// Starts "exe" args, waits, applies the exit code; returns when it stops.
// A shell that cannot be started (or an empty exe) is logged, then it stops.
void RunWatchdogLoop(const std::wstring& exe, const std::wstring& args, const WatchdogHooks& hooks);

// What a shell that no watchdog started does after a restart request: start
// a new copy of exe without switches, which becomes the watchdog. The shell
// left the taskbar hidden for that copy; when it cannot start, nothing else
// would bring the taskbar back, so the failure is logged and the taskbar
// restored, as the watchdog does when it stops.
struct RestartHooks {
  // Starts exe with the command line; false with the error code when it cannot.
  std::function<bool(const std::wstring& exe, std::wstring& commandLine, DWORD& error)> start;
  std::function<void()> restoreTaskbar;
};
void StartWatchdogCopy(const std::wstring& exe, const RestartHooks& hooks);
// CreateProcessW with no inherited handles and creation flags 0; the new
// process's handles are closed at once.
bool StartDetached(const std::wstring& exe, std::wstring& commandLine, DWORD& error);

// The bytes of Quorvane-monitors.txt: FF FE, then "name  ->  id\r\n" lines in UTF-16LE.
std::string MonitorListBytes(const std::vector<std::pair<std::wstring, std::wstring>>& lines);

int ListMonitorsMain();
int ForceCloseMain();
int WatchdogMain();
int RunRole(const wchar_t* commandLine);
