#include "shell/roles.h"

#include <tlhelp32.h>
#include <cwchar>

#include "base/unique_handle.h"
#include "shell/app.h"
#include "desktop/appbar.h"
#include "config/config.h"
#include "base/log.h"
#include "desktop/taskbar.h"
#include "base/util.h"
#include "notch/app/entry.h"

bool startedByWatchdog = false;

Role ChooseRole(const wchar_t* commandLine) {
  std::wstring cmd = commandLine ? commandLine : L"";
  auto has = [&](const wchar_t* s) { return cmd.find(s) != std::wstring::npos; };
  if (has(L"--list-monitors")) return Role::ListMonitors;
  if (has(L"--notch")) return Role::Notch;
  if (has(L"--shell")) return Role::Shell;
  if (has(L"--no-watchdog")) return Role::ShellNoWatchdog;
  if (has(L"--restore-taskbar")) return Role::RestoreTaskbar;
  if (has(L"--force-close")) return Role::ForceClose;
  return Role::Watchdog;
}

WatchdogStep DecideAfterExit(DWORD code, uint64_t nowTick, std::vector<uint64_t>& abnormalExits) {
  WatchdogStep step;
  if (code == 0 || code == 3) return step;
  if (code == 4) {
    step.restart = true;
    step.delayMs = 300;
    return step;
  }
  step.restoreTaskbar = true;
  abnormalExits.push_back(nowTick);
  std::vector<uint64_t> kept;
  for (uint64_t t : abnormalExits)
    if (!(nowTick - t > 120000)) kept.push_back(t);
  abnormalExits.swap(kept);
  if (abnormalExits.size() > 4) return step;  // the fifth within 120 s: give up
  step.restart = true;
  step.delayMs = 1500;
  return step;
}

void RunWatchdogLoop(const std::wstring& exe, const std::wstring& args, const WatchdogHooks& hooks) {
  std::vector<uint64_t> abnormalExits;
  if (exe.empty()) {
    Log(L"cannot start the shell: the program's own path could not be read");
    return;
  }
  for (;;) {
    std::wstring cmd = L"\"" + exe + L"\" " + args;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS,
                        nullptr, nullptr, &si, &pi)) {
      // Otherwise the watchdog would end without a trace and nothing runs.
      Log(L"cannot start the shell (error %lu): %ls", GetLastError(), exe.c_str());
      break;
    }
    UniqueHandle thread(pi.hThread), process(pi.hProcess);
    thread.reset();
    WaitForSingleObject(process.get(), INFINITE);
    DWORD code = 0;
    if (!GetExitCodeProcess(process.get(), &code)) code = 0;
    process.reset();
    Log(L"shell exited code=0x%08lX", static_cast<unsigned long>(code));

    WatchdogStep step = DecideAfterExit(code, hooks.tick(), abnormalExits);
    if (code == 4) {
      Log(L"restart requested: starting the shell again");
    } else if (step.restoreTaskbar) {
      Log(L"abnormal exit: restoring taskbar and restarting the shell");
      hooks.restoreTaskbar();
    }
    if (!step.restart) break;
    hooks.sleep(step.delayMs);
  }
}

void StartWatchdogCopy(const std::wstring& exe, const RestartHooks& hooks) {
  if (exe.empty()) {
    Log(L"restart failed: the program's own path could not be read; restoring taskbar");
    if (hooks.restoreTaskbar) hooks.restoreTaskbar();
    return;
  }
  std::wstring cmd = L"\"" + exe + L"\"";
  DWORD error = 0;
  if (hooks.start && hooks.start(exe, cmd, error)) return;
  Log(L"restart failed: cannot start a new copy (error %lu): %ls; restoring taskbar",
      static_cast<unsigned long>(error), exe.c_str());
  if (hooks.restoreTaskbar) hooks.restoreTaskbar();
}

bool StartDetached(const std::wstring& exe, std::wstring& commandLine, DWORD& error) {
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    error = GetLastError();
    return false;
  }
  UniqueHandle thread(pi.hThread), process(pi.hProcess);  // nothing waits for it
  return true;
}

std::string MonitorListBytes(const std::vector<std::pair<std::wstring, std::wstring>>& lines) {
  std::wstring text;
  for (const auto& [name, id] : lines) text += name + L"  ->  " + id + L"\r\n";
  std::string bytes = "\xFF\xFE";
  for (wchar_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
  }
  return bytes;
}

