#include "dock/app_identity.h"

std::wstring ProcessImagePath(DWORD pid) {
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!h) return {};
  wchar_t path[MAX_PATH * 4] = {};
  DWORD size = MAX_PATH * 4;
  std::wstring result;
  if (QueryFullProcessImageNameW(h, 0, path, &size)) result.assign(path, size);
  CloseHandle(h);
  return result;
}
