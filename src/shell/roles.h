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

// The bytes of Quorvane-monitors.txt: FF FE, then "name  ->  id\r\n" lines in UTF-16LE.
std::string MonitorListBytes(const std::vector<std::pair<std::wstring, std::wstring>>& lines);

int ListMonitorsMain();
int ForceCloseMain();
int WatchdogMain();
int RunRole(const wchar_t* commandLine);
