#include "dock/app_identity.h"

std::wstring ProcessImagePath(DWORD pid) {
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!h) return {};
  wchar_t path[520] = {};
  DWORD size = 520;
  std::wstring result;
  if (QueryFullProcessImageNameW(h, 0, path, &size)) result.assign(path, size);
  CloseHandle(h);
  return result;
}
std::wstring AppKey(const std::wstring&, const std::wstring&, DWORD) { return {}; }
AppIdentity AppIdentityForWindow(HWND) { return {}; }
BOOL CALLBACK HostedAppChildProc(HWND, LPARAM) { return FALSE; }
BOOL CALLBACK FindAumidWindowProc(HWND, LPARAM) { return FALSE; }
std::wstring AppsFolderTarget(const std::wstring& fallback, const std::wstring&) { return fallback; }
std::wstring ShellDisplayName(const std::wstring&, const std::wstring&) { return L"Aplicación"; }
std::wstring AppDisplayName(const std::wstring&) { return L"Aplicación"; }
std::wstring FileDescription(const std::wstring&) { return {}; }
bool EndsWithNoCase(const std::wstring&, const std::wstring&) { return false; }
bool PinnedAppFromPath(const std::wstring&, PinnedApp&) { return false; }
PinnedApp PinnedAppFromWindow(const AppIdentity&) { return {}; }
void LaunchAsync(const std::wstring&, const std::wstring&, const std::wstring&) {}
void RevealInExplorer(const std::wstring&) {}
void SendKeyChord(const std::wstring&) {}
ShellExecuteFn SetShellExecuteForLaunch(ShellExecuteFn fn) { return fn; }
SendInputFn SetSendInputForChords(SendInputFn fn) { return fn; }
PluginAppNameFn SetPluginAppName(PluginAppNameFn fn) { return fn; }
void ResetAppIdentityCaches() {}
