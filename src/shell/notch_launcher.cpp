#include "shell/notch_launcher.h"

#include "config/config.h"
#include "base/log.h"
#include "base/unique_handle.h"
#include "base/util.h"

namespace {
std::function<uint64_t()> g_notchTick;
std::function<bool(const std::wstring&)> g_notchStarter;
std::function<HWND()> g_notchFinder;

uint64_t Tick() { return g_notchTick ? g_notchTick() : GetTickCount64(); }

HWND NotchWindow() {
  return g_notchFinder ? g_notchFinder() : FindWindowW(L"Notch.Main", nullptr);
}

bool StartProgram(const std::wstring& exe, std::wstring commandLine) {
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      NORMAL_PRIORITY_CLASS, nullptr, nullptr, &si, &pi))
    return false;
  UniqueHandle thread(pi.hThread), process(pi.hProcess);  // nothing waits for it
  return true;
}
}  // namespace

void SetNotchClock(std::function<uint64_t()> tick) { g_notchTick = std::move(tick); }
void SetNotchStarter(std::function<bool(const std::wstring&)> starter) {
  g_notchStarter = std::move(starter);
}
void SetNotchWindowFinder(std::function<HWND()> finder) { g_notchFinder = std::move(finder); }

std::vector<uint64_t>& NotchStarts() {
  static std::vector<uint64_t> starts;
  return starts;
}

std::wstring NotchCommandLine(const std::wstring& exe, const std::wstring& arguments) {
  return L"\"" + exe + L"\" --notch " + arguments;
}

bool MayStartNotch(std::vector<uint64_t>& starts, uint64_t now) {
  std::vector<uint64_t> kept;
  for (uint64_t t : starts)
    if (!(now - t > 600000)) kept.push_back(t);
  starts.swap(kept);
  return starts.size() <= 2;
}

bool IsNotchRunning() { return NotchWindow() != nullptr; }

bool LaunchNotch(const std::wstring& arguments) {
  std::wstring exe = ExePath();
  if (exe.empty()) return false;
  std::wstring cmd = NotchCommandLine(exe, arguments);
  if (g_notchStarter) return g_notchStarter(cmd);
  return StartProgram(exe, cmd);
}

void EnsureNotch() {
  if (!g_config.NotchEnabled) {
    if (HWND notch = NotchWindow()) PostMessageW(notch, MsgQuit, 0, 0);
    return;
  }
  if (NotchWindow()) return;
  std::vector<uint64_t>& starts = NotchStarts();
  uint64_t now = Tick();
  if (MayStartNotch(starts, now) && LaunchNotch(L"")) {
    starts.push_back(now);
    Log(L"notch: started the Notch process");
  }
}

void QuitNotch() {
  if (HWND notch = NotchWindow()) PostMessageW(notch, MsgQuit, 0, 0);
}

void RequestGmailLogin() {
  if (HWND notch = NotchWindow())
    PostMessageW(notch, MsgGmailLogin, 0, 0);
  else
    LaunchNotch(L"--gmail-login");
}

void RequestGoogleLogin() {
  if (HWND notch = NotchWindow())
    PostMessageW(notch, MsgGoogleLogin, 0, 0);
  else
    LaunchNotch(L"--google-login");
}

void StartNotchDemo() {
  if (HWND notch = NotchWindow())
    PostMessageW(notch, MsgDemoCard, 0, 0);
  else
    LaunchNotch(L"--test");
}

void DisconnectGoogleAccount(const std::wstring& address) {
  HWND notch = NotchWindow();
  if (!notch || address.empty()) return;
  COPYDATASTRUCT cds{};
  cds.dwData = CopyGoogleAccount;
  cds.cbData = static_cast<DWORD>((address.size() + 1) * sizeof(wchar_t));
  cds.lpData = const_cast<wchar_t*>(address.c_str());
  DWORD_PTR result = 0;
  SendMessageTimeoutW(notch, WM_COPYDATA, reinterpret_cast<WPARAM>(ShellMainWindow()),
                      reinterpret_cast<LPARAM>(&cds), SMTO_ABORTIFHUNG, 2000, &result);
}
