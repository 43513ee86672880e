/*
 * Finds the application behind a window through its process: the lower-cased image path becomes
 * the grouping key, and the process id stands in when no path can be read.
 */
#include "dock/app_identity.h"

#include <cwchar>

std::wstring ProcessImagePath(DWORD pid) {
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!h) return {};
  wchar_t path[MAX_PATH * 4] = {};
  DWORD size = MAX_PATH * 4;
  std::wstring result;
  // On success size comes back as the length without the terminator.
  if (QueryFullProcessImageNameW(h, 0, path, &size)) result.assign(path, size);
  CloseHandle(h);
  return result;
}

AppIdentity AppIdentityForWindow(HWND hwnd) {
  AppIdentity id;
  GetWindowThreadProcessId(hwnd, &id.pid);
  id.exePath = ProcessImagePath(id.pid);
  if (!id.exePath.empty()) {
    std::wstring lower = id.exePath;
    CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
    id.key = L"exe:" + lower;
  } else {
    wchar_t buf[32];
    swprintf(buf, 32, L"pid:%u", static_cast<unsigned>(id.pid));
    id.key = buf;
  }
  return id;
}
