#include "desktop/shell_settings.h"

#include <windows.h>

#include <string>

#include "base/unique_handle.h"
#include "base/util.h"

void OpenShellSettings() {
  if (HWND shell = FindWindowW(L"Quorvane.Main", nullptr)) {
    PostMessageW(shell, kMsgOpenSettings, 0, 0);
    return;
  }
  std::wstring exe = ExePath();
  if (exe.empty()) return;
  std::wstring commandLine = L"\"" + exe + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      NORMAL_PRIORITY_CLASS, nullptr, nullptr, &si, &pi))
    return;
  UniqueHandle thread(pi.hThread), process(pi.hProcess);  // nothing waits for it
}