int ListMonitorsMain() {
  std::vector<std::pair<std::wstring, std::wstring>> lines;
  for (const DisplayInfo& d : EnumDisplays())
    lines.emplace_back(d.deviceName, Config::StableDisplayId(d.deviceName));
  std::string bytes = MonitorListBytes(lines);
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  std::wstring path = std::wstring(temp) + L"Quorvane-monitors.txt";
  UniqueHandle f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return 0;
  DWORD written = 0;
  WriteFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  return 0;
}

int ForceCloseMain() {
  DWORD self = GetCurrentProcessId();
  DWORD session = 0;
  ProcessIdToSessionId(self, &session);
  for (int round = 0; round < 10; ++round) {
    UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) break;
    HANDLE snap = snapshot.get();
    int ended = 0;
    PROCESSENTRY32W pe{};
    pe.dwSize = sizeof(pe);
    for (BOOL ok = Process32FirstW(snap, &pe); ok; ok = Process32NextW(snap, &pe)) {
      if (pe.th32ProcessID == self || _wcsicmp(pe.szExeFile, L"Quorvane.exe") != 0) continue;
      DWORD theirs = 0;
      if (!ProcessIdToSessionId(pe.th32ProcessID, &theirs) || theirs != session) continue;
      UniqueHandle h(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pe.th32ProcessID));
      if (!h) continue;
      TerminateProcess(h.get(), 1);
      WaitForSingleObject(h.get(), 2000);
      ++ended;
    }
    snapshot.reset();
    if (ended == 0) break;
    Sleep(200);
  }
  Taskbar::RecoverAfterCrash();
  return 0;
}

namespace {
void EnterEfficiencyMode() {
  using SetProcessInformationFn = BOOL(WINAPI*)(HANDLE, int, void*, DWORD);
  HMODULE k32 = GetModuleHandleW(L"kernel32.dll");
  auto fn = k32 ? reinterpret_cast<SetProcessInformationFn>(
                      reinterpret_cast<void*>(GetProcAddress(k32, "SetProcessInformation")))
                : nullptr;
  if (fn) {
    struct {
      ULONG Version, ControlMask, StateMask;
    } throttle{1, 0x1, 0x1};  // PROCESS_POWER_THROTTLING_EXECUTION_SPEED
    fn(GetCurrentProcess(), 4 /* ProcessPowerThrottling */, &throttle, sizeof(throttle));
  }
  SetPriorityClass(GetCurrentProcess(), IDLE_PRIORITY_CLASS);
}
}  // namespace

int WatchdogMain() {
  UniqueHandle mutex(CreateMutexW(nullptr, TRUE, L"Local\\Quorvane.Watchdog"));
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    if (HWND main = FindWindowW(L"Quorvane.Main", nullptr)) PostMessageW(main, kMsgOpenSettings, 0, 0);
    return 0;
  }
  EnterEfficiencyMode();
  Config settings;
  settings.Load();
  LogInit(L"watchdog");
  SetLogging(settings.Logging != 0);
  Log(L"watchdog start");

  WatchdogHooks hooks;
  hooks.restoreTaskbar = [] { Taskbar::RecoverAfterCrash(); };
  hooks.sleep = [](DWORD ms) { Sleep(ms); };
  hooks.tick = [] { return static_cast<uint64_t>(GetTickCount64()); };
  RunWatchdogLoop(ModulePath(), L"--shell", hooks);

  if (mutex) {
    ReleaseMutex(mutex.get());
    mutex.reset();
  }
  return 0;
}

int RunRole(const wchar_t* commandLine) {
  switch (ChooseRole(commandLine)) {
    case Role::ListMonitors: return ListMonitorsMain();
    case Role::Notch: return NotchMain(commandLine ? commandLine : L"");
    case Role::Shell: startedByWatchdog = true; return ShellMain();
    case Role::ShellNoWatchdog: return ShellMain();
    case Role::RestoreTaskbar: Taskbar::RecoverAfterCrash(); return 0;
    case Role::ForceClose: return ForceCloseMain();
    case Role::Watchdog: break;
  }
  return WatchdogMain();
}
