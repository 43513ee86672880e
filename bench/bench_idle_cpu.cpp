// Idle cost of the shell and of the notch it starts: starts Quorvane.exe
// --no-watchdog, lets both settle, then reports the CPU time each uses over a
// few seconds while nothing happens. The shell should sleep in
// MsgWaitForMultipleObjectsEx: about zero. The idle notch shows no window and
// only wakes for its timers (3 s, 100 ms hover check, 60 s service watch). Where
// the system raises no window events (Wine) the shell also looks at the
// windows twice a second: the cost of one look is measured here too, with
// the shell's windows on the desktop.
#include <windows.h>

#include <cstdio>
#include <string>

#include "desktop/window_poll.h"
#include "desktop/window_tracker.h"

namespace {
double CpuSeconds(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return -1;
  auto toSeconds = [](FILETIME f) {
    return (static_cast<double>(f.dwHighDateTime) * 4294967296.0 + f.dwLowDateTime) / 1e7;
  };
  return toSeconds(kernel) + toSeconds(user);
}
}  // namespace

int main() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dir = path;
  dir = dir.substr(0, dir.find_last_of(L"\\/"));
  std::wstring exe = dir + L"\\Quorvane.exe";
  std::wstring cmd = L"\"" + exe + L"\" --no-watchdog";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::printf("bench_idle_cpu: cannot start %ls\n", exe.c_str());
    return 1;
  }
  HWND main = nullptr;
  for (int i = 0; i < 200 && !main; ++i) {
    Sleep(50);
    main = FindWindowW(L"Quorvane.Main", nullptr);
  }
  if (!main) {
    std::printf("bench_idle_cpu: the shell did not start\n");
    TerminateProcess(pi.hProcess, 1);
    return 1;
  }
  Sleep(10000);  // start-up and the intro settle first
  {
    const int passes = 1000;
    PollPass last = ReadPollPass();
    size_t notices = 0;
    LARGE_INTEGER f, a, b;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&a);
    const double cpuBefore = CpuSeconds(GetCurrentProcess());
    for (int i = 0; i < passes; ++i) {
      PollPass now = ReadPollPass();
      notices += DiffPollPasses(last, now).size();
      last = std::move(now);
    }
    const double cpuUs = 1e6 * (CpuSeconds(GetCurrentProcess()) - cpuBefore) / passes;
    QueryPerformanceCounter(&b);
    double wallUs = 1e6 * static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(f.QuadPart) / passes;
    // What the look waits for is mostly the window server's answers: the CPU
    // time is the cost, the wall time only the latency.
    std::printf("bench_idle_cpu: one look at the windows: %.0f us of CPU, %.0f us wall (%zu top-level, %zu "
                "visible); every %u ms: %.3f%% of a core (the shell %s)\n",
                cpuUs, wallUs, last.alive.size(), last.visible.size(), WindowTracker::kPollMs,
                100.0 * cpuUs / (1000.0 * WindowTracker::kPollMs),
                SystemRaisesWindowEvents() ? "does not poll here" : "polls here");
    if (notices) std::printf("bench_idle_cpu: (%zu notices while idle)\n", notices);
  }
  HANDLE notch = nullptr;
  HWND notchMain = FindWindowW(L"Notch.Main", nullptr);
  if (notchMain) {
    DWORD notchPid = 0;
    GetWindowThreadProcessId(notchMain, &notchPid);
    notch = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, notchPid);
  }
  const double seconds = 5.0;
  double before = CpuSeconds(pi.hProcess);
  double notchBefore = notch ? CpuSeconds(notch) : 0;
  Sleep(static_cast<DWORD>(seconds * 1000));
  double after = CpuSeconds(pi.hProcess);
  double notchAfter = notch ? CpuSeconds(notch) : 0;
  std::printf("bench_idle_cpu: shell used %.3f s of CPU in %.0f s idle (%.2f%%)\n", after - before, seconds,
              100.0 * (after - before) / seconds);
  if (notch)
    std::printf("bench_idle_cpu: notch used %.3f s of CPU in %.0f s idle (%.2f%%)\n", notchAfter - notchBefore,
                seconds, 100.0 * (notchAfter - notchBefore) / seconds);
  else
    std::printf("bench_idle_cpu: the shell started no notch\n");
  // The shell's own quit: the notch first, then the shell's loop.
  if (notchMain) PostMessageW(notchMain, 0x8029, 0, 0);
  PostMessageW(main, WM_QUIT, 0, 0);
  if (notch) {
    WaitForSingleObject(notch, 10000);
    CloseHandle(notch);
  }
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return 0;
}
